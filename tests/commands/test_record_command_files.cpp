// What kanorive-rec record writes and where: names kept inside the output folder, the archive shared by
// runs at once, and a disk that is full or read-only. The real program against the loopback HTTPS catalogue
// and generated HLS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/RecorderRun.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::ContentsId;
using test::kRunTimeoutMs;
using test::kSeriesTitle;
using test::PrintTo;
using test::RecorderRun;
using test::RunOutput;

using ::testing::HasSubstr;

TEST_F(RecorderRun, NamesThatClashOrRunLongStayInsideTheOutputFolderAndFitTheFileSystem) {
    const QString longTitle = u"長"_s.repeated(100);      // 300 bytes of UTF-8: cut to fit
    const QString hugeTitle = u"あ"_s.repeated(3500000);  // 10 MB: too long for one argument, as a tag too
    episodes[0].title = longTitle;
    // Its name clashes with the first's, and its id would climb out of the output folder.
    episodes[1].id = u"/../../../../../../elsewhere/pwn"_s;
    episodes[1].title = longTitle;
    episodes[1].day = episodes[0].day;
    episodes[2].title = hugeTitle;
    ServeCatalogue();

    const RunOutput run = RunRec(RecordSeries());
    ASSERT_EQ(run.exitCode, 0) << run.out.left(2000).toStdString() << run.err.left(2000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(u"/elsewhere"_s));
    const QString series = u"out/"_s + kSeriesTitle + u'/';
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    for (const QString& file : files) {
        ASSERT_TRUE(file.startsWith(series)) << file.toStdString();
        EXPECT_LE(file.mid(series.size()).toUtf8().size(), 255) << file.toStdString();
    }
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& file) {
        return file.endsWith(u" (_.._.._.._.._.._.._elsewhere_pwn).m4a"_s);
    })) << files.join(u'\n').toStdString();
    for (const QString& line : ArchiveLines()) {
        EXPECT_TRUE(line.section(u'\t', 2).startsWith(work.filePath(series))) << line.left(300).toStdString();
    }
    const QString huge = *std::find_if(files.begin(), files.end(),
                                       [](const QString& file) { return file.contains(u"2026-12-16 あ"_s); });
    const QString tag = test::ProbeJson(work.filePath(huge))[u"format"_s][u"tags"_s][u"title"_s].toString();
    EXPECT_GE(tag.size(), 1000);
    EXPECT_LT(tag.size(), 100000);
    EXPECT_TRUE(hugeTitle.startsWith(tag));
}

TEST_F(RecorderRun, AFolderLinkedOutOfTheOutputFolderIsNotWrittenThrough) {
    episodes.resize(1);
    ServeCatalogue();
    ASSERT_TRUE(QDir().mkpath(work.filePath(u"out"_s)));
    ASSERT_TRUE(QDir().mkpath(work.filePath(u"elsewhere"_s)));
    ASSERT_TRUE(QFile::link(work.filePath(u"elsewhere"_s), work.filePath(u"out/"_s + kSeriesTitle)));

    const RunOutput run = RunRec(RecordSeries());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out.toStdString(), HasSubstr("leads outside the output folder"));
    EXPECT_THAT(
        QDir(work.filePath(u"elsewhere"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        ::testing::IsEmpty());
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
}

TEST_F(RecorderRun, TwoRunsAtOnceRecordEachEpisodeOnceAndOneThatMayNotWaitGivesUp) {
    // A late segment keeps the run that holds the archive recording while the others start.
    DelaySegment(u"/a/segment001.ts"_s, 3);
    QProcess first;
    QProcess second;
    Start(first, RecordSeries());
    Start(second, RecordSeries());
    ASSERT_TRUE(server->waitForRequest(
        [](const test::RequestRecord& r) { return r.path == u"/a/segment001.ts"_s; }, 60000));

    const RunOutput impatient = RunRec(RecordSeries({u"--no-wait"_s}));
    EXPECT_EQ(impatient.exitCode, 75);
    EXPECT_THAT(impatient.err.toStdString(), HasSubstr("another kanorive-rec run is recording"));
    EXPECT_EQ(impatient.out, QString());
    // A run that keeps no archive takes no lock.
    const RunOutput unarchived =
        RunRec({u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"elsewhere"_s, u"--no-archive"_s});
    EXPECT_EQ(unarchived.exitCode, 0) << unarchived.out.toStdString();
    EXPECT_EQ(unarchived.out.count(u"recorded  "_s), 3);

    ASSERT_TRUE(first.waitForFinished(kRunTimeoutMs));
    ASSERT_TRUE(second.waitForFinished(kRunTimeoutMs));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    const QString out = QString::fromUtf8(first.readAllStandardOutput() + second.readAllStandardOutput());
    const QString err = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
    EXPECT_EQ(out.count(u"recorded  "_s), 3) << out.toStdString();
    EXPECT_EQ(out.count(u"(in the archive)"_s), 3) << out.toStdString();
    EXPECT_THAT(err.toStdString(), HasSubstr("waiting for it to end"));
    QStringList ids;
    for (const QString& line : ArchiveLines()) {
        ids << line.section(u'\t', 0, 0);
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{ContentsId(episodes[0]), ContentsId(episodes[1]), ContentsId(episodes[2])}));
}

TEST_F(RecorderRun, AnArchiveWhoseLastLineHasNoEndKeepsThatLineWhole) {
    episodes.resize(1);
    ServeCatalogue();
    const QString older =
        u"[radio]vod;older;r2,130;1;2026-12-01T06:00:00+09:00_2026-12-01T06:15:00+09:00\t"
        u"2026-12-01T00:00:00Z\t/music/older.m4a"_s;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ArchivePath()).absolutePath()));
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(older.toUtf8());  // no line end
    archive.close();

    EXPECT_EQ(RunRec(RecordSeries()).exitCode, 0);
    const QStringList lines = ArchiveLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], older);
    EXPECT_TRUE(lines[1].startsWith(ContentsId(episodes[0]) + u'\t'));
    EXPECT_THAT(RunRec(RecordSeries()).out.toStdString(), HasSubstr("(in the archive)"));
}

// What a full or read-only disk does, on a small file system of its own in a private mount namespace.
struct DiskCase {
    const char* name;
    const char* mountOn;  // under the work folder
    const char* size;     // of the tmpfs
    const char* prepare;  // shell commands run in that folder once it is mounted
    int exitCode;
    const char* message;   // in the output, "%1" for the work folder
    bool recordingKept;    // the recording is in place afterwards
    int playlistRequests;  // with two retries allowed: one per try
};

class SmallDisk : public RecorderRun, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(SmallDisk, EndsAsTheDiskAllowsWithTheRealReason) {
    const DiskCase& c = GetParam();
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    QStringList namespaceArguments{u"--mount"_s, u"--propagation"_s, u"private"_s};
    if (::geteuid() != 0) {
        namespaceArguments.prepend(u"--map-root-user"_s);
    }
    if (unshare.isEmpty() || QProcess::execute(unshare, namespaceArguments + QStringList{u"true"_s}) != 0) {
        GTEST_SKIP() << "no private mount namespace can be made here";
    }
    episodes.resize(1);
    ServeCatalogue();
    const QString mounted = work.filePath(QString::fromUtf8(c.mountOn));
    const QString snapshot = work.filePath(u"snapshot"_s);
    ASSERT_TRUE(QDir().mkpath(mounted));
    ASSERT_TRUE(QDir().mkpath(snapshot));
    // After the run, what the small disk holds is copied out, since it goes with the namespace.
    const QString script =
        u"set -e; mount -t tmpfs -o size=%1 kanorive-test \"$MOUNTED\"; (cd \"$MOUNTED\"; %2); "
        u"set +e; \"$@\"; status=$?; cp -a \"$MOUNTED/.\" \"$SNAPSHOT/\"; exit $status"_s.arg(
            QString::fromUtf8(c.size), QString::fromUtf8(c.prepare));
    QProcess process;
    QProcessEnvironment env = Environment();
    env.insert(u"MOUNTED"_s, mounted);
    env.insert(u"SNAPSHOT"_s, snapshot);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work.path());
    process.start(
        unshare, namespaceArguments +
                     QStringList{u"sh"_s, u"-c"_s, script, u"sh"_s, QStringLiteral(KANORIVE_REC_EXECUTABLE)} +
                     RecordSeries({u"--retries"_s, u"2"_s}));
    ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
    const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), c.exitCode) << out.toStdString();
    EXPECT_THAT(out.toStdString(), HasSubstr(QString::fromUtf8(c.message).arg(work.path()).toStdString()));
    EXPECT_EQ(QFile::exists(Target(episodes[0])), c.recordingKept);
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s), c.playlistRequests);
    // Nothing unfinished is left on the small disk.
    QDirIterator left(snapshot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (left.hasNext()) {
        EXPECT_FALSE(left.next().contains(u".kanorive-"_s));
    }
    // The archive is as long as before the run: no half line.
    if (QFile::exists(snapshot + u"/recorded.tsv"_s)) {
        QFile archive(snapshot + u"/recorded.tsv"_s);
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        EXPECT_EQ(archive.readAll(), QByteArray(4076, 'x') + '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallDisk,
    ::testing::Values(
        DiskCase{"FullDuringARecording", "out", "16k", "true", 1,
                 "failed    まいにちフランス語 入門編 第1回: no space left on %1/out/まいにちフランス語",
                 false, 1},
        // The archive's one page has room for the first bytes of the line only.
        DiskCase{"FullWhenTheArchiveLineIsWritten", "state/kanorive", "8k",
                 "printf '%04076d\\n' 0 | tr 0 x > recorded.tsv; "
                 "cat /dev/zero > filler 2>/dev/null || true",
                 1, "recorded, but not kept in the archive: Cannot write to the archive", true, 1},
        DiskCase{"ReadOnlyArchive", "state/kanorive", "64k",
                 "printf '%04076d\\n' 0 | tr 0 x > recorded.tsv; "
                 "mount -o remount,ro \"$MOUNTED\"",
                 2, "Read-only file system", false, 0},
        DiskCase{"ReadOnlyOutputFolder", "out", "64k", "mount -o remount,ro \"$MOUNTED\"", 2,
                 "Cannot write to the output folder", false, 0}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
