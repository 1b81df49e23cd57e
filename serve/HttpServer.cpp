#include "serve/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

constexpr unsigned kThreads = 4;
// Files the program keeps open besides its connections and the recordings they serve.
constexpr rlim_t kSpareFiles = 64;

// Raises the soft open-file limit as far as the connections need and the hard limit lets it, and answers
// how many connections that leaves room for: each one a socket, and a recording while it serves one.
unsigned RoomForConnections() {
    const rlim_t wanted = 2 * rlim_t(HttpServer::kMaxConnections) + kSpareFiles;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return kThreads * 32;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    const rlim_t files = limit.rlim_cur == RLIM_INFINITY ? wanted : std::min(limit.rlim_cur, wanted);
    const rlim_t room = files > kSpareFiles ? (files - kSpareFiles) / 2 : 0;
    return std::max(unsigned(room), kThreads);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}

// Percent-decodes a request path in place as the server library would, but keeps the escape of a control
// character as it was written: "%00" would cut the path short at the decoded zero, and "%0a" would make
// "/feed/all.xml%0a" look like a route to a pattern anchored at a line's end. No route holds either.
size_t UnescapePath(void* /*cls*/, MHD_Connection* /*connection*/, char* text) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        const int high = *in == '%' ? HexValue(in[1]) : -1;
        const int low = high >= 0 ? HexValue(in[2]) : -1;
        const int byte = low >= 0 ? high * 16 + low : -1;
        if (byte >= 0x20 && byte != 0x7F) {
            *out++ = char(byte);
            in += 2;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return size_t(out - text);
}

int SocketOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info == nullptr ? -1 : info->connect_fd;
}

// Shuts the socket of a connection whose request has not all come within the time allowed since the
// connection was made or its previous answer sent. The server library's own timeout counts from the last
// byte only, so a client trickling a byte now and then would keep its connection for ever; shut, the
// socket reads as closed and the library closes the connection itself.
class HeaderDeadlines {
public:
    explicit HeaderDeadlines(std::chrono::seconds allowed)
        : allowed_(allowed), watcher_([this] { Watch(); }) {}
    ~HeaderDeadlines() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    HeaderDeadlines(const HeaderDeadlines&) = delete;
    HeaderDeadlines& operator=(const HeaderDeadlines&) = delete;

    // A request is awaited on the connection from now on.
    void Await(MHD_Connection* connection) {
        const int fd = SocketOf(connection);
        const std::lock_guard lock(mutex_);
        awaited_[connection] = Awaited{fd, Clock::now() + allowed_};
    }
    // Its request's headers have come, or the connection is closed.
    void Forget(MHD_Connection* connection) {
        const std::lock_guard lock(mutex_);
        awaited_.erase(connection);
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Awaited {
        int fd;
        Clock::time_point deadline;
    };

    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            const Clock::time_point now = Clock::now();
            for (auto i = awaited_.begin(); i != awaited_.end();) {
                if (i->second.deadline <= now) {
                    // The library closes the fd only after telling of the close, which takes this lock.
                    ::shutdown(i->second.fd, SHUT_RDWR);
                    i = awaited_.erase(i);
                } else {
                    ++i;
                }
            }
        }
    }

    const Clock::duration allowed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<MHD_Connection*, Awaited> awaited_;
    std::thread watcher_;
};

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
    Daemon(const HttpHandler& served, unsigned connections) : handler(served), maxConnections(connections) {}

    const HttpHandler& handler;
    HeaderDeadlines deadlines{std::chrono::seconds(kHeaderSeconds)};
    // The connection limit is kept here: the server library's own, once reached, can leave it accepting
    // nothing more for good (its threads then also sleep through a stop). Its limit is set out of reach.
    const unsigned maxConnections;
    std::atomic<unsigned> open{0};
    MHD_Daemon* daemon = nullptr;

    static MHD_Result Admit(void* cls, const sockaddr* /*address*/, socklen_t /*length*/) {
        const auto* self = static_cast<const Daemon*>(cls);
        return self->open.load() < self->maxConnections ? MHD_YES : MHD_NO;
    }

    static void Notified(void* cls, MHD_Connection* connection, void** /*socketContext*/,
                         MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Daemon*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            ++self->open;
            self->deadlines.Await(connection);
        } else {
            --self->open;
            self->deadlines.Forget(connection);
        }
    }

    // Called once a request has been answered, or given up: the next one is awaited.
    static void Completed(void* cls, MHD_Connection* connection, void** /*context*/,
                          MHD_RequestTerminationCode code) {
        if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK) {
            static_cast<Daemon*>(cls)->deadlines.Await(connection);
        }
    }

    static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* /*version*/, const char* /*uploadData*/, size_t* uploadSize,
                             void** context) {
        // The first call comes with the headers; answering only on the next, once any body is passed over,
        // lets the connection be kept for the client's next request.
        static int headersSeen = 0;
        if (*context == nullptr) {
            *context = &headersSeen;
            static_cast<Daemon*>(cls)->deadlines.Forget(connection);
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *uploadSize = 0;  // a body is no part of any request here
            return MHD_YES;
        }
        const HttpHandler& handler = static_cast<Daemon*>(cls)->handler;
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
    : handler_(std::move(handler)),
      maxConnections_(RoomForConnections()),
      daemon_(std::make_unique<Daemon>(handler_, maxConnections_)) {
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
    if (address.address.ss_family == AF_INET6) {
        flags |= MHD_USE_IPv6;
    }
    Daemon* const daemon = daemon_.get();
    // Each thread of the pool has its share of the library's limit, and one may take every connection;
    // Admit lets at most kThreads more in than maxConnections_, for they are counted once started.
    const unsigned libraryLimit = kThreads * (maxConnections_ + kThreads);
    daemon_->daemon = MHD_start_daemon(
        flags, address.port, &Daemon::Admit, daemon, &Daemon::Answer, daemon, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<const sockaddr*>(&address.address), MHD_OPTION_THREAD_POOL_SIZE, kThreads,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kMaxRequestBytes, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
        MHD_OPTION_CONNECTION_LIMIT, libraryLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        kMaxConnectionsPerClient, MHD_OPTION_NOTIFY_CONNECTION, &Daemon::Notified, daemon,
        MHD_OPTION_NOTIFY_COMPLETED, &Daemon::Completed, daemon, MHD_OPTION_UNESCAPE_CALLBACK, &UnescapePath,
        nullptr, MHD_OPTION_END);
    if (daemon_->daemon == nullptr) {
        throw Error(Text::tr("Cannot listen on %1:%2 (in use, or not an address of this machine)")
                        .arg(address.host)
                        .arg(address.port));
    }
}

HttpServer::~HttpServer() {
    if (daemon_ && daemon_->daemon != nullptr) {
        MHD_stop_daemon(daemon_->daemon);
    }
}

bool HttpServer::Stop(std::chrono::milliseconds grace) {
    if (!daemon_ || daemon_->daemon == nullptr) {
        return true;
    }
    // The library's threads can miss the wake-up of a stop and sleep on for their whole timeout.
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread([daemon = daemon_->daemon, stopped] {
        MHD_stop_daemon(daemon);
        stopped->set_value();
    }).detach();
    if (done.wait_for(grace) != std::future_status::ready) {
        // Its threads still use the daemon's state: it is left to the process's exit.
        static_cast<void>(daemon_.release());
        return false;
    }
    daemon_->daemon = nullptr;
    return true;
}

quint16 HttpServer::Port() const {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info == nullptr ? 0 : info->port;
}

}  // namespace kanorive
