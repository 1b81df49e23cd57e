#pragma once

// What HttpClient asks of the HTTP library (libkanorive-http.so, the libcurl binding), which it opens at its
// first request so that starting the program does not load libcurl and the libraries it brings. Both sides
// are built from this tree; no libcurl or Qt type crosses, and no exception does.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kanorive {

// What a session reports while it works, on the thread that called it. None of these may throw.
class HttpSessionEvents {
public:
    // Body bytes of a 2xx answer, with the announced length (-1 when unknown); false stops the transfer.
    virtual bool Body(const char* data, std::size_t size, std::int64_t announcedLength) noexcept = 0;
    // The request and the answer as written and read: before encryption, after decryption.
    virtual void Sent(const char* data, std::size_t size) noexcept = 0;
    virtual void Received(const char* data, std::size_t size) noexcept = 0;
    virtual void Connected(const char* peerAddress, int peerPort) noexcept = 0;
    virtual void Disconnected() noexcept = 0;

protected:
    ~HttpSessionEvents() = default;
};

struct HttpRequest {
    std::string url;
    std::string caFile;  // roots used instead of the system's store; empty: the system's store
    long connectSeconds = 0;
    long stallSeconds = 0;
    long wholeSeconds = 0;
    std::int64_t bodyLimit = 0;
    std::size_t maxHeadLineLength = 0;
    bool logTraffic = false;                 // report Sent and Received
    const std::atomic<int>* stop = nullptr;  // when set and non-zero, the transfer ends within a second
};

struct HttpOutcome {
    enum class Kind {
        Answered,  // status holds the answer's status
        Failed,    // text holds the failure's name, e.g. "CURLE_COULDNT_CONNECT"
        NotSetUp,  // libcurl could not be set up; text says why
    };
    Kind kind = Kind::Failed;
    long status = 0;
    std::string text;
};

// One kept connection and its handle; one thread at a time.
class HttpSession {
public:
    virtual ~HttpSession() = default;
    // One GET; a connection verified against other roots than request.caFile is closed first, not reused.
    virtual HttpOutcome Get(const HttpRequest& request, HttpSessionEvents& events) = 0;
    // Closes the kept connection; no-op when none.
    virtual void Disconnect(HttpSessionEvents& events) = 0;
};

}  // namespace kanorive

// The library's one exported symbol: a new session, or nothing when memory ran out. The version in its name
// changes with any change above, so that a stale library fails to load instead of misbehaving.
extern "C" kanorive::HttpSession* KanoriveMakeHttpSessionV2();

namespace kanorive {

inline constexpr char kHttpSessionFactoryName[] = "KanoriveMakeHttpSessionV2";
using HttpSessionFactory = decltype(&KanoriveMakeHttpSessionV2);

}  // namespace kanorive
