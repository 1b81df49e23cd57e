// The in-process player with the real libvlc from the system's packages: loading, the messages for what is
// missing, playing a stream over http, Stop, and a new start replacing a playing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "playback/StreamAddress.h"
#include "playback/VlcInstallDir.h"
#include "playback/VlcPlayer.h"
#include "support/CaseName.h"
#include "support/FakeView.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/NullAudioHome.h"
#include "support/ShellFixture.h"
#include "window/Countdown.h"
#include "window/Dispatch.h"
#include "window/PlaybackState.h"

namespace kanorive {
namespace {

using test::PrintTo;

// Exercises the player in three ways: loading from a directory that holds chosen links, starting
// and stopping through DispatchEpisode and StopPlayback with a fake view, and running a separate
// program to see what reaches standard error. KANORIVE_VLC_DIR steers where the libraries are
// looked for, so its guard has to be in place before a load begins. The playback tests serve
// streams from a loopback server, whose requests show that libvlc is reading, and swap entries in
// the player record to watch how it is released. The messages here are compared as a whole list,
// so wording and order both count.
const QStringList kLookupMessages{
    QStringLiteral("getting libvlc_new is failed"),
    QStringLiteral("getting libvlc_media_new_location is failed"),
    QStringLiteral("getting libvlc_player_new_from_media is failed"),
    QStringLiteral("getting libvlc_media_release is failed"),
    QStringLiteral("getting libvlc_video_set_scale is failed"),
    QStringLiteral("getting libvlc_media_player_play is failed"),
    QStringLiteral("getting libvlc_media_add_option is failed"),
    QStringLiteral("getting libvlc_media_player_is_playing is failed"),
    QStringLiteral("getting libvlc_media_player_set_hwnd is failed"),
    QStringLiteral("getting libvlc_media_player_stop is failed"),
    QStringLiteral("getting libvlc_media_player_release is failed"),
    QStringLiteral("getting libvlc_release is failed"),
};

// Where the system's libvlc is, found without any setting of ours.
QString SystemVlcDir() {
    // The guard must cover the lookup: as a local it is destroyed only after the returned string
    // has been built.
    const test::ScopedEnv unset("KANORIVE_VLC_DIR", QByteArray());
    return QString::fromStdString(ReadVlcInstallDir());
}

// How many of the twelve entries were looked up.
int FoundEntries(const VlcPlayer& p) {
    // The order of the flags does not matter, since only the number of true ones is returned. A
    // new entry in the record needs a flag here and a higher total where the load test expects 12.
    const bool found[] = {p.libvlc_new != nullptr,
                          p.libvlc_media_new_location != nullptr,
                          p.libvlc_media_player_new_from_media != nullptr,
                          p.libvlc_media_release != nullptr,
                          p.libvlc_media_player_play != nullptr,
                          p.libvlc_media_player_set_hwnd != nullptr,
                          p.libvlc_video_set_scale != nullptr,
                          p.libvlc_media_add_option != nullptr,
                          p.libvlc_media_player_is_playing != nullptr,
                          p.libvlc_media_player_stop != nullptr,
                          p.libvlc_media_player_release != nullptr,
                          p.libvlc_release != nullptr};
    return static_cast<int>(std::count(std::begin(found), std::end(found), true));
}

// The flags say which libraries get a link in an otherwise empty directory. The expected messages
// are worked out from them, so a case carries no texts.
struct LibraryCase {
    const char* name;
    bool withCore;
    bool withVlc;
};

class VlcLoadTest : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(VlcLoadTest, TellsWhatIsMissingInOrder) {
    const LibraryCase c = GetParam();
    // Has to be read before vlcDir below points the variable at the temporary directory, which
    // would otherwise be the one found.
    const QString system = SystemVlcDir();
    ASSERT_FALSE(system.isEmpty()) << "libvlc.so.5 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (c.withCore) {
        ASSERT_TRUE(QFile::link(system + QStringLiteral("/libvlccore.so.9"),
                                dir.filePath(QStringLiteral("libvlccore.so.9"))));
    }
    if (c.withVlc) {
        ASSERT_TRUE(QFile::link(system + QStringLiteral("/libvlc.so.5"),
                                dir.filePath(QStringLiteral("libvlc.so.5"))));
    }
    const test::ScopedEnv vlcDir("KANORIVE_VLC_DIR", QFile::encodeName(dir.path()));

    // Built in the order of loading: libvlc's error, then the core's, then the lookups. The
    // lookups hang on libvlc alone, so CoreOnly expects 1 + 12 = 13 messages, VlcOnly 1, Neither
    // 14 and Both none.
    QStringList expected;
    if (!c.withVlc) {
        expected << QStringLiteral("libvlc.so.5 loading error");
    }
    if (!c.withCore) {
        expected << QStringLiteral("libvlccore.so.9 loading error");
    }
    if (!c.withVlc) {
        expected << kLookupMessages;
    }
    VlcPlayer player;
    QStringList messages;
    LoadVlc(player, [&](const QString& text) { messages << text; });
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(player.CoreLib != nullptr, c.withCore);
    EXPECT_EQ(player.VlcLib != nullptr, c.withVlc);
    EXPECT_EQ(FoundEntries(player), c.withVlc ? 12 : 0);
    // Loading stops at the entries: making an instance and a player is left to a start.
    EXPECT_EQ(player.Instance, nullptr);
    EXPECT_EQ(player.MediaPlayer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Libraries, VlcLoadTest,
                         ::testing::Values(LibraryCase{"Neither", false, false},
                                           LibraryCase{"CoreOnly", true, false},
                                           LibraryCase{"VlcOnly", false, true},
                                           LibraryCase{"Both", true, true}),
                         test::CaseName{});

TEST(VlcStartTest, WithoutTheLibrariesTheFourteenMessagesComeAndNothingIsCalled) {
    QTemporaryDir empty;
    const test::ScopedEnv vlcDir("KANORIVE_VLC_DIR", QFile::encodeName(empty.path()));
    PlaybackState state;
    test::FakeView view;
    view.lineEpisodes = {0};
    view.selectedLine = 0;
    const std::vector<QString> titles{QStringLiteral("T")};
    // The address must count as playable, or the start would end before a record is made. No
    // libvlc entry is there to open it.
    const std::vector<QString> urls{QStringLiteral("http://127.0.0.1:1/x.m3u8")};
    DispatchEpisode(state, titles, urls, 600, view);

    QStringList expected{QStringLiteral("libvlc.so.5 loading error"),
                         QStringLiteral("libvlccore.so.9 loading error")};
    expected << kLookupMessages;
    EXPECT_EQ(view.messages, expected);
    // The record exists although nothing was loaded, so a non-null Player does not mean that its
    // entries can be called.
    ASSERT_TRUE(state.Player);
    EXPECT_EQ(FoundEntries(*state.Player), 0);
    EXPECT_EQ(state.Player->Instance, nullptr);
    EXPECT_EQ(state.Player->Media, nullptr);
    EXPECT_EQ(state.Player->MediaPlayer, nullptr);
    // The rest of the start goes on, Stop enabled first; with no player there is no countdown.
    EXPECT_EQ(view.log.first(), QStringLiteral("remaining:600"));
    EXPECT_EQ(view.log.at(2), QStringLiteral("stop:1"));
    EXPECT_FALSE(view.log.contains(QStringLiteral("timer:1")));

    // Stop, and a second start, have nothing of VLC to touch.
    StopPlayback(state, view);
    EXPECT_FALSE(view.timerEnabled);
    DispatchEpisode(state, titles, urls, 600, view);
    // The view keeps the messages of both starts, 14 + 14, which shows that the second one tried
    // to load again.
    EXPECT_EQ(view.messages.size(), 28);
}

// Watches the real entries of one record: each call is logged, then passed on to libvlc.
struct VlcSpy {
    // The entries are plain function pointers with no room for an object, so the spy keeps its
    // state in static members and watches one record at a time.
    static inline std::vector<std::string> calls;
    static inline vlc::MediaPlayerStopFn stop = nullptr;
    static inline vlc::MediaPlayerReleaseFn releasePlayer = nullptr;
    static inline vlc::ReleaseFn releaseInstance = nullptr;
    // Used only to compare addresses, so that a call with a pointer from elsewhere is logged as
    // such.
    static inline const void* player = nullptr;
    static inline const void* instance = nullptr;

    static void Stop(vlc::MediaPlayer* p) {
        calls.push_back(p == player ? "stop" : "stop of another player");
        stop(p);
    }
    static void ReleasePlayer(vlc::MediaPlayer* p) {
        calls.push_back(p == player ? "release player" : "release of another player");
        releasePlayer(p);
    }
    static void ReleaseInstance(vlc::Instance* i) {
        calls.push_back(i == instance ? "release instance" : "release of another instance");
        releaseInstance(i);
    }
    // Call this after a start, once the record holds its player, instance and entries. The real
    // entries are saved before they are replaced. Watching the same record twice would save the
    // spy's own functions as the real ones, and the next stop would call itself without end.
    static void Watch(VlcPlayer& record) {
        calls.clear();
        player = record.MediaPlayer;
        instance = record.Instance;
        stop = record.libvlc_media_player_stop;
        releasePlayer = record.libvlc_media_player_release;
        releaseInstance = record.libvlc_release;
        record.libvlc_media_player_stop = &Stop;
        record.libvlc_media_player_release = &ReleasePlayer;
        record.libvlc_release = &ReleaseInstance;
    }
};

class VlcPlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { streams_ = test::MakeTwoHlsStreams(); }
    static void TearDownTestSuite() { streams_.reset(); }

    void SetUp() override {
        test::ServerOptions options;
        options.tls = false;  // libvlc trusts only the system's roots
        options.rootDir = streams_->path();
        server = std::make_unique<test::LoopbackServer>(options);
        // The addresses begin with the server's base URL, so the server has to be made first.
        urls = {server->baseUrl() + QStringLiteral("/a/index.m3u8"),
                server->baseUrl() + QStringLiteral("/b/index.m3u8")};
        view.lineEpisodes = {0, 1};
    }

    // Also runs after a failed ASSERT, which may leave a player running. Stopping it here comes
    // before the members are destroyed, so libvlc is not left reading from a server that is gone.
    void TearDown() override {
        if (state.Player) {
            StopVlcMedia(*state.Player);
        }
    }

    // Selects the line in the view first, because DispatchEpisode gets no line number and has to
    // take the choice from there.
    void Start(int line) {
        view.selectedLine = line;
        DispatchEpisode(state, titles, urls, 180, view);
    }

    // A segment request says more than one for the playlist: libvlc has read the playlist and gone
    // on to the media. For "a" the path must begin with "/a/segment", so requests for the other
    // stream do not count.
    bool SawSegmentOf(const QString& stream) const {
        return server->waitForRequest(
            [&](const test::RequestRecord& r) {
                return r.path.startsWith(QStringLiteral("/") + stream + QStringLiteral("/segment"));
            },
            60000);
    }

    static inline std::unique_ptr<QTemporaryDir> streams_;
    // Silence without a sound card, and the libraries the system installed.
    test::NullAudioHome home;
    // Declared before the server and the state, so it is set before a test can load libvlc and is
    // undone only after both are destroyed.
    test::ScopedEnv vlcDir{"KANORIVE_VLC_DIR", QByteArray()};
    std::unique_ptr<test::LoopbackServer> server;
    std::vector<QString> titles{QStringLiteral("A"), QStringLiteral("B")};
    std::vector<QString> urls;
    PlaybackState state;
    test::FakeView view;
};

TEST_F(VlcPlaybackTest, PlaysTheStreamAndStopReleasesIt) {
    Start(0);
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    ASSERT_TRUE(state.Player);
    // The reference is read again after StopPlayback, which has to empty the record but leave it
    // in place.
    VlcPlayer& player = *state.Player;
    ASSERT_NE(player.Instance, nullptr);
    ASSERT_NE(player.MediaPlayer, nullptr);
    EXPECT_EQ(player.Media, nullptr);  // the player holds the only reference now
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_TRUE(view.timerEnabled);
    EXPECT_EQ(view.remaining, QStringLiteral("180"));

    EXPECT_TRUE(server->waitForRequest(
        [](const test::RequestRecord& r) { return r.path == QStringLiteral("/a/index.m3u8"); }, 60000));
    EXPECT_TRUE(SawSegmentOf(QStringLiteral("a")));

    // Watching starts only once a segment has been asked for, so Stop meets a player that is at
    // work.
    VlcSpy::Watch(player);
    StopPlayback(state, view);
    // Comparing the whole list also rules out a repeated call and one made with another pointer.
    EXPECT_EQ(VlcSpy::calls, (std::vector<std::string>{"stop", "release player", "release instance"}));
    EXPECT_EQ(player.MediaPlayer, nullptr);
    EXPECT_EQ(player.Instance, nullptr);
    EXPECT_FALSE(view.timerEnabled);

    // A second Stop finds nothing of VLC to touch.
    StopPlayback(state, view);
    EXPECT_EQ(VlcSpy::calls.size(), 3u);
}

TEST_F(VlcPlaybackTest, ANewStartStopsAndReleasesTheOneBefore) {
    Start(0);
    ASSERT_TRUE(state.Player);
    ASSERT_NE(state.Player->MediaPlayer, nullptr);
    ASSERT_TRUE(SawSegmentOf(QStringLiteral("a")));
    VlcSpy::Watch(*state.Player);

    Start(1);
    // The first player went away before the second was made, and only through its own record.
    EXPECT_EQ(VlcSpy::calls, (std::vector<std::string>{"stop", "release player", "release instance"}));
    ASSERT_TRUE(state.Player);
    EXPECT_NE(state.Player->MediaPlayer, nullptr);
    EXPECT_NE(state.Player->Instance, nullptr);
    // VlcSpy::stop holds the real entry saved from the first record, whose own pointer had become
    // &VlcSpy::Stop. Equality therefore means that the entries were looked up again, and that the
    // calls at teardown bypass the spy.
    EXPECT_EQ(state.Player->libvlc_media_player_stop, VlcSpy::stop);  // a fresh record, not the watched one
    EXPECT_TRUE(SawSegmentOf(QStringLiteral("b")));
    EXPECT_EQ(state.CurStreamURL, urls[1]);
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
}

TEST_F(VlcPlaybackTest, AnEpisodeWithoutAPlayableAddressLeavesThePlayerAloneAndStopStaysHarmless) {
    // libvlc 3 crashed the whole program when a player made for an empty or relative address was stopped.
    const QStringList unplayable{QString(), QStringLiteral("/b/index.m3u8"), QStringLiteral("vlc://quit")};
    for (const QString& url : unplayable) {
        urls[1] = url;
        Start(1);
        StopPlayback(state, view);
    }
    // No record was made, so the address is judged before any library is loaded.
    EXPECT_FALSE(state.Player);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_FALSE(view.log.contains(QStringLiteral("timer:1")));

    Start(0);
    ASSERT_TRUE(state.Player);
    ASSERT_TRUE(SawSegmentOf(QStringLiteral("a")));
    VlcSpy::Watch(*state.Player);
    for (const QString& url : unplayable) {
        urls[1] = url;
        Start(1);
    }
    // The playing one was not touched, and no other was made.
    EXPECT_TRUE(VlcSpy::calls.empty());
    // A refused start must not overwrite the address of the stream that is still playing.
    EXPECT_EQ(state.CurStreamURL, urls[0]);
    EXPECT_EQ(view.messages, QStringList(6, NoPlayableStreamMessage(QStringLiteral("B"))));
    StopPlayback(state, view);
    StopPlayback(state, view);
    // Two Stops leave one set of calls: the second finds the pointers already null.
    EXPECT_EQ(VlcSpy::calls, (std::vector<std::string>{"stop", "release player", "release instance"}));
}

// libvlc, failing to open a stream, says so in its own log: on the terminal only when QT_LOGGING_RULES asks.
struct VlcLogCase {
    const char* name;
    QString rules;  // QT_LOGGING_RULES; empty: unset
    bool shown;
};

class VlcLog : public ::testing::TestWithParam<VlcLogCase> {};

// A process of its own lets the test choose the whole environment and capture all that is written
// to standard error, by libvlc as well as by Qt.
TEST_P(VlcLog, ReachesStandardErrorOnlyWhenItsCategoryIsOn) {
    const test::NullAudioHome home;
    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VLC_VERBOSE"));  // libvlc's own quieting, which the tests set
    environment.remove(QStringLiteral("KANORIVE_VLC_DIR"));
    // A rule inherited from the shell that runs the tests would decide the result in place of the
    // case's own.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!GetParam().rules.isEmpty()) {
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), GetParam().rules);
    }
    player.setProcessEnvironment(environment);
    player.start(QStringLiteral(KANORIVE_VLC_OPEN),
                 {QStringLiteral("http://127.0.0.1:1/nothing/index.m3u8")});
    ASSERT_TRUE(player.waitForFinished(30000));
    // A stream that cannot be opened is no failure of the program: it still exits with 0.
    EXPECT_EQ(player.exitCode(), 0);
    const QString errors = QString::fromUtf8(player.readAllStandardError());
    // The shown case needs just one line of the category, but the quiet cases allow no output at
    // all, from whatever source.
    if (GetParam().shown) {
        EXPECT_TRUE(errors.contains(QStringLiteral("kanorive.vlc: "))) << errors.toStdString();
    } else {
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }
}

// The middle case turns on a different category, which must not let libvlc's lines through.
INSTANTIATE_TEST_SUITE_P(
    Cases, VlcLog,
    ::testing::Values(VlcLogCase{"QuietByDefault", {}, false},
                      VlcLogCase{"QuietWithTheHttpLogOn", QStringLiteral("kanorive.http.debug=true"), false},
                      VlcLogCase{"ShownWhenAskedFor", QStringLiteral("kanorive.vlc.debug=true"), true}),
    test::CaseName{});

}  // namespace
}  // namespace kanorive
