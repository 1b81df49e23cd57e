#pragma once

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

namespace kanorive {

// Where the server listens: an IPv4 or IPv6 address and a port (0: any free one).
struct ListenAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    bool loopback = false;
    QString host;  // as it goes into an address: "127.0.0.1", "[::1]"
    quint16 port = 0;
};

// "ADDR:PORT" with ADDR an IPv4 address or an IPv6 one in brackets; throws Error saying what is wrong.
ListenAddress ReadListenAddress(const QString& text);

struct ServedRequest {
    QByteArray method;
    QByteArray path;  // percent-decoded by the server library, without the query
    std::function<QByteArray(const char* name)> header;  // empty when not sent
    QString localAddress;  // "address:port" the client reached, for requests that name no host
};

struct ServedResponse {
    int status = 404;
    QByteArray contentType;
    QByteArray body;
    int fd = -1;  // when not -1, the body is `length` bytes of this file from `offset`, and the fd is taken
    qint64 offset = 0;
    qint64 length = 0;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    static ServedResponse Of(int status, QByteArray contentType, QByteArray body = {}) {
        ServedResponse response;
        response.status = status;
        response.contentType = std::move(contentType);
        response.body = std::move(body);
        return response;
    }
};

using HttpHandler = std::function<ServedResponse(const ServedRequest&)>;

// An HTTP/1.1 server on a few threads of its own; the handler is called from them, at once for several
// requests. Request line and headers together fit kMaxRequestBytes and must all have come within
// kHeaderSeconds of the connection (or of the previous answer on it), a connection silent for kIdleSeconds is
// closed, and at most MaxConnections() are open, kMaxConnectionsPerClient from one address.
class HttpServer {
public:
    static constexpr size_t kMaxRequestBytes = 32 * 1024;
    static constexpr unsigned kHeaderSeconds = 10;
    static constexpr unsigned kIdleSeconds = 60;
    static constexpr unsigned kMaxConnections = 4096;
    static constexpr unsigned kMaxConnectionsPerClient = 32;

    // Starts serving; throws Error when the address cannot be had.
    HttpServer(const ListenAddress& address, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    quint16 Port() const;
    // How many connections may be open at once: as many as the open-file limit leaves room for (each
    // connection may hold a recording open too), at most kMaxConnections.
    unsigned MaxConnections() const { return maxConnections_; }

    // Closes every connection and ends the server's threads; false when they had not all ended within
    // `grace` (then the server is left to the process's exit).
    bool Stop(std::chrono::milliseconds grace);

private:
    struct Daemon;
    HttpHandler handler_;
    unsigned maxConnections_ = 0;
    std::unique_ptr<Daemon> daemon_;
};

}  // namespace kanorive
