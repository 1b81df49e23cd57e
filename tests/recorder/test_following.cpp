// Finding a series and following it, as a user runs kanorive-rec: the real program against the loopback HTTPS
// catalogue, its follow list in a configuration folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;
using ::testing::HasSubstr;

// A route is this text plus the rest of the path with its query, so the query the program has to
// send is part of what each test sets.
const QString kOndemand = u"/radio-api/app/v1/web/ondemand/"_s;

struct RunOutput {
    // Minus one marks a program that crashed or was ended by a signal, so such a run cannot be
    // taken for one of the exit codes 0, 1 or 2 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// GoogleTest builds a new fixture object for each test, so the folder and the server below belong
// to one test alone and no route, request or setting reaches the next.
class Following : public ::testing::Test {
protected:
    // QTemporaryDir reports a failure only through isValid(). A fatal failure here keeps the test
    // body from running with paths that lead nowhere.
    void SetUp() override { ASSERT_TRUE(work.isValid()); }

    // Runs the program to its end and hands back what it left on both channels. The variables set
    // here replace the inherited ones, so the catalogue, the state and the configuration come from
    // this test and not from the user's account.
    RunOutput RunRec(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        env.insert(u"XDG_STATE_HOME"_s, work.filePath(u"state"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, work.filePath(u"config"_s));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
        // An ASSERT would not compile in a function that returns a value. With EXPECT a timeout
        // still fails the test, whatever the checks on the returned output say.
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        RunOutput run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QString ListPath() const { return work.filePath(u"config/kanorive/follow.txt"_s); }
    QString ListText() const {
        QFile file(ListPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir work;
    test::LoopbackServer server;
};

// One row is one run: the arguments follow the word "series", the fixture is the body served at
// the route, and the lines are the whole expected output in order.
struct ListingCase {
    const char* name;
    QStringList arguments;
    QString route;  // under the ondemand API
    QString fixture;
    QStringList lines;
};

// Following is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SeriesListing : public Following, public ::testing::WithParamInterface<ListingCase> {};

// The columns are corner, title, stations and corner name, parted by tabs. The second series has
// no corner name, so its line ends in a tab, and its two stations share one column.
const QStringList kSearchLines{u"Q7W2E9R4T1/01\tラジオで楽しむ英会話\tNHK FM\t月曜から金曜"_s,
                               u"Z3X5C7V9B2/02\t英会話のつどい 夕方版\tNHK R1, NHK FM\t"_s};

TEST_P(SeriesListing, PrintsEachSeriesAsACornerItsTitleStationAndCornerName) {
    const ListingCase& c = GetParam();
    server.setRoute(kOndemand + c.route, test::Served(test::ReadFixture(u"finding/"_s + c.fixture)));
    const RunOutput run = RunRec(QStringList{u"series"_s} + c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Splitting drops the empty piece after the last line end but leaves the trailing tabs, so an
    // empty last column is still compared.
    EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), c.lines) << run.out.toStdString();
}

// The routes show how arguments become queries: the keyword goes out as percent-encoded UTF-8, the
// kana ギ asks for its row "k", and the day 2026-12-14 loses its hyphens to become 20261214.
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

TEST_F(Following, SeriesJsonGivesEachCornerWithStableKeys) {
    server.setRoute(kOndemand + u"series/search?keyword=abc"_s,
                    test::Served(test::ReadFixture(u"finding/series_search.json"_s)));
    const RunOutput run = RunRec({u"series"_s, u"abc"_s, u"--json"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Text that is not JSON gives a null document, whose array is empty, so the size check below
    // catches malformed output as well.
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(array.size(), 2) << run.out.toStdString();
    const QJsonObject first = array.at(0).toObject();
    // The corner key is the next two keys joined by a slash, the same form the plain listing
    // prints in its first column.
    EXPECT_EQ(first.value(u"corner"_s).toString(), u"Q7W2E9R4T1/01"_s);
    EXPECT_EQ(first.value(u"site_id"_s).toString(), u"Q7W2E9R4T1"_s);
    EXPECT_EQ(first.value(u"corner_id"_s).toString(), u"01"_s);
    EXPECT_EQ(first.value(u"station"_s).toString(), u"NHK FM"_s);
    EXPECT_EQ(first.value(u"corner_name"_s).toString(), u"月曜から金曜"_s);
    EXPECT_THAT(first.value(u"thumbnail_url"_s).toString().toStdString(), HasSubstr("series_thumbnail.jpg"));
}

TEST_F(Following, ASeriesSearchAnsweredWithAnotherDocumentFailsClearly) {
    // The answer is valid JSON sent with success, but it has "corners" where the search expects
    // "series". That has to end as a failure with code 1 and not pass for a search without
    // results.
    server.setRoute(kOndemand + u"series/search?keyword=abc"_s, test::Served(R"({"corners":[]})"));
    const RunOutput run = RunRec({u"series"_s, u"abc"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("holds no \"series\" list"));
    EXPECT_TRUE(run.out.isEmpty());
}

struct SeriesUsageCase {
    const char* name;
    QStringList arguments;
    const char* message;
};

class SeriesUsage : public Following, public ::testing::WithParamInterface<SeriesUsageCase> {};

// Exit code 2 means the command line was refused, against 1 for a run that failed. The empty
// request list shows that the arguments are checked before anything is fetched.
TEST_P(SeriesUsage, ExitsWithTwoAndAsksNothingOfTheCatalogue) {
    const RunOutput run = RunRec(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err.toStdString(), HasSubstr(GetParam().message));
    EXPECT_TRUE(server.requests().isEmpty());
}

// 2026-02-30 has the right shape but is no day of the calendar, and 漢 is a single character but
// not a kana, so checking only the form would let both through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesUsage,
    ::testing::Values(
        SeriesUsageCase{"NothingToList", {u"series"_s}, "Usage: kanorive-rec series"},
        SeriesUsageCase{"AKeywordAndAGenre", {u"series"_s, u"x"_s, u"--genre"_s, u"music"_s}, "Usage"},
        SeriesUsageCase{"AKanaOfNoRow", {u"series"_s, u"--kana"_s, u"漢"_s}, "--kana takes one kana"},
        SeriesUsageCase{"ADayThatIsNone", {u"series"_s, u"--date"_s, u"2026-02-30"_s}, "YYYY-MM-DD"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
