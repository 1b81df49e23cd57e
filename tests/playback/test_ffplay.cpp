// Playing with the real ffplay (SDL's dummy drivers): started with the prefix and one URL, waited for on the
// calling thread until it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "playback/Commands.h"
#include "playback/Launch.h"
#include "support/FakeView.h"
#include "support/Hls.h"
#include "support/LaunchEnder.h"
#include "support/LoopbackServer.h"
#include "support/ShellFixture.h"
#include "support/TestCa.h"
#include "window/Dispatch.h"
#include "window/PlaybackState.h"

namespace kanorive {
namespace {

constexpr int kFetchDeadlineMs = 60000;

// Dispatching in this mode blocks the test's thread until ffplay ends, so each test prepares a
// LaunchEnder beforehand, which ends the program from outside when needed and keeps a record of
// the launches.
class FFplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { streams_ = test::MakeTwoHlsStreams(); }
    // Removes the shared streams when the suite ends instead of leaving them to the destruction of
    // static objects.
    static void TearDownTestSuite() { streams_.reset(); }

    void SetUp() override {
        state.FFplayPath = test::FindProgram(QStringLiteral("ffplay"));
        // A machine without ffplay fails these tests; they are not skipped.
        ASSERT_FALSE(state.FFplayPath.isEmpty());
        state.CaFile = test::TestCertificates().caFile;
        view.mode = test::FakeView::Mode::FFplay;
    }

    // Plays the episode on `line` and, from another thread, ends ffplay by its pid once the server has served
    // it a segment of `stream`. Returns whether the dispatch returned only after that.
    bool PlayUntilFetched(const test::LoopbackServer& server, const std::vector<QString>& titles,
                          const std::vector<QString>& urls, int line, const QString& stream) {
        // Has to exist before the dispatch, since nothing after the dispatch runs until ffplay has
        // ended.
        test::LaunchEnder ender(
            [&] {
                return server.waitForRequest(
                    [&](const test::RequestRecord& r) {
                        // A request for the playlist is not enough. Waiting for a segment, such as
                        // a path beginning with "/a/segment", shows that ffplay read the playlist
                        // and went on to the audio.
                        return r.path.startsWith(QStringLiteral("/") + stream + QStringLiteral("/segment"));
                    },
                    0);
            },
            std::chrono::milliseconds(kFetchDeadlineMs));
        view.selectedLine = line;
        DispatchEpisode(state, titles, urls, 95, view);
        // Read before Finish, so that it tells how things stood at the moment the dispatch
        // returned. If the dispatch had not waited for ffplay, it would be false.
        const bool returnedAfterEnd = ender.ending();
        ender.Finish();
        const std::vector<LaunchRecord> launched = ender.launches();
        // Each call has an ender of its own, so the launches are gathered here for checks that
        // span several calls.
        starts.insert(starts.end(), launched.begin(), launched.end());
        EXPECT_TRUE(ender.readySeen()) << "ffplay fetched no segment of " << stream.toStdString();
        return returnedAfterEnd;
    }

    static inline std::unique_ptr<QTemporaryDir> streams_;
    PlaybackState state;
    test::FakeView view;
    std::vector<LaunchRecord> starts;  // by every PlayUntilFetched so far
};

TEST_F(FFplayTest, EachStartPassesThePrefixAndOneUrlAndWaitsUntilFFplayEnds) {
    test::ServerOptions options;
    options.rootDir = streams_->path();
    const test::LoopbackServer server(options);
    const std::vector<QString> titles{QStringLiteral("A"), QStringLiteral("B")};
    const std::vector<QString> urls{server.baseUrl() + QStringLiteral("/a/index.m3u8"),
                                    server.baseUrl() + QStringLiteral("/b/index.m3u8")};
    view.lineEpisodes = {1, 0};  // the list shows the newest first

    EXPECT_TRUE(PlayUntilFetched(server, titles, urls, 1, QStringLiteral("a")));
    EXPECT_TRUE(PlayUntilFetched(server, titles, urls, 0, QStringLiteral("b")));

    const QString ca = test::TestCertificates().caFile;
    const std::vector<LaunchRecord>& seen = starts;
    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(seen[i].path, state.FFplayPath);
        // The whole list is compared, so an option that is added, lost or moved fails the test.
        // ffplay counts -rw_timeout in microseconds, which makes 30000000 thirty seconds.
        EXPECT_EQ(seen[i].arguments,
                  (QStringList{QStringLiteral("-loglevel"), QStringLiteral("quiet"),
                               QStringLiteral("-protocol_whitelist"),
                               QStringLiteral("http,https,tls,tcp,crypto"), QStringLiteral("-rw_timeout"),
                               QStringLiteral("30000000"), QStringLiteral("-tls_verify"), QStringLiteral("1"),
                               QStringLiteral("-ca_file"), ca, urls[i]}));
    }
    // The stored prefix must not pick up the options and the address added for a start, or they
    // would pile up from one start to the next.
    EXPECT_EQ(state.FFplayArgs, QStringLiteral("-loglevel quiet "));
    // The state describes the latest start, here episode 1.
    EXPECT_EQ(state.CurStreamURL, urls[1]);
    EXPECT_EQ(state.CurTitle, QStringLiteral("B"));
    EXPECT_EQ(view.remaining, QStringLiteral("95"));
    EXPECT_EQ(view.progressMaximum, 95);
    // ffplay's exit tells nothing; neither a message nor the recording indicators.
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    EXPECT_FALSE(view.log.join(u' ').contains(QStringLiteral("busy")));
    // A segment was fetched over TLS, so the handshake with the given roots went through.
    for (const test::RequestRecord& r : server.requests()) {
        EXPECT_FALSE(r.tlsVersion.isEmpty());
    }
}

TEST_F(FFplayTest, AMissingFFplayIsAnExecError) {
    QTemporaryDir dir;
    // The directory is new and empty, so the path is well formed but names no program.
    state.FFplayPath = QDir(dir.path()).filePath(QStringLiteral("ffplay"));
    view.lineEpisodes = {0};
    view.selectedLine = 0;
    const std::vector<QString> titles{QStringLiteral("A")};
    // The address has to be an acceptable one, or the dispatch would stop with the message about
    // an unplayable stream before trying the program. Nothing connects to it.
    const std::vector<QString> urls{QStringLiteral("http://127.0.0.1:1/a/index.m3u8")};
    // Nothing needs ending here; the ender serves to show that no launch took place.
    test::LaunchEnder ender([] { return true; }, std::chrono::milliseconds(0));
    DispatchEpisode(state, titles, urls, 30, view);
    ender.Finish();
    // One message is the full report in this mode. A recording that cannot start adds a second one
    // with its title.
    EXPECT_EQ(view.messages, QStringList{QStringLiteral("exec error")});
    EXPECT_TRUE(ender.launches().empty());
}

TEST_F(FFplayTest, AStalledStreamEndsTheWaitOnceNothingArrivesForTheStallLimit) {
    // The limit is shared by the whole process, so it is set back to 0 further down. The checks in
    // between are not fatal, so that line is reached even if one fails.
    SetStreamStallLimitForTests(std::chrono::seconds(2));
    test::ServerOptions options;
    options.rootDir = streams_->path();
    test::LoopbackServer server(options);
    test::Answer stalled = test::Served("#EXTM3U\n");
    // Twice as long as the ender's limit of 60 seconds, so the server does not finish the answer
    // within the time being tested.
    stalled.stallSeconds = 120;
    server.setRoute(QStringLiteral("/a/index.m3u8"), stalled);
    view.lineEpisodes = {0};
    view.selectedLine = 0;
    const std::vector<QString> titles{QStringLiteral("A")};
    const std::vector<QString> urls{server.baseUrl() + QStringLiteral("/a/index.m3u8")};
    // Ended from outside only if it would still wait after a minute.
    test::LaunchEnder ender([] { return false; }, std::chrono::milliseconds(kFetchDeadlineMs));
    DispatchEpisode(state, titles, urls, 30, view);
    // False means that ffplay ended by itself: the ender's condition never holds, so it would have
    // acted only at its deadline.
    const bool ended = ender.ending();
    ender.Finish();
    SetStreamStallLimitForTests(std::chrono::milliseconds(0));
    EXPECT_FALSE(ended);
    ASSERT_EQ(ender.launches().size(), 1u);
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace kanorive
