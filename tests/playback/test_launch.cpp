// Starting programs with an argument list and waiting for them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "playback/Launch.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { SetLaunchObserver({}); }
    QTemporaryDir dir;
};

TEST_F(LaunchTest, EachArgumentArrivesAsItIsWithNoShellInBetween) {
    const QStringList tricky{QStringLiteral("a b"),   QStringLiteral("\"q\""),
                             QStringLiteral("$HOME"), QStringLiteral("; touch pwned"),
                             QStringLiteral("*"),     QString(),
                             QStringLiteral("ラジオ")};
    const test::ScopedWorkingDir cwd(dir.path());
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("printf '%s\\n' \"$@\" > args.txt; pwd > cwd.txt"),
                          QStringLiteral("sh")};
    arguments << tricky;
    const LaunchResult result = RunHiddenAndWait(QStringLiteral("/bin/sh"), arguments);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("args.txt"))), tricky.join(QLatin1Char('\n')) + u'\n');
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("cwd.txt"))).trimmed(), QDir(dir.path()).canonicalPath());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST_F(LaunchTest, HiddenRunsGetNoTerminalInput) {
    const QString out = dir.filePath(QStringLiteral("stdin.txt"));
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("readlink /proc/self/fd/0 > \"$0\""),
                                out};
    ASSERT_TRUE(RunHiddenAndWait(QStringLiteral("/bin/sh"), arguments).succeeded);
    EXPECT_EQ(ReadFile(out).trimmed(), QStringLiteral("/dev/null"));
}

TEST_F(LaunchTest, AProgramThatCannotStartIsNotStarted) {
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
    EXPECT_FALSE(RunAndWait(plain, {}).started);
}

TEST_F(LaunchTest, TellsAFailedRunFromASuccessfulOne) {
    EXPECT_TRUE(RunAndWait(QStringLiteral("true"), {}).succeeded);  // found through PATH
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
    EXPECT_FALSE(returned.load());
    ::kill(seen, SIGTERM);
    waiter.join();
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.signal, SIGTERM);
}

TEST_F(LaunchTest, ChildrenStartWithDefaultSignalHandling) {
    // An ignored SIGTERM here must not make the child immune to it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGTERM, &ignore, &old), 0);
    const LaunchResult result = RunHiddenAndWait(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -TERM $$; exit 0")});
    sigaction(SIGTERM, &old, nullptr);
    EXPECT_EQ(result.signal, SIGTERM);
}

}  // namespace
}  // namespace kanorive
