#include "catalogue/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <unistd.h>

#include <curl/curl.h>

#include <QFile>
#include <QPointer>
#include <QScopeGuard>

#include "catalogue/CurlErrorNames.h"
#include "catalogue/Errors.h"
#include "catalogue/TextDecoder.h"

namespace kanorive {

namespace {

// Fixed texts: the service is used to these headers from the program it was written for; keep them as they
// are.
constexpr const char* kAccept = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// A 2xx answer that cannot be a catalogue document is read on and dropped, as an error status's body is, so
// that its connection can serve the next request; beyond this it is cut, so an endless page ends at once.
constexpr qint64 kMaxDroppedBytes = 64 * 1024;
struct NotAJsonObject {};

// libcurl's global set-up, once per run and before the first handle; it is not safe to repeat while
// another thread uses libcurl.
void GlobalInit() {
    static const CURLcode kSetUp = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (kSetUp != CURLE_OK) {
        throw Error(QStringLiteral("libcurl could not be set up: ") + CurlErrorName(kSetUp));
    }
}

}  // namespace

struct HttpClient::Private {
    QPointer<TlsTransport> tls;
    QPointer<TrafficLog> log;
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    std::string handleCaFile;  // the CA file the handle was set up with
    long connectSeconds = HttpClient::kDefaultConnectLimitSeconds;
    long stallSeconds = HttpClient::kDefaultStallLimitSeconds;
    long wholeSeconds = HttpClient::kDefaultWholeLimitSeconds;
    qint64 bodyLimit = HttpClient::kDefaultBodyLimitBytes;

    // One request.
    const BodyFn* onBody = nullptr;
    bool statusKnown = false;
    bool passBody = false;
    qint64 announcedLength = -1;
    bool headLineTooLong = false;
    qint64 bodyBytes = 0;
    bool bodyTooLarge = false;
    std::chrono::steady_clock::time_point lastArrival;  // of a head line or body bytes
    bool stalled = false;
    std::exception_ptr callbackError;

    // Which socket carries the kept connection, for the "Stat" lines.
    curl_socket_t openingSocket = CURL_SOCKET_BAD;
    curl_socket_t connectedSocket = CURL_SOCKET_BAD;

    void SetUpHandle(const std::string& caFile);
    void Status(const QString& text) const {
        if (log) {
            log->LogStatus(text);
        }
    }

    // libcurl's callbacks; user is this.
    static size_t ReceiveBody(char* data, size_t size, size_t count, void* user);
    static size_t ReceiveHeadLine(char* data, size_t size, size_t count, void* user);
    static int Traffic(CURL*, curl_infotype type, char* data, size_t size, void* user);
    static int CheckStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int SocketOpened(void* user, curl_socket_t socket, curlsocktype);
    static int RequestReady(void* user, char* peerAddress, char*, int peerPort, int);
    static int SocketClosed(void* user, curl_socket_t socket);
};

size_t HttpClient::Private::ReceiveBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Private*>(user);
    const size_t length = size * count;
    self->lastArrival = std::chrono::steady_clock::now();
    // Counted for every status: an endless error page must end too.
    self->bodyBytes += qint64(length);
    if (self->bodyBytes > self->bodyLimit) {
        self->bodyTooLarge = true;
        return 0;
    }
    if (!self->statusKnown) {
        long status = 0;
        curl_easy_getinfo(self->curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t announced = -1;
        curl_easy_getinfo(self->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        self->passBody = status >= 200 && status <= 299;
        self->announcedLength = announced;
        self->statusKnown = true;
    }
    if (self->passBody && self->onBody && *self->onBody) {
        // Nothing may be thrown through libcurl: keep it and raise it once the transfer has stopped.
        try {
            (*self->onBody)(QByteArrayView(data, qsizetype(length)), self->announcedLength);
        } catch (...) {
            self->callbackError = std::current_exception();
            return 0;
        }
    }
    return length;
}

size_t HttpClient::Private::ReceiveHeadLine(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Private*>(user);
    const size_t length = size * count;
    self->lastArrival = std::chrono::steady_clock::now();
    size_t text = length;
    while (text > 0 && (data[text - 1] == '\n' || data[text - 1] == '\r')) {
        --text;
    }
    if (text > size_t(HttpClient::kMaxHeadLineLength)) {
        self->headLineTooLong = true;
        return 0;
    }
    return length;
}

int HttpClient::Private::Traffic(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* self = static_cast<Private*>(user);
    if (!self->log) {
        return 0;
    }
    try {
        const QByteArrayView block(data, qsizetype(size));
        switch (type) {
            case CURLINFO_HEADER_OUT:
            case CURLINFO_DATA_OUT:
                self->log->LogSent(block);
                break;
            case CURLINFO_HEADER_IN:
            case CURLINFO_DATA_IN:
                self->log->LogReceived(block);
                break;
            default:  // libcurl's own remarks and the encrypted records are not traffic
                break;
        }
    } catch (...) {
    }
    return 0;
}

// libcurl calls this about once a second while a transfer runs, also when nothing arrives. Its own low-speed
// limit is a speed floor, not a stall limit: it cut a server sending under a byte a second without ever
// pausing for long, and never one sending two a second for ever (the whole-request bound ends that one).
int HttpClient::Private::CheckStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Private*>(user);
    if (std::chrono::steady_clock::now() - self->lastArrival >= std::chrono::seconds(self->stallSeconds)) {
        self->stalled = true;
        return 1;
    }
    return 0;
}

int HttpClient::Private::SocketOpened(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<Private*>(user)->openingSocket = socket;
    return CURL_SOCKOPT_OK;
}

// Called once the connection (and its TLS layer) is up, before each request; a reused connection opened
// no socket since the last time.
int HttpClient::Private::RequestReady(void* user, char* peerAddress, char*, int peerPort, int) {
    auto* self = static_cast<Private*>(user);
    self->lastArrival = std::chrono::steady_clock::now();  // connecting has a limit of its own
    if (self->openingSocket != CURL_SOCKET_BAD) {
        self->connectedSocket = self->openingSocket;
        self->openingSocket = CURL_SOCKET_BAD;
        try {
            self->Status(
                QStringLiteral("Connected to %1:%2.").arg(QString::fromLatin1(peerAddress)).arg(peerPort));
        } catch (...) {
        }
    }
    return CURL_PREREQFUNC_OK;
}

int HttpClient::Private::SocketClosed(void* user, curl_socket_t socket) {
    auto* self = static_cast<Private*>(user);
    if (socket == self->connectedSocket) {
        self->connectedSocket = CURL_SOCKET_BAD;
        try {
            self->Status(QStringLiteral("Disconnected."));
        } catch (...) {
        }
    }
    if (socket == self->openingSocket) {
        self->openingSocket = CURL_SOCKET_BAD;
    }
    return ::close(socket);
}

void HttpClient::Private::SetUpHandle(const std::string& caFile) {
    if (!headers) {
        // Accept replaces libcurl's own "*/*"; User-Agent comes from CURLOPT_USERAGENT.
        headers = curl_slist_append(nullptr, kAccept);
        if (!headers) {
            throw Error(QStringLiteral("libcurl could not make a header list"));
        }
    }
    curl = curl_easy_init();
    if (!curl) {
        throw Error(QStringLiteral("libcurl could not make a handle"));
    }
    handleCaFile = caFile;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only http and https; a libcurl too old to know this option would allow every protocol it has.
    if (curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        throw Error(QStringLiteral("libcurl cannot keep to http and https (7.85.0 or later is needed)"));
    }
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // also when the environment names one
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                     long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
    if (!caFile.empty()) {
        // Instead of the system's store, not in addition to it.
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }

    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReceiveHeadLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Traffic);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckStall);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &SocketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &RequestReady);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &SocketClosed);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
}

HttpClient::HttpClient(TlsTransport* ioHandler, TrafficLog* intercept, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {
    d_->tls = ioHandler;
    d_->log = intercept;
}

HttpClient::~HttpClient() {
    Disconnect();
    if (d_->headers) {
        curl_slist_free_all(d_->headers);
    }
}

void HttpClient::Disconnect() {
    if (!d_->curl) {
        return;
    }
    // The handle owns the connection cache and the TLS sessions; dropping it closes them all, whereas
    // curl_easy_reset would keep them.
    curl_easy_cleanup(d_->curl);
    d_->curl = nullptr;
    d_->openingSocket = CURL_SOCKET_BAD;
    d_->connectedSocket = CURL_SOCKET_BAD;
}

void HttpClient::SetTimeLimits(int connectSeconds, int stallSeconds, int wholeSeconds) {
    d_->connectSeconds = std::max(1, connectSeconds);
    d_->stallSeconds = std::max(1, stallSeconds);
    d_->wholeSeconds = std::max(1, wholeSeconds);
}

void HttpClient::SetBodyLimit(qint64 bytes) {
    d_->bodyLimit = std::max<qint64>(0, bytes);
}

void HttpClient::SetWaiter(Waiter waiter) {
    waiter_ = std::move(waiter);
}

QString HttpClient::Get(const std::string& url, const BodyFn& onBody) {
    if (waiter_ && !inWaiter_) {
        QString failure;
        inWaiter_ = true;
        const auto leave = qScopeGuard([this] { inWaiter_ = false; });
        waiter_([&] { failure = Get(url, onBody); });
        return failure;
    }
    GlobalInit();
    const std::string caFile = d_->tls ? QFile::encodeName(d_->tls->CaFile()).toStdString() : std::string();
    if (d_->curl && caFile != d_->handleCaFile) {
        Disconnect();  // a connection verified against other roots must not be reused
    }
    if (!d_->curl) {
        d_->SetUpHandle(caFile);
    }

    CURL* const curl = d_->curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, d_->connectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, d_->wholeSeconds);
    // An announced length over the limit fails before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(d_->bodyLimit));
    curl_easy_setopt(curl, CURLOPT_VERBOSE, (d_->log && HttpTrafficCategory().isDebugEnabled()) ? 1L : 0L);

    d_->onBody = &onBody;
    d_->statusKnown = false;
    d_->passBody = false;
    d_->announcedLength = -1;
    d_->headLineTooLong = false;
    d_->bodyBytes = 0;
    d_->bodyTooLarge = false;
    d_->lastArrival = std::chrono::steady_clock::now();
    d_->stalled = false;
    d_->callbackError = nullptr;
    const CURLcode result = curl_easy_perform(curl);
    d_->onBody = nullptr;

    if (d_->callbackError) {
        std::rethrow_exception(std::exchange(d_->callbackError, nullptr));
    }
    if (d_->headLineTooLong) {
        return QStringLiteral(
            "CURLE_TOO_LARGE");  // libcurl's own name for an oversized head in later versions
    }
    if (d_->bodyTooLarge) {
        return CurlErrorName(CURLE_FILESIZE_EXCEEDED);
    }
    if (d_->stalled) {
        return CurlErrorName(CURLE_OPERATION_TIMEDOUT);
    }
    if (result != CURLE_OK) {
        return CurlErrorName(result);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        return QStringLiteral("HTTP %1").arg(status);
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
