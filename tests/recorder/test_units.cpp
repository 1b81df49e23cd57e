// What is installed beside kanorive-rec: the systemd user units as systemd reads them, and the man page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// A file that cannot be opened is a non-fatal failure and yields an empty string: gtest's ASSERT
// macros need a function returning void. The caller carries on, so a text that must not be empty
// needs a check of its own, as SetUp makes on the service's command.
QString ReadText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// ASSERT_TRUE returns from this function only, so a caller goes on after a failed write, with the
// failure recorded. The file is flushed and closed as `file` goes out of scope, before
// systemd-analyze is started on it.
void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text.toUtf8());
}

// What one run of systemd-analyze gave: its exit code, and its standard output and error in one
// text.
struct Analysis {
    int exitCode = -1;
    QString output;
};

// The units as a package installs them, in a folder of their own, for systemd-analyze to read.
class SystemdUnits : public ::testing::Test {
protected:
    void SetUp() override {
        // Searched for in PATH. Skipping in SetUp also keeps the test body from running, so no
        // test starts an empty program name.
        analyze_ = QStandardPaths::findExecutable(u"systemd-analyze"_s);
        if (analyze_.isEmpty()) {
            GTEST_SKIP() << "systemd-analyze is not installed";
        }
        ASSERT_TRUE(dir_.isValid());
        // The service as installed, pointing at this build's program: systemd looks a bare name up in
        // /usr/bin and /usr/local/bin, where the program is not installed yet.
        service = ReadText(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.service"));
        // The whole command is pinned, up to its line end, before the program's name is swapped:
        // replace() changes nothing and reports nothing when its text is absent.
        const QString command =
            u"ExecStart=kanorive-rec record --followed --keywords-file %h/.config/kanorive/keywords.txt "
            u"--output-dir "
            u"%h/Music/Kanorive\n"_s;
        ASSERT_TRUE(service.contains(command)) << service.toStdString();
        // Matching from "ExecStart=" to the space after the name swaps the program alone and keeps
        // its arguments. `service` holds the changed text from here on, so tests cannot look for
        // the bare name in it.
        service.replace(u"ExecStart=kanorive-rec "_s,
                        u"ExecStart="_s + QStringLiteral(KANORIVE_REC_EXECUTABLE) + u' ');
        WriteText(ServicePath(), service);
        timer = ReadText(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.timer"));
        WriteText(TimerPath(), timer);
        liveService = ReadText(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-live.service"));
        // Only a copy is changed: RunTheLiveWatchConfinedAndRestartItAfterAPassingFailure looks
        // for "ExecStart=kanorive-rec live watch " in liveService, which the full path would
        // break.
        QString live = liveService;
        live.replace(u"ExecStart=kanorive-rec "_s,
                     u"ExecStart="_s + QStringLiteral(KANORIVE_REC_EXECUTABLE) + u' ');
        WriteText(LiveServicePath(), live);
        // Their Documentation= names the man page, which systemd looks up.
        ASSERT_TRUE(QDir(dir_.path()).mkpath(u"man/man1"_s));
        // QFile::copy makes no folders, so man/man1 has to exist first. The man1 level is where
        // man looks for section 1 below the MANPATH that Analyze sets.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.1"),
                                dir_.filePath(u"man/man1/kanorive-rec.1"_s)));
        // Analyze passes this folder as XDG_RUNTIME_DIR, which has to belong to the user with
        // access for nobody else, hence the owner-only permissions.
        ASSERT_TRUE(QDir(dir_.path()).mkdir(u"runtime"_s));
        QFile::setPermissions(dir_.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // systemd takes a unit's name from its file name, so these names must stay those of the
    // installed units. Exposure also looks for the name in the rating line.
    QString ServicePath() const { return dir_.filePath(u"kanorive-rec.service"_s); }
    QString UnitPath(const QString& name) const { return dir_.filePath(name); }
    QString TimerPath() const { return dir_.filePath(u"kanorive-rec.timer"_s); }
    QString LiveServicePath() const { return dir_.filePath(u"kanorive-live.service"_s); }

    // systemd's exposure rating of the service at `path`, printed and recorded.
    double Exposure(const QString& path, const QString& unit) {
        // With --offline=true the unit file at `path` is rated, not a unit loaded in the running
        // user manager.
        const Analysis security = Analyze({u"security"_s, u"--offline=true"_s, path});
        EXPECT_EQ(security.exitCode, 0) << security.output.toStdString();
        // The unit's name is escaped so that its dots match only dots. From "Overall exposure
        // level for kanorive-rec.service: 3.9 OK", capture 1 is "3.9" and capture 0 runs to the
        // end of the line.
        const QRegularExpressionMatch level =
            QRegularExpression(u"Overall exposure level for "_s + QRegularExpression::escape(unit) +
                               u": ([0-9.]+)[^\\n]*"_s)
                .match(security.output);
        EXPECT_TRUE(level.hasMatch()) << security.output.toStdString();
        std::cout << level.captured(0).toStdString() << '\n';
        RecordProperty("exposure", level.captured(1).toStdString());
        // 10.0 is the worst rating on systemd's scale, so a missing rating fails the callers'
        // limit of 4.0 as well, where 0.0 would pass it.
        return level.hasMatch() ? level.captured(1).toDouble() : 10.0;
    }

    // Runs systemd-analyze for the user manager, with SetUp's folders in place of the real man
    // pages and runtime folder. A run that does not finish within 60 seconds is a recorded
    // failure, yet a result is still returned.
    Analysis Analyze(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"MANPATH"_s, dir_.filePath(u"man"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, dir_.filePath(u"runtime"_s));
        process.setProcessEnvironment(env);
        // The complaints arrive on standard error. Merging the channels puts them in `output`,
        // which the tests print when a check fails.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(analyze_, QStringList{u"--user"_s} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    QString service;
    QString timer;
    QString liveService;

private:
    QString analyze_;
    QTemporaryDir dir_;
};

// SetUp does not write this unit, so the test installs it in the same folder itself, with the same
// check of the command before the swap.
TEST_F(SystemdUnits, ConfineTheLibraryServerReadOnlyToTheLibraryAtAnExposureOfAtMostFour) {
    QString serve = ReadText(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-serve.service"));
    ASSERT_TRUE(serve.contains(u"ExecStart=kanorive-rec serve --output-dir %h/Music/Kanorive\n"_s));
    serve.replace(u"ExecStart=kanorive-rec "_s,
                  u"ExecStart="_s + QStringLiteral(KANORIVE_REC_EXECUTABLE) + u' ');
    const QString path = UnitPath(u"kanorive-serve.service"_s);
    WriteText(path, serve);
    const Analysis verify = Analyze({u"verify"_s, path});
    EXPECT_EQ(verify.exitCode, 0) << verify.output.toStdString();
    const Analysis security = Analyze({u"security"_s, u"--offline=true"_s, path});
    const QRegularExpressionMatch level =
        QRegularExpression(u"Overall exposure level for kanorive-serve\\.service: ([0-9.]+)[^\\n]*"_s)
            .match(security.output);
    // Fatal, because an empty capture converts to 0.0 and would pass the limit below.
    ASSERT_TRUE(level.hasMatch()) << security.output.toStdString();
    std::cout << level.captured(0).toStdString() << '\n';
    EXPECT_LE(level.captured(1).toDouble(), 4.0) << security.output.toStdString();
    // It writes only the token's folder: the library is not among the writable paths.
    EXPECT_THAT(serve.toStdString(), HasSubstr("\nReadWritePaths=%h/.local/state/kanorive\n"));
    // The line breaks at both ends tie the match to a whole line, so neither a commented-out
    // setting nor a longer value counts.
    EXPECT_THAT(serve.toStdString(), HasSubstr("\nProtectHome=read-only\n"));
}

TEST_F(SystemdUnits, PassSystemdsOwnCheckAndRunTheDailyRecording) {
    const Analysis verify = Analyze({u"verify"_s, ServicePath(), TimerPath()});
    EXPECT_EQ(verify.exitCode, 0) << verify.output.toStdString();

    // Daily, catching up after the machine was off, at a random time; only the timer is enabled by the user.
    EXPECT_THAT(timer.toStdString(), HasSubstr("OnCalendar=daily\n"));
    EXPECT_THAT(timer.toStdString(), HasSubstr("Persistent=true\n"));
    // Only the presence of a delay is checked; its length may change freely.
    EXPECT_THAT(timer.toStdString(), HasSubstr("RandomizedDelaySec="));
    EXPECT_THAT(service.toStdString(), ::testing::Not(HasSubstr("[Install]")));
}

TEST_F(SystemdUnits, ConfineTheServiceToItsRecordingsAndArchiveAtAnExposureOfAtMostFour) {
    EXPECT_LE(Exposure(ServicePath(), u"kanorive-rec.service"_s), 4.0);

    // Home is read-only to it but for the output folder and the archive's ($XDG_STATE_HOME/kanorive by
    // default, which systemd 252 cannot name: its %S is ~/.config), made before the sandbox is set up.
    for (const char* folder : {"%h/Music/Kanorive", "%h/.local/state/kanorive"}) {
        // [^\n]* keeps the folder on the setting's own line but lets it stand anywhere in the
        // list, as one line may name several.
        EXPECT_THAT(service.toStdString(), ContainsRegex(std::string("\nReadWritePaths=[^\n]*") + folder))
            << folder;
        // The "+" has systemd run mkdir outside the unit's sandbox, where home is still writable;
        // the backslashes make the regex take it literally.
        EXPECT_THAT(service.toStdString(),
                    ContainsRegex(std::string("\nExecStartPre=\\+mkdir -p [^\n]*") + folder))
            << folder;
    }
}

TEST_F(SystemdUnits, RunTheLiveWatchConfinedAndRestartItAfterAPassingFailure) {
    const Analysis verify = Analyze({u"verify"_s, LiveServicePath()});
    EXPECT_EQ(verify.exitCode, 0) << verify.output.toStdString();
    // Status 2 is exempt from Restart=on-failure, so a run ending with it stays stopped while
    // other failures are restarted.
    for (const char* line : {"\nType=simple\n", "\nRestart=on-failure\n", "\nRestartPreventExitStatus=2\n",
                             "\nExecStart=kanorive-rec live watch ", "\nWantedBy=default.target\n"}) {
        EXPECT_THAT(liveService.toStdString(), HasSubstr(line));
    }
    EXPECT_LE(Exposure(LiveServicePath(), u"kanorive-live.service"_s), 4.0);
}

TEST(ManPage, RendersWithoutWarnings) {
    const QString groff = QStandardPaths::findExecutable(u"groff"_s);
    if (groff.isEmpty()) {
        GTEST_SKIP() << "groff is not installed";
    }
    QProcess render;
    render.setProcessChannelMode(QProcess::MergedChannels);
    // -z drops the rendered page and -ww turns on all warnings. With the channels merged, whatever
    // is read back is a diagnostic, so the output must be empty.
    render.start(groff, {u"-man"_s, u"-Tutf8"_s, u"-ww"_s, u"-z"_s,
                         QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.1")});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
    EXPECT_EQ(render.readAll(), QByteArray());
}

struct JapaneseManPageCase {
    const char* name;
    const char* page;  // as built, with its break points
    const char* says;
};

using test::PrintTo;

class JapaneseManPage : public ::testing::TestWithParam<JapaneseManPageCase> {};

// As a Japanese user's man renders it: man-db reads the page through preconv, groff writes UTF-8.
TEST_P(JapaneseManPage, RendersWithoutWarningsUnderAJapaneseLocale) {
    const QString man = QStandardPaths::findExecutable(u"man"_s);
    ASSERT_FALSE(man.isEmpty()) << "man is not installed (scripts/install-deps)";
    QProcess locales;
    locales.start(u"locale"_s, {u"-a"_s});
    ASSERT_TRUE(locales.waitForFinished(10000));
    ASSERT_THAT(QString::fromUtf8(locales.readAll()).toLower().toStdString(), HasSubstr("ja_jp.utf8"))
        << "the Japanese locale is not made (scripts/install-deps)";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL, LC_MESSAGES and LANGUAGE outrank LANG and would undo the locale set below. MANOPT
    // adds options of the user's own, and MAN_KEEP_FORMATTING leaves formatting codes in output
    // that goes to no terminal.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "MANOPT", "MAN_KEEP_FORMATTING"}) {
        env.remove(QString::fromLatin1(variable));
    }
    env.insert(u"LANG"_s, u"ja_JP.UTF-8"_s);
    // A fixed width keeps line breaking, and so groff's warnings, independent of the terminal the
    // tests run in.
    env.insert(u"MANWIDTH"_s, u"80"_s);
    QProcess render;
    render.setProcessEnvironment(env);
    // -l reads the page as a local file, not by name. The channels stay apart here, since the page
    // itself goes to standard output and the warnings to standard error.
    render.start(man, {u"--warnings=w"_s, u"-l"_s, QString::fromUtf8(GetParam().page)});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
    // groff warns of a line it cannot break, which is how Japanese without break points fails.
    EXPECT_EQ(render.readAllStandardError(), QByteArray());
    EXPECT_THAT(QString::fromUtf8(render.readAllStandardOutput()).toStdString(), HasSubstr(GetParam().says));
}

// Both pages are read from the build folder, so they must be built before these cases run.
INSTANTIATE_TEST_SUITE_P(
    Cases, JapaneseManPage,
    ::testing::Values(JapaneseManPageCase{"TheWindow", KANORIVE_BINARY_DIR "/app/kanorive.ja.1", "名前"},
                      JapaneseManPageCase{"TheRecorder", KANORIVE_BINARY_DIR "/recorder/kanorive-rec.ja.1",
                                          "名前"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
