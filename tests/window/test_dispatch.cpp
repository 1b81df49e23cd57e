// Which episode a double-click starts, and what every mode does first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "playback/Launch.h"
#include "playback/StreamAddress.h"
#include "support/CaseName.h"
#include "support/FakeView.h"
#include "support/ShellFixture.h"
#include "window/Dispatch.h"
#include "window/PlaybackState.h"

namespace kanorive {
namespace {

using test::PrintTo;

using namespace std::chrono_literals;

// Fixture for the dispatch tests: three episodes in parallel title and address tables, a fake view
// that logs what it is told, and programs looked for in a fresh temporary directory.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with paths
        // into a directory that does not exist.
        ASSERT_TRUE(dir.isValid());
        // Programs that cannot start and no VLC: each mode then ends quickly, and visibly.
        state.FFmpegPath = dir.filePath(QStringLiteral("ffmpeg"));
        state.FFplayPath = dir.filePath(QStringLiteral("ffplay"));
        // The two "earlier" values are markers: a test that expects no start checks that they are
        // still there.
        state.CurTitle = QStringLiteral("earlier");
        state.CurStreamURL = QStringLiteral("http://earlier/");
        view.lineEpisodes = {2, 1, 0};  // newest first
    }
    // Recordings run on their own threads and report to the view, so they must have ended before
    // the fixture's members are destroyed.
    void TearDown() override { EXPECT_TRUE(WaitForRecordings(30s)); }

    // The line is not an argument of DispatchEpisode; it is put into the view first, and the
    // dispatch asks the view for it.
    void Dispatch(int line, int32_t durationSec = 300) {
        view.selectedLine = line;
        DispatchEpisode(state, titles, urls, durationSec, view);
    }

    // Members are built in this order and destroyed in reverse, so the directory exists before the
    // environment and the working directory point to it, and outlives both.
    QTemporaryDir dir;
    test::ScopedEnv vlcDir{"KANORIVE_VLC_DIR", QFile::encodeName(dir.path())};
    test::ScopedWorkingDir cwd{dir.path()};
    std::vector<QString> titles{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")};
    std::vector<QString> urls{QStringLiteral("http://h/0.m3u8"), QStringLiteral("http://h/1.m3u8"),
                              QStringLiteral("http://h/2.m3u8")};
    PlaybackState state;
    test::FakeView view;
};

// -1 is the view's answer when no line is selected. The log is not cleared between modes, so one
// check at the end covers all three.
TEST_F(DispatchTest, NoSelectedLineDoesNothing) {
    for (const auto mode :
         {test::FakeView::Mode::Vlc, test::FakeView::Mode::FFplay, test::FakeView::Mode::Record}) {
        view.mode = mode;
        Dispatch(-1);
    }
    EXPECT_TRUE(view.log.isEmpty()) << view.log.join(u' ').toStdString();
    EXPECT_EQ(state.CurTitle, QStringLiteral("earlier"));
    EXPECT_FALSE(state.Player);
}

// The tables hold indices 0 to 2, so 3 is one past the end and -1 lies before the start. No
// message is expected either, unlike an episode that has a title but lacks an address.
TEST_F(DispatchTest, AnEpisodeNumberWithoutAnEntryDoesNothing) {
    view.lineEpisodes = {3, -1};
    Dispatch(0);
    Dispatch(1);
    Dispatch(7);  // a line the list does not have
    titles.resize(1);
    view.lineEpisodes = {1};
    Dispatch(0);  // the stream table has it, the title table does not
    EXPECT_TRUE(view.log.isEmpty()) << view.log.join(u' ').toStdString();
    EXPECT_EQ(state.CurStreamURL, QStringLiteral("http://earlier/"));
}

struct ModeCase {
    const char* name;
    test::FakeView::Mode mode;
    // The exact number of messages expected in this mode, so an extra message fails the test as
    // much as a lost one.
    int messages;  // what the missing program or library says
};

class DispatchModeTest : public DispatchTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DispatchModeTest, TakesTheLinesEpisodeAndResetsTheCountdownFirst) {
    view.mode = GetParam().mode;
    view.SetRemainingText(QStringLiteral("17"));  // a countdown already running
    // Clearing the log after setting the old countdown makes entry 0 the first thing the dispatch
    // itself does.
    view.log.clear();
    // 5400 differs from both the 17 shown before and the helper's default of 300, so the logged
    // values can come from this argument alone.
    Dispatch(0, 5400);
    // A recording reports its failure from its thread, so the log and messages are complete only
    // after this wait.
    ASSERT_TRUE(WaitForRecordings(30s));
    EXPECT_EQ(state.CurTitle, QStringLiteral("two"));
    EXPECT_EQ(state.CurStreamURL, QStringLiteral("http://h/2.m3u8"));
    // Guards the two at() calls below, which need both entries to exist.
    ASSERT_GE(view.log.size(), 2);
    EXPECT_EQ(view.log.at(0), QStringLiteral("remaining:5400"));
    EXPECT_EQ(view.log.at(1), QStringLiteral("maximum:5400"));
    EXPECT_EQ(view.messages.size(), GetParam().messages) << view.messages.join(u'\n').toStdString();
    // Only VLC enables Stop, and without a VLC player it starts no countdown; only a recording turns the
    // indicators.
    const QString log = view.log.join(u' ');
    EXPECT_FALSE(log.contains(QStringLiteral("timer:1")));
    // Comparing two booleans checks both directions: the entry must appear in the named mode and
    // must be absent in the others.
    EXPECT_EQ(log.contains(QStringLiteral("stop:1")), GetParam().mode == test::FakeView::Mode::Vlc);
    EXPECT_EQ(log.contains(QStringLiteral("busy:1")), GetParam().mode == test::FakeView::Mode::Record);
    EXPECT_EQ(state.FFmpegArgs.isEmpty(), GetParam().mode != test::FakeView::Mode::Record);
}

// Record expects 2 because a failed start gives an "exec error" and a message that names the
// title, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Modes, DispatchModeTest,
                         ::testing::Values(ModeCase{"Vlc", test::FakeView::Mode::Vlc, 14},
                                           ModeCase{"FFplay", test::FakeView::Mode::FFplay, 1},
                                           ModeCase{"Record", test::FakeView::Mode::Record, 2}),
                         test::CaseName{});

TEST_F(DispatchTest, AFailedRecordingStartLeavesTheNextStartItsOwnArguments) {
    view.mode = test::FakeView::Mode::Record;
    Dispatch(2);
    Dispatch(1);
    // The second start rewrote the arguments; the first thread worked on its own copy.
    EXPECT_EQ(state.FFmpegArgs.last(), QDir(dir.path()).absoluteFilePath(QStringLiteral("one.m4a")));
    ASSERT_TRUE(WaitForRecordings(30s));
    // count() matches whole messages while filter() matches parts, so the quotes around the titles
    // below keep a bare "one" inside another word from counting.
    EXPECT_EQ(view.messages.count(QStringLiteral("exec error")), 2);
    EXPECT_EQ(view.messages.filter(QStringLiteral("\"zero\"")).size(), 1);
    EXPECT_EQ(view.messages.filter(QStringLiteral("\"one\"")).size(), 1);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(view.status, QString());
}

struct AddressCase {
    const char* name;
    const char* url;
};

class UnplayableAddressTest : public DispatchTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(UnplayableAddressTest, StartsNothingInAnyModeAndSaysSoOnce) {
    std::vector<QString> started;
    // The observer refers to the local vector, so it is removed below before that vector goes out
    // of scope.
    SetLaunchObserver([&](const LaunchRecord& record) { started.push_back(record.path); });
    // Real programs: a start would be seen.
    state.FFmpegPath = QStringLiteral("/bin/true");
    state.FFplayPath = QStringLiteral("/bin/true");
    urls[2] = QString::fromUtf8(GetParam().url);
    for (const auto mode :
         {test::FakeView::Mode::Vlc, test::FakeView::Mode::FFplay, test::FakeView::Mode::Record}) {
        view.mode = mode;
        Dispatch(0);
    }
    SetLaunchObserver({});
    // One message per start and nothing else: no countdown, no indicator, no VLC library loaded.
    const QString message = NoPlayableStreamMessage(QStringLiteral("two"));
    EXPECT_EQ(view.log, QStringList(3, QStringLiteral("message:") + message));
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(state.Player);
    // The address is refused before it is stored as the current one.
    EXPECT_EQ(state.CurStreamURL, QStringLiteral("http://earlier/"));
    EXPECT_EQ(RunningRecordings(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UnplayableAddressTest,
    ::testing::Values(AddressCase{"Empty", ""}, AddressCase{"RootRelative", "/x/index.m3u8"},
                      AddressCase{"Relative", "index.m3u8"}, AddressCase{"LocalFile", "file:///etc/passwd"},
                      AddressCase{"ListeningSocket", "tcp://127.0.0.1:45679?listen=1"},
                      AddressCase{"Concatenation", "concat:/etc/passwd|/etc/group"},
                      AddressCase{"VlcCommand", "vlc://quit"},
                      AddressCase{"Subfile", "subfile,,start,0,end,10,,:/etc/passwd"},
                      AddressCase{"HttpWithoutHost", "http:///index.m3u8"},
                      AddressCase{"SchemeOnly", "https://"},
                      AddressCase{"LeadingBlank", " http://h/index.m3u8"},
                      AddressCase{"LineBreak", "http://h/index.m3u8\nfile:///etc/passwd"},
                      AddressCase{"HttpLookalike", "httpx://h/index.m3u8"}),
    test::CaseName{});

// Two addresses leave indices 0 and 1, so episode 2 has a title but no address. It gets the same
// message as an unplayable address.
TEST_F(DispatchTest, AnEpisodeBeyondTheAddressTableStartsNothingAndNamesItsTitle) {
    urls.resize(2);
    for (const auto mode :
         {test::FakeView::Mode::Vlc, test::FakeView::Mode::FFplay, test::FakeView::Mode::Record}) {
        view.mode = mode;
        Dispatch(0);
    }
    EXPECT_EQ(view.log,
              QStringList(3, QStringLiteral("message:") + NoPlayableStreamMessage(QStringLiteral("two"))));
    EXPECT_FALSE(state.Player);
}

// An upper-case scheme, a port, a query and a bracketed IPv6 host are all accepted, and the
// address is handed on unchanged as the last argument.
TEST_F(DispatchTest, HttpAndHttpsAddressesWithAHostStart) {
    std::vector<QString> started;
    SetLaunchObserver([&](const LaunchRecord& record) { started.push_back(record.arguments.last()); });
    state.FFplayPath = QStringLiteral("/bin/true");
    view.mode = test::FakeView::Mode::FFplay;
    urls = {QStringLiteral("http://h/0.m3u8"), QStringLiteral("HTTPS://127.0.0.1:8443/1.m3u8?a=b"),
            QStringLiteral("https://[::1]/2.m3u8")};
    Dispatch(0);
    Dispatch(1);
    Dispatch(2);
    SetLaunchObserver({});
    EXPECT_EQ(started, (std::vector<QString>{urls[2], urls[1], urls[0]}));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
}

TEST_F(DispatchTest, WhileTheProgramEndsTheRunningRecordingStopsOnceAndNoOtherStarts) {
    // Stands in for ffmpeg: writes part of its output, says it is ready, and notes each SIGTERM it gets; the
    // first one ends it as it ends ffmpeg, with a status that is not 0.
    const QString fakeFFmpeg = dir.filePath(QStringLiteral("ffmpeg"));
    QFile script(fakeFFmpeg);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The loop leaves the last argument, the output path, in $output. The sleep runs in the
    // background because a shell runs a trap only after a foreground command ends, whereas wait is
    // interrupted at once. The ready file is written last, when the trap is set and $sleeper is
    // known.
    script.write(
        "#!/bin/sh\n"
        "for output; do :; done\n"
        "trap 'echo TERM >> \"$0.signals\"; kill $sleeper; exit 255' TERM\n"
        "echo partial > \"$output\"\n"
        "sleep 30 & sleeper=$!\n"
        "echo ready > \"$0.ready\"\n"
        "wait $sleeper\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    state.FFmpegPath = fakeFFmpeg;
    // Atomic, so that the count is right whichever thread the observer is called on.
    std::atomic<int> starts{0};
    SetLaunchObserver([&](const LaunchRecord&) { ++starts; });
    view.mode = test::FakeView::Mode::Record;
    Dispatch(0);
    // Polling for the ready file, for at most 10 s, ensures that the signal finds the trap in
    // place.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!QFile::exists(fakeFFmpeg + QStringLiteral(".ready")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(QFile::exists(fakeFFmpeg + QStringLiteral(".ready")));
    {
        // Two signals in a row still send one SIGTERM.
        const RecordingsEnd first;
        const RecordingsEnd second;
        // Episode 1 has a valid address, so nothing but the ending program can keep it from
        // starting.
        Dispatch(1);
        // 10 s is shorter than the script's sleep of 30 s, so the wait succeeds only if the
        // recording was stopped and did not simply run out.
        EXPECT_TRUE(WaitForRecordings(10s));
    }
    SetLaunchObserver({});
    EXPECT_EQ(starts.load(), 1);
    QFile received(fakeFFmpeg + QStringLiteral(".signals"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), QByteArray("TERM\n"));
    // Neither the part written nor a recording of the episode asked for meanwhile is kept.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.m4a")}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(view.messages.filter(QStringLiteral("Recording \"two\" failed")).size(), 1)
        << view.messages.join(u'\n').toStdString();
    // The single message is the one about "two": the start refused meanwhile says nothing.
    EXPECT_EQ(view.messages.size(), 1) << view.messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace kanorive
