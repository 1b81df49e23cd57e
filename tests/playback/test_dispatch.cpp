// Which episode a double-click starts, and what every mode does first.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "playback/Dispatch.h"
#include "playback/PlaybackState.h"
#include "support/CaseName.h"
#include "support/FakeView.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

using namespace std::chrono_literals;

// A test chooses a mode and a list line, calls DispatchEpisode on its own thread, and then reads
// the outcome from the view's log and messages and from the state. The log keeps the order of the
// calls, so tests can check what happened first as well as what happened.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Programs that cannot start and no VLC: each mode then ends quickly, and visibly.
        state.FFmpegPath = dir.filePath(QStringLiteral("ffmpeg"));
        state.FFplayPath = dir.filePath(QStringLiteral("ffplay"));
        // These two values are markers. A dispatch that must do nothing has to leave them as they
        // are, so a changed title or address shows how far it got.
        state.CurTitle = QStringLiteral("earlier");
        state.CurStreamURL = QStringLiteral("http://earlier/");
        // The index is the list line and the value is the episode's index in the tables.
        // Dispatch(0) therefore takes episode 2, which is titles[2] "two" with urls[2].
        view.lineEpisodes = {2, 1, 0};  // newest first
    }
    // A recording goes on after Dispatch has returned, so its end has to be awaited while the
    // directory, the state and the view still exist.
    void TearDown() override { EXPECT_TRUE(WaitForRecordings(30s)); }

    void Dispatch(int line, int32_t durationSec = 300) {
        view.selectedLine = line;
        DispatchEpisode(state, titles, urls, durationSec, view);
    }

    // Declared before the two members below because their initialisers use its path. Members are
    // destroyed in reverse order, so both are gone before the directory is removed.
    QTemporaryDir dir;
    test::ScopedEnv vlcDir{"KANORIVE_VLC_DIR", QFile::encodeName(dir.path())};
    test::ScopedWorkingDir cwd{dir.path()};
    std::vector<QString> titles{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")};
    std::vector<QString> urls{QStringLiteral("http://h/0.m3u8"), QStringLiteral("http://h/1.m3u8"),
                              QStringLiteral("http://h/2.m3u8")};
    PlaybackState state;
    test::FakeView view;
};

TEST_F(DispatchTest, NoSelectedLineDoesNothing) {
    for (const auto mode :
         {test::FakeView::Mode::Vlc, test::FakeView::Mode::FFplay, test::FakeView::Mode::Record}) {
        view.mode = mode;
        Dispatch(-1);
    }
    // The log is not cleared between the modes, so one check covers all three runs.
    EXPECT_TRUE(view.log.isEmpty()) << view.log.join(u' ').toStdString();
    EXPECT_EQ(state.CurTitle, QStringLiteral("earlier"));
    EXPECT_FALSE(state.Player);
}

TEST_F(DispatchTest, AnEpisodeNumberWithoutAnEntryDoesNothing) {
    // Episode 3 is one past the end of the three-entry tables and -1 lies before their start, so
    // both bounds are tried.
    view.lineEpisodes = {3, -1};
    Dispatch(0);
    Dispatch(1);
    Dispatch(7);  // a line the list does not have
    // Titles now hold just episode 0 while the address table still has three entries. An episode
    // without a title is passed over in silence; one with a title but no address gets a message
    // instead.
    titles.resize(1);
    view.lineEpisodes = {1};
    Dispatch(0);  // the stream table has it, the title table does not
    EXPECT_TRUE(view.log.isEmpty()) << view.log.join(u' ').toStdString();
    EXPECT_EQ(state.CurStreamURL, QStringLiteral("http://earlier/"));
}

struct ModeCase {
    const char* name;
    test::FakeView::Mode mode;
    int messages;  // what the missing program or library says
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

class DispatchModeTest : public DispatchTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DispatchModeTest, TakesTheLinesEpisodeAndResetsTheCountdownFirst) {
    view.mode = GetParam().mode;
    view.SetRemainingText(QStringLiteral("17"));  // a countdown already running
    // Drops the entries made by the set-up call, so that index 0 below is the first thing the
    // dispatch itself did.
    view.log.clear();
    Dispatch(0, 5400);
    // In Record mode the failure is reported after Dispatch has returned. Without this wait the
    // messages would be counted too early.
    ASSERT_TRUE(WaitForRecordings(30s));
    EXPECT_EQ(state.CurTitle, QStringLiteral("two"));
    EXPECT_EQ(state.CurStreamURL, QStringLiteral("http://h/2.m3u8"));
    // A fatal check, because at() below must not be called with an index past the end.
    ASSERT_GE(view.log.size(), 2);
    EXPECT_EQ(view.log.at(0), QStringLiteral("remaining:5400"));
    EXPECT_EQ(view.log.at(1), QStringLiteral("maximum:5400"));
    EXPECT_EQ(view.messages.size(), GetParam().messages) << view.messages.join(u'\n').toStdString();
    // Only VLC enables Stop, and without a VLC player it starts no countdown; only a recording turns the
    // indicators.
    const QString log = view.log.join(u' ');
    EXPECT_FALSE(log.contains(QStringLiteral("timer:1")));
    // Comparing two booleans checks both directions: the entry must be there in the named mode and
    // must be absent in the other two.
    EXPECT_EQ(log.contains(QStringLiteral("stop:1")), GetParam().mode == test::FakeView::Mode::Vlc);
    EXPECT_EQ(log.contains(QStringLiteral("busy:1")), GetParam().mode == test::FakeView::Mode::Record);
    EXPECT_EQ(state.FFmpegArgs.isEmpty(), GetParam().mode != test::FakeView::Mode::Record);
}

// The two messages of the Record row are "exec error" and then the one that names the recording.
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
    // count() matches whole entries, while filter() below looks for a part of the text. Each
    // failed start adds one "exec error" and one message with its own title, which shows that
    // neither was reported under the other's name.
    EXPECT_EQ(view.messages.count(QStringLiteral("exec error")), 2);
    EXPECT_EQ(view.messages.filter(QStringLiteral("\"zero\"")).size(), 1);
    EXPECT_EQ(view.messages.filter(QStringLiteral("\"one\"")).size(), 1);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(view.status, QString());
}

}  // namespace
}  // namespace kanorive
