// What is installed beside kanorive-rec: the systemd user units as systemd reads them, and the man page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using ::testing::HasSubstr;

QString ReadText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text.toUtf8());
}

TEST(SystemdUnits, PassSystemdsOwnCheckAndRunTheDailyRecording) {
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty()) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The service as installed, pointing at this build's program: systemd looks a bare name up in /usr/bin
    // and /usr/local/bin, where the program is not installed yet.
    QString service = ReadText(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.service"));
    const QString command =
        u"ExecStart=kanorive-rec record --keywords-file %h/.config/kanorive/keywords.txt --output-dir "
        u"%h/Music/Kanorive\n"_s;
    ASSERT_TRUE(service.contains(command)) << service.toStdString();
    service.replace(u"ExecStart=kanorive-rec "_s,
                    u"ExecStart="_s + QStringLiteral(KANORIVE_REC_EXECUTABLE) + u' ');
    WriteText(dir.filePath(u"kanorive-rec.service"_s), service);
    const QString timer = ReadText(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.timer"));
    WriteText(dir.filePath(u"kanorive-rec.timer"_s), timer);
    // Their Documentation= names the man page, which systemd looks up.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"man/man1"_s));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.1"),
                            dir.filePath(u"man/man1/kanorive-rec.1"_s)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"runtime"_s));
    QFile::setPermissions(dir.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess verify;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MANPATH"_s, dir.filePath(u"man"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"runtime"_s));
    verify.setProcessEnvironment(env);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {u"--user"_s, u"verify"_s, dir.filePath(u"kanorive-rec.service"_s),
                           dir.filePath(u"kanorive-rec.timer"_s)});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();

    // Daily, catching up after the machine was off, at a random time; only the timer is enabled by the user.
    EXPECT_THAT(timer.toStdString(), HasSubstr("OnCalendar=daily\n"));
    EXPECT_THAT(timer.toStdString(), HasSubstr("Persistent=true\n"));
    EXPECT_THAT(timer.toStdString(), HasSubstr("RandomizedDelaySec="));
    EXPECT_THAT(service.toStdString(), ::testing::Not(HasSubstr("[Install]")));
}

TEST(ManPage, RendersWithoutWarnings) {
    const QString groff = QStandardPaths::findExecutable(u"groff"_s);
    if (groff.isEmpty()) {
        GTEST_SKIP() << "groff is not installed";
    }
    QProcess render;
    render.setProcessChannelMode(QProcess::MergedChannels);
    render.start(groff, {u"-man"_s, u"-Tutf8"_s, u"-ww"_s, u"-z"_s,
                         QStringLiteral(KANORIVE_SOURCE_DIR "/recorder/kanorive-rec.1")});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
    EXPECT_EQ(render.readAll(), QByteArray());
}

}  // namespace
}  // namespace kanorive
