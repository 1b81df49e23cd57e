#include "catalogue/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

// Types and constants only: libcurl itself is opened on the first request.
#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>

#include "catalogue/Errors.h"
#include "catalogue/TextDecoder.h"

using namespace Qt::StringLiterals;

namespace kanorive {

Q_LOGGING_CATEGORY(lcHttp, "kanorive.http", QtInfoMsg)

namespace {

constexpr const char* kAccept = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// A 2xx answer that cannot be a catalogue document is read on and dropped, as an error status's body is, so
// that its connection can serve the next request; beyond this it is cut, so an endless page ends at once.
constexpr qint64 kMaxDroppedBytes = 64 * 1024;
struct NotAJsonObject {};

QString curlCodeName(CURLcode code) {
#define KANORIVE_CURL_NAME(name) \
    case name:                   \
        return QStringLiteral(#name);
    switch (code) {
        KANORIVE_CURL_NAME(CURLE_ABORTED_BY_CALLBACK)
        KANORIVE_CURL_NAME(CURLE_AGAIN)
        KANORIVE_CURL_NAME(CURLE_AUTH_ERROR)
        KANORIVE_CURL_NAME(CURLE_BAD_CONTENT_ENCODING)
        KANORIVE_CURL_NAME(CURLE_BAD_DOWNLOAD_RESUME)
        KANORIVE_CURL_NAME(CURLE_BAD_FUNCTION_ARGUMENT)
        KANORIVE_CURL_NAME(CURLE_CHUNK_FAILED)
        KANORIVE_CURL_NAME(CURLE_COULDNT_CONNECT)
        KANORIVE_CURL_NAME(CURLE_COULDNT_RESOLVE_HOST)
        KANORIVE_CURL_NAME(CURLE_COULDNT_RESOLVE_PROXY)
        KANORIVE_CURL_NAME(CURLE_FAILED_INIT)
        KANORIVE_CURL_NAME(CURLE_FILESIZE_EXCEEDED)
        KANORIVE_CURL_NAME(CURLE_FILE_COULDNT_READ_FILE)
        KANORIVE_CURL_NAME(CURLE_FTP_ACCEPT_FAILED)
        KANORIVE_CURL_NAME(CURLE_FTP_ACCEPT_TIMEOUT)
        KANORIVE_CURL_NAME(CURLE_FTP_BAD_FILE_LIST)
        KANORIVE_CURL_NAME(CURLE_FTP_CANT_GET_HOST)
        KANORIVE_CURL_NAME(CURLE_FTP_COULDNT_RETR_FILE)
        KANORIVE_CURL_NAME(CURLE_FTP_COULDNT_SET_TYPE)
        KANORIVE_CURL_NAME(CURLE_FTP_COULDNT_USE_REST)
        KANORIVE_CURL_NAME(CURLE_FTP_PORT_FAILED)
        KANORIVE_CURL_NAME(CURLE_FTP_PRET_FAILED)
        KANORIVE_CURL_NAME(CURLE_FTP_WEIRD_227_FORMAT)
        KANORIVE_CURL_NAME(CURLE_FTP_WEIRD_PASS_REPLY)
        KANORIVE_CURL_NAME(CURLE_FTP_WEIRD_PASV_REPLY)
        KANORIVE_CURL_NAME(CURLE_FUNCTION_NOT_FOUND)
        KANORIVE_CURL_NAME(CURLE_GOT_NOTHING)
        KANORIVE_CURL_NAME(CURLE_HTTP2)
        KANORIVE_CURL_NAME(CURLE_HTTP2_STREAM)
        KANORIVE_CURL_NAME(CURLE_HTTP3)
        KANORIVE_CURL_NAME(CURLE_HTTP_POST_ERROR)
        KANORIVE_CURL_NAME(CURLE_HTTP_RETURNED_ERROR)
        KANORIVE_CURL_NAME(CURLE_INTERFACE_FAILED)
        KANORIVE_CURL_NAME(CURLE_LDAP_CANNOT_BIND)
        KANORIVE_CURL_NAME(CURLE_LDAP_SEARCH_FAILED)
        KANORIVE_CURL_NAME(CURLE_LOGIN_DENIED)
        KANORIVE_CURL_NAME(CURLE_NOT_BUILT_IN)
        KANORIVE_CURL_NAME(CURLE_NO_CONNECTION_AVAILABLE)
        KANORIVE_CURL_NAME(CURLE_OK)
        KANORIVE_CURL_NAME(CURLE_OPERATION_TIMEDOUT)
        KANORIVE_CURL_NAME(CURLE_OUT_OF_MEMORY)
        KANORIVE_CURL_NAME(CURLE_PARTIAL_FILE)
        KANORIVE_CURL_NAME(CURLE_PEER_FAILED_VERIFICATION)
        KANORIVE_CURL_NAME(CURLE_PROXY)
        KANORIVE_CURL_NAME(CURLE_QUIC_CONNECT_ERROR)
        KANORIVE_CURL_NAME(CURLE_QUOTE_ERROR)
        KANORIVE_CURL_NAME(CURLE_RANGE_ERROR)
        KANORIVE_CURL_NAME(CURLE_READ_ERROR)
        KANORIVE_CURL_NAME(CURLE_RECURSIVE_API_CALL)
        KANORIVE_CURL_NAME(CURLE_RECV_ERROR)
        KANORIVE_CURL_NAME(CURLE_REMOTE_ACCESS_DENIED)
        KANORIVE_CURL_NAME(CURLE_REMOTE_DISK_FULL)
        KANORIVE_CURL_NAME(CURLE_REMOTE_FILE_EXISTS)
        KANORIVE_CURL_NAME(CURLE_REMOTE_FILE_NOT_FOUND)
        KANORIVE_CURL_NAME(CURLE_RTSP_CSEQ_ERROR)
        KANORIVE_CURL_NAME(CURLE_RTSP_SESSION_ERROR)
        KANORIVE_CURL_NAME(CURLE_SEND_ERROR)
        KANORIVE_CURL_NAME(CURLE_SEND_FAIL_REWIND)
        KANORIVE_CURL_NAME(CURLE_SETOPT_OPTION_SYNTAX)
        KANORIVE_CURL_NAME(CURLE_SSH)
        KANORIVE_CURL_NAME(CURLE_SSL_CACERT_BADFILE)
        KANORIVE_CURL_NAME(CURLE_SSL_CERTPROBLEM)
        KANORIVE_CURL_NAME(CURLE_SSL_CIPHER)
        KANORIVE_CURL_NAME(CURLE_SSL_CLIENTCERT)
        KANORIVE_CURL_NAME(CURLE_SSL_CONNECT_ERROR)
        KANORIVE_CURL_NAME(CURLE_SSL_CRL_BADFILE)
        KANORIVE_CURL_NAME(CURLE_SSL_ENGINE_INITFAILED)
        KANORIVE_CURL_NAME(CURLE_SSL_ENGINE_NOTFOUND)
        KANORIVE_CURL_NAME(CURLE_SSL_ENGINE_SETFAILED)
        KANORIVE_CURL_NAME(CURLE_SSL_INVALIDCERTSTATUS)
        KANORIVE_CURL_NAME(CURLE_SSL_ISSUER_ERROR)
        KANORIVE_CURL_NAME(CURLE_SSL_PINNEDPUBKEYNOTMATCH)
        KANORIVE_CURL_NAME(CURLE_SSL_SHUTDOWN_FAILED)
        KANORIVE_CURL_NAME(CURLE_TFTP_ILLEGAL)
        KANORIVE_CURL_NAME(CURLE_TFTP_NOSUCHUSER)
        KANORIVE_CURL_NAME(CURLE_TFTP_NOTFOUND)
        KANORIVE_CURL_NAME(CURLE_TFTP_PERM)
        KANORIVE_CURL_NAME(CURLE_TFTP_UNKNOWNID)
        KANORIVE_CURL_NAME(CURLE_TOO_MANY_REDIRECTS)
        KANORIVE_CURL_NAME(CURLE_UNKNOWN_OPTION)
        KANORIVE_CURL_NAME(CURLE_UNRECOVERABLE_POLL)
        KANORIVE_CURL_NAME(CURLE_UNSUPPORTED_PROTOCOL)
        KANORIVE_CURL_NAME(CURLE_UPLOAD_FAILED)
        KANORIVE_CURL_NAME(CURLE_URL_MALFORMAT)
        KANORIVE_CURL_NAME(CURLE_USE_SSL_FAILED)
        KANORIVE_CURL_NAME(CURLE_WEIRD_SERVER_REPLY)
        KANORIVE_CURL_NAME(CURLE_WRITE_ERROR)
        default:
            break;
    }
#undef KANORIVE_CURL_NAME
    return u"CURLE_%1"_s.arg(int(code));
}

// libcurl is opened on the first request instead of being linked: it brings two dozen libraries (TLS,
// Kerberos, LDAP, SSH, RTMP) whose loading and set-up would otherwise delay the window at every start.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The table once libcurl is open and set up, with every entry present; null when it cannot be. Tried once
// per run; the library stays open for the rest of it.
const CurlApi* curlApi() {
    static const CurlApi* const api = []() -> const CurlApi* {
        void* const library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static CurlApi table;
        const bool complete = resolve(library, "curl_global_init", table.globalInit) &&
                              resolve(library, "curl_easy_init", table.easyInit) &&
                              resolve(library, "curl_easy_setopt", table.easySetopt) &&
                              resolve(library, "curl_easy_perform", table.easyPerform) &&
                              resolve(library, "curl_easy_getinfo", table.easyGetinfo) &&
                              resolve(library, "curl_easy_cleanup", table.easyCleanup) &&
                              resolve(library, "curl_slist_append", table.slistAppend) &&
                              resolve(library, "curl_slist_free_all", table.slistFreeAll);
        if (!complete || table.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            dlclose(library);
            return nullptr;
        }
        return &table;
    }();
    return api;
}

QString localTimestamp() {
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

}  // namespace

// ---- TlsTransport

TlsTransport::TlsTransport(QObject* parent) : QObject(parent) {}

void TlsTransport::setCaFile(const QString& pemFile) {
    m_caFile = pemFile;
}

QString TlsTransport::caFile() const {
    return m_caFile;
}

// ---- TrafficLog

TrafficLog::TrafficLog(QObject* parent) : QObject(parent) {}

QString TrafficLog::showBlock(QByteArrayView block) {
    QByteArray shown;
    shown.reserve(block.size() + 16);
    for (qsizetype i = 0; i < block.size(); ++i) {
        const char c = block[i];
        if (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n') {
            shown.append("<EOL>");
            ++i;
        } else if (c == '\r') {
            shown.append("<CR>");
        } else if (c == '\n') {
            shown.append("<LF>");
        } else {
            shown.append(c);
        }
    }
    return QString::fromUtf8(shown);
}

void TrafficLog::logStatus(const QString& text) {
    if (!lcHttp().isDebugEnabled())
        return;
    qCDebug(lcHttp).noquote() << (u"Stat "_s + text);
}

void TrafficLog::logSent(QByteArrayView block) {
    if (!lcHttp().isDebugEnabled())
        return;
    qCDebug(lcHttp).noquote() << (u"Sent "_s + localTimestamp() + u": "_s + showBlock(block));
}

void TrafficLog::logReceived(QByteArrayView block) {
    if (!lcHttp().isDebugEnabled())
        return;
    qCDebug(lcHttp).noquote() << (u"Recv "_s + localTimestamp() + u": "_s + showBlock(block));
}

// ---- HttpClient

struct HttpClient::Private {
    QPointer<TlsTransport> tls;
    QPointer<TrafficLog> log;
    const CurlApi* api = nullptr;  // set by the first request; the handle and the headers need it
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

    void setUpHandle(const std::string& caFile);
    void status(const QString& text) const {
        if (log)
            log->logStatus(text);
    }

    // libcurl's callbacks; user is this.
    static size_t receiveBody(char* data, size_t size, size_t count, void* user);
    static size_t receiveHeadLine(char* data, size_t size, size_t count, void* user);
    static int traffic(CURL*, curl_infotype type, char* data, size_t size, void* user);
    static int checkStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int socketOpened(void* user, curl_socket_t socket, curlsocktype);
    static int requestReady(void* user, char* peerAddress, char*, int peerPort, int);
    static int socketClosed(void* user, curl_socket_t socket);
};

size_t HttpClient::Private::receiveBody(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Private*>(user);
    const size_t length = size * count;
    d->lastArrival = std::chrono::steady_clock::now();
    // Counted for every status: an endless error page must end too.
    d->bodyBytes += qint64(length);
    if (d->bodyBytes > d->bodyLimit) {
        d->bodyTooLarge = true;
        return 0;
    }
    if (!d->statusKnown) {
        long status = 0;
        d->api->easyGetinfo(d->curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t announced = -1;
        d->api->easyGetinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        d->passBody = status >= 200 && status <= 299;
        d->announcedLength = announced;
        d->statusKnown = true;
    }
    if (d->passBody && d->onBody && *d->onBody) {
        // Nothing may be thrown through libcurl: keep it and raise it once the transfer has stopped.
        try {
            (*d->onBody)(QByteArrayView(data, qsizetype(length)), d->announcedLength);
        } catch (...) {
            d->callbackError = std::current_exception();
            return 0;
        }
    }
    return length;
}

size_t HttpClient::Private::receiveHeadLine(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Private*>(user);
    const size_t length = size * count;
    d->lastArrival = std::chrono::steady_clock::now();
    size_t text = length;
    while (text > 0 && (data[text - 1] == '\n' || data[text - 1] == '\r'))
        --text;
    if (text > size_t(HttpClient::kMaxHeadLineLength)) {
        d->headLineTooLong = true;
        return 0;
    }
    return length;
}

int HttpClient::Private::traffic(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* d = static_cast<Private*>(user);
    if (!d->log)
        return 0;
    try {
        const QByteArrayView block(data, qsizetype(size));
        switch (type) {
            case CURLINFO_HEADER_OUT:
            case CURLINFO_DATA_OUT:
                d->log->logSent(block);
                break;
            case CURLINFO_HEADER_IN:
            case CURLINFO_DATA_IN:
                d->log->logReceived(block);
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
int HttpClient::Private::checkStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* d = static_cast<Private*>(user);
    if (std::chrono::steady_clock::now() - d->lastArrival >= std::chrono::seconds(d->stallSeconds)) {
        d->stalled = true;
        return 1;
    }
    return 0;
}

int HttpClient::Private::socketOpened(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<Private*>(user)->openingSocket = socket;
    return CURL_SOCKOPT_OK;
}

// Called once the connection (and its TLS layer) is up, before each request; a reused connection opened
// no socket since the last time.
int HttpClient::Private::requestReady(void* user, char* peerAddress, char*, int peerPort, int) {
    auto* d = static_cast<Private*>(user);
    d->lastArrival = std::chrono::steady_clock::now();  // connecting has a limit of its own
    if (d->openingSocket != CURL_SOCKET_BAD) {
        d->connectedSocket = d->openingSocket;
        d->openingSocket = CURL_SOCKET_BAD;
        try {
            d->status(u"Connected to %1:%2."_s.arg(QString::fromLatin1(peerAddress)).arg(peerPort));
        } catch (...) {
        }
    }
    return CURL_PREREQFUNC_OK;
}

int HttpClient::Private::socketClosed(void* user, curl_socket_t socket) {
    auto* d = static_cast<Private*>(user);
    if (socket == d->connectedSocket) {
        d->connectedSocket = CURL_SOCKET_BAD;
        try {
            d->status(u"Disconnected."_s);
        } catch (...) {
        }
    }
    if (socket == d->openingSocket)
        d->openingSocket = CURL_SOCKET_BAD;
    return ::close(socket);
}

void HttpClient::Private::setUpHandle(const std::string& caFile) {
    if (!headers) {
        // Accept replaces libcurl's own "*/*"; User-Agent comes from CURLOPT_USERAGENT.
        headers = api->slistAppend(nullptr, kAccept);
        if (!headers)
            throw Error(u"libcurl could not make a header list"_s);
    }
    curl = api->easyInit();
    if (!curl)
        throw Error(u"libcurl could not make a handle"_s);
    handleCaFile = caFile;
    const auto setopt = api->easySetopt;
    setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    setopt(curl, CURLOPT_PROXY, "");  // also when the environment names one
    setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    setopt(curl, CURLOPT_HTTPHEADER, headers);

    setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
    if (!caFile.empty()) {
        // Instead of the system's store, not in addition to it.
        setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        setopt(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }

    setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    setopt(curl, CURLOPT_WRITEDATA, this);
    setopt(curl, CURLOPT_HEADERFUNCTION, &receiveHeadLine);
    setopt(curl, CURLOPT_HEADERDATA, this);
    setopt(curl, CURLOPT_DEBUGFUNCTION, &traffic);
    setopt(curl, CURLOPT_DEBUGDATA, this);
    setopt(curl, CURLOPT_NOPROGRESS, 0L);
    setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkStall);
    setopt(curl, CURLOPT_XFERINFODATA, this);
    setopt(curl, CURLOPT_SOCKOPTFUNCTION, &socketOpened);
    setopt(curl, CURLOPT_SOCKOPTDATA, this);
    setopt(curl, CURLOPT_PREREQFUNCTION, &requestReady);
    setopt(curl, CURLOPT_PREREQDATA, this);
    setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &socketClosed);
    setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
}

HttpClient::HttpClient(TlsTransport* ioHandler, TrafficLog* intercept, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->tls = ioHandler;
    d->log = intercept;
}

HttpClient::~HttpClient() {
    Disconnect();
    if (d->headers)
        d->api->slistFreeAll(d->headers);
}

void HttpClient::Disconnect() {
    if (!d->curl)
        return;
    // The handle owns the connection cache and the TLS sessions; dropping it closes them all, whereas
    // curl_easy_reset would keep them.
    d->api->easyCleanup(d->curl);
    d->curl = nullptr;
    d->openingSocket = CURL_SOCKET_BAD;
    d->connectedSocket = CURL_SOCKET_BAD;
}

void HttpClient::setTimeLimits(int connectSeconds, int stallSeconds, int wholeSeconds) {
    d->connectSeconds = std::max(1, connectSeconds);
    d->stallSeconds = std::max(1, stallSeconds);
    d->wholeSeconds = std::max(1, wholeSeconds);
}

void HttpClient::setBodyLimit(qint64 bytes) {
    d->bodyLimit = std::max<qint64>(0, bytes);
}

void HttpClient::setWaiter(Waiter waiter) {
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
    if (!d->api) {
        d->api = curlApi();
        if (!d->api)
            return QLatin1String(kCurlLibrary) + u" loading error"_s;
    }
    const std::string caFile = d->tls ? QFile::encodeName(d->tls->caFile()).toStdString() : std::string();
    if (d->curl && caFile != d->handleCaFile)
        Disconnect();  // a connection verified against other roots must not be reused
    if (!d->curl)
        d->setUpHandle(caFile);

    CURL* const curl = d->curl;
    const auto setopt = d->api->easySetopt;
    setopt(curl, CURLOPT_URL, url.c_str());
    setopt(curl, CURLOPT_HTTPGET, 1L);
    setopt(curl, CURLOPT_CONNECTTIMEOUT, d->connectSeconds);
    setopt(curl, CURLOPT_TIMEOUT, d->wholeSeconds);
    // An announced length over the limit fails before any of the body is read.
    setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(d->bodyLimit));
    setopt(curl, CURLOPT_VERBOSE, (d->log && lcHttp().isDebugEnabled()) ? 1L : 0L);

    d->onBody = &onBody;
    d->statusKnown = false;
    d->passBody = false;
    d->announcedLength = -1;
    d->headLineTooLong = false;
    d->bodyBytes = 0;
    d->bodyTooLarge = false;
    d->lastArrival = std::chrono::steady_clock::now();
    d->stalled = false;
    d->callbackError = nullptr;
    const CURLcode result = d->api->easyPerform(curl);
    d->onBody = nullptr;

    if (d->callbackError)
        std::rethrow_exception(std::exchange(d->callbackError, nullptr));
    if (d->headLineTooLong)
        return u"CURLE_TOO_LARGE"_s;  // libcurl's own name for an oversized head in later versions
    if (d->bodyTooLarge)
        return curlCodeName(CURLE_FILESIZE_EXCEEDED);
    if (d->stalled)
        return curlCodeName(CURLE_OPERATION_TIMEDOUT);
    if (result != CURLE_OK)
        return curlCodeName(result);
    long status = 0;
    d->api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return u"HTTP %1"_s.arg(status);
    return {};
}

bool FetchCatalogueText(HttpClient& http, const std::string& url, QString& target,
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
                const std::optional<QChar> first = decoder.FirstNonBlank();
                if (first) {
                    start = *first == u'{' ? Start::Object : Start::Other;
                }
            }
        });
    } catch (const NotAJsonObject&) {
        failure = u"not a JSON object"_s;
    }
    if (failure.isEmpty()) {
        if (start != Start::Other) {
            QString text = decoder.Finish();
            if (start == Start::Object) {
                target = std::move(text);
                return true;
            }
        }
        failure = u"not a JSON object"_s;  // also an empty text or one of blanks only
    }
    if (showMessage) {
        showMessage(failure);
    }
    return false;
}

}  // namespace kanorive
