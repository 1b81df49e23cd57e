// The program's entry, run inside the test: what it shows, whether its window comes up, how it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "app/Entry.h"
#include "app/Unit1.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;
using test::MessageCapture;
using test::ScopedEnv;
using test::ScopedWorkingDir;

// Notes every main window that is shown while it lives.
class ShowWatcher : public QObject {
public:
    // The filter sits on qApp, so it sees the events of objects the test has no pointer to, such
    // as the window that RunKanorive() makes for itself. A QApplication must therefore exist
    // before a watcher is built.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window is told by its object name alone. Each Show event adds one, so a window
        // hidden and shown again would count twice.
        if (event->type() == QEvent::Show && watched->objectName() == u"Form1"_s) {
            ++shown;
        }
        return false;
    }
};

struct EntryRun {
    int exitCode = -1;
    qint64 elapsedMs = 0;
};

// Runs the entry; a safety net quits a loop that would otherwise never end, and is reported by the time
// taken.
EntryRun RunEntry(int closeAfterMs = -1) {
    QTimer safety;
    safety.setSingleShot(true);
    // Closing the windows, rather than quitting, lets the loop end the way it does for a user.
    // That is why the same timer can also play the user in the normal start test.
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QApplication::closeAllWindows(); });
    // The default of 20000 ms lies above the 15000 ms that tests allow, so a run ended by the net
    // fails their time check. The timer fires only while an event loop runs; it cannot cut short a
    // read that blocks.
    safety.start(closeAfterMs >= 0 ? closeAfterMs : 20000);
    QElapsedTimer clock;
    clock.start();
    EntryRun run;
    run.exitCode = RunKanorive();
    run.elapsedMs = clock.elapsed();
    return run;
}

TEST(Entry, VlcMissingShowsTheMessageShowsTheWindowAndEndsByItself) {
    ScopedWorkingDir dir;
    ScopedEnv vlc("KANORIVE_VLC_DIR", "");
    MessageCapture messages;
    ShowWatcher watcher;
    ResetState();
    const EntryRun run = RunEntry();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.elapsedMs, 15000) << "the program did not end by itself";
    // This has to be an ASSERT, since first() below needs a list that is not empty.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().contains(u"VLCPlayer"_s));
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_EQ(QApplication::style()->name().toLower(), u"fusion"_s);
}

TEST(Entry, KeysFileNotUtf8EndsWithTheErrorAndNoWindow) {
    ScopedWorkingDir dir;
    // No UTF-8 character can begin with 0x82, a continuation byte, so decoding fails at the very
    // first byte.
    dir.write(u"keys.txt"_s, "\x82\xA0\r\n");
    MessageCapture messages;
    ShowWatcher watcher;
    ResetState();
    const EntryRun run = RunEntry();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.elapsedMs, 15000);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().contains(u"keys.txt"_s))
        << messages.messages().first().toStdString();
    EXPECT_EQ(watcher.shown, 0);
}

TEST(Entry, UnreadableKeysFileEndsWithTheErrorAndNoWindow) {
    ScopedWorkingDir dir;
    // On Linux this file opens, but reading from its start fails because nothing is mapped at
    // address 0. The error thus comes from the read, and does so even for root, whom file
    // permissions would not stop.
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, dir.filePath(u"keys.txt"_s)));
    MessageCapture messages;
    ShowWatcher watcher;
    ResetState();
    const EntryRun run = RunEntry();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().startsWith(u"Cannot read file"_s))
        << messages.messages().first().toStdString();
    EXPECT_EQ(watcher.shown, 0);
}

TEST(Entry, LocalFilesThatWouldNeverEndEndWithTheErrorAndNoWindow) {
    ScopedWorkingDir dir;
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"keys.txt"_s)).constData(), 0600), 0);
    // Without an ffmpeg on PATH the directory file is read too.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, dir.filePath(u"ffmpegdir.txt"_s)));
    ScopedEnv path("PATH", "/nonexistent");
    // The order matters: the first round stops at keys.txt, which is removed at the end of the
    // round, so the second gets as far as ffmpegdir.txt, whose zeros never end.
    for (const QString& expected : {u"keys.txt"_s, u"ffmpegdir.txt"_s}) {
        MessageCapture messages;
        ShowWatcher watcher;
        ResetState();
        const EntryRun run = RunEntry();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_LT(run.elapsedMs, 20000);
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_TRUE(messages.messages().first().contains(expected))
            << messages.messages().first().toStdString();
        EXPECT_EQ(watcher.shown, 0);
        QFile::remove(dir.filePath(u"keys.txt"_s));
    }
}

TEST(Entry, NormalStartRunsUntilTheWindowIsClosed) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    ShowWatcher watcher;
    ResetState();
    const EntryRun run = RunEntry(300);
    EXPECT_EQ(run.exitCode, 0);
    // The bound is below the 300 ms asked for because a default QTimer is coarse and may fire up
    // to 5% early, at about 285 ms.
    EXPECT_GE(run.elapsedMs, 250) << "the loop ended before the window was closed";
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(watcher.shown, 1);
}

}  // namespace
}  // namespace kanorive
