// The program's entry, run inside the test: what it shows, whether its window comes up, how it ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/Entry.h"
#include "app/Unit1.h"
#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/Processes.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;
using test::MessageCapture;
using test::PrintTo;
using test::ScopedEnv;
using test::ScopedWorkingDir;

// Notes every main window that is shown while it lives.
class ShowWatcher : public QObject {
public:
    // An application-wide filter sees the events of every object in the main thread, so the
    // watcher needs no pointer to a window that RunKanorive creates by itself. The QApplication
    // has to exist before a watcher is made.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show events also come for child controls and message boxes, so the object name picks out
        // the main window. A window hidden and shown again counts twice.
        if (event->type() == QEvent::Show && watched->objectName() == u"Form1"_s) {
            ++shown;
        }
        // Returning false passes the event on to its receiver; true would swallow it and disturb
        // the very window being watched.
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
    // The timer is local to the call, so a net that was not needed dies with the run and cannot
    // close the windows of a later test.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QApplication::closeAllWindows(); });
    // With the default of -1 the net waits 20000 ms, so the tests that allow less than 15000 ms
    // can tell a run that ended by itself from one the net ended. RunEntry(300) turns the same
    // timer into a user closing the window after 300 ms.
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
    // The variable is set but empty, which counts as a setting and not as an absent one; the
    // start-up then takes VLC as missing, whatever the machine has installed.
    ScopedEnv vlc("KANORIVE_VLC_DIR", "");
    MessageCapture messages;
    ShowWatcher watcher;
    ResetState();
    const EntryRun run = RunEntry();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.elapsedMs, 15000) << "the program did not end by itself";
    // This has to be an ASSERT, because first() on the next line needs a list that is not empty.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().contains(u"VLCPlayer"_s));
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_EQ(QApplication::style()->name().toLower(), u"fusion"_s);
}

TEST(Entry, KeysFileNotUtf8EndsWithTheErrorAndNoWindow) {
    ScopedWorkingDir dir;
    // In UTF-8 the byte 0x82 can only continue a character, never begin one, so decoding fails at
    // the first byte.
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
    // The kernel presents this link's target as a regular file, so a check of the file's kind lets
    // it through and the failure comes only from the read itself.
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"keys.txt"_s)).constData(), 0600), 0);
    // Without an ffmpeg on PATH the directory file is read too.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, dir.filePath(u"ffmpegdir.txt"_s)));
    ScopedEnv path("PATH", "/nonexistent");
    // Both bad files are there from the start and keys.txt is met first. Removing it at the end of
    // the first pass lets the second pass get as far as ffmpegdir.txt, so the order of the names
    // matters.
    for (const QString& expected : {u"keys.txt"_s, u"ffmpegdir.txt"_s}) {
        MessageCapture messages;
        ShowWatcher watcher;
        ResetState();
        const EntryRun run = RunEntry();
        EXPECT_EQ(run.exitCode, 0);
        // A read that blocked the thread would also keep the safety timer from firing, so this
        // limit catches only runs that come back.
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
    // The limit stays below the 300 ms given to the timer because Qt's default timers are coarse
    // and may fire about 5% early, here at 285 ms.
    EXPECT_GE(run.elapsedMs, 250) << "the loop ended before the window was closed";
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(watcher.shown, 1);
}

// ---- The program ended from outside while the window records

struct EndCase {
    const char* name;
    int signal;
    bool fileLeft;  // the unfinished temporary file stays behind
};

class WindowEndedDuringARecording : public ::testing::Test {
protected:
    // The streams are made once per suite and the tests only read them. The parameterised suite
    // below inherits this pair of functions, so it makes its own set after the first suite has
    // deleted its one.
    static void SetUpTestSuite() {
        streams_ = new QTemporaryDir;
        test::MakeHlsAudio(QDir(streams_->path()).filePath(u"slow"_s), 4, 1.0);
    }
    static void TearDownTestSuite() {
        delete streams_;
        streams_ = nullptr;
    }
    static inline QTemporaryDir* streams_ = nullptr;

    // The window recording a stream whose third segment comes late, started in `work`; answers once ffmpeg
    // waits for that segment. With `close`, the window is closed as soon as the recording has started.
    void StartRecordingWindow(QProcess& window, const QTemporaryDir& work, bool close) {
        test::ServerOptions options;
        options.tls = false;
        options.rootDir = streams_->path();
        // The server is a fixture member because it must go on answering after this helper
        // returns, for as long as the window process records.
        server_ = std::make_unique<test::LoopbackServer>(options);
        // ffmpeg notices a SIGTERM at its next packet; the segment it waits for comes late rather than never.
        QFile segment(QDir(streams_->path()).filePath(u"slow/segment002.ts"_s));
        // ASSERT_ macros need a function that returns void, which is why the process comes in by
        // reference.
        ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
        // The late answer carries the real bytes of the segment, so a recording that is allowed to
        // finish is complete.
        test::Answer stalled = test::Served(segment.readAll(), 200, {{u"Content-Type"_s, u"video/mp2t"_s}});
        stalled.stallSeconds = 2;
        server_->setRoute(u"/slow/segment002.ts"_s, stalled);

        ASSERT_TRUE(work.isValid());
        // The child starts from this process's environment, so PATH and the Qt settings still
        // reach it; a bare environment would hold only the test variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"KANORIVE_TEST_STREAM"_s, server_->baseUrl() + u"/slow/index.m3u8"_s);
        environment.insert(u"KANORIVE_TEST_TITLE"_s, u"Slow"_s);
        if (close) {
            environment.insert(u"KANORIVE_TEST_CLOSE"_s, u"1"_s);
        }
        window.setProcessEnvironment(environment);
        window.setWorkingDirectory(work.path());
        window.start(QStringLiteral(KANORIVE_WINDOW_RECORDING), QStringList());
        ASSERT_TRUE(server_->waitForRequest(
            [](const test::RequestRecord& r) { return r.path == u"/slow/segment002.ts"_s; }, 60000))
            << window.readAllStandardError().toStdString();
        // The temporary name begins with a dot, so it is listed only because kFiles includes
        // QDir::Hidden.
        ASSERT_EQ(QDir(work.path()).entryList(kFiles).filter(u".kanorive-"_s).size(), 1);
        ASSERT_FALSE(test::ProcessesMentioning(work.path()).isEmpty()) << "ffmpeg is not recording";
    }

    static constexpr QDir::Filters kFiles = QDir::Files | QDir::Hidden;
    std::unique_ptr<test::LoopbackServer> server_;
};

TEST_F(WindowEndedDuringARecording, ClosingTheWindowLetsTheRecordingFinishBeforeTheProgramEnds) {
    QTemporaryDir work;
    QProcess window;
    StartRecordingWindow(window, work, true);
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
    // The exact list proves two things at once: the finished file has its final name, and no
    // temporary file is left beside it.
    EXPECT_EQ(QDir(work.path()).entryList(kFiles), QStringList{u"Slow.m4a"_s});
    // The four seconds include the late segment, so closing the window did not cut the recording
    // short.
    EXPECT_NEAR(test::Probe(work.filePath(u"Slow.m4a"_s)).durationSeconds, 4, 0.5);
}

class WindowEndedBySignal : public WindowEndedDuringARecording,
                            public ::testing::WithParamInterface<EndCase> {};

TEST_P(WindowEndedBySignal, EndsByTheSignalAndLeavesNoFFmpegRunning) {
    QTemporaryDir work;
    QProcess window;
    StartRecordingWindow(window, work, false);
    const QDir::Filters files = kFiles;

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(window.processId()), GetParam().signal);
    ASSERT_TRUE(window.waitForFinished(30000));
    const qint64 ended = sinceSignal.elapsed();
    // On Unix QProcess reports a process that died by a signal as CrashExit and gives the signal
    // number as its exit code. A window that handled SIGTERM and then exited normally would fail
    // here.
    EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(window.exitCode(), GetParam().signal) << window.readAllStandardError().toStdString();
    // A killed window's ffmpeg gets its death signal a moment after the window has gone.
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    while (!test::ProcessesMentioning(work.path()).isEmpty() && sinceEnd.elapsed() < 2000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(test::ProcessesMentioning(work.path()), QStringList()) << "an ffmpeg outlived the window";
    // Nothing half-made is kept; only a killed window leaves its temporary file behind.
    const QStringList left = QDir(work.path()).entryList(files);
    EXPECT_EQ(left.size(), GetParam().fileLeft ? 1 : 0) << left.join(u' ').toStdString();
    // The filtered list equals the whole list only if each file left has the temporary name; an
    // empty list passes too.
    EXPECT_EQ(left.filter(u".kanorive-"_s), left) << "a recording was kept";
    std::cout << "the window ended " << ended << " ms after the signal\n";
}

// SIGKILL cannot be handled, so that window has no chance to remove its file; the other three
// signals leave it time to clean up.
INSTANTIATE_TEST_SUITE_P(Signals, WindowEndedBySignal,
                         ::testing::Values(EndCase{"Terminated", SIGTERM, false},
                                           EndCase{"Interrupted", SIGINT, false},
                                           EndCase{"HungUp", SIGHUP, false},
                                           EndCase{"Killed", SIGKILL, true}),
                         test::CaseName{});

}  // namespace
}  // namespace kanorive
