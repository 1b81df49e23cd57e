// Fetching an HLS stream's segments several at once against a loopback HTTPS server: the file holds the
// segments in order whatever order they arrive in, a failure is tried again only when it may pass, and the
// streams the fetcher does not handle are left to ffmpeg before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "hls/SegmentFetch.h"
#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;

// The stream is made once for each suite, while the server, the output file and the stop flag are
// new for each test, so routes set in one do not reach the next. The two parameterised suites
// below derive from this class and therefore also make a stream of their own.
class SegmentFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        streams_ = new QTemporaryDir;
        stream_ = test::MakeHlsAudio(QDir(streams_->path()).filePath(u"s"_s), 6, 1.0);
    }
    static void TearDownTestSuite() {
        delete streams_;
        streams_ = nullptr;
    }

    void SetUp() override {
        // The tests reach for segments by number, up to index 3, and compare the total length with
        // 6 seconds, so a shorter stream would break them in less obvious ways.
        ASSERT_GE(Segments(), 6);
        test::ServerOptions options;
        options.rootDir = streams_->path();
        server = std::make_unique<test::LoopbackServer>(options);
        // Creates the output empty, so the fetch finds an existing file and Written() can tell
        // "nothing was written" from "no file".
        QFile file(Output());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Output() const { return work.filePath(u"stream.ts"_s); }

    HlsFetchRequest Request(const QString& playlist = u"/s/index.m3u8"_s) const {
        HlsFetchRequest request;
        request.url = server->baseUrl() + playlist;
        request.path = Output();
        request.settings.caFile = test::TestCertificates().caFile;
        // A pointer into the fixture, so the request must not outlive the test. This method is
        // const, so the pointer is to a const flag: the fetch can read it but not set it.
        request.stop = &stop;
        // One retry, so a segment that keeps failing is asked for twice at most; the counts in the
        // failing cases rest on this.
        request.retries = 1;
        return request;
    }

    static int Segments() { return int(stream_.segments.size()); }

    static QByteArray Segment(int i) {
        QFile file(QDir(streams_->path()).filePath(u"s/"_s + stream_.segments.at(size_t(i))));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString SegmentPath(int i) { return u"/s/"_s + stream_.segments.at(size_t(i)); }

    static QByteArray WholeStream() {
        QByteArray all;
        for (int i = 0; i < Segments(); ++i) {
            all += Segment(i);
        }
        return all;
    }

    QByteArray Written() const {
        QFile file(Output());
        // The text for a file that cannot be opened differs from an empty result, so the two are
        // not taken for each other in a comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    static inline QTemporaryDir* streams_ = nullptr;
    static inline test::HlsStream stream_;
    QTemporaryDir work;
    std::unique_ptr<test::LoopbackServer> server;
    // Atomic because TheStopFlagEndsAFetchWithinASecond sets it from another thread while the
    // fetch reads it.
    std::atomic<int> stop{0};
};

TEST_F(SegmentFetch, SegmentsThatArriveOutOfOrderAreWrittenInOrder) {
    // The first two come last.
    for (int i = 0; i < 2; ++i) {
        test::Answer late = test::Served(Segment(i));
        // Segment 0 waits 0.6 seconds and segment 1 waits 0.4, so with four at once the segments
        // behind them arrive first and have to be held back until these two are written.
        late.stallSeconds = 0.6 - 0.2 * i;
        server->setRoute(SegmentPath(i), late);
    }
    double lastWritten = -1;
    double total = 0;
    HlsFetchRequest request = Request();
    request.atOnce = 4;
    // Progress is in seconds of audio and must grow with each report. Starting from -1 lets a
    // first report of 0 pass.
    request.onProgress = [&](double written, double all) {
        EXPECT_GT(written, lastWritten);
        lastWritten = written;
        total = all;
    };
    const HlsFetch fetch = FetchHlsStream(request);
    ASSERT_EQ(fetch.end, HlsFetch::End::Fetched) << fetch.failure.Reason().toStdString();
    EXPECT_EQ(Written(), WholeStream());
    EXPECT_NEAR(lastWritten, total, 1e-9);
    EXPECT_NEAR(total, 6, 0.5);
    // Several connections, each kept for more than one request.
    QSet<int> connections;
    for (const test::RequestRecord& r : server->requests()) {
        connections.insert(r.connectionId);
    }
    // The playlist and the segments make Segments() + 1 requests. As many connections would mean
    // that none was used twice, and a single one that nothing ran side by side.
    EXPECT_GT(connections.size(), 1);
    EXPECT_LT(connections.size(), Segments() + 1);
}

TEST_F(SegmentFetch, ASegmentThatFailsOnceIsFetchedAgain) {
    // The body "busy" of the refused answer must not reach the file, which the comparison with the
    // whole stream shows.
    server->setRouteSequence(SegmentPath(2), {test::Served("busy", 503), test::Served(Segment(2))});
    const HlsFetch fetch = FetchHlsStream(Request());
    ASSERT_EQ(fetch.end, HlsFetch::End::Fetched) << fetch.failure.Reason().toStdString();
    EXPECT_EQ(Written(), WholeStream());
    EXPECT_EQ(server->requestsOf(SegmentPath(2)), 2);
}

// requests is 2 where the one allowed retry is used and 1 where the failure is final;
// worthRetrying is the same judgement as the caller sees it through MayPass().
struct FailingCase {
    const char* name;
    test::Answer answer;
    int requests;  // with one retry allowed
    const char* why;
    bool worthRetrying;
};

// SegmentFetch is already a Test, so the parameter comes from WithParamInterface and not from
// TestWithParam, which would bring in a second Test.
class SegmentThatKeepsFailing : public SegmentFetch, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(SegmentThatKeepsFailing, FailsTheFetchNamingIt) {
    const FailingCase& c = GetParam();
    server->setRoute(SegmentPath(3), c.answer);
    HlsFetchRequest request = Request();
    // Makes the stalled case give up after about a second for each try.
    request.stallSeconds = 1;
    QElapsedTimer took;
    took.start();
    const HlsFetch fetch = FetchHlsStream(request);
    EXPECT_EQ(fetch.end, HlsFetch::End::Failed);
    EXPECT_THAT(fetch.failure.Reason().toStdString(),
                HasSubstr(u"segment 4 of %1: "_s.arg(Segments()).toStdString() + c.why));
    EXPECT_EQ(fetch.failure.MayPass(), c.worthRetrying);
    EXPECT_EQ(server->requestsOf(SegmentPath(3)), c.requests);
    EXPECT_LT(took.elapsed(), 15000);
}

test::Answer StalledMidBody() {
    // The head and a first byte, then nothing for longer than the limit.
    test::Answer answer = test::Served(QByteArray(4096, 'G'));
    // One byte in five seconds is well past the limit of one second set in the test. Waiting for
    // the whole body would take 4096 / 0.2 = 20480 seconds, so only the stall limit can end it in
    // time.
    answer.dripBytesPerSecond = 0.2;
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentThatKeepsFailing,
    ::testing::Values(FailingCase{"AServerError", test::Served("busy", 503), 2, "HTTP 503", true},
                      FailingCase{"AMissingSegment", test::Served("gone", 404), 1, "HTTP 404", false},
                      FailingCase{"AStallMidSegment", StalledMidBody(), 2, "CURLE_OPERATION_TIMEDOUT", true}),
    test::CaseName());

TEST_F(SegmentFetch, AMasterPlaylistIsFollowedToItsRichestVariant) {
    // The poorer variant stands first, so taking simply the first would ask for none/index.m3u8,
    // which the last check rules out. The addresses are relative to /master.m3u8, so the second
    // leads to /s/index.m3u8.
    server->setRoute(u"/master.m3u8"_s,
                     test::Served("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=48000\nnone/index.m3u8\n"
                                  "#EXT-X-STREAM-INF:BANDWIDTH=96000\ns/index.m3u8\n"));
    const HlsFetch fetch = FetchHlsStream(Request(u"/master.m3u8"_s));
    ASSERT_EQ(fetch.end, HlsFetch::End::Fetched) << fetch.failure.Reason().toStdString();
    EXPECT_EQ(Written(), WholeStream());
    EXPECT_EQ(server->requestsOf(u"/none/index.m3u8"_s), 0);
}

// Unlike the failing cases, these end with LeftToFfmpeg and a reason in why, not with a failure.
struct LeftCase {
    const char* name;
    test::Answer playlist;        // served as /left.m3u8
    std::optional<int> redirect;  // the segment answered with a redirection, when given
    const char* why;
};

test::Answer Redirection(const QString& to) {
    return test::Served({}, 302, {{u"Location"_s, to}});
}

class StreamLeftToFfmpeg : public SegmentFetch, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(StreamLeftToFfmpeg, SaysWhyBeforeAnyOtherSegmentIsFetched) {
    const LeftCase& c = GetParam();
    server->setRoute(u"/left.m3u8"_s, c.playlist);
    if (c.redirect) {
        // The segment is redirected to its own address, so a fetcher that followed it would come
        // back for it again and the request count would show it.
        server->setRoute(SegmentPath(*c.redirect), Redirection(server->baseUrl() + SegmentPath(*c.redirect)));
    }
    HlsFetchRequest request = Request(u"/left.m3u8"_s);
    // One at a time makes the count below exact; with more, later segments could already have been
    // asked for when the redirection arrives.
    request.atOnce = 1;
    const HlsFetch fetch = FetchHlsStream(request);
    EXPECT_EQ(fetch.end, HlsFetch::End::LeftToFfmpeg);
    EXPECT_THAT(fetch.why.toStdString(), HasSubstr(c.why));
    // One request for the playlist and, for a redirection at index 1, two more for segments 0 and
    // 1, which makes 3. Without a redirection the playlist alone settles it.
    EXPECT_EQ(server->requests().size(), 1 + (c.redirect ? *c.redirect + 1 : 0));
}

// The playlists are served from the root, so they name the segments as s/segment000.ts and so on;
// index 1 must be the same file as SegmentPath(1) for the redirection to be met. The message
// counts from one, hence "segment 2".
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamLeftToFfmpeg,
    ::testing::Values(
        LeftCase{"SampleEncrypted",
                 test::Served("#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\ns/segment000.ts\n"
                              "#EXT-X-ENDLIST\n"),
                 std::nullopt, "encrypted segments (SAMPLE-AES)"},
        LeftCase{"AVariantWithSeparateAudio",
                 test::Served("#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"s/index.m3u8\"\n"
                              "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\ns/index.m3u8\n"),
                 std::nullopt, "separate renditions"},
        LeftCase{"ARedirectedPlaylist", Redirection(u"/s/index.m3u8"_s), std::nullopt, "redirected"},
        LeftCase{"ARedirectedSegment",
                 test::Served("#EXTM3U\n#EXTINF:1,\ns/segment000.ts\n#EXTINF:1,\ns/segment001.ts\n"
                              "#EXTINF:1,\ns/segment002.ts\n#EXT-X-ENDLIST\n"),
                 1, "segment 2 is redirected"}),
    test::CaseName());

TEST_F(SegmentFetch, APlaylistThatCannotBeFetchedFailsWithTheServersAnswer) {
    server->setRoute(u"/s/index.m3u8"_s, test::Served("no", 403));
    const HlsFetch fetch = FetchHlsStream(Request());
    EXPECT_EQ(fetch.end, HlsFetch::End::Failed);
    // The playlist's own answer stays available in fetch.request, so a caller can tell a 403 from
    // other failures, and it is not marked as something that may pass.
    EXPECT_TRUE(fetch.request.IsStatus(403));
    EXPECT_FALSE(fetch.failure.MayPass());
}

TEST_F(SegmentFetch, TheStopFlagEndsAFetchWithinASecond) {
    test::Answer stalled = test::Served(Segment(1));
    // Far longer than the test allows, so only the flag can end the fetch in time.
    stalled.stallSeconds = 30;
    server->setRoute(SegmentPath(1), stalled);
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&] {
        // Waiting for the request makes sure that the flag goes up while the transfer hangs, not
        // before the fetch has begun.
        server->waitForRequest([&](const test::RequestRecord& r) { return r.path == SegmentPath(1); }, 20000);
        // Noted before the flag is set, so the measured time covers all of the fetch's reaction.
        stoppedAt = std::chrono::steady_clock::now();
        stop = 1;
    });
    const HlsFetch fetch = FetchHlsStream(Request());
    const auto ended = std::chrono::steady_clock::now();
    // Joined before stoppedAt is read, since the other thread writes it; ended is taken earlier so
    // that the join does not count.
    stopper.join();
    EXPECT_EQ(fetch.end, HlsFetch::End::Stopped);
    // libcurl looks at the flag about once a second while nothing arrives; the rest is room for a machine
    // busy running other tests.
    EXPECT_LT(ended - stoppedAt, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace kanorive
