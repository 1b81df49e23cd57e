#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

namespace kanorive {

// The HTTP traffic log: debug level, off unless QT_LOGGING_RULES="kanorive.http.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcHttp)

using MessageFn = std::function<void(const QString&)>;

// The TLS side of the client: which roots the server's certificate must chain to.
class TlsTransport : public QObject {
    Q_OBJECT
public:
    explicit TlsTransport(QObject* parent = nullptr);

    // A PEM file of trusted root certificates used instead of the system's store; empty: the system's store.
    void setCaFile(const QString& pemFile);
    QString caFile() const;

private:
    QString m_caFile;
};

// Writes the client's traffic to lcHttp, one line per event.
class TrafficLog : public QObject {
    Q_OBJECT
public:
    explicit TrafficLog(QObject* parent = nullptr);

    void logStatus(const QString& text);     // "Stat " + text
    void logSent(QByteArrayView block);      // "Sent <local date and time>: " + block
    void logReceived(QByteArrayView block);  // "Recv <local date and time>: " + block

    // The block as one line: CR LF as "<EOL>", any other CR as "<CR>", any other LF as "<LF>".
    static QString showBlock(QByteArrayView block);
};

// The HTTP client: one libcurl handle kept for the run so that the next request can reuse the connection.
// libcurl is opened on the first request, not when the client is made.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultConnectLimitSeconds = 30;
    static constexpr int kDefaultStallLimitSeconds = 30;
    // A catalogue document comes in seconds; this only keeps a server that never finishes from holding the
    // window for ever.
    static constexpr int kDefaultWholeLimitSeconds = 120;
    // Far beyond any catalogue document; keeps a body that never ends from taking all memory.
    static constexpr qint64 kDefaultBodyLimitBytes = qint64(64) * 1024 * 1024;
    static constexpr qsizetype kMaxHeadLineLength = 16384;

    HttpClient(TlsTransport* ioHandler, TrafficLog* intercept, QObject* parent = nullptr);
    ~HttpClient() override;

    // Closes the kept connection; the next request opens a new one with a new handshake. No-op when none.
    void Disconnect();

    // How long connecting may take, how long a transfer may go without receiving a byte, and how long the
    // whole request may take. Each at least 1 s.
    void setTimeLimits(int connectSeconds, int stallSeconds, int wholeSeconds = kDefaultWholeLimitSeconds);
    // The most body bytes an answer may have; more fails the request with "CURLE_FILESIZE_EXCEEDED".
    void setBodyLimit(qint64 bytes);

    // Body bytes as they arrive, with the announced length (-1 when unknown) so the receiver can allocate
    // once.
    using BodyFn = std::function<void(QByteArrayView chunk, qint64 announcedLength)>;

    // One GET. Answers the empty string on success (a 2xx status), else the failure's one-word name: the
    // libcurl error code's name (e.g. "CURLE_COULDNT_CONNECT"; "CURLE_OPERATION_TIMEDOUT" for every time
    // limit, "CURLE_FILESIZE_EXCEEDED" for the body limit), "HTTP <status>", or "libcurl.so.4 loading
    // error" when libcurl, opened on the first request, cannot be. The body of a non-2xx answer is not
    // passed on.
    QString Get(const std::string& url, const BodyFn& onBody);

    // How the caller waits for a request: the window runs it on a worker thread and keeps painting meanwhile.
    // Without a waiter the request runs on the calling thread. Either way one thread at a time uses the
    // client.
    using Waiter = std::function<void(const std::function<void()>& request)>;
    void setWaiter(Waiter waiter);

private:
    struct Private;
    std::unique_ptr<Private> d;
    Waiter waiter_;
    bool inWaiter_ = false;
};

// One GET whose body becomes the caller's text: decoded as strict UTF-8, leading byte-order mark skipped,
// every CR and LF removed. On a failed request shows the failure's name, answers false and leaves target as
// it was; a 2xx answer whose text does not start with "{" after blanks (an error page, an empty body) is
// such a failure, "not a JSON object". Throws EncodingError, target untouched, when the body is not UTF-8.
bool FetchCatalogueText(HttpClient& http, const std::string& url, QString& target,
                        const MessageFn& showMessage);

}  // namespace kanorive
