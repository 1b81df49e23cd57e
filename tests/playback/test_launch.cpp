// Starting programs with an argument list and waiting for them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "playback/Launch.h"
#include "support/CaseName.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

using test::PrintTo;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Returns an empty string when the file cannot be opened, so a missing file looks like an empty
// one. The callers compare with text that is not empty, and so fail in both cases.
QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a watch over a launched shell saw: how often it was asked, and when it first asked for the end.
struct WatchLog {
    std::mutex mutex;
    int asked = 0;
    int askedAfterEnding = 0;
    std::optional<Clock::time_point> ending;
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Observers capture local variables of a test by reference. Taking them off here also covers a
    // test that a fatal check ended early.
    void TearDown() override { SetLaunchObserver({}); }
    QTemporaryDir dir;
};

TEST_F(LaunchTest, EachArgumentArrivesAsItIsWithNoShellInBetween) {
    const QStringList tricky{QStringLiteral("a b"),   QStringLiteral("\"q\""),
                             QStringLiteral("$HOME"), QStringLiteral("; touch pwned"),
                             QStringLiteral("*"),     QString(),
                             QStringLiteral("ラジオ")};
    // Makes the relative file names in the script land in the test's directory, and lets cwd.txt
    // show that the child inherits the working directory.
    const test::ScopedWorkingDir cwd(dir.path());
    // With sh -c, the first argument after the script becomes $0. The extra "sh" fills that place,
    // so the tricky arguments start at $1 and "$@" holds exactly those.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("printf '%s\\n' \"$@\" > args.txt; pwd > cwd.txt"),
                          QStringLiteral("sh")};
    arguments << tricky;
    const LaunchResult result = RunHiddenAndWait(QStringLiteral("/bin/sh"), arguments);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.succeeded);
    // printf repeats its format for each argument, which gives one line apiece. The empty argument
    // must appear as an empty line; if it were dropped, the texts would differ.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("args.txt"))), tricky.join(QLatin1Char('\n')) + u'\n');
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("cwd.txt"))).trimmed(), QDir(dir.path()).canonicalPath());
    // This file would exist if a shell had read "; touch pwned" as a command.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST_F(LaunchTest, HiddenRunsGetNoTerminalInput) {
    const QString out = dir.filePath(QStringLiteral("stdin.txt"));
    // The output path is passed as $0. readlink inherits its standard input from the shell, so its
    // own descriptor 0 shows what the shell was given.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("readlink /proc/self/fd/0 > \"$0\""),
                                out};
    ASSERT_TRUE(RunHiddenAndWait(QStringLiteral("/bin/sh"), arguments).succeeded);
    EXPECT_EQ(ReadFile(out).trimmed(), QStringLiteral("/dev/null"));
}

TEST_F(LaunchTest, AProgramThatCannotStartIsNotStarted) {
    // An empty path, a missing file, a directory, and a bare name that the search through PATH
    // does not find.
    for (const QString& path : {QString(), dir.filePath(QStringLiteral("no-such-program")), dir.path(),
                                QStringLiteral("kanorive-no-such-program-in-path")}) {
        const LaunchResult result = RunHiddenAndWait(path, {});
        EXPECT_FALSE(result.started) << path.toStdString();
        EXPECT_FALSE(result.succeeded) << path.toStdString();
    }
    // A file that is there but may not be run.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A newly created file has no execute permission, and without any such bit even root may not
    // run it.
    EXPECT_FALSE(RunAndWait(plain, {}).started);
}

TEST_F(LaunchTest, TellsAFailedRunFromASuccessfulOne) {
    EXPECT_TRUE(RunAndWait(QStringLiteral("true"), {}).succeeded);  // found through PATH
    // An exit status other than 0 still counts as started. Callers need both fields to tell a
    // program that failed from one that never ran.
    const LaunchResult failed =
        RunAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    EXPECT_TRUE(failed.started);
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.exitStatus, 3);
}

TEST_F(LaunchTest, WaitsUntilTheProgramEndsAndToldItsPid) {
    // The program would run for a minute; it ends when the test ends it by its pid.
    std::atomic<pid_t> seen{0};
    QStringList seenArguments;
    // This runs on the waiting thread. The pid is stored last, and being atomic it also publishes
    // the arguments: once the test sees a pid other than 0, it can read them without a lock.
    SetLaunchObserver([&](const LaunchRecord& record) {
        seenArguments = record.arguments;
        seen = record.pid;
    });
    std::atomic<bool> returned{false};
    LaunchResult result;
    std::thread waiter([&] {
        result = RunAndWait(QStringLiteral("sleep"), {QStringLiteral("60")});
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(seen.load(), 0);
    EXPECT_EQ(seenArguments, QStringList{QStringLiteral("60")});
    // The program still has most of its minute left, so a call that has already returned did not
    // wait.
    EXPECT_FALSE(returned.load());
    ::kill(seen, SIGTERM);
    // The result is a plain object written by the other thread; joining first makes it readable
    // here.
    waiter.join();
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.signal, SIGTERM);
}

TEST_F(LaunchTest, ChildrenStartWithDefaultSignalHandling) {
    // An ignored SIGTERM here must not make the child immune to it.
    struct sigaction ignore {};
    // exec resets handlers to the default but keeps ignored signals ignored, so the launcher
    // itself has to restore the default in the child.
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGTERM, &ignore, &old), 0);
    // The shell signals itself. If SIGTERM were still ignored, it would go on to exit 0 and no
    // signal would be reported.
    const LaunchResult result = RunHiddenAndWait(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -TERM $$; exit 0")});
    // Signal handling belongs to the whole process, so it is put back before the check.
    sigaction(SIGTERM, &old, nullptr);
    EXPECT_EQ(result.signal, SIGTERM);
}

TEST_F(LaunchTest, ChildrenInheritOnlyStandardInputOutputAndError) {
    // Left open across exec on purpose, as a socket or a library's descriptor could be.
    const QByteArray marker = QFile::encodeName(dir.filePath(QStringLiteral("leaked-descriptor")));
    const int leaked = ::open(marker.constData(), O_CREAT | O_RDWR, 0600);
    // A lower number would be one of the standard descriptors, which the child is meant to have.
    ASSERT_GE(leaked, 3);
    QList<QByteArray> lines;
    pid_t startedPid = 0;
    LaunchHooks hooks;
    hooks.onStarted = [&](pid_t pid) { startedPid = pid; };
    // Lines are gathered while the program runs and read after the call has returned. In the
    // script, $$ stays the shell's own pid even inside $(...), so the shell's descriptors are
    // listed and not those of readlink.
    hooks.onOutputLine = [&](const QByteArray& line) { lines << line; };
    // The descriptors open in the shell itself, as "descriptor -> what" lines.
    const LaunchResult result = RunHiddenAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "for fd in /proc/$$/fd/*; do echo \"${fd##*/} -> $(readlink \"$fd\")\"; done; printf end")},
        hooks);
    ::close(leaked);
    EXPECT_TRUE(result.succeeded);
    EXPECT_GT(startedPid, 0);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeLast(), QByteArray("end"));  // a last line without a break counts too
    QList<QByteArray> numbers;
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.contains("leaked-descriptor")) << line.toStdString();
        // Keeps the text before the first blank: "1 -> pipe:[5]" gives "1".
        numbers << line.left(line.indexOf(' '));
    }
    // The shell may hold one of its own for the directory it lists.
    for (const char* standard : {"0", "1", "2"}) {
        EXPECT_TRUE(numbers.contains(standard)) << lines.join('\n').toStdString();
    }
    // The three standard descriptors and the one the shell may hold for the listing make four at
    // most.
    EXPECT_LE(numbers.size(), 4) << lines.join('\n').toStdString();
    // Standard output is the pipe the lines came through.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QByteArray& line) {
        return line.startsWith("1 -> pipe:");
    })) << lines.join('\n').toStdString();
}

TEST_F(LaunchTest, ChildrenDieWithTheProcessThatStartedThemWhenItIsKilled) {
    // Orphans come to this process instead of to init, so that the child's end can be waited for here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess parent;
    // The helper program starts the given command and prints the child's pid as its first line.
    // The sleep of 300 seconds is far longer than the two seconds allowed below, so the child
    // cannot end by itself in time.
    parent.start(QStringLiteral(KANORIVE_LAUNCH_PARENT), {QStringLiteral("sleep"), QStringLiteral("300")});
    ASSERT_TRUE(parent.waitForReadyRead(10000)) << parent.readAllStandardError().toStdString();
    const pid_t child = parent.readLine().trimmed().toInt();
    ASSERT_GT(child, 0);

    ::kill(pid_t(parent.processId()), SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(parent.waitForFinished(10000));
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, its pid once it has ended, and -1 on
    // an error, so the loop goes on for 0 alone.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - killed < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    // Clears away a child that survived before the fatal check below can leave the test.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(ended, child) << "the child outlived its parent by " << took.count() << " ms";
    // The kill in the clean-up above would leave the same status, but in that case the check
    // before this one has already ended the test.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::cout << "the child died " << took.count() << " ms after its parent was killed\n";
}

// A shell that writes a line to `terms` for every SIGTERM it catches (when its script says so) and loops
// until it is ended, once it is ready: `ready` is made once its traps are set.
struct EscalationCase {
    const char* name;
    EndRequest::Action action;  // what the watch answers once the shell is ready
    const char* traps;          // the shell's traps, set before it says it is ready
    int endingSignal;
    int termsCaught;
    milliseconds least;  // from the watch's asking to the launcher's return
    milliseconds most;
};

class EndWatchEscalation : public LaunchTest, public ::testing::WithParamInterface<EscalationCase> {};

TEST_P(EndWatchEscalation, EndsTheProgramWithTheExpectedSignalInTime) {
    const EscalationCase& c = GetParam();
    const QString ready = dir.filePath(QStringLiteral("ready"));
    const QString terms = dir.filePath(QStringLiteral("terms"));
    WatchLog log;
    LaunchHooks hooks;
    hooks.endWhen = [&]() -> EndRequest {
        std::lock_guard lock(log.mutex);
        ++log.asked;
        if (log.ending) {
            ++log.askedAfterEnding;
        }
        if (!QFile::exists(ready)) {
            return {};
        }
        log.ending = Clock::now();
        // The reason changes with every asking, so that only the first one can be reported.
        return {c.action, QStringLiteral("asked on the %1th look").arg(log.asked)};
    };
    const QString script =
        QString::fromUtf8(c.traps) + QStringLiteral("; : > \"$0\"; while :; do sleep 0.05; done");
    const LaunchResult result =
        RunHiddenAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, ready, terms}, hooks);
    const auto returned = Clock::now();

    std::lock_guard lock(log.mutex);
    ASSERT_TRUE(log.ending.has_value());
    const auto took = std::chrono::duration_cast<milliseconds>(returned - *log.ending);
    EXPECT_EQ(result.signal, c.endingSignal);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    EXPECT_EQ(ReadFile(terms).count(QStringLiteral("term")), c.termsCaught);
    EXPECT_TRUE(result.EndedByWatch());
    EXPECT_EQ(result.endedBy.action, c.action);
    EXPECT_EQ(result.endedBy.reason, QStringLiteral("asked on the %1th look").arg(log.asked));
    EXPECT_EQ(log.askedAfterEnding, 0);
    std::cout << c.name << ": ended " << took.count() << " ms after the watch asked\n";
}

// The shell's positional parameters: $0 the ready file, $1 the log of caught SIGTERMs.
INSTANTIATE_TEST_SUITE_P(
    Launch, EndWatchEscalation,
    ::testing::Values(EscalationCase{"AProgramThatHeedsTheFirstSigtermEndsAtOnce", EndRequest::Action::End,
                                     ":", SIGTERM, 0, milliseconds(0), milliseconds(800)},
                      EscalationCase{"AProgramThatIgnoresItsFirstSigtermEndsOnTheSecondOneASecondLater",
                                     EndRequest::Action::End, "trap 'echo term >> \"$1\"; trap - TERM' TERM",
                                     SIGTERM, 1, milliseconds(950), milliseconds(2500)},
                      EscalationCase{"AProgramThatIgnoresEverySigtermIsKilledThreeSecondsLater",
                                     EndRequest::Action::End, "trap 'echo term >> \"$1\"' TERM", SIGKILL, 2,
                                     milliseconds(2950), milliseconds(4500)},
                      EscalationCase{"AProgramBeingEndedAlreadyGetsOnlyTheSecondSigtermAndTheKill",
                                     EndRequest::Action::Escalate, "trap 'echo term >> \"$1\"' TERM", SIGKILL,
                                     1, milliseconds(2950), milliseconds(4500)}),
    test::CaseName{});

TEST_F(LaunchTest, AProgramThatEndsBeforeTheWatchAsksIsNeverSignalledAndTheWatchStopsWithIt) {
    const QString terms = dir.filePath(QStringLiteral("terms"));
    WatchLog log;
    LaunchHooks hooks;
    hooks.endWhen = [&]() -> EndRequest {
        std::lock_guard lock(log.mutex);
        ++log.asked;
        return {};
    };
    const auto started = Clock::now();
    const LaunchResult result = RunHiddenAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("trap 'echo term >> \"$0\"' TERM; sleep 0.5; exit 0"), terms},
        hooks);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    int askedWhenReturned = 0;
    {
        std::lock_guard lock(log.mutex);
        askedWhenReturned = log.asked;
    }
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(result.EndedByWatch());
    EXPECT_TRUE(result.endedBy.reason.isEmpty());
    EXPECT_FALSE(QFile::exists(terms));
    // About ten times a second while it ran, and never again once it was reaped.
    EXPECT_GE(askedWhenReturned, 3);
    EXPECT_LE(askedWhenReturned, took.count() / 100 + 2);
    std::this_thread::sleep_for(milliseconds(250));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.asked, askedWhenReturned);
}

}  // namespace
}  // namespace kanorive
