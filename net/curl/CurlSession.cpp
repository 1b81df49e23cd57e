// The libcurl binding: one easy handle kept for the run, its options, and its callbacks turned into the
// session's events. Built into libkanorive-http.so, which HttpClient opens at its first request.
#include <unistd.h>

#include <curl/curl.h>

#include <chrono>
#include <new>
#include <string>

#include "core/StopFlag.h"
#include "net/HttpSession.h"
#include "net/curl/CurlErrorNames.h"

namespace kanorive {
namespace {

// Fixed texts: the service is used to these headers from the program it was written for; keep them as they
// are.
constexpr const char* kAccept = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// libcurl's global set-up, once per run and before the first handle; it is not safe to repeat while
// another thread uses libcurl.
CURLcode GlobalInit() {
    static const CURLcode kSetUp = curl_global_init(CURL_GLOBAL_DEFAULT);
    return kSetUp;
}

HttpOutcome NotSetUp(const std::string& why) {
    return {HttpOutcome::Kind::NotSetUp, 0, why};
}

HttpOutcome Failed(const std::string& name) {
    return {HttpOutcome::Kind::Failed, 0, name};
}

class CurlSession final : public HttpSession {
public:
    CurlSession() = default;
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;
    ~CurlSession() override;

    HttpOutcome Get(const HttpRequest& request, HttpSessionEvents& events) override;
    void Disconnect(HttpSessionEvents& events) override;

private:
    HttpOutcome SetUpHandle(const std::string& caFile);
    void CloseHandle();

    // libcurl's callbacks; user is this.
    static size_t ReceiveBody(char* data, size_t size, size_t count, void* user);
    static size_t ReceiveHeadLine(char* data, size_t size, size_t count, void* user);
    static int Traffic(CURL*, curl_infotype type, char* data, size_t size, void* user);
    static int CheckStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int SocketOpened(void* user, curl_socket_t socket, curlsocktype);
    static int RequestReady(void* user, char* peerAddress, char*, int peerPort, int);
    static int SocketClosed(void* user, curl_socket_t socket);

    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string handleCaFile_;  // the CA file the handle was set up with

    // Which socket carries the kept connection, for the connect and disconnect events.
    curl_socket_t openingSocket_ = CURL_SOCKET_BAD;
    curl_socket_t connectedSocket_ = CURL_SOCKET_BAD;

    // One call: Get or Disconnect.
    HttpSessionEvents* events_ = nullptr;
    const HttpRequest* request_ = nullptr;
    bool statusKnown_ = false;
    bool passBody_ = false;
    std::int64_t announcedLength_ = -1;
    bool headLineTooLong_ = false;
    std::int64_t bodyBytes_ = 0;
    bool bodyTooLarge_ = false;
    std::chrono::steady_clock::time_point lastArrival_;  // of a head line or body bytes
    bool stalled_ = false;
};

CurlSession::~CurlSession() {
    CloseHandle();
    if (headers_) {
        curl_slist_free_all(headers_);
    }
}

size_t CurlSession::ReceiveBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlSession*>(user);
    const size_t length = size * count;
    self->lastArrival_ = std::chrono::steady_clock::now();
    // Counted for every status: an endless error page must end too.
    self->bodyBytes_ += std::int64_t(length);
    if (self->bodyBytes_ > self->request_->bodyLimit) {
        self->bodyTooLarge_ = true;
        return 0;
    }
    if (!self->statusKnown_) {
        long status = 0;
        curl_easy_getinfo(self->curl_, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t announced = -1;
        curl_easy_getinfo(self->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        self->passBody_ = status >= 200 && status <= 299;
        self->announcedLength_ = announced;
        self->statusKnown_ = true;
    }
    if (self->passBody_ && !self->events_->Body(data, length, self->announcedLength_)) {
        return 0;
    }
    return length;
}

size_t CurlSession::ReceiveHeadLine(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlSession*>(user);
    const size_t length = size * count;
    self->lastArrival_ = std::chrono::steady_clock::now();
    size_t text = length;
    while (text > 0 && (data[text - 1] == '\n' || data[text - 1] == '\r')) {
        --text;
    }
    if (text > self->request_->maxHeadLineLength) {
        self->headLineTooLong_ = true;
        return 0;
    }
    return length;
}

int CurlSession::Traffic(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* self = static_cast<CurlSession*>(user);
    switch (type) {
        case CURLINFO_HEADER_OUT:
        case CURLINFO_DATA_OUT:
            self->events_->Sent(data, size);
            break;
        case CURLINFO_HEADER_IN:
        case CURLINFO_DATA_IN:
            self->events_->Received(data, size);
            break;
        default:  // libcurl's own remarks and the encrypted records are not traffic
            break;
    }
    return 0;
}

// libcurl calls this about once a second while a transfer runs, also when nothing arrives. Its own low-speed
// limit is a speed floor, not a stall limit: it cut a server sending under a byte a second without ever
// pausing for long, and never one sending two a second for ever (the whole-request bound ends that one).
int CurlSession::CheckStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<CurlSession*>(user);
    if (Raised(self->request_->stop)) {
        return 1;  // CURLE_ABORTED_BY_CALLBACK
    }
    if (std::chrono::steady_clock::now() - self->lastArrival_ >=
        std::chrono::seconds(self->request_->stallSeconds)) {
        self->stalled_ = true;
        return 1;
    }
    return 0;
}

int CurlSession::SocketOpened(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<CurlSession*>(user)->openingSocket_ = socket;
    return CURL_SOCKOPT_OK;
}

// Called once the connection (and its TLS layer) is up, before each request; a reused connection opened
// no socket since the last time.
int CurlSession::RequestReady(void* user, char* peerAddress, char*, int peerPort, int) {
    auto* self = static_cast<CurlSession*>(user);
    self->lastArrival_ = std::chrono::steady_clock::now();  // connecting has a limit of its own
    if (self->openingSocket_ != CURL_SOCKET_BAD) {
        self->connectedSocket_ = self->openingSocket_;
        self->openingSocket_ = CURL_SOCKET_BAD;
        self->events_->Connected(peerAddress, peerPort);
    }
    return CURL_PREREQFUNC_OK;
}

int CurlSession::SocketClosed(void* user, curl_socket_t socket) {
    auto* self = static_cast<CurlSession*>(user);
    if (socket == self->connectedSocket_) {
        self->connectedSocket_ = CURL_SOCKET_BAD;
        if (self->events_) {
            self->events_->Disconnected();
        }
    }
    if (socket == self->openingSocket_) {
        self->openingSocket_ = CURL_SOCKET_BAD;
    }
    return ::close(socket);
}

HttpOutcome CurlSession::SetUpHandle(const std::string& caFile) {
    if (const CURLcode setUp = GlobalInit(); setUp != CURLE_OK) {
        return NotSetUp("libcurl could not be set up: " + CurlErrorName(setUp));
    }
    if (!headers_) {
        // Accept replaces libcurl's own "*/*"; User-Agent comes from CURLOPT_USERAGENT.
        headers_ = curl_slist_append(nullptr, kAccept);
        if (!headers_) {
            return NotSetUp("libcurl could not make a header list");
        }
    }
    curl_ = curl_easy_init();
    if (!curl_) {
        return NotSetUp("libcurl could not make a handle");
    }
    handleCaFile_ = caFile;
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // Only http and https; a libcurl too old to know this option would allow every protocol it has.
    if (curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        CloseHandle();
        return NotSetUp("libcurl cannot keep to http and https (7.85.0 or later is needed)");
    }
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");  // also when the environment names one
    curl_easy_setopt(curl_, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);

    curl_easy_setopt(curl_, CURLOPT_SSLVERSION,
                     long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl_, CURLOPT_SSL_ENABLE_ALPN, 0L);
    if (!caFile.empty()) {
        // Instead of the system's store, not in addition to it.
        curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl_, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }

    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &ReceiveHeadLine);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &Traffic);
    curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CheckStall);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &SocketOpened);
    curl_easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl_, CURLOPT_PREREQFUNCTION, &RequestReady);
    curl_easy_setopt(curl_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &SocketClosed);
    curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
    return {HttpOutcome::Kind::Answered, 0, {}};
}

void CurlSession::CloseHandle() {
    if (!curl_) {
        return;
    }
    // The handle owns the connection cache and the TLS sessions; dropping it closes them all, whereas
    // curl_easy_reset would keep them.
    curl_easy_cleanup(curl_);
    curl_ = nullptr;
    openingSocket_ = CURL_SOCKET_BAD;
    connectedSocket_ = CURL_SOCKET_BAD;
}

void CurlSession::Disconnect(HttpSessionEvents& events) {
    events_ = &events;
    CloseHandle();
    events_ = nullptr;
}

HttpOutcome CurlSession::Get(const HttpRequest& request, HttpSessionEvents& events) {
    if (curl_ && request.caFile != handleCaFile_) {
        Disconnect(events);  // a connection verified against other roots must not be reused
    }
    if (!curl_) {
        if (HttpOutcome setUp = SetUpHandle(request.caFile); setUp.kind != HttpOutcome::Kind::Answered) {
            return setUp;
        }
    }

    curl_easy_setopt(curl_, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, request.connectSeconds);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, request.wholeSeconds);
    // An announced length over the limit fails before any of the body is read.
    curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.bodyLimit));
    curl_easy_setopt(curl_, CURLOPT_VERBOSE, request.logTraffic ? 1L : 0L);

    events_ = &events;
    request_ = &request;
    statusKnown_ = false;
    passBody_ = false;
    announcedLength_ = -1;
    headLineTooLong_ = false;
    bodyBytes_ = 0;
    bodyTooLarge_ = false;
    lastArrival_ = std::chrono::steady_clock::now();
    stalled_ = false;
    const CURLcode result = curl_easy_perform(curl_);
    events_ = nullptr;
    request_ = nullptr;

    if (headLineTooLong_) {
        return Failed("CURLE_TOO_LARGE");  // libcurl's own name for an oversized head in later versions
    }
    if (bodyTooLarge_) {
        return Failed(CurlErrorName(CURLE_FILESIZE_EXCEEDED));
    }
    if (stalled_) {
        return Failed(CurlErrorName(CURLE_OPERATION_TIMEDOUT));
    }
    if (result != CURLE_OK) {
        return Failed(CurlErrorName(result));
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return {HttpOutcome::Kind::Answered, status, {}};
}

}  // namespace
}  // namespace kanorive

extern "C" __attribute__((visibility("default"))) kanorive::HttpSession* KanoriveMakeHttpSessionV2() {
    return new (std::nothrow) kanorive::CurlSession;
}
