/*
 * Runs a Python HTTP or HTTPS server as a child process and works with it through two files in a
 * temporary directory. Routes go out as one JSON file, rewritten at each change, and requests come
 * back as a log with one JSON object per line. The constructor returns once the child has printed
 * its port, so the URLs are usable from then on. The log readers take a file path and need no
 * server object.
 */
#include "support/LoopbackServer.h"

#include <stdexcept>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive::test {
namespace {

constexpr int kStartDeadlineMs = 15000;

// Makes the routes-file form of one answer. The stall, close, drip and endless keys are written
// only when they are set.
QJsonObject toJson(const Answer& answer) {
    QJsonObject json;
    json[u"status"_s] = answer.status;
    // JSON strings hold text, so the body goes as base64 to carry arbitrary bytes, such as audio,
    // unchanged.
    json[u"body_base64"_s] = QString::fromLatin1(answer.body.toBase64());
    QJsonObject headers;
    for (auto it = answer.headers.cbegin(); it != answer.headers.cend(); ++it)
        headers[it.key()] = it.value();
    json[u"headers"_s] = headers;
    if (answer.stallSeconds > 0)
        json[u"stall_seconds"_s] = answer.stallSeconds;
    if (answer.closeWithoutAnswer)
        json[u"close_without_answer"_s] = true;
    if (answer.dripBytesPerSecond > 0)
        json[u"drip_bytes_per_second"_s] = answer.dripBytesPerSecond;
    if (answer.endless)
        json[u"endless"_s] = true;
    return json;
}

}  // namespace

LoopbackServer::LoopbackServer(ServerOptions options)
    : options_(std::move(options)), dir_(std::make_unique<QTemporaryDir>()) {
    if (!dir_->isValid())
        throw std::runtime_error("LoopbackServer: no temporary directory");
    QStringList arguments{QStringLiteral(KANORIVE_SUPPORT_DIR) + u"/loopback_server.py"_s, u"--routes"_s,
                          dir_->filePath(u"routes.json"_s), u"--log"_s, dir_->filePath(u"requests.jsonl"_s)};
    if (options_.tls) {
        // The default key is filled in only together with the default certificate: a caller that
        // sets certFile must set keyFile as well.
        if (options_.certFile.isEmpty()) {
            const TestCa& ca = TestCertificates();
            options_.certFile = ca.serverCert;
            options_.keyFile = ca.serverKey;
        }
        arguments << u"--tls"_s << u"--cert"_s << options_.certFile << u"--key"_s << options_.keyFile
                  << u"--tls-min"_s << options_.tlsMin;
    } else {
        arguments << u"--plain"_s;
    }
    if (!options_.rootDir.isEmpty())
        arguments << u"--root"_s << options_.rootDir;
    if (options_.delaySeconds > 0)
        arguments << u"--delay"_s << QString::number(options_.delaySeconds);
    // Comes before the start, so that the file named in the arguments already exists when the
    // child looks for it.
    writeRoutes();

    process_ = std::make_unique<QProcess>();
    // The child's error output goes straight to the test's own, which leaves only standard output
    // in `output` for the port line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(u"python3"_s, arguments);
    QByteArray output;
    const QDeadlineTimer deadline(kStartDeadlineMs);
    // Ends at the first full line, when the child has exited without one, or after 15 seconds.
    while (!deadline.hasExpired()) {
        if (!output.contains('\n') && process_->state() == QProcess::NotRunning)
            break;
        process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        // A line may arrive in pieces, such as "PORT 50" and then "123" with the newline, so the
        // bytes are collected and parsed only once the newline is there.
        output += process_->readAllStandardOutput();
        const qsizetype end = output.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = output.left(end).trimmed();
            // "PORT 50123" gives 50123 from its sixth character on. Text that is not a number
            // gives 0, which counts as a failed start below.
            if (line.startsWith("PORT "))
                port_ = quint16(line.mid(5).toUInt());
            break;
        }
    }
    if (port_ == 0) {
        // Taken before kill(), which would replace it with a message about a crash. The child is
        // ended here because the destructor does not run when the constructor throws.
        const std::string why = process_->errorString().toStdString();
        process_->kill();
        process_->waitForFinished(5000);
        throw std::runtime_error("LoopbackServer did not start (" + why + "): " + output.toStdString());
    }
}

LoopbackServer::~LoopbackServer() {
    if (!process_)
        return;
    // The server ends when its standard input closes; terminate only if it does not.
    process_->closeWriteChannel();
    // Each of the three steps waits up to 5 seconds, so a child that does not react can hold the
    // test up for about 15.
    if (!process_->waitForFinished(5000)) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

QString LoopbackServer::baseUrl() const {
    return options_.tls ? u"https://localhost:%1"_s.arg(port_) : u"http://127.0.0.1:%1"_s.arg(port_);
}

QString LoopbackServer::hostAndPort() const {
    // Without a scheme, and with the name "localhost" even for a plain server, where baseUrl()
    // uses 127.0.0.1.
    return u"localhost:%1"_s.arg(port_);
}

void LoopbackServer::setRoute(const QString& pathAndQuery, const Answer& answer) {
    // Replaces whatever the path had before, a sequence included. The key is the path with its
    // query.
    routes_[pathAndQuery] = toJson(answer);
    writeRoutes();
}

void LoopbackServer::setRouteSequence(const QString& pathAndQuery, const QList<Answer>& answers) {
    QJsonArray sequence;
    for (const Answer& answer : answers)
        sequence.append(toJson(answer));
    // The list sits under its own "sequence" key, which sets it apart from a single answer, whose
    // "status" and "body_base64" stand at the top level.
    routes_[pathAndQuery] = QJsonObject{{u"sequence"_s, sequence}};
    writeRoutes();
}

void LoopbackServer::writeRoutes() {
    // Replaced in one step, so the server never reads half a file.
    QSaveFile file(dir_->filePath(u"routes.json"_s));
    // commit() puts the new file in place of the old one; if a step before it fails, the old
    // routes stay as they were.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(routes_).toJson()) < 0 || !file.commit())
        throw std::runtime_error("LoopbackServer: cannot write the routes file");
}

QList<RequestRecord> ReadRequestLog(const QString& logFile) {
    QList<RequestRecord> records;
    QFile file(logFile);
    // A log that cannot be opened, for instance because it does not exist yet, counts as no
    // requests and not as an error.
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (json.isEmpty())
            continue;  // the blank end, or a line still being written
        RequestRecord record;
        record.connectionId = json[u"connection"_s].toInt();
        record.clientPort = json[u"client_port"_s].toInt();
        record.method = json[u"method"_s].toString();
        record.path = json[u"path"_s].toString();
        record.version = json[u"version"_s].toString();
        record.serverName = json[u"server_name"_s].toString();
        record.tlsVersion = json[u"tls_version"_s].toString();
        const QJsonArray headers = json[u"headers"_s].toArray();
        for (const QJsonValue& header : headers) {
            const QJsonArray pair = header.toArray();
            const QString name = pair.at(0).toString();
            const QString value = pair.at(1).toString();
            record.rawHeaders.append({name, value});
            // rawHeaders keeps the names as sent and in order, while this one is keyed in lower
            // case: look up "content-type", not "Content-Type".
            record.headers.insert(name.toLower(), value);
        }
        records.append(record);
    }
    return records;
}

bool WaitForLoggedRequest(const QString& logFile, const std::function<bool(const RequestRecord&)>& pred,
                          int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The whole log is read again in each round, so `pred` sees old records repeatedly, and a
        // request made before the call also counts as a match.
        const QList<RequestRecord> records = ReadRequestLog(logFile);
        for (const RequestRecord& record : records) {
            if (pred(record))
                return true;
        }
        // Tested after a read, so a timeout of 0 still looks at the log once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

Answer Served(const QByteArray& body, int status, QMap<QString, QString> headers) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.headers = std::move(headers);
    return answer;
}

// The status and body keep their defaults; the flag is what asks for the connection to be closed.
Answer ClosedWithoutAnswer() {
    Answer answer;
    answer.closeWithoutAnswer = true;
    return answer;
}

QList<RequestRecord> LoopbackServer::requests() const {
    return ReadRequestLog(dir_->filePath(u"requests.jsonl"_s));
}

int LoopbackServer::requestsOf(const QString& pathAndQuery) const {
    int count = 0;
    for (const RequestRecord& request : requests()) {
        // The query is part of the comparison, so the same path with other parameters is not
        // counted.
        count += request.path == pathAndQuery ? 1 : 0;
    }
    return count;
}

bool LoopbackServer::waitForRequest(const std::function<bool(const RequestRecord&)>& pred,
                                    int timeoutMs) const {
    return WaitForLoggedRequest(dir_->filePath(u"requests.jsonl"_s), pred, timeoutMs);
}

}  // namespace kanorive::test
