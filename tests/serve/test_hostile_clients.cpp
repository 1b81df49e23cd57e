// kanorive-rec serve against clients that hold connections: slow headers from many addresses, too many
// connections from one, peers that hang up, and a stop whatever the connections do. Real sockets on
// loopback addresses of their own (127.0.0.2 and on), the real program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "support/ServedLibrary.h"

namespace kanorive {
namespace {

using test::Curl;
using test::LibraryRecording;
using test::ServedLibrary;

// The server's own bounds, as its users meet them.
constexpr int kHeaderSeconds = 10;
constexpr int kPerAddress = 32;

// A client's connection from a loopback address of its own.
class Client {
public:
    // `receiveBuffer` (bytes, 0: the system's) bounds what the server can send before the client reads.
    Client(const QByteArray& from, quint16 port, int receiveBuffer = 0)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (receiveBuffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.constData(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            Close();
        }
        connected_.start();
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Open() const { return fd_ >= 0; }
    qint64 MsSinceConnected() const { return connected_.elapsed(); }
    void Send(const QByteArray& bytes) const {
        if (fd_ >= 0) {
            static_cast<void>(::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL));
        }
    }
    // Whether the server has ended the connection (what it sent before is read and dropped), waiting up
    // to `ms` for it.
    bool EndedByServer(int ms = 0) const {
        if (fd_ < 0) {
            return true;
        }
        QDeadlineTimer deadline(ms);
        do {
            pollfd polled{fd_, POLLIN, 0};
            if (::poll(&polled, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0) {
                return false;
            }
            char bytes[4096];
            if (::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT) <= 0) {
                return true;
            }
        } while (!deadline.hasExpired());
        return false;
    }
    // Reads what has come, up to `ms`.
    QByteArray Read(int ms) const {
        QByteArray read;
        QDeadlineTimer deadline(ms);
        pollfd polled{fd_, POLLIN, 0};
        while (fd_ >= 0 && ::poll(&polled, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) > 0) {
            char bytes[4096];
            const ssize_t got = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got <= 0) {
                break;
            }
            read.append(bytes, got);
        }
        return read;
    }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
    QElapsedTimer connected_;
};

using Clients = std::vector<std::unique_ptr<Client>>;

// `count` connections from each of the addresses 127.0.0.<first> on, each sending a request that has not
// ended yet.
Clients Connect(quint16 port, int firstAddress, int addresses, int count) {
    Clients clients;
    for (int a = firstAddress; a < firstAddress + addresses; ++a) {
        const QByteArray from = "127.0.0." + QByteArray::number(a);
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<Client>(from, port));
            clients.back()->Send("GET /feed/all.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        }
    }
    return clients;
}

// How many of the server's connections on `port` wait for it to close them after their peer did.
int ClosedByPeerOnly(quint16 port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int count = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1].endsWith(QByteArray(':' + portHex)) &&
            fields[3] == "08") {  // CLOSE_WAIT
            ++count;
        }
    }
    return count;
}

quint16 PortOf(const QString& base) {
    return quint16(QRegularExpression(QStringLiteral(":([0-9]+)/")).match(base).captured(1).toUInt());
}

const std::vector<LibraryRecording>& Recordings() {
    static const std::vector<LibraryRecording> kRecordings{
        {QStringLiteral("EN_0406"), QStringLiteral("英会話/Lesson 1.m4a"), QStringLiteral("Lesson 1"),
         QStringLiteral("英会話"), QStringLiteral("2026-04-06"), QString(), 3, false},
        // Long enough that a client that reads little leaves most of it unsent.
        {QStringLiteral("EN_0407"), QStringLiteral("英会話/Lesson 2.m4a"), QStringLiteral("Lesson 2"),
         QStringLiteral("英会話"), QStringLiteral("2026-04-07"), QString(), 150, false},
    };
    return kRecordings;
}

// A feed fetched by another client: its status and how long it took.
struct Fetched {
    int status;
    qint64 ms;
};

Fetched FetchFeed(const QString& base) {
    QElapsedTimer timer;
    timer.start();
    const int status =
        Curl(base + QStringLiteral("feed/all.xml"), {QStringLiteral("--max-time"), QStringLiteral("5")})
            .status;
    return {status, timer.elapsed()};
}

TEST(HostileClients, ThreeHundredTricklingFromTenAddressesLeaveRoomForAnotherAndEndTenSecondsIn) {
    ServedLibrary library({Recordings()[0]});
    const QString base = library.Serve({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_FALSE(base.isEmpty());
    Clients slow = Connect(PortOf(base), 2, 10, 30);
    std::vector<qint64> endedAfter(slow.size(), -1);
    std::vector<Fetched> fetched;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int round = 0; elapsed.elapsed() < (kHeaderSeconds + 3) * 1000 &&
                        std::count(endedAfter.begin(), endedAfter.end(), -1) > 0;
         ++round) {
        const bool trickle =
            round % 5 == 0;  // a byte a second: the server library's idle timeout never comes
        for (size_t i = 0; i < slow.size(); ++i) {
            if (endedAfter[i] < 0 && slow[i]->EndedByServer()) {
                endedAfter[i] = slow[i]->MsSinceConnected();
            } else if (endedAfter[i] < 0 && trickle) {
                slow[i]->Send("x");
            }
        }
        if (trickle && fetched.size() < 8) {
            fetched.push_back(FetchFeed(base));
        }
        QThread::msleep(200);
    }
    ASSERT_GE(fetched.size(), 8u);
    for (const Fetched& f : fetched) {
        EXPECT_EQ(f.status, 200);
        EXPECT_LT(f.ms, 3000);
    }
    for (const qint64 ms : endedAfter) {
        EXPECT_TRUE(ms >= (kHeaderSeconds - 1) * 1000 && ms <= (kHeaderSeconds + 2) * 1000)
            << "ended " << ms << " ms after connecting (-1: never)";
    }
}

TEST(HostileClients, ConnectionsFromOneAddressPastItsShareAreRefusedAtOnceAndOthersStillServed) {
    ServedLibrary library({Recordings()[0]});
    const QString base = library.Serve({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_FALSE(base.isEmpty());
    const Clients clients = Connect(PortOf(base), 12, 1, kPerAddress + 8);
    QThread::msleep(500);
    const auto ended = std::count_if(clients.begin(), clients.end(),
                                     [](const std::unique_ptr<Client>& c) { return c->EndedByServer(); });
    EXPECT_EQ(ended, 8);
    EXPECT_EQ(Curl(base, {QStringLiteral("--interface"), QStringLiteral("127.0.0.12")}).status, 0);
    EXPECT_EQ(Curl(base, {QStringLiteral("--interface"), QStringLiteral("127.0.0.13")}).status, 200);
}

// With few files to open, the server is soon at its connection limit: one more is refused at once, and
// once the connections are gone (their peers hung up on them) it closes them and serves again.
TEST(HostileClients, AtItsConnectionLimitItRefusesAtOnceClosesWhatPeersCloseAndServesAgain) {
    ServedLibrary library({Recordings()[0]});
    library.Process().setChildProcessModifier([] {
        const rlimit few{200, 200};  // room for 68 connections
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    const QString base = library.Serve({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_FALSE(base.isEmpty());
    const quint16 port = PortOf(base);
    Clients clients = Connect(port, 2, 4, 25);
    QThread::msleep(500);
    const Fetched refused = FetchFeed(base);
    EXPECT_NE(refused.status, 200);
    EXPECT_LT(refused.ms, 1000) << "refused, not left waiting";
    clients.clear();
    QDeadlineTimer deadline(2000);
    while (ClosedByPeerOnly(port) != 0 && !deadline.hasExpired()) {
        QThread::msleep(50);
    }
    EXPECT_EQ(ClosedByPeerOnly(port), 0);
    const Fetched served = FetchFeed(base);
    EXPECT_EQ(served.status, 200);
    EXPECT_LT(served.ms, 1000);
    QElapsedTimer stopping;
    stopping.start();
    library.Process().terminate();
    EXPECT_TRUE(library.Process().waitForFinished(2000));
    EXPECT_LT(stopping.elapsed(), 2000);
}

struct StopCase {
    const char* name;
    int signal;
};

class StopSignal : public ::testing::TestWithParam<StopCase> {
protected:
    static void SetUpTestSuite() { library = std::make_unique<ServedLibrary>(Recordings()); }
    static void TearDownTestSuite() { library.reset(); }
    static std::unique_ptr<ServedLibrary> library;
};

std::unique_ptr<ServedLibrary> StopSignal::library;
using test::PrintTo;

// Whatever its connections are doing: trickling headers, taking a long answer without reading it, waiting
// between requests, or hung up on by their peers.
TEST_P(StopSignal, EndsTheServerWithinTwoSecondsWhateverItsConnectionsDo) {
    const QString base = library->Serve({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_FALSE(base.isEmpty());
    const quint16 port = PortOf(base);
    const Clients slow = Connect(port, 2, 2, 20);
    Clients hungUp = Connect(port, 4, 1, 10);
    const QByteArray page = Curl(base).body;
    const QString audio = QRegularExpression(QStringLiteral("(audio/[0-9a-f]{16}\\.m4a)"))
                              .match(QString::fromUtf8(page))
                              .captured(1);
    ASSERT_FALSE(audio.isEmpty());
    std::vector<std::unique_ptr<Client>> downloads;
    for (int i = 0; i < 3; ++i) {
        downloads.push_back(std::make_unique<Client>("127.0.0.5", port, 4096));
        downloads.back()->Send("GET /" + audio.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    Client keptAlive("127.0.0.6", port);
    keptAlive.Send("GET /feed/all.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(keptAlive.Read(500).startsWith("HTTP/1.1 200"));
    keptAlive.Send("GET /feed/all.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(keptAlive.Read(500).startsWith("HTTP/1.1 200")) << "the next request on the connection";
    for (const auto& download : downloads) {
        EXPECT_TRUE(download->Read(300).startsWith("HTTP/1.1 200"));  // then read no more
    }
    hungUp.clear();
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_EQ(::kill(pid_t(library->Process().processId()), GetParam().signal), 0);
    EXPECT_TRUE(library->Process().waitForFinished(3000));
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_EQ(library->Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(library->Process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Served, StopSignal,
                         ::testing::Values(StopCase{"Terminate", SIGTERM}, StopCase{"Interrupt", SIGINT}),
                         test::CaseName());

}  // namespace
}  // namespace kanorive
