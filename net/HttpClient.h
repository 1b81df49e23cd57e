#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include "core/MachineSettings.h"
#include "net/HttpFailure.h"
#include "net/TlsTransport.h"
#include "net/TrafficLog.h"

namespace kanorive {

// The HTTP client: one connection kept for the run so that the next request can reuse it. libcurl does the
// work, in the HTTP library that the first request opens (net/HttpLibrary.h).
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

    // The TLS side and the traffic log the client was made with; either may be gone.
    TlsTransport* Tls() const;
    TrafficLog* Log() const;

    // Closes the kept connection; the next request opens a new one with a new handshake. No-op when none.
    void Disconnect();

    // How long connecting may take, how long a transfer may go without receiving a byte, and how long the
    // whole request may take. Each at least 1 s.
    void SetTimeLimits(int connectSeconds, int stallSeconds, int wholeSeconds = kDefaultWholeLimitSeconds);
    // The most body bytes an answer may have; more fails the request with "CURLE_FILESIZE_EXCEEDED".
    void SetBodyLimit(qint64 bytes);

    // Body bytes as they arrive, with the announced length (-1 when unknown) so the receiver can allocate
    // once.
    using BodyFn = std::function<void(QByteArrayView chunk, qint64 announcedLength)>;

    // A flag that ends a request within a second once it is non-zero (a stop signal); the request then fails
    // with "CURLE_ABORTED_BY_CALLBACK". The flag must outlive the client.
    void SetStopFlag(const std::atomic<int>* stop);

    // One GET. Answers no failure on success (a 2xx status), else why not: libcurl's error (e.g.
    // "CURLE_COULDNT_CONNECT"; "CURLE_OPERATION_TIMEDOUT" for every time limit, "CURLE_FILESIZE_EXCEEDED"
    // for the body limit), the answer's status, or why the HTTP library could not be opened. The body of a
    // non-2xx answer is not passed on. A positive `bodyLimit` lowers the body limit for this request alone.
    HttpFailure Get(const std::string& url, const BodyFn& onBody, qint64 bodyLimit = 0);

    // How the caller waits for a request: the window runs it on a worker thread and keeps painting meanwhile.
    // Without a waiter the request runs on the calling thread. Either way one thread at a time uses the
    // client.
    using Waiter = std::function<void(const std::function<void()>& request)>;
    void SetWaiter(Waiter waiter);

private:
    struct Private;
    std::unique_ptr<Private> d_;
    Waiter waiter_;
    bool inWaiter_ = false;
};

// The client both programs use: its TLS side trusts the machine's roots (settings.caFile), its traffic log
// writes to HttpTrafficCategory, both are the client's children, and `stop`, when given, ends a request.
std::unique_ptr<HttpClient> MakeHttpClient(const MachineSettings& settings,
                                           const std::atomic<int>* stop = nullptr);

}  // namespace kanorive
