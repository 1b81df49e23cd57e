// Finding a series and following it, as a user runs kanorive-rec: the real program against the loopback HTTPS
// catalogue, its follow list in a configuration folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/LoopbackServer.h"
#include "support/Processes.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;
using test::RunOutput;
using ::testing::HasSubstr;

// Common start of the catalogue's routes; tests append the rest, query included.
const QString kOndemand = u"/radio-api/app/v1/web/ondemand/"_s;

// Each test gets its own folder and server, so it begins with no follow list and no requests on
// record.
class Following : public ::testing::Test {
protected:
    // Without the folder the paths below would point elsewhere, so the test stops here.
    void SetUp() override { ASSERT_TRUE(work.isValid()); }

    // Runs the program to its end and returns exit code and both outputs. It may be called several
    // times in a test; the runs share the configuration folder, which is how a later run sees what
    // an earlier one followed.
    RunOutput RunRec(const QStringList& arguments) {
        // Starts from the environment of the tests and overrides only what could lead the program
        // to the real catalogue or to the user's own files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
        // The loopback server speaks HTTPS with a certificate of the tests' own authority, which
        // the program has to be told about.
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        env.insert(u"XDG_STATE_HOME"_s, work.filePath(u"state"_s));
        // Decides where the follow list lives; ListPath must agree with it.
        env.insert(u"XDG_CONFIG_HOME"_s, work.filePath(u"config"_s));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
        // Waits up to 60 seconds. EXPECT is used because ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        RunOutput run;
        // After a crash exitCode() means nothing, so -1 is returned, which matches none of the
        // codes 0, 1 and 2 the tests expect.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QString ListPath() const { return work.filePath(u"config/kanorive/follow.txt"_s); }
    // A list that cannot be opened reads as empty text.
    QString ListText() const {
        QFile file(ListPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir work;
    test::LoopbackServer server;
};

// Pairs a command line with the one route it should ask for and the lines it should print.
struct ListingCase {
    const char* name;
    QStringList arguments;
    QString route;  // under the ondemand API
    QString fixture;
    QStringList lines;
};

class SeriesListing : public Following, public ::testing::WithParamInterface<ListingCase> {};

// Shared by three cases that serve the same fixture. The columns are corner, title, stations and
// corner name; several stations are joined by a comma, and a missing corner name leaves its tab at
// the end.
const QStringList kSearchLines{u"Q7W2E9R4T1/01\tラジオで楽しむ英会話\tNHK FM\t月曜から金曜"_s,
                               u"Z3X5C7V9B2/02\t英会話のつどい 夕方版\tNHK R1, NHK FM\t"_s};

// Checks the request as well as the output, since the fixture is served only under the case's
// route and a wrongly built query would not get it.
TEST_P(SeriesListing, PrintsEachSeriesAsACornerItsTitleStationAndCornerName) {
    const ListingCase& c = GetParam();
    server.setRoute(kOndemand + c.route, test::Served(test::ReadFixture(u"finding/"_s + c.fixture)));
    const RunOutput run = RunRec(QStringList{u"series"_s} + c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The newline after the last row would otherwise add an empty entry to the list.
    EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), c.lines) << run.out.toStdString();
}

// Each route shows how an argument is turned into a query. 英会話 is percent-encoded as UTF-8, three
// bytes to a character; ギ, voiced and in katakana, falls to the row k; 2026-12-14 loses its
// hyphens and becomes 20261214. The genres have two columns, the id that --genre takes and its
// name.
INSTANTIATE_TEST_SUITE_P(Cases, SeriesListing,
                         ::testing::Values(ListingCase{"ByKeyword",
                                                       {u"英会話"_s},
                                                       u"series/search?keyword=%E8%8B%B1%E4%BC%9A%E8%A9%B1"_s,
                                                       u"series_search.json"_s,
                                                       kSearchLines},
                                           ListingCase{"ByGenre",
                                                       {u"--genre"_s, u"language"_s},
                                                       u"series?genre=language"_s,
                                                       u"series_search.json"_s,
                                                       kSearchLines},
                                           ListingCase{"ByTheRowOfAKatakana",
                                                       {u"--kana"_s, u"ギ"_s},
                                                       u"series?kana=k"_s,
                                                       u"series_search.json"_s,
                                                       kSearchLines},
                                           ListingCase{
                                               "ByDay",
                                               {u"--date"_s, u"2026-12-14"_s},
                                               u"corners?onair_date=20261214"_s,
                                               u"corners_onair_date.json"_s,
                                               {u"K4M6N8P2R5/01\t朝の音楽散歩\tNHK FM\t"_s,
                                                u"H2J4K6L8M1/03\tはじめてのスペイン語\tNHK FM\t入門編"_s}},
                                           ListingCase{"TheGenres",
                                                       {u"--genres"_s},
                                                       u"series/genres"_s,
                                                       u"series_genres.json"_s,
                                                       {u"music\t音楽"_s, u"language\t語学"_s}}),
                         test::CaseName());

// The corner key joins the other two ids with a slash, Q7W2E9R4T1 and 01 giving Q7W2E9R4T1/01, the
// form that follow accepts.
TEST_F(Following, SeriesJsonGivesEachCornerWithStableKeys) {
    server.setRoute(kOndemand + u"series/search?keyword=abc"_s,
                    test::Served(test::ReadFixture(u"finding/series_search.json"_s)));
    const RunOutput run = RunRec({u"series"_s, u"abc"_s, u"--json"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    // Both corners must be there before the first is read.
    ASSERT_EQ(array.size(), 2) << run.out.toStdString();
    const QJsonObject first = array.at(0).toObject();
    EXPECT_EQ(first.value(u"corner"_s).toString(), u"Q7W2E9R4T1/01"_s);
    EXPECT_EQ(first.value(u"site_id"_s).toString(), u"Q7W2E9R4T1"_s);
    EXPECT_EQ(first.value(u"corner_id"_s).toString(), u"01"_s);
    EXPECT_EQ(first.value(u"station"_s).toString(), u"NHK FM"_s);
    EXPECT_EQ(first.value(u"corner_name"_s).toString(), u"月曜から金曜"_s);
    EXPECT_THAT(first.value(u"thumbnail_url"_s).toString().toStdString(), HasSubstr("series_thumbnail.jpg"));
}

// The answer is valid JSON, but its list is called "corners". That must be a failure with a
// reason, not an empty result with exit code 0.
TEST_F(Following, ASeriesSearchAnsweredWithAnotherDocumentFailsClearly) {
    server.setRoute(kOndemand + u"series/search?keyword=abc"_s, test::Served(R"({"corners":[]})"));
    const RunOutput run = RunRec({u"series"_s, u"abc"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("holds no \"series\" list"));
    // Nothing on standard output, so a script reading it gets no half answer.
    EXPECT_TRUE(run.out.isEmpty());
}

struct SeriesUsageCase {
    const char* name;
    QStringList arguments;
    const char* message;
};

class SeriesUsage : public Following, public ::testing::WithParamInterface<SeriesUsageCase> {};

// Wrong usage exits with 2, apart from the 1 of a run that failed. The arguments are checked
// before any request goes out, which the empty request list proves.
TEST_P(SeriesUsage, ExitsWithTwoAndAsksNothingOfTheCatalogue) {
    const RunOutput run = RunRec(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err.toStdString(), HasSubstr(GetParam().message));
    EXPECT_TRUE(server.requests().isEmpty());
}

// 2026-02-30 has the right shape but is no day of the calendar, so the shape alone is not enough.
// 漢 is a kanji and has no kana row, and follow wants an id, not a title such as 英会話.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesUsage,
    ::testing::Values(
        SeriesUsageCase{"NothingToList", {u"series"_s}, "Usage: kanorive-rec series"},
        SeriesUsageCase{"AKeywordAndAGenre", {u"series"_s, u"x"_s, u"--genre"_s, u"music"_s}, "Usage"},
        SeriesUsageCase{"AKanaOfNoRow", {u"series"_s, u"--kana"_s, u"漢"_s}, "--kana takes one kana"},
        SeriesUsageCase{"ADayThatIsNone", {u"series"_s, u"--date"_s, u"2026-02-30"_s}, "YYYY-MM-DD"},
        SeriesUsageCase{"FollowNothing", {u"follow"_s}, "Usage: kanorive-rec follow"},
        SeriesUsageCase{"FollowAName", {u"follow"_s, u"英会話"_s}, "is neither a corner"},
        SeriesUsageCase{"FollowingSomething", {u"following"_s, u"x"_s}, "Usage: kanorive-rec following"}),
    test::CaseName());

// Follows four arguments at once, against a list that already holds a comment and one corner, then
// reads the result back from the file, from following and from its JSON.
TEST_F(Following, FollowTakesCornersInEveryFormAndSeriesIdsAndKeepsTheListsComments) {
    // No run has created the folder yet, and opening a file for writing does not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ListPath()).path()));
    QFile before(ListPath());
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("# my courses\nQ7W2E9R4T1/01 ラジオで楽しむ英会話\n");
    before.close();
    // The only route served. It gives PMMJ59J6N2/01 its title, while X9Y8Z7W6V5/05 finds none and
    // must be followed all the same.
    server.setRoute(kOndemand + u"series?site_id=PMMJ59J6N2&corner_site_id=01"_s,
                    test::Served(R"({"title":"まいにちフランス語","corner_name":"入門編","episodes":[]})"));

    const RunOutput run =
        RunRec({u"follow"_s, u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s,
                u"Q7W2E9R4T1/01"_s, u"AB12CD34EF"_s, u"X9Y8Z7W6V5 05"_s});
    // The last is two words in one: a corner "SITE CORNER", whose series the catalogue does not know.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("Q7W2E9R4T1/01 is followed already"));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("X9Y8Z7W6V5/05 is followed without its title"));
    // The old lines stay untouched and the new ones are added behind them in the order given. The
    // corner followed already is not written twice, and an entry without a title is its id alone.
    EXPECT_EQ(ListText(),
              u"# my courses\nQ7W2E9R4T1/01 ラジオで楽しむ英会話\nPMMJ59J6N2/01 まいにちフランス語 入門編\n"
              u"AB12CD34EF\nX9Y8Z7W6V5/05\n"_s);

    const RunOutput listed = RunRec({u"following"_s});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // A corner is listed as catch-up and a bare series id as on air. The comment line is no entry,
    // and an unknown title leaves an empty last column.
    EXPECT_EQ(listed.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"Q7W2E9R4T1/01\tcatch-up\tラジオで楽しむ英会話"_s,
                           u"PMMJ59J6N2/01\tcatch-up\tまいにちフランス語 入門編"_s, u"AB12CD34EF\ton air\t"_s,
                           u"X9Y8Z7W6V5/05\tcatch-up\t"_s}));
    const QJsonArray json =
        QJsonDocument::fromJson(RunRec({u"following"_s, u"--json"_s}).out.toUtf8()).array();
    ASSERT_EQ(json.size(), 4);
    // Index 2 is the bare series id. Its title key is present with empty text rather than left
    // out.
    EXPECT_EQ(json.at(2).toObject(),
              (QJsonObject{{u"id"_s, u"AB12CD34EF"_s}, {u"kind"_s, u"series"_s}, {u"title"_s, QString()}}));
}

// One id is followed and one is not: the first must still be removed although the run reports the
// second and exits with 1.
TEST_F(Following, UnfollowRemovesTheLinesAndSaysWhichWereNotFollowed) {
    ASSERT_EQ(RunRec({u"follow"_s, u"AB12CD34EF"_s, u"QQ12CD34EF"_s}).exitCode, 0);
    struct stat first {};
    // Taken before unfollow so that the file's inode can be compared afterwards.
    ASSERT_EQ(::stat(QFile::encodeName(ListPath()).constData(), &first), 0);

    const RunOutput run = RunRec({u"unfollow"_s, u"AB12CD34EF"_s, u"PMMJ59J6N2/01"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("PMMJ59J6N2/01 is not followed"));
    EXPECT_EQ(ListText(), u"QQ12CD34EF\n"_s);
    // Written as a whole new file renamed over the old one, and nothing left beside it.
    struct stat second {};
    ASSERT_EQ(::stat(QFile::encodeName(ListPath()).constData(), &second), 0);
    // Writing into the old file would keep its inode number. A new file that exists beside the old
    // one until the rename has to have another.
    EXPECT_NE(first.st_ino, second.st_ino);
    // Hidden files are included, so a leftover temporary file with a leading dot would show up
    // too.
    EXPECT_EQ(QDir(QFileInfo(ListPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"follow.txt"_s});
    // Covers both runs: neither following bare series ids nor unfollowing asks the catalogue
    // anything.
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
}  // namespace kanorive
