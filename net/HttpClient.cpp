/*
 * Turns one GET call into an HttpRequest for the HTTP library's session and turns the session's
 * outcome back into an HttpFailure or an exception. Get passes itself through the waiter if one is
 * set, opens the session when there is none yet, then blocks in the session's Get. Meanwhile the
 * session calls back into Private, which hands body bytes to the caller's receiver and traffic to
 * the log. Settings live in Private and are read afresh for each request, so a change takes effect
 * at the next Get.
 */
#include "net/HttpClient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include <QFile>
#include <QPointer>
#include <QScopeGuard>

#include "core/Errors.h"
#include "net/HttpLibrary.h"
#include "net/HttpSession.h"

namespace kanorive {

// The client's side of the HTTP library's session: settings, the request's body receiver, and the traffic
// log the session reports to.
struct HttpClient::Private final : HttpSessionEvents {
    // Both pointers turn null when their object is deleted, so they are tested before each use.
    QPointer<TlsTransport> tls;
    QPointer<TrafficLog> log;
    std::unique_ptr<HttpSession> session;  // made at the first request
    long connectSeconds = HttpClient::kDefaultConnectLimitSeconds;
    long stallSeconds = HttpClient::kDefaultStallLimitSeconds;
    long wholeSeconds = HttpClient::kDefaultWholeLimitSeconds;
    qint64 bodyLimit = HttpClient::kDefaultBodyLimitBytes;
    const std::atomic<int>* stop = nullptr;

    // One request.
    const BodyFn* onBody = nullptr;
    // Set by Body on a throw, raised by Get after the session has returned.
    std::exception_ptr bodyError;

    bool Body(const char* data, std::size_t size, std::int64_t announcedLength) noexcept override {
        // Without a receiver the bytes are dropped but the transfer runs on, so Get still learns
        // the status.
        if (!onBody || !*onBody) {
            return true;
        }
        // Nothing may be thrown through the library: keep it and raise it once the transfer has stopped.
        try {
            (*onBody)(QByteArrayView(data, qsizetype(size)), announcedLength);
            return true;
        } catch (...) {
            bodyError = std::current_exception();
            return false;
        }
    }
    void Sent(const char* data, std::size_t size) noexcept override {
        ToLog([&](TrafficLog& traffic) { traffic.LogSent(QByteArrayView(data, qsizetype(size))); });
    }
    void Received(const char* data, std::size_t size) noexcept override {
        ToLog([&](TrafficLog& traffic) { traffic.LogReceived(QByteArrayView(data, qsizetype(size))); });
    }
    void Connected(const char* peerAddress, int peerPort) noexcept override {
        ToLog([&](TrafficLog& traffic) {
            traffic.LogStatus(
                QStringLiteral("Connected to %1:%2.").arg(QString::fromLatin1(peerAddress)).arg(peerPort));
        });
    }
    void Disconnected() noexcept override {
        ToLog([](TrafficLog& traffic) { traffic.LogStatus(QStringLiteral("Disconnected.")); });
    }

    // Logging is a side matter: a failure to log must not end the request.
    template <typename Write>
    void ToLog(const Write& write) noexcept {
        try {
            if (log) {
                write(*log);
            }
        } catch (...) {
        }
    }
};

HttpClient::HttpClient(TlsTransport* ioHandler, TrafficLog* intercept, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {
    d_->tls = ioHandler;
    d_->log = intercept;
}

HttpClient::~HttpClient() {
    // Done while Private is still whole, because closing reports Disconnected to it; the session's
    // own destructor has no events to report to.
    Disconnect();
}

TlsTransport* HttpClient::Tls() const {
    return d_->tls;
}

TrafficLog* HttpClient::Log() const {
    return d_->log;
}

void HttpClient::Disconnect() {
    if (d_->session) {
        d_->session->Disconnect(*d_);
    }
}

void HttpClient::SetTimeLimits(int connectSeconds, int stallSeconds, int wholeSeconds) {
    // To libcurl a zero is not a short limit: it means the default connect time, or no bound on
    // the whole request.
    d_->connectSeconds = std::max(1, connectSeconds);
    d_->stallSeconds = std::max(1, stallSeconds);
    d_->wholeSeconds = std::max(1, wholeSeconds);
}

void HttpClient::SetBodyLimit(qint64 bytes) {
    // A negative limit becomes 0, which lets only an empty body through.
    d_->bodyLimit = std::max<qint64>(0, bytes);
}

void HttpClient::SetStopFlag(const std::atomic<int>* stop) {
    d_->stop = stop;
}

void HttpClient::SetWaiter(Waiter waiter) {
    waiter_ = std::move(waiter);
}

HttpFailure HttpClient::Get(const std::string& url, const BodyFn& onBody, qint64 bodyLimit) {
    // The waiter is given a call back into this method; inWaiter_ makes that inner call skip this
    // branch and do the request. The waiter must not return before the request has ended, since
    // the lambda writes to this frame's locals. The guard clears the flag on an exception too.
    if (waiter_ && !inWaiter_) {
        HttpFailure failure;
        inWaiter_ = true;
        const auto leave = qScopeGuard([this] { inWaiter_ = false; });
        waiter_([&] { failure = Get(url, onBody, bodyLimit); });
        return failure;
    }
    if (!d_->session) {
        OpenedHttpSession opened = OpenHttpSession();
        if (!opened.session) {
            // The session stays null here, so the next Get tries to open the library again.
            return HttpFailure::LibraryNotLoaded(std::move(opened.reason));
        }
        d_->session = std::move(opened.session);
    }

    HttpRequest request;
    request.url = url;
    request.caFile = d_->tls ? QFile::encodeName(d_->tls->CaFile()).toStdString() : std::string();
    request.connectSeconds = d_->connectSeconds;
    request.stallSeconds = d_->stallSeconds;
    request.wholeSeconds = d_->wholeSeconds;
    // With the default of 64 MiB, an argument of 1 MiB gives 1 MiB, one of 100 MiB gives 64 MiB,
    // and 0 leaves 64 MiB.
    request.bodyLimit = bodyLimit > 0 ? std::min(bodyLimit, d_->bodyLimit) : d_->bodyLimit;
    request.maxHeadLineLength = std::size_t(kMaxHeadLineLength);
    request.logTraffic = d_->log && HttpTrafficCategory().isDebugEnabled();
    request.stop = d_->stop;

    // Points at the caller's receiver, so it is valid only during this call and is cleared
    // afterwards.
    d_->onBody = &onBody;
    d_->bodyError = nullptr;
    const HttpOutcome outcome = d_->session->Get(request, *d_);
    d_->onBody = nullptr;

    // Checked before the outcome: a receiver that threw also made the transfer fail, and its
    // exception is the real cause. The exchange leaves nothing behind for later.
    if (d_->bodyError) {
        std::rethrow_exception(std::exchange(d_->bodyError, nullptr));
    }
    switch (outcome.kind) {
        case HttpOutcome::Kind::NotSetUp:
            // Thrown, not returned: HttpFailure has no kind for a libcurl that cannot be set up.
            throw Error(outcome.text);
        case HttpOutcome::Kind::Failed:
            return HttpFailure::Transfer(outcome.text);
        case HttpOutcome::Kind::Answered:
            break;
    }
    if (outcome.status < 200 || outcome.status > 299) {
        return HttpFailure::Status(outcome.status);
    }
    return {};
}

std::unique_ptr<HttpClient> MakeHttpClient(const MachineSettings& settings, const std::atomic<int>* stop) {
    auto* tls = new TlsTransport;
    tls->SetCaFile(settings.caFile);
    auto* log = new TrafficLog;
    auto http = std::make_unique<HttpClient>(tls, log);
    // As children they are deleted by the QObject base, after the client's destructor has closed
    // the connection, so that closing can still be logged.
    tls->setParent(http.get());
    log->setParent(http.get());
    http->SetStopFlag(stop);
    return http;
}

}  // namespace kanorive
