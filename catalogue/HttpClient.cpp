/*
 * Runs GET requests over one kept session and turns an answer into JSON text for the caller. Get
 * builds the request from the stored settings; the session calls back into Private, which passes
 * body chunks to the caller's receiver and traffic to the log. FetchCatalogueText sits on top with
 * a receiver that decodes the chunks and judges the body by its first character that is not blank.
 * Failures travel as a name, with the empty string for success, while a failed set-up and errors
 * from the receiver travel as exceptions.
 */
#include "catalogue/HttpClient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include <QFile>
#include <QPointer>
#include <QScopeGuard>

#include "catalogue/Errors.h"
#include "catalogue/HttpLibrary.h"
#include "catalogue/HttpSession.h"
#include "catalogue/TextDecoder.h"

namespace kanorive {

namespace {

// A 2xx answer that cannot be a catalogue document is read on and dropped, as an error status's body is, so
// that its connection can serve the next request; beyond this it is cut, so an endless page ends at once.
constexpr qint64 kMaxDroppedBytes = 64 * 1024;
// Thrown by the receiver to break off a transfer. FetchCatalogueText catches this type alone, so
// other exceptions pass on to its caller.
struct NotAJsonObject {};

}  // namespace

// The client's side of the HTTP library's session: settings, the request's body receiver, and the traffic
// log the session reports to.
struct HttpClient::Private final : HttpSessionEvents {
    // Neither object is owned here. A QPointer turns null when its object is destroyed, so each
    // use tests it first.
    QPointer<TlsTransport> tls;
    QPointer<TrafficLog> log;
    std::unique_ptr<HttpSession> session;  // made at the first request
    long connectSeconds = HttpClient::kDefaultConnectLimitSeconds;
    long stallSeconds = HttpClient::kDefaultStallLimitSeconds;
    long wholeSeconds = HttpClient::kDefaultWholeLimitSeconds;
    qint64 bodyLimit = HttpClient::kDefaultBodyLimitBytes;
    // Not owned: the flag must outlive the requests that are given it.
    const std::atomic<int>* stop = nullptr;

    // One request.
    const BodyFn* onBody = nullptr;
    std::exception_ptr bodyError;

    // The answer false asks the session to stop. Without a receiver the bytes are accepted and
    // dropped.
    bool Body(const char* data, std::size_t size, std::int64_t announcedLength) noexcept override {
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

// Closing here, while d_ still exists, gives the session a live object to report the disconnection
// to.
HttpClient::~HttpClient() {
    Disconnect();
}

void HttpClient::Disconnect() {
    if (d_->session) {
        d_->session->Disconnect(*d_);
    }
}

// Zero and negative limits are raised to one second: (0, -5, 90) is stored as 1, 1 and 90. Get
// copies the limits into each request, so a change counts from the next one.
void HttpClient::SetTimeLimits(int connectSeconds, int stallSeconds, int wholeSeconds) {
    d_->connectSeconds = std::max(1, connectSeconds);
    d_->stallSeconds = std::max(1, stallSeconds);
    d_->wholeSeconds = std::max(1, wholeSeconds);
}

void HttpClient::SetBodyLimit(qint64 bytes) {
    d_->bodyLimit = std::max<qint64>(0, bytes);
}

void HttpClient::SetStopFlag(const std::atomic<int>* stop) {
    d_->stop = stop;
}

void HttpClient::SetWaiter(Waiter waiter) {
    waiter_ = std::move(waiter);
}

QString HttpClient::Get(const std::string& url, const BodyFn& onBody) {
    // The waiter is handed a call to Get itself, and inWaiter_ sends that inner call down the
    // direct path below. The request holds references to failure, url and onBody, so the waiter
    // must not return before it has finished.
    if (waiter_ && !inWaiter_) {
        QString failure;
        inWaiter_ = true;
        // Runs also when the waiter throws; a flag left set would make later requests bypass the
        // waiter.
        const auto leave = qScopeGuard([this] { inWaiter_ = false; });
        waiter_([&] { failure = Get(url, onBody); });
        return failure;
    }
    // A failed opening stores nothing, so the next request tries again.
    if (!d_->session) {
        OpenedHttpSession opened = OpenHttpSession();
        if (!opened.session) {
            return opened.failure;
        }
        d_->session = std::move(opened.session);
    }

    HttpRequest request;
    request.url = url;
    request.caFile = d_->tls ? QFile::encodeName(d_->tls->CaFile()).toStdString() : std::string();
    request.connectSeconds = d_->connectSeconds;
    request.stallSeconds = d_->stallSeconds;
    request.wholeSeconds = d_->wholeSeconds;
    request.bodyLimit = d_->bodyLimit;
    request.maxHeadLineLength = std::size_t(kMaxHeadLineLength);
    request.logTraffic = d_->log && HttpTrafficCategory().isDebugEnabled();
    request.stop = d_->stop;

    // Points at the caller's own object, so it is set only for the length of this request.
    d_->onBody = &onBody;
    d_->bodyError = nullptr;
    const HttpOutcome outcome = d_->session->Get(request, *d_);
    d_->onBody = nullptr;

    // Looked at before the outcome, because a transfer stopped by Body has an outcome of its own
    // that would hide the real cause.
    if (d_->bodyError) {
        std::rethrow_exception(std::exchange(d_->bodyError, nullptr));
    }
    switch (outcome.kind) {
        case HttpOutcome::Kind::NotSetUp:
            throw Error(outcome.text);
        case HttpOutcome::Kind::Failed:
            return QString::fromStdString(outcome.text);
        case HttpOutcome::Kind::Answered:
            break;
    }
    // A 204 counts as success, while a 304 is answered as "HTTP 304".
    if (outcome.status < 200 || outcome.status > 299) {
        return QStringLiteral("HTTP %1").arg(outcome.status);
    }
    return {};
}

bool FetchCatalogueText(HttpClient& http, const std::string& url, JsonText& target,
                        const MessageFn& showMessage) {
    TextDecoder decoder;
    bool reserved = false;
    enum class Start { Unknown, Object, Other } start = Start::Unknown;
    qint64 dropped = 0;
    QString failure;
    try {
        failure = http.Get(url, [&](QByteArrayView chunk, qint64 announcedLength) {
            if (start == Start::Other) {
                // The chunk that settled the matter is not counted. If chunks of 16384 bytes
                // follow, four make 65536, which is still allowed, and the fifth ends the
                // transfer.
                dropped += chunk.size();
                if (dropped > kMaxDroppedBytes) {
                    throw NotAJsonObject();
                }
                return;
            }
            if (!reserved) {
                decoder.Reserve(announcedLength);
                reserved = true;
            }
            decoder.Feed(chunk);
            // Blanks alone leave the state Unknown, so the deciding character may come in a later
            // chunk. Once it is found the state stays as it is.
            if (start == Start::Unknown) {
                const std::optional<char> first = decoder.FirstNonBlank();
                if (first) {
                    start = *first == '{' ? Start::Object : Start::Other;
                }
            }
        });
    } catch (const NotAJsonObject&) {
        failure = QStringLiteral("not a JSON object");
    }
    if (failure.isEmpty()) {
        // Text marked Other may be incomplete and is not finished. Unknown still goes through
        // Finish, so that badly encoded bytes raise their own error instead of passing for an
        // empty page.
        if (start != Start::Other) {
            QByteArray text = decoder.Finish();
            if (start == Start::Object) {
                target = JsonText(std::move(text));
                return true;
            }
        }
        failure = QStringLiteral("not a JSON object");  // also an empty text or one of blanks only
    }
    if (showMessage) {
        showMessage(failure);
    }
    return false;
}

}  // namespace kanorive
