// kanorive-rec's command line: the configuration file's defaults and the usage errors, each a clear line
// and exit status 2 before anything is asked of the catalogue. The real program against the loopback HTTPS
// catalogue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/CaseName.h"
#include "support/LoopbackServer.h"
#include "support/RecorderRun.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;
using test::RecorderEnvironment;
using test::RecorderRun;
using test::RunOutput;

using ::testing::HasSubstr;

// The configuration file gives record its defaults, an option typed overrides them, --ignore-config skips it.
TEST_F(RecorderRun, ConfigurationFileGivesDefaultsThatTheCommandLineOverrides) {
    const QString config = work.filePath(u"config/kanorive/kanorive-rec.conf"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(config).path()));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# what the timer records\n--series PMMJ59J6N2/01\n\n--output-dir \"from config\"\n--newest 1\n"
        "--no-archive\n");
    file.close();
    const auto wouldRecord = [&](const QStringList& arguments) {
        const RunOutput run = RunRec(QStringList{u"record"_s, u"--dry-run"_s} + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out.split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList defaults = wouldRecord({});
    ASSERT_EQ(defaults.size(), 1);
    EXPECT_TRUE(defaults[0].startsWith(u"would record  from config/まいにちフランス語/2026-12-16"_s))
        << defaults[0].toStdString();
    const QStringList overridden = wouldRecord(
        {u"-o"_s, u"typed"_s, u"--newest"_s, u"2"_s, u"--archive"_s, work.filePath(u"typed.tsv"_s)});
    ASSERT_EQ(overridden.size(), 2);
    EXPECT_TRUE(overridden[0].startsWith(u"would record  typed/"_s)) << overridden[0].toStdString();
    EXPECT_EQ(wouldRecord({u"--ignore-config"_s, u"--series"_s, u"PMMJ59J6N2/01"_s}).size(), 3);
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    QString apiHost;  // empty: the loopback server
    const char* message;
    void (*prepare)(const QString& work) = nullptr;  // puts things in the work folder first
};

// A recording run's archive and output folder of the wrong kinds, run against "record x -o out".
QStringList RecordInto(const QString& archive) {
    return {u"record"_s, u"x"_s, u"-o"_s, u"out"_s, u"--archive"_s, archive};
}

class UsageErrors : public ::testing::TestWithParam<UsageCase> {
protected:
    QTemporaryDir work;
    test::LoopbackServer server;
};

TEST_P(UsageErrors, ExitWithTwoAndOneClearLine) {
    const UsageCase& c = GetParam();
    QProcess process;
    QProcessEnvironment env = RecorderEnvironment(server, work.filePath(u"state"_s));
    if (!c.apiHost.isEmpty()) {
        env.insert(u"KANORIVE_API_HOST"_s, c.apiHost);
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work.path());
    if (c.prepare) {
        c.prepare(work.path());
    }
    process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), c.arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_THAT(err.toStdString(), HasSubstr(c.message));
    EXPECT_TRUE(server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand",
                  {},
                  {},
                  "No command given; the commands are search, series, episodes, record, check, live, serve, "
                  "follow, unfollow, following (see --help)"},
        // Never waited on: a FIFO would hold the run until something wrote to it.
        UsageCase{"ArchiveThatIsAFifo",
                  RecordInto(u"fifo.tsv"_s),
                  {},
                  "fifo.tsv\" is not a regular file",
                  [](const QString& work) {
                      ASSERT_EQ(::mkfifo(QFile::encodeName(work + u"/fifo.tsv"_s).constData(), 0600), 0);
                  }},
        UsageCase{
            "ArchiveThatIsADevice", RecordInto(u"/dev/null"_s), {}, "\"/dev/null\" is not a regular file"},
        UsageCase{"ArchiveThatIsAFolder",
                  RecordInto(u"folder.tsv"_s),
                  {},
                  "folder.tsv\": Is a directory",
                  [](const QString& work) { ASSERT_TRUE(QDir(work).mkdir(u"folder.tsv"_s)); }},
        UsageCase{
            "ArchiveWhoseFolderCannotBeMade",
            RecordInto(u"file/recorded.tsv"_s),
            {},
            "Cannot make the archive's folder",
            [](const QString& work) { ASSERT_TRUE(QFile(work + u"/file"_s).open(QIODevice::WriteOnly)); }},
        UsageCase{
            "OutputFolderThatIsAFile",
            RecordInto(u"recorded.tsv"_s),
            {},
            "\"out\" is not a folder",
            [](const QString& work) { ASSERT_TRUE(QFile(work + u"/out"_s).open(QIODevice::WriteOnly)); }},
        UsageCase{"UnknownOption", {u"record"_s, u"x"_s, u"--fast"_s}, {}, "Unknown option \"--fast\""},
        UsageCase{"FeedItemsForRecord",
                  {u"record"_s, u"x"_s, u"--feed-items"_s, u"5"_s},
                  {},
                  "--feed-items is an option of serve"},
        UsageCase{"NoFeedItems", {u"serve"_s, u"--feed-items"_s, u"0"_s}, {}, "--feed-items"},
        UsageCase{"QuietAndVerbose",
                  {u"record"_s, u"x"_s, u"-q"_s, u"--verbose"_s},
                  {},
                  "--quiet and --verbose exclude each other"},
        UsageCase{"BadRegex", {u"record"_s, u"("_s}, {}, "not a usable regular expression"},
        UsageCase{
            "SeriesWithoutCorner",
            {u"record"_s, u"--series"_s, u"PMMJ59J6N2"_s},
            {},
            "--series \"PMMJ59J6N2\" lacks the corner id: give SITE_ID/CORNER_ID, such as PMMJ59J6N2/01\n"},
        UsageCase{"EpisodesOfNoCorner",
                  {u"episodes"_s, u"フランス語"_s},
                  {},
                  "\"フランス語\" names no corner: give SITE/CORNER"},
        UsageCase{
            "EpisodesOfThreeWords", {u"episodes"_s, u"A"_s, u"B"_s, u"C"_s}, {}, "episodes SITE/CORNER"},
        UsageCase{"SeriesOfAnotherSite",
                  {u"record"_s, u"--series"_s, u"https://example.com/detail.html?p=PMMJ59J6N2_01"_s},
                  {},
                  "--series: \"https://example.com/detail.html?p=PMMJ59J6N2_01\" is not the address of one"},
        UsageCase{
            "OutputFolderThatCannotBeMade",
            {u"record"_s, u"x"_s, u"-o"_s, u"file/out"_s, u"--no-archive"_s},
            {},
            "Cannot make the output folder \"file/out\": Not a directory",
            [](const QString& work) { ASSERT_TRUE(QFile(work + u"/file"_s).open(QIODevice::WriteOnly)); }},
        UsageCase{"BadPatternInTheKeywordsFile",
                  {u"record"_s, u"--keywords-file"_s, u"keys.txt"_s},
                  {},
                  "keys.txt:3: \"(\" is not a usable regular expression",
                  [](const QString& work) {
                      QFile keys(work + u"/keys.txt"_s);
                      ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
                      keys.write("ラジオ\n\n(\n");
                  }},
        UsageCase{"BadLineInTheConfigurationFile",
                  {u"record"_s, u"x"_s},
                  {},
                  "config/kanorive/kanorive-rec.conf:2: --jobs takes a whole number from 1 to 16, not \"99\"",
                  [](const QString& work) {
                      ASSERT_TRUE(QDir(work).mkpath(u"config/kanorive"_s));
                      QFile config(work + u"/config/kanorive/kanorive-rec.conf"_s);
                      ASSERT_TRUE(config.open(QIODevice::WriteOnly));
                      config.write("# defaults\n--jobs 99\n");
                  }},
        UsageCase{"NoJobs", {u"record"_s, u"x"_s, u"-j"_s, u"0"_s}, {}, "takes a whole number from 1 to 16"},
        UsageCase{"TemplateClimbingOut", {u"record"_s, u"x"_s, u"--name"_s, u"../{title}"_s}, {}, "\"..\""},
        UsageCase{"MissingKeywordsFile",
                  {u"record"_s, u"--keywords-file"_s, u"nowhere.txt"_s},
                  {},
                  "keywords file"},
        UsageCase{"HostWithAPath", {u"search"_s, u"x"_s}, u"evil.example/path?"_s, "KANORIVE_API_HOST"},
        UsageCase{"FollowedBeyondRecordAndWatch",
                  {u"live"_s, u"record"_s, u"r1"_s, u"--for"_s, u"1m"_s, u"--followed"_s},
                  {},
                  "--followed is an option of record and live watch"},
        UsageCase{"PreferCatchupBeyondTheWatch",
                  {u"record"_s, u"--followed"_s, u"--prefer-catchup"_s},
                  {},
                  "--prefer-catchup is an option of live watch"},
        UsageCase{"SkipRerunsBeyondRecord",
                  {u"live"_s, u"watch"_s, u"x"_s, u"--skip-reruns"_s},
                  {},
                  "--skip-reruns is an option of record"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
