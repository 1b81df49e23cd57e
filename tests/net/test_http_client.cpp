// The catalogue's HTTP client through real TLS against the loopback server: what the server sees, what the
// caller gets, what the traffic log says, and how each failure reaches the user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "catalogue/Fetch.h"
#include "core/Errors.h"
#include "json/TextDecoder.h"
#include "net/HttpClient.h"
#include "support/CaseName.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kanorive {
namespace {

using test::PrintTo;

using test::Answer;
using test::ClosedWithoutAnswer;
using test::LoopbackServer;
using test::RequestRecord;
using test::Served;
using test::ServerOptions;
using test::TestCa;
using test::TestCertificates;

// This and the next string are compared character for character with what the server receives and
// with the Sent line of the traffic log, so a change in the client's headers has to be made here
// as well.
const QString kAccept = u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s;
const QString kUserAgent = u"Mozilla/3.0 (compatible; Indy Library)"_s;

// The three components as the window holds them, trusting the test CA, and the messages the user would see.
struct Client {
    // The HTTP client holds pointers to the two members above it. Members are destroyed in reverse
    // order, so it goes first and can still close its connection through them.
    TlsTransport tls;
    TrafficLog log;
    HttpClient http{&tls, &log};
    QStringList messages;

    explicit Client(const QString& caFile = TestCertificates().caFile) { tls.SetCaFile(caFile); }

    // The target goes into a JsonText and comes back out after a failed fetch too, which lets a
    // test see whether the failure changed the text. An exception leaves before the assignment, so
    // the target then keeps its old value.
    bool fetch(const QString& url, QString& target) {
        JsonText text = JsonText::FromString(target);
        const bool fetched =
            FetchCatalogueText(http, url.toStdString(), text,
                               [this](const CatalogueFailure& failure) { messages.append(failure.Name()); });
        target = text.ToString();
        return fetched;
    }
    // For fetches that must succeed. The marker text shows up in the result if the client reports
    // success without delivering anything.
    QString fetchText(const QString& url) {
        QString text = u"(untouched)"_s;
        EXPECT_TRUE(fetch(url, text)) << messages.join(u", "_s).toStdString();
        return text;
    }
};

// Python starts slowly here, so each kind of server is started once, on first use, and stopped after the last
// test. Every test uses paths of its own.
enum class Kind { Trusted, UntrustedRoot, WrongHost, Tls13Only };

// The servers live in a static map, reached through get(), and gtest calls TearDown once after the
// last test. Clearing the map there stops the servers while the program is still fully alive, not
// during the destruction of statics.
class SharedServers : public ::testing::Environment {
public:
    static LoopbackServer& get(Kind kind) {
        // operator[] adds an empty pointer for a kind not seen before, so the null check below is
        // what starts a server on first use.
        std::unique_ptr<LoopbackServer>& server = servers()[kind];
        if (!server) {
            const TestCa& ca = TestCertificates();
            ServerOptions options;
            if (kind == Kind::UntrustedRoot) {
                options.certFile = ca.untrustedCert;
                options.keyFile = ca.untrustedKey;
            } else if (kind == Kind::WrongHost) {
                options.certFile = ca.wrongHostCert;
                options.keyFile = ca.wrongHostKey;
            } else if (kind == Kind::Tls13Only) {
                // The client offers TLS 1.2, so a server that starts at 1.3 shares no version with
                // it.
                options.tlsMin = u"1.3"_s;
            }
            server = std::make_unique<LoopbackServer>(options);
        }
        return *server;
    }
    void TearDown() override { servers().clear(); }

private:
    // A static inside the function is built on first call, so it does not depend on the order in
    // which the file's globals are initialised.
    static std::map<Kind, std::unique_ptr<LoopbackServer>>& servers() {
        static std::map<Kind, std::unique_ptr<LoopbackServer>> all;
        return all;
    }
};

// The initialiser runs before main, which registers the environment without a main function of our
// own. gtest takes ownership of the object, so it is not deleted here; the variable exists only to
// make the call happen.
[[maybe_unused]] const auto* const kSharedServers = ::testing::AddGlobalTestEnvironment(new SharedServers);

LoopbackServer& sharedServer(Kind kind = Kind::Trusted) {
    return SharedServers::get(kind);
}

// "/<suite>/<test>", unique to the running test.
QString testPath() {
    // In a parametrised test both names contain slashes, with the instantiation in front and the
    // case at the end, so each case gets a path of its own as well.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return u"/%1/%2"_s.arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
}

// The shared server remembers the requests of every test, so they are told apart by path. A prefix
// also catches the routes a test sets below its own path, such as "/good" or "/elsewhere".
QList<RequestRecord> requestsFor(const LoopbackServer& server, const QString& pathPrefix) {
    QList<RequestRecord> seen = server.requests();
    seen.removeIf([&](const RequestRecord& r) { return !r.path.startsWith(pathPrefix); });
    return seen;
}

// ---- what the server sees

TEST(HttpClientRequest, SendsOneHttp11GetWithExactlyTheGivenHeadersOverTls12) {
    LoopbackServer& server = sharedServer();
    // The query is part of the route and of the recorded path, so the comparison below also shows
    // that it is sent unchanged.
    const QString path = testPath() + u"/series?site_id=J8792PY43V&corner_site_id=13"_s;
    server.setRoute(path, Served("{}"));
    Client client;

    EXPECT_EQ(client.fetchText(server.baseUrl() + path), u"{}"_s);

    const QList<RequestRecord> seen = requestsFor(server, testPath());
    ASSERT_EQ(seen.size(), 1);
    const RequestRecord& request = seen.first();
    EXPECT_EQ(request.method, u"GET"_s);
    EXPECT_EQ(request.path, path);
    EXPECT_EQ(request.version, u"HTTP/1.1"_s);
    // The names are in lower case here because the record's map holds them so; the order and any
    // repeats are lost in a map.
    const QMap<QString, QString> expected{
        {u"host"_s, server.hostAndPort()}, {u"user-agent"_s, kUserAgent}, {u"accept"_s, kAccept}};
    EXPECT_EQ(request.headers, expected);  // no Accept-Encoding, no Connection, nothing else
    // The raw list is counted as well because a header sent twice would collapse into one entry of
    // the map.
    EXPECT_EQ(request.rawHeaders.size(), 3);
    EXPECT_EQ(request.tlsVersion, u"TLSv1.2"_s);  // the server would have taken 1.3
    EXPECT_EQ(request.serverName, u"localhost"_s);
    EXPECT_THAT(client.messages, IsEmpty());
}

// Three fetches with a Disconnect between the second and the third: the first two must share a
// connection, and the third must open a new one.
TEST(HttpClientRequest, KeepsTheConnectionUntilDisconnect) {
    LoopbackServer& server = sharedServer();
    const QString url = server.baseUrl() + testPath();
    server.setRoute(testPath(), Served("{}"));
    Client client;
    client.http.Disconnect();  // nothing open yet: no effect

    client.fetchText(url);
    client.fetchText(url);
    client.http.Disconnect();
    client.fetchText(url);
    client.http.Disconnect();
    client.http.Disconnect();

    const QList<RequestRecord> seen = requestsFor(server, testPath());
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1].connectionId, seen[0].connectionId);
    // The client's port is a second witness, independent of the server's own numbering: the same
    // port means the same TCP connection.
    EXPECT_EQ(seen[1].clientPort, seen[0].clientPort);
    EXPECT_NE(seen[2].connectionId, seen[1].connectionId);
}

TEST(HttpClientRequest, UsesTheNewRootsWhenTheCaFileChanges) {
    LoopbackServer& server = sharedServer();
    server.setRoute(testPath(), Served("{}"));
    Client client;
    client.fetchText(server.baseUrl() + testPath());

    // The kept connection was verified against the old roots and must not carry on under the new ones.
    client.tls.SetCaFile(TestCertificates().untrustedCaFile);
    QString text = u"(untouched)"_s;
    EXPECT_FALSE(client.fetch(server.baseUrl() + testPath(), text));
    EXPECT_THAT(client.messages, ElementsAre(u"CURLE_PEER_FAILED_VERIFICATION"_s));
    // Still one request: the second fetch failed during the handshake, before a GET could be sent.
    EXPECT_EQ(requestsFor(server, testPath()).size(), 1);
}

TEST(HttpClientRequest, RetriesNothingAndAsksAgainOnTheNextFetch) {
    LoopbackServer& server = sharedServer();
    // The first request gets the 503 and the next one the object. A client that retried by itself
    // would reach the second answer within the first fetch, which would then succeed.
    server.setRouteSequence(testPath(), {Served("busy", 503), Served("{}")});
    Client client;
    QString text = u"previous"_s;

    EXPECT_FALSE(client.fetch(server.baseUrl() + testPath(), text));
    EXPECT_EQ(requestsFor(server, testPath()).size(), 1);
    EXPECT_TRUE(client.fetch(server.baseUrl() + testPath(), text));

    EXPECT_EQ(text, u"{}"_s);
    EXPECT_THAT(client.messages, ElementsAre(u"HTTP 503"_s));
    EXPECT_EQ(requestsFor(server, testPath()).size(), 2);
}

// ---- what the caller gets

struct TextCase {
    // Becomes the last part of the gtest name, so it has to be unique within its list and made of
    // characters gtest accepts there.
    const char* name;
    int status;
    QByteArray body;
    QString expected;
};

class HttpClientText : public ::testing::TestWithParam<TextCase> {};

// The body loses a leading byte-order mark and all CR and LF bytes, wherever they stand; other
// blanks stay. Escapes such as \n inside a JSON string are a backslash and a letter, not line
// ends, and pass through.
TEST_P(HttpClientText, IsTheBodyDecodedWithoutLineEnds) {
    const TextCase& c = GetParam();
    LoopbackServer& server = sharedServer();
    server.setRoute(testPath(), Served(c.body, c.status));
    Client client;
    QString text = u"(untouched)"_s;

    ASSERT_TRUE(client.fetch(server.baseUrl() + testPath(), text))
        << client.messages.join(u", "_s).toStdString();

    EXPECT_EQ(text, c.expected);
    EXPECT_THAT(client.messages, IsEmpty());
}

// The one caller repeats nine bytes (a three-byte character, a four-byte one and CR LF) 40000
// times, which makes 360000 bytes.
QByteArray repeated(const QByteArray& piece, int times) {
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += piece;
    return all;
}

// Every body here has a brace as its first character after blanks and a byte-order mark; anything
// else would be refused as no JSON object before its text is delivered.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpClientText,
    ::testing::Values(
        TextCase{"TwoLinesCrLf", 200, "{\r\n}", u"{}"_s},
        TextCase{"ByteOrderMarkSkipped", 200, "\xEF\xBB\xBF{\"a\":1}\r\n", u"{\"a\":1}"_s},
        TextCase{"LaterByteOrderMarkKept", 200, "{\xEF\xBB\xBF", u"{\uFEFF"_s},
        TextCase{"EscapedLineFeedKept", 200, R"({"t":"x\ny\r"})", uR"({"t":"x\ny\r"})"_s},
        TextCase{"SpacesAndTabsKept", 200, " \t\r\n\t {\n  \r", u" \t\t {  "_s},
        TextCase{"LoneCrAndLfRemoved", 200, "{a\rb\nc\r\n\r\nd\n\r", u"{abcd"_s},
        TextCase{"Japanese", 200, "{\xE3\x83\x9E\xE3\x82\xA4\xE3\x81\x82\xE3\x81\x95\xEF\xBC\x81\r\n",
                 u"{マイあさ！"_s},
        TextCase{"OutsideTheBasicPlane", 200, "{\xF0\x9F\x93\xBB}", u"{\U0001F4FB}"_s},
        TextCase{"OtherSuccessStatus", 203, "{}", u"{}"_s},
        // Only the first character is looked at: the JSON reader meets the rest when the walk gets there.
        TextCase{"NotJsonAfterTheBrace", 200, "{<html>", u"{<html>"_s},
        // Large enough to arrive in many pieces, so characters and CR LF pairs fall across them.
        TextCase{"ManyPieces", 200, "{" + repeated("\xE3\x81\x82\xF0\x9F\x93\xBB\r\n", 40000),
                 u"{"_s + QString(u"あ\U0001F4FB"_s).repeated(40000)}),
    test::CaseName{});

TEST(HttpClientText, InvalidUtf8ThrowsAndLeavesTheTargetAndTheConnection) {
    LoopbackServer& server = sharedServer();
    // 0x82 can only continue a character, and here it follows a quote, so the text is broken at
    // that byte.
    server.setRoute(testPath() + u"/bad"_s, Served("{\"t\":\"\x82\xA0\"}"));  // Shift_JIS, not UTF-8
    server.setRoute(testPath() + u"/good"_s, Served("{}"));
    Client client;
    QString text = u"previous"_s;

    EXPECT_THROW(client.fetch(server.baseUrl() + testPath() + u"/bad"_s, text), EncodingError);
    EXPECT_EQ(text, u"previous"_s);
    EXPECT_THAT(client.messages, IsEmpty());  // not a failed request: the error guard shows it

    // The request itself went well, so the connection stays for the next fetch.
    EXPECT_EQ(client.fetchText(server.baseUrl() + testPath() + u"/good"_s), u"{}"_s);
    const QList<RequestRecord> seen = requestsFor(server, testPath());
    ASSERT_EQ(seen.size(), 2);
    // The same connection id shows that the decoding error did not make the client drop a
    // connection that was in order.
    EXPECT_EQ(seen[1].connectionId, seen[0].connectionId);
}

// ---- the decoder on its own: every way the body can be cut into pieces

const QByteArray kMixed = "\xEF\xBB\xBF{\"k\":\"a\xC3\xA9\xE3\x81\x82\xF0\x9F\x93\xBB\"}\r\n\t\r\xC2\x80\n";
// What must be left of the bytes above: the leading mark and every CR and LF are gone, while the
// tab and U+0080 stay. The text has characters of one, two, three and four bytes, so cuts fall
// inside each length.
const QString kMixedText = u"{\"k\":\"aéあ\U0001F4FB\"}\t\u0080"_s;

TEST(CatalogueTextDecoder, GivesTheSameTextWhereverTheBodyIsCut) {
    // Two cut positions split the 28 bytes into three pieces, and pieces may be empty when the
    // cuts coincide or lie at an end. That makes 435 pairs, few enough to try them all.
    for (qsizetype cut = 0; cut <= kMixed.size(); ++cut) {
        for (qsizetype second = cut; second <= kMixed.size(); ++second) {
            TextDecoder decoder;
            decoder.Feed(QByteArrayView(kMixed).first(cut));
            decoder.Feed(QByteArrayView(kMixed).sliced(cut, second - cut));
            decoder.Feed(QByteArrayView(kMixed).sliced(second));
            EXPECT_EQ(QString::fromUtf8(decoder.Finish()), kMixedText)
                << "cuts at " << cut << " and " << second;
        }
    }
    TextDecoder byteByByte;
    byteByByte.Reserve(3);  // too small a hint must not matter
    for (char c : kMixed)
        byteByByte.Feed(QByteArrayView(&c, 1));
    // One byte at a time is the hardest case: no character longer than a byte and no CR LF pair
    // ever arrives whole.
    EXPECT_EQ(QString::fromUtf8(byteByByte.Finish()), kMixedText);
}

// The start of the text decides whether a body is a JSON object; a byte-order mark cut in pieces is not its
// start.
TEST(CatalogueTextDecoder, FindsTheFirstCharacterOnlyOnceItIsWhole) {
    const QByteArray body = "\xEF\xBB\xBF \t{}";
    // The brace is the sixth byte. The cuts fall inside the mark, right after it and after the
    // space, so the first piece never holds a character that could decide.
    for (qsizetype cut = 1; cut < 5; ++cut) {
        TextDecoder decoder;
        decoder.Feed(QByteArrayView(body).first(cut));
        EXPECT_EQ(decoder.FirstNonBlank(), std::nullopt) << "cut at " << cut;
        decoder.Feed(QByteArrayView(body).sliced(cut));
        EXPECT_EQ(decoder.FirstNonBlank(), '{') << "cut at " << cut;
        // Blanks are skipped only in the search for the first character; the text itself keeps
        // them and loses just the mark.
        EXPECT_EQ(decoder.Finish(), QByteArray(" \t{}"));
    }
}

// Long plain runs are copied in blocks; a line end, a multi-byte character or a bad byte at any place in or
// around a block must be met as the byte loop meets it.
TEST(CatalogueTextDecoder, MeetsEveryByteOfALongPlainRunWhereverItStands) {
    // The special bytes go to every position from 0 to 70, so before the run, after it and at each
    // distance in between, whatever the size of a block.
    const QByteArray plain(70, 'x');
    const QByteArray specials[] = {"\r", "\n", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x93\xBB"};
    for (const QByteArray& special : specials) {
        for (qsizetype at = 0; at <= plain.size(); ++at) {
            const QByteArray body = QByteArray(plain.first(at) + special + plain.sliced(at));
            TextDecoder decoder;
            decoder.Feed(body);
            // Qt's own UTF-8 decoder serves as an independent reference, with the line ends taken
            // out afterwards.
            const QString expected = QString::fromUtf8(body).remove(u'\r').remove(u'\n');
            EXPECT_EQ(QString::fromUtf8(decoder.Finish()), expected) << "at " << at;
        }
    }
    for (qsizetype at = 0; at <= plain.size(); ++at) {
        TextDecoder decoder;
        decoder.Feed(QByteArray(plain.first(at) + "\x80" + plain.sliced(at)));
        // Caught by hand and not with EXPECT_THROW, because the message has to be read as well.
        try {
            decoder.Finish();
            ADD_FAILURE() << "no error for the bad byte at " << at;
        } catch (const EncodingError& error) {
            // The first line names the byte; advice for the user may follow.
            EXPECT_EQ(error.Message().section(u'\n', 0, 0),
                      QStringLiteral("The answer is not valid UTF-8 (byte %1 of %2)")
                          .arg(at)
                          .arg(plain.size() + 1));
        }
    }
}

struct BadBytes {
    const char* name;
    QByteArray bytes;
};

class CatalogueTextDecoderInvalid : public ::testing::TestWithParam<BadBytes> {};

// Bad input must surface in Finish, whichever piece it came in. Feed stands outside EXPECT_THROW,
// so an exception from there would fail the test.
TEST_P(CatalogueTextDecoderInvalid, Throws) {
    const QByteArray bytes = GetParam().bytes;
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        TextDecoder decoder;
        decoder.Feed(QByteArrayView(bytes).first(cut));
        decoder.Feed(QByteArrayView(bytes).sliced(cut));
        EXPECT_THROW(decoder.Finish(), EncodingError) << "cut at " << cut;
    }
}

// The three overlong forms all spell "/" (0x2F) in more bytes than needed. The surrogate bytes
// give U+D800, and F4 90 80 80 gives U+110000, one past the last code point. In the last case the
// bytes would form a valid character once CR LF were removed, so validity has to be judged on the
// body as it arrived.
INSTANTIATE_TEST_SUITE_P(Bytes, CatalogueTextDecoderInvalid,
                         ::testing::Values(BadBytes{"LoneContinuation", "a\x80z"},
                                           BadBytes{"OverlongSlash", "\xC0\xAF"},
                                           BadBytes{"OverlongThreeBytes", "\xE0\x80\xAF"},
                                           BadBytes{"OverlongFourBytes", "\xF0\x80\x80\xAF"},
                                           BadBytes{"EncodedSurrogate", "\xED\xA0\x80"},
                                           BadBytes{"BeyondU10FFFF", "\xF4\x90\x80\x80"},
                                           BadBytes{"NoSuchLeadByte", "\xFF"}, BadBytes{"Latin1", "caf\xE9!"},
                                           BadBytes{"EndsInsideACharacter", "{}\xE3\x81"},
                                           BadBytes{"LineEndInsideACharacter", "\xE3\r\n\x81\x82"}),
                         test::CaseName{});

// ---- failures: one message with the failure's name, false, the target untouched, no retry, no hang

// A TCP socket on 127.0.0.1 that listens and never accepts: the kernel completes the connection and then
// nothing answers. Without listen() the port is merely taken, and connecting to it is refused.
class RawListener {
public:
    // The address leaves the port at 0, so the kernel picks a free one and getsockname reads it
    // back. Tests running side by side therefore do not compete for a fixed port.
    explicit RawListener(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (fd_ < 0 || ::bind(fd_, generic, length) != 0 || (listening && ::listen(fd_, 4) != 0) ||
            ::getsockname(fd_, generic, &length) != 0)
            throw std::runtime_error("cannot make a loopback socket");
        // The kernel fills in the port in network byte order, while URLs need the plain number.
        port_ = ntohs(address.sin_port);
    }
    ~RawListener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The object owns the descriptor; a copy would close it a second time.
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    quint16 port() const { return port_; }

private:
    int fd_;
    quint16 port_ = 0;
};

// The case type below mentions the fixture, and the fixture is a template over the case type, so
// one of them has to be declared ahead.
class HttpClientFailure;

struct FailureCase {
    const char* name;
    QString expected;
    // Called inside the running test. The lists of cases are built before any test runs, when
    // neither a test path nor a server is available yet.
    std::function<QString(HttpClientFailure&)> arrange;  // sets the scene, answers the URL to fetch
};

class HttpClientFailure : public ::testing::TestWithParam<FailureCase> {
public:
    // A server of that kind, and the URL of this test's own path on it.
    QString serve(Kind kind) {
        // Remembering the server lets the test count requests afterwards. It stays null in cases
        // that use a raw socket or a host name that does not resolve.
        server = &sharedServer(kind);
        return server->baseUrl() + testPath();
    }
    QString route(const Answer& a) {
        const QString url = serve(Kind::Trusted);
        server->setRoute(testPath(), a);
        return url;
    }

    LoopbackServer* server = nullptr;
    // Held by the fixture so that the port stays taken during the fetch; declared before the
    // client, it is also closed after it.
    std::unique_ptr<RawListener> socket;
    std::unique_ptr<Client> client = std::make_unique<Client>();
};

TEST_P(HttpClientFailure, ShowsItsNameAndLeavesTheTarget) {
    const FailureCase& c = GetParam();
    // Short limits keep the timeout cases quick. They are set before arrange runs, so a case can
    // put its own in their place.
    client->http.SetTimeLimits(2, 1);
    const QString url = c.arrange(*this);
    QString text = u"previous"_s;

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client->fetch(url, text));
    // A generous bound that still tells a working time limit from a hang: the stalled answer alone
    // would last 60 s.
    EXPECT_LT(clock.elapsed(), 15000);

    EXPECT_THAT(client->messages, ElementsAre(c.expected));
    EXPECT_EQ(text, u"previous"_s);
    if (server) {
        // At most one and not exactly one, because a fetch that fails during the handshake sends
        // no request. The target of the redirect lies under the same prefix, so following it would
        // count as a second request.
        EXPECT_LE(requestsFor(*server, testPath()).size(), 1);  // nothing retried, no redirect followed
    }
}

// Used with both 404 and 200: with an error status the status is reported, and with 200 the "<" at
// its start gives it away as no JSON object.
const QByteArray kErrorPage = "<!DOCTYPE html>\r\n<html><body>\r\n<h1>Error</h1>\r\n</body></html>\r\n";
const QMap<QString, QString> kHtml{{u"Content-Type"_s, u"text/html"_s}};

// The body again and again, one byte at a time at the given rate (0: as fast as it goes).
Answer Endless(const QByteArray& body, int status = 200, double bytesPerSecond = 0) {
    Answer a = Served(body, status);
    a.endless = true;
    a.dripBytesPerSecond = bytesPerSecond;
    return a;
}

Answer Dripped(const QByteArray& body, double bytesPerSecond) {
    Answer a = Served(body);
    a.dripBytesPerSecond = bytesPerSecond;
    return a;
}

// A brace followed by 65535 blanks, 64 KiB together. It passes the check of the first character,
// so that in the endless answers only the size can stop it.
const QByteArray kBlankObject = "{" + QByteArray(64 * 1024 - 1, ' ');

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientFailure,
    ::testing::Values(
        FailureCase{"NoServer", u"CURLE_COULDNT_CONNECT"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // Bound but not listening: connections are refused, and since the port is
                        // taken no other program can start to answer on it.
                        fx.socket = std::make_unique<RawListener>(false);
                        return u"https://localhost:%1/doc"_s.arg(fx.socket->port());
                    }},
        FailureCase{"UnknownHost", u"CURLE_COULDNT_RESOLVE_HOST"_s,
                    [](HttpClientFailure&) -> QString { return u"https://nonexistent.invalid/doc"_s; }},
        FailureCase{"UntrustedCertificate", u"CURLE_PEER_FAILED_VERIFICATION"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.serve(Kind::UntrustedRoot); }},
        FailureCase{"WrongHostCertificate", u"CURLE_PEER_FAILED_VERIFICATION"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.serve(Kind::WrongHost); }},
        FailureCase{"TestRootNotInTheSystemStore", u"CURLE_PEER_FAILED_VERIFICATION"_s,
                    [](HttpClientFailure& fx) -> QString {
                        fx.client->tls.SetCaFile(QString());
                        return fx.serve(Kind::Trusted);
                    }},
        FailureCase{"ServerSpeaksOnlyTls13", u"CURLE_SSL_CONNECT_ERROR"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.serve(Kind::Tls13Only); }},
        FailureCase{"SilentHandshake", u"CURLE_OPERATION_TIMEDOUT"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // The TCP connection succeeds here, so the time limit has to cover the TLS
                        // handshake as well and not just the connect.
                        fx.socket = std::make_unique<RawListener>(true);
                        return u"https://localhost:%1/doc"_s.arg(fx.socket->port());
                    }},
        FailureCase{"StalledAnswer", u"CURLE_OPERATION_TIMEDOUT"_s,
                    [](HttpClientFailure& fx) -> QString {
                        Answer a = Served("{}");
                        a.stallSeconds = 60;
                        return fx.route(a);
                    }},
        FailureCase{"ClosedWithoutAnswer", u"CURLE_GOT_NOTHING"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(ClosedWithoutAnswer()); }},
        FailureCase{"BodyCutShort", u"CURLE_PARTIAL_FILE"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // Announces 100 bytes, sends 5 and closes, so the client must notice the
                        // 95 that are missing and not hand over the start of a document.
                        return fx.route(
                            Served("{\"a\":", 200,
                                   {{u"Content-Length"_s, u"100"_s}, {u"Connection"_s, u"close"_s}}));
                    }},
        FailureCase{"HeadLineTooLong", u"CURLE_TOO_LARGE"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // The name, colon and space add 11 characters to the value, which makes a
                        // line of 16395, above the limit of 16384.
                        return fx.route(Served("{}", 200, {{u"X-Padding"_s, QString(16384, u'x')}}));
                    }},
        FailureCase{
            "NotFoundPage", u"HTTP 404"_s,
            [](HttpClientFailure& fx) -> QString { return fx.route(Served(kErrorPage, 404, kHtml)); }},
        FailureCase{
            "NotFoundPageNotUtf8", u"HTTP 404"_s,
            [](HttpClientFailure& fx) -> QString { return fx.route(Served("\x82\xA0\xFF", 404, kHtml)); }},
        FailureCase{
            "ServiceUnavailablePage", u"HTTP 503"_s,
            [](HttpClientFailure& fx) -> QString { return fx.route(Served(kErrorPage, 503, kHtml)); }},
        FailureCase{"RedirectNotFollowed", u"HTTP 302"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // The URL is needed before the route is set, because the Location header
                        // is built from it.
                        const QString url = fx.serve(Kind::Trusted);
                        // The target would answer with a proper object, so a client that followed
                        // the redirect would succeed and fail this case.
                        fx.server->setRoute(testPath() + u"/elsewhere"_s, Served("{}"));
                        return fx.route(Served("moved", 302, {{u"Location"_s, url + u"/elsewhere"_s}}));
                    }}),
    test::CaseName{});

// Answers that are no catalogue, or that never end.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpClientFailure,
    ::testing::Values(
        FailureCase{
            "OkErrorPage", u"not a JSON object"_s,
            [](HttpClientFailure& fx) -> QString { return fx.route(Served(kErrorPage, 200, kHtml)); }},
        FailureCase{"OkEmptyBody", u"not a JSON object"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(Served({})); }},
        FailureCase{"NoContent", u"not a JSON object"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(Served({}, 204)); }},
        FailureCase{"OkBlanksOnly", u"not a JSON object"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(Served(" \r\n\t ")); }},
        FailureCase{"OkJsonArray", u"not a JSON object"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(Served(" [{}]", 203)); }},
        // Cut at its first character, long before the body limit.
        FailureCase{"OkEndlessErrorPage", u"not a JSON object"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(Endless(kErrorPage)); }},
        FailureCase{"StalledMidBody", u"CURLE_OPERATION_TIMEDOUT"_s,
                    [](HttpClientFailure& fx) -> QString { return fx.route(Dripped("{ }", 0.05)); }},
        // Two bytes a second never stall, so only the bound on the whole request ends it.
        FailureCase{"DripThatNeverEnds", u"CURLE_OPERATION_TIMEDOUT"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // Replaces the limits the test has set. One byte every half second stays
                        // under the 2 s stall limit, which leaves the third value, 3 s for the
                        // whole request, to end it.
                        fx.client->http.SetTimeLimits(2, 2, 3);
                        return fx.route(Endless("{ ", 200, 2));
                    }},
        FailureCase{"EndlessBody", u"CURLE_FILESIZE_EXCEEDED"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // Sixteen rounds of the 64 KiB block reach 1 MiB, and the next byte goes
                        // over it. The smaller limit spares the test the full default amount.
                        fx.client->http.SetBodyLimit(1024 * 1024);
                        return fx.route(Endless(kBlankObject));
                    }},
        FailureCase{"EndlessNotFoundPage", u"CURLE_FILESIZE_EXCEEDED"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // The limit holds for error pages too. As this page never ends, the
                        // failure shown is the size and not HTTP 404.
                        fx.client->http.SetBodyLimit(1024 * 1024);
                        return fx.route(Endless(kErrorPage, 404));
                    }},
        FailureCase{"AnnouncedLengthOverTheLimit", u"CURLE_FILESIZE_EXCEEDED"_s,
                    [](HttpClientFailure& fx) -> QString {
                        // One byte more than 64 MiB (67108864). Only two bytes are sent, so the
                        // announced length alone must be enough for the refusal.
                        return fx.route(Served("{}", 200, {{u"Content-Length"_s, u"67108865"_s}}));
                    }}),
    test::CaseName{});

// Partner of the HeadLineTooLong case: together they pin the limit from both sides, so a check
// that is off by one fails here.
TEST(HttpClientFailureLimits, HeadLineOfExactlyTheLimitIsAccepted) {
    LoopbackServer& server = sharedServer();
    // "X-Padding: " plus the value makes a line of exactly 16384 characters.
    const QString value(HttpClient::kMaxHeadLineLength - 11, u'x');
    server.setRoute(testPath(), Served("{}", 200, {{u"X-Padding"_s, value}}));
    Client client;
    EXPECT_EQ(client.fetchText(server.baseUrl() + testPath()), u"{}"_s);
}

// Bytes a second below libcurl's old speed floor, yet never a pause as long as the stall limit.
TEST(HttpClientFailureLimits, SlowButSteadyBodyIsReceivedWhole) {
    LoopbackServer& server = sharedServer();
    // Four bytes at 0.8 a second leave 1.25 s between two bytes, under the stall limit of 2 s set
    // below.
    server.setRoute(testPath(), Dripped("{  }", 0.8));
    Client client;
    client.http.SetTimeLimits(2, 2);  // libcurl's old floor of 1 byte/s over 2 s cut this at 2 s

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.fetchText(server.baseUrl() + testPath()), u"{  }"_s);
    // Three pauses of 1.25 s make 3.75 s, so a result under 3 s would mean that the server did not
    // drip and the test proved nothing.
    EXPECT_GE(clock.elapsed(), 3000);  // it did drip
}

// A body in chunks: no Content-Length announces it.
QByteArray Chunked(const QByteArray& body) {
    // The whole body goes into one chunk, with its size in hexadecimal (100000 is 186a0), and the
    // chunk of size 0 ends the answer.
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

TEST(HttpClientFailureLimits, BodyOfExactlyTheLimitIsAcceptedAndOneByteMoreIsNot) {
    constexpr qint64 kLimit = 100000;
    LoopbackServer& server = sharedServer();
    // One brace and 99999 blanks: exactly the limit, and still accepted as the start of an object.
    const QByteArray atLimit = "{" + QByteArray(kLimit - 1, ' ');
    const QByteArray overLimit = atLimit + ' ';
    server.setRoute(testPath() + u"/length/at"_s, Served(atLimit));
    server.setRoute(testPath() + u"/length/over"_s, Served(overLimit));
    // With a Content-Length the client knows the size from the head; in chunks it has to count the
    // bytes as they arrive. The limit must lie at the same byte both ways, and the framing around
    // the chunk must not count.
    const QMap<QString, QString> chunked{{u"Transfer-Encoding"_s, u"chunked"_s}};
    server.setRoute(testPath() + u"/chunked/at"_s, Served(Chunked(atLimit), 200, chunked));
    server.setRoute(testPath() + u"/chunked/over"_s, Served(Chunked(overLimit), 200, chunked));
    Client client;
    client.http.SetBodyLimit(kLimit);

    for (const QString& framing : {u"/length"_s, u"/chunked"_s}) {
        SCOPED_TRACE(framing.toStdString());
        const QString url = server.baseUrl() + testPath() + framing;
        // The body is plain ASCII, so the number of characters equals the number of bytes.
        EXPECT_EQ(client.fetchText(url + u"/at"_s).size(), kLimit);
        QString text = u"previous"_s;
        // The client is shared by both framings, so messages from the first round must not be
        // counted in the second.
        client.messages.clear();
        EXPECT_FALSE(client.fetch(url + u"/over"_s, text));
        EXPECT_THAT(client.messages, ElementsAre(u"CURLE_FILESIZE_EXCEEDED"_s));
        EXPECT_EQ(text, u"previous"_s);
    }
}

// The real limit, with nothing set for the test: the body stops there and so does the memory it takes.
TEST(HttpClientFailureLimits, EndlessBodyEndsAtTheDefaultLimitWithBoundedMemory) {
    LoopbackServer& server = sharedServer();
    // 1024 rounds of the 64 KiB block reach the default limit of 64 MiB.
    server.setRoute(testPath(), Endless(kBlankObject));
    Client client;
    QString text = u"previous"_s;
    rusage before{};
    // ru_maxrss is the peak of the whole process so far, in KiB on Linux, so the difference is
    // what this fetch adds beyond the earlier peak.
    getrusage(RUSAGE_SELF, &before);

    EXPECT_FALSE(client.fetch(server.baseUrl() + testPath(), text));

    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_THAT(client.messages, ElementsAre(u"CURLE_FILESIZE_EXCEEDED"_s));
    EXPECT_EQ(text, u"previous"_s);
    // 64 MiB of body is 128 MiB of text; the peak may not run far beyond that. AddressSanitizer keeps freed
    // blocks resident in its quarantine, so the peak says nothing about the client there.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);  // KiB
#endif
}

// ---- the traffic log

class TrafficCapture {
public:
    // Lines of an earlier capture are dropped first. Only one capture may be alive at a time,
    // because the list of lines and Qt's message handler are both global.
    explicit TrafficCapture(bool enable) {
        if (enable)
            QLoggingCategory::setFilterRules(u"kanorive.http.debug=true"_s);
        lines().clear();
        previous_ = qInstallMessageHandler(&TrafficCapture::handle);
    }
    ~TrafficCapture() {
        // The former handler comes back, so messages from later tests are printed again and not
        // collected.
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    // Static because Qt takes a plain function as its handler, which has no object to keep the
    // lines in.
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        // Messages of other categories are dropped while a capture is alive, so that stray Qt
        // output cannot shift the line numbers the tests rely on.
        if (context.category && qstrcmp(context.category, "kanorive.http") == 0)
            lines().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

TEST(HttpClientTrafficLog, WritesStatSentAndRecvLines) {
    LoopbackServer& server = sharedServer();
    server.setRoute(testPath(),
                    Served("{\r\n\"a\":1\r}\n", 200, {{u"Content-Type"_s, u"application/json"_s}}));
    Client client;
    // Made after the client and therefore destroyed before it; what the client logs in its own
    // destructor is no longer captured.
    TrafficCapture capture(true);

    client.fetchText(server.baseUrl() + testPath());
    // Closes the connection while the capture is still alive, which makes the Disconnected line
    // the last one.
    client.http.Disconnect();

    const QStringList lines = TrafficCapture::lines();
    ASSERT_GE(lines.size(), 4) << lines.join(u'\n').toStdString();
    const QString when = uR"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})"_s;
    // The anchors make the pattern cover the whole line, so extra text before or after it fails
    // the match.
    auto matches = [](const QString& line, const QString& pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(line).hasMatch();
    };
    EXPECT_EQ(lines.first(), u"Stat Connected to 127.0.0.1:%1."_s.arg(server.port()));
    // The request is logged as one entry, with each CR LF shown as <EOL>. The fixed text is
    // escaped because the header values contain "(", "." and "*", which mean something in a
    // pattern; the time pattern stays outside the escape.
    EXPECT_PRED2(matches, lines[1],
                 u"Sent "_s + when +
                     QRegularExpression::escape(
                         u": GET %1 HTTP/1.1<EOL>Host: %2<EOL>User-Agent: %3<EOL>Accept: %4<EOL><EOL>"_s.arg(
                             testPath(), server.hostAndPort(), kUserAgent, kAccept)));
    EXPECT_PRED2(matches, lines[2], u"Recv "_s + when + u": HTTP/1.1 200 OK<EOL>"_s);
    // Searched for and not indexed, because the order of the headers after the status line is up
    // to the server. The body has 11 bytes: brace, CR LF, five characters, CR, brace, LF.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return matches(line, u"Recv "_s + when + u": Content-Length: 11<EOL>"_s);
    }));
    // The body is the last thing received before the disconnect. It is logged as it came, before
    // line ends are removed: CR LF as <EOL>, a lone CR as <CR> and a lone LF as <LF>.
    EXPECT_PRED2(matches, lines[lines.size() - 2], u"Recv "_s + when + u": \\{<EOL>\"a\":1<CR>\\}<LF>"_s);
    EXPECT_EQ(lines.last(), u"Stat Disconnected."_s);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(u"Stat "_s) || line.startsWith(u"Sent "_s) || line.startsWith(u"Recv "_s))
            << line.toStdString();
}

TEST(HttpClientTrafficLog, IsSilentByDefault) {
    // Rules from that variable can switch the category on, and silence would then say nothing
    // about the default.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES decides here";
    LoopbackServer& server = sharedServer();
    server.setRoute(testPath(), Served("{}"));
    Client client;
    // Collects without switching the category on, so any line found was logged by default.
    TrafficCapture capture(false);

    EXPECT_EQ(client.fetchText(server.baseUrl() + testPath()), u"{}"_s);
    client.http.Disconnect();

    EXPECT_THAT(TrafficCapture::lines(), IsEmpty());
}

TEST(HttpClientTrafficLog, OutlivingTheLogIsSafe) {
    LoopbackServer& server = sharedServer();
    server.setRoute(testPath(), Served("{}"));
    TlsTransport tls;
    tls.SetCaFile(TestCertificates().caFile);
    // On the heap so that it can be destroyed before the client that holds a pointer to it, which
    // the Client struct's member order rules out.
    auto log = std::make_unique<TrafficLog>();
    HttpClient http(&tls, log.get());
    TrafficCapture capture(true);
    JsonText text;
    // This fetch leaves a kept connection open; without one the Disconnect below would have
    // nothing to report.
    ASSERT_TRUE(FetchCatalogueText(http, QString(server.baseUrl() + testPath()).toStdString(), text, {}));

    log.reset();        // the window's components go in their own order
    http.Disconnect();  // closes the kept connection with no log to write to

    // The category is switched on, so a missing line means that the client wrote nothing once its
    // log was gone.
    EXPECT_FALSE(TrafficCapture::lines().contains(u"Stat Disconnected."_s));
}

}  // namespace
}  // namespace kanorive
