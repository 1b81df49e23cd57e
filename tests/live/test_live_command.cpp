// `kanorive-rec live` against a loopback HTTPS server that serves the configuration and the now-on-air
// guide: the stations of an area as the configuration has them, with what is on air now and next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;

struct RunOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

struct ListCase {
    const char* name;
    QStringList arguments;  // after "live"
    QString areaSetting;    // KANORIVE_AREA
    bool guideServed;
    int exitCode;
    QString out;  // exactly, for a listing; a part, for a usage error (on standard error then)
};

class LiveListing : public ::testing::TestWithParam<ListCase> {
protected:
    void SetUp() override {
        server.setRoute(u"/radio/config/config_web.xml"_s,
                        test::Served(test::ReadFixture(u"live/config_web.xml"_s)));
    }

    RunOutput RunLive(const QStringList& arguments, const QString& area) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        env.remove(u"KANORIVE_AREA"_s);
        if (!area.isEmpty()) {
            env.insert(u"KANORIVE_AREA"_s, area);
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), QStringList{u"live"_s} + arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    test::LoopbackServer server;
};

TEST_P(LiveListing, ShowsTheAreasStationsAndWhatIsOnAir) {
    const ListCase& c = GetParam();
    if (c.guideServed) {
        server.setRoute(u"/r7/pg/now/radio/130/now.json"_s,
                        test::Served(test::ReadFixture(u"live/now_130.json"_s)));
        server.setRoute(u"/r7/pg/now/radio/270/now.json"_s,
                        test::Served(test::ReadFixture(u"live/now_130.json"_s)));
    }
    const RunOutput run = RunLive(c.arguments, c.areaSetting);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (c.exitCode == 0) {
        EXPECT_EQ(run.out, c.out) << run.err.toStdString();
    } else {
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.out.toStdString()));
    }
}

const QString kTokyo =
    u"R1\t20:05-20:55 野村萬斎のラジオで福袋\t1K5J894M9V\t20:55-21:00 NHKジャーナル\n"
    u"R2\t\t\t\n"
    u"FM\t14:00-? クラシックカフェ\t\t\n"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveListing,
    ::testing::Values(
        ListCase{"TokyoByDefault", {}, {}, true, 0, kTokyo},
        ListCase{"AnAreaWithoutR2",
                 {u"--area"_s, u"Osaka"_s},
                 {},
                 true,
                 0,
                 u"R1\t20:05-20:55 野村萬斎のラジオで福袋\t1K5J894M9V\t20:55-21:00 NHKジャーナル\n"
                 u"FM\t14:00-? クラシックカフェ\t\t\n"_s},
        ListCase{"TheAreaSetting",
                 {},
                 u"osaka"_s,
                 true,
                 0,
                 u"R1\t20:05-20:55 野村萬斎のラジオで福袋\t1K5J894M9V\t20:55-21:00 NHKジャーナル\n"
                 u"FM\t14:00-? クラシックカフェ\t\t\n"_s},
        ListCase{"NoGuideStillListsTheStations",
                 {u"--retries"_s, u"0"_s},
                 {},
                 false,
                 0,
                 u"R1\t\t\t\nR2\t\t\t\nFM\t\t\t\n"_s},
        ListCase{"AnUnknownAreaNamesTheKnownOnes",
                 {u"--area"_s, u"nagoya"_s},
                 {},
                 true,
                 2,
                 u"There is no live radio area \"nagoya\"; the areas are sapporo, tokyo, osaka"_s},
        ListCase{"AnOperand", {u"everything"_s}, {}, true, 2, u"Usage: kanorive-rec live"_s},
        ListCase{"ARecordingTakesOneTimingOnly",
                 {u"record"_s, u"r1"_s, u"--for"_s, u"5s"_s, u"--programme"_s, u"x"_s},
                 {},
                 true,
                 2,
                 u"kanorive-rec live record STATION"_s},
        ListCase{"AWatchNeedsSomethingToRecord",
                 {u"watch"_s},
                 {},
                 true,
                 2,
                 u"live watch needs something to record"_s},
        ListCase{"PlayingPrintsNoJson", {u"play"_s, u"FM"_s, u"--json"_s}, {}, true, 2, u"Usage:"_s},
        ListCase{"AStationTheAreaHasNot",
                 {u"play"_s, u"R2"_s, u"--area"_s, u"osaka"_s},
                 {},
                 true,
                 2,
                 u"osaka has no live station \"R2\"; its stations are R1, FM"_s}),
    test::CaseName());

TEST_F(LiveListing, PrintsJsonWithNullForNothingOnAir) {
    server.setRoute(u"/r7/pg/now/radio/130/now.json"_s,
                    test::Served(test::ReadFixture(u"live/now_130.json"_s)));
    const RunOutput run = RunLive({u"--json"_s}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray stations = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(stations.size(), 3);
    const QJsonObject r1 = stations[0].toObject();
    EXPECT_EQ(r1[u"station"_s].toString(), u"R1"_s);
    EXPECT_EQ(r1[u"name"_s].toString(), u"NHKラジオ第1放送"_s);
    EXPECT_EQ(r1[u"area"_s].toString(), u"tokyo"_s);
    const QJsonObject present = r1[u"present"_s].toObject();
    EXPECT_EQ(present[u"id"_s].toString(), u"r1-130-2026030969455"_s);
    EXPECT_EQ(present[u"series_id"_s].toString(), u"1K5J894M9V"_s);
    EXPECT_EQ(present[u"start"_s].toString(), u"2026-03-09T20:05:00+09:00"_s);
    EXPECT_TRUE(stations[1].toObject()[u"present"_s].isNull());
    EXPECT_TRUE(stations[1].toObject()[u"following"_s].isNull());
}

}  // namespace
}  // namespace kanorive
