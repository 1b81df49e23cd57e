#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QProcess;
class QTemporaryDir;

namespace kanorive::test {

struct ServerOptions {
    bool tls = true;
    QString tlsMin = QStringLiteral("1.2");
    QString rootDir;   // files served under "/"; empty: none
    QString certFile;  // empty: TestCertificates()' localhost server certificate
    QString keyFile;
    double delaySeconds = 0;  // every request waits this long before its answer: a round trip to far away
};

struct Answer {
    int status = 200;
    QByteArray body;
    QMap<QString, QString> headers;  // sent as given; Content-Length added unless named here
    double stallSeconds = 0;         // wait this long before answering
    bool closeWithoutAnswer = false;
    double dripBytesPerSecond = 0;  // the body one byte at a time at this rate; 0: at once
    bool endless = false;           // the body again and again without end, and no Content-Length
};

Answer Served(const QByteArray& body, int status = 200, QMap<QString, QString> headers = {});
Answer ClosedWithoutAnswer();

struct RequestRecord {
    int connectionId = 0;  // one number per accepted connection, from 1
    QString method, path, version;
    QMap<QString, QString> headers;  // names in lower case
    int clientPort = 0;
    QString serverName;                         // the name the client sent in the TLS handshake (SNI)
    QString tlsVersion;                         // e.g. "TLSv1.2"; empty over plain HTTP
    QList<QPair<QString, QString>> rawHeaders;  // as sent: order and spelling kept
};

// The requests logged by loopback_server.py --log FILE, in order; empty when the file does not exist yet.
QList<RequestRecord> ReadRequestLog(const QString& logFile);
// Reads that log until a request satisfies `pred`; false when `timeoutMs` passed first.
bool WaitForLoggedRequest(const QString& logFile, const std::function<bool(const RequestRecord&)>& pred,
                          int timeoutMs);

// tests/support/loopback_server.py in a child process, on 127.0.0.1 and a free port. The constructor returns
// once the server listens and throws std::runtime_error (a test failure under GoogleTest) when it does not.
class LoopbackServer {
public:
    explicit LoopbackServer(ServerOptions options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    quint16 port() const { return port_; }
    QString baseUrl() const;      // "https://localhost:<port>" or "http://127.0.0.1:<port>"
    QString hostAndPort() const;  // "localhost:<port>", for KANORIVE_API_HOST

    // Takes effect for the next request; routes win over rootDir.
    void setRoute(const QString& pathAndQuery, const Answer& answer);
    // Answered in order; the last one repeats.
    void setRouteSequence(const QString& pathAndQuery, const QList<Answer>& answers);

    // Every request the server has read so far, in order. A request is logged before it is answered.
    QList<RequestRecord> requests() const;
    // How many of them asked for `pathAndQuery`.
    int requestsOf(const QString& pathAndQuery) const;
    bool waitForRequest(const std::function<bool(const RequestRecord&)>& pred, int timeoutMs) const;

private:
    void writeRoutes();

    ServerOptions options_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    QJsonObject routes_;
    quint16 port_ = 0;
};

}  // namespace kanorive::test
