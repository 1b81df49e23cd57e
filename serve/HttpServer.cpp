#include "serve/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

constexpr unsigned kThreads = 4;

bool IsLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
}

QString LocalAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (info == nullptr ||
        ::getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return QStringLiteral("localhost");
    }
    char host[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return QStringLiteral("[%1]:%2").arg(QString::fromLatin1(host)).arg(ntohs(v6->sin6_port));
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(host)).arg(ntohs(v4->sin_port));
}

MHD_Response* MakeResponse(ServedResponse& reply) {
    if (reply.fd >= 0) {
        MHD_Response* response =
            MHD_create_response_from_fd_at_offset64(uint64_t(reply.length), reply.fd, uint64_t(reply.offset));
        if (response == nullptr) {
            ::close(reply.fd);
        }
        reply.fd = -1;
        return response;
    }
    return MHD_create_response_from_buffer(size_t(reply.body.size()), reply.body.data(),
                                           MHD_RESPMEM_MUST_COPY);
}

}  // namespace

ListenAddress ReadListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon < 0 ? 0 : text.mid(colon + 1).toUInt(&portOk);
    if (colon < 0 || !portOk || port > 65535) {
        throw Error(
            Text::tr("--listen takes ADDRESS:PORT such as 0.0.0.0:8123 or [::1]:8123, not \"%1\"").arg(text));
    }
    QString host = text.left(colon);
    ListenAddress listen;
    listen.port = quint16(port);
    listen.host = host;
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&listen.address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(listen.port);
        if (::inet_pton(AF_INET6, host.mid(1, host.size() - 2).toLatin1().constData(), &v6->sin6_addr) != 1) {
            throw Error(Text::tr("--listen: \"%1\" is not an IPv6 address").arg(host));
        }
        listen.length = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&listen.address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(listen.port);
        if (::inet_pton(AF_INET, host.toLatin1().constData(), &v4->sin_addr) != 1) {
            throw Error(
                Text::tr("--listen: \"%1\" is not an IPv4 address (or an IPv6 one in brackets)").arg(host));
        }
        listen.length = sizeof(sockaddr_in);
    }
    listen.loopback = IsLoopback(listen.address);
    return listen;
}

struct HttpServer::Daemon {
    MHD_Daemon* daemon = nullptr;

    static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* /*version*/, const char* /*uploadData*/, size_t* uploadSize,
                             void** context) {
        // The first call comes with the headers; answering only on the next, once any body is passed over,
        // lets the connection be kept for the client's next request.
        static int headersSeen = 0;
        if (*context == nullptr) {
            *context = &headersSeen;
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *uploadSize = 0;  // a body is no part of any request here
            return MHD_YES;
        }
        const HttpHandler& handler = *static_cast<const HttpHandler*>(cls);
        ServedRequest request;
        request.method = QByteArray(method);
        request.path = QByteArray(url);
        request.header = [connection](const char* name) {
            return QByteArray(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name));
        };
        request.localAddress = LocalAddress(connection);
        ServedResponse reply;
        try {
            reply = handler(request);
        } catch (const std::exception&) {
            reply = ServedResponse::Of(500, QByteArrayLiteral("text/plain; charset=utf-8"),
                                       QByteArrayLiteral("Internal error\n"));
        }
        MHD_Response* response = MakeResponse(reply);
        if (response == nullptr) {
            return MHD_NO;
        }
        if (!reply.contentType.isEmpty()) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.constData());
        }
        for (const auto& [name, value] : reply.headers) {
            MHD_add_response_header(response, name.constData(), value.constData());
        }
        const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
        MHD_destroy_response(response);
        return queued;
    }
};

HttpServer::HttpServer(const ListenAddress& address, HttpHandler handler)
    : handler_(std::move(handler)), daemon_(std::make_unique<Daemon>()) {
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
    if (address.address.ss_family == AF_INET6) {
        flags |= MHD_USE_IPv6;
    }
    daemon_->daemon = MHD_start_daemon(
        flags, address.port, nullptr, nullptr, &Daemon::Answer, &handler_, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<const sockaddr*>(&address.address), MHD_OPTION_THREAD_POOL_SIZE, kThreads,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kMaxRequestBytes, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        kMaxConnectionsPerClient, MHD_OPTION_END);
    if (daemon_->daemon == nullptr) {
        throw Error(Text::tr("Cannot listen on %1:%2 (in use, or not an address of this machine)")
                        .arg(address.host)
                        .arg(address.port));
    }
}

HttpServer::~HttpServer() {
    if (daemon_->daemon != nullptr) {
        MHD_stop_daemon(daemon_->daemon);
    }
}

quint16 HttpServer::Port() const {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info == nullptr ? 0 : info->port;
}

}  // namespace kanorive
