// `kanorive-rec live` against a loopback HTTPS server that serves the configuration and the now-on-air
// guide: the stations of an area as the configuration has them, with what is on air now and next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/LoopbackServer.h"
#include "support/Processes.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;
using test::RunOutput;

struct ListCase {
    const char* name;
    QStringList arguments;  // after "live"
    QString areaSetting;    // KANORIVE_AREA
    // False leaves both now.json addresses unserved, so the request for the guide fails; the row
    // that does so also passes `--retries 0`, which keeps the failed fetch from being tried again.
    bool guideServed;
    int exitCode;
    QString out;  // exactly, for a listing; a part, for a usage error (on standard error then)
};

// The TEST_F tests below share this fixture without a row of the table, so SetUp() and RunLive()
// must not call GetParam(): gtest aborts when a test without a parameter asks for one.
class LiveListing : public ::testing::TestWithParam<ListCase> {
protected:
    void SetUp() override {
        // Only the configuration is served for every test. A test that wants a guide sets its
        // route before RunLive(), and one that sets none sees the listing without programmes.
        server.setRoute(u"/radio/config/config_web.xml"_s,
                        test::Served(test::ReadFixture(u"live/config_web.xml"_s)));
    }

    // Runs the built program to its end as a child process and hands back its exit code and both
    // streams. The first two variables point it at the loopback server and at the certificate file
    // to check it with; an empty `area` means that KANORIVE_AREA is not set at all.
    RunOutput RunLive(const QStringList& arguments, const QString& area) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        // The child inherits the tests' own environment, so an area set on the developer's machine
        // would otherwise change what TokyoByDefault lists.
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
        // The same document under the second area key: the Osaka rows expect Tokyo's programmes
        // for R1 and FM, and lack the R2 line because the configuration gives that area no R2.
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

// Each line is station, programme on air, its series id and the programme after it, with three
// tabs even where all is empty, as for R2. The fixture's FM programme has an end that is no date,
// hence `14:00-?`, and a series id that is a number rather than text, hence the empty third
// column.
const QString kTokyo =
    u"R1\t20:05-20:55 野村萬斎のラジオで福袋\t1K5J894M9V\t20:55-21:00 NHKジャーナル\n"
    u"R2\t\t\t\n"
    u"FM\t14:00-? クラシックカフェ\t\t\n"_s;

// Exit code 2 stands for a command line or a name that cannot be used. RunLive() gives the program
// neither a working folder nor a state folder of its own, so a row for record, watch or play
// belongs here only if it is refused: `play R2 --area osaka` is turned down because the
// configuration has only R1 and FM there. `Osaka` and `osaka` both work, since area names match in
// any case.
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

// The fixture of the guide's newer shape is of 2026-05-10 07:30 in Japan; its times moved by whole minutes so
// that this is now.
class ShiftedGuide {
public:
    // The division drops the part of a minute: a distance of 90500 ms becomes a shift of 60000 ms.
    // Whole minutes keep the seconds of the fixture's times as they are, so what Slot() prints as
    // HH:mm is exact, and the moved 07:30 lies less than a minute from now.
    ShiftedGuide() : shiftMs_((QDateTime::currentMSecsSinceEpoch() - kFixtureNowMs) / 60000 * 60000) {}

    QByteArray Document() const {
        static const QRegularExpression kTime(u"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+09:00"_s);
        QString text = QString::fromUtf8(test::ReadFixture(u"live/now_r8_130.json"_s));
        QString shifted;
        qsizetype done = 0;
        for (const QRegularExpressionMatch& match : kTime.globalMatch(text)) {
            shifted += text.mid(done, match.capturedStart() - done) +
                       Shifted(match.captured()).toString(Qt::ISODate);
            done = match.capturedEnd();
        }
        return (shifted + text.mid(done)).toUtf8();
    }
    // "07:20-08:00 name" as the shifted guide has it.
    QString Slot(const QString& from, const QString& to, const QString& name) const {
        // With a shift of 90 minutes, 07:20 and 08:00 come out as `08:50-09:30`. The date is
        // dropped, so a slot that the shift carries over midnight still reads as two clock times.
        return Shifted(u"2026-05-10T"_s + from + u":00+09:00"_s).toString(u"HH:mm"_s) + u'-' +
               Shifted(u"2026-05-10T"_s + to + u":00+09:00"_s).toString(u"HH:mm"_s) + u' ' + name;
    }

private:
    static constexpr qint64 kFixtureNowMs = 1778365800000;

    QDateTime Shifted(const QString& iso) const {
        return QDateTime::fromString(iso, Qt::ISODate).addMSecs(shiftMs_).toOffsetFromUtc(9 * 3600);
    }

    qint64 shiftMs_;
};

TEST_F(LiveListing, TheNewerGuideShapeGivesWhatIsOnAirByTheClockAndAStationOffAirEmpty) {
    // One object serves both the document and the expected text, so the two share one shift even
    // if the minute changes during the run. The programme on air lasts from 07:20 to 08:00 around
    // the fixture's 07:30, which leaves nearly half an hour before the listing would change.
    const ShiftedGuide guide;
    server.setRoute(u"/r7/pg/now/radio/130/now.json"_s, test::Served(guide.Document()));
    const RunOutput run = RunLive({}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"R1\t"_s + guide.Slot(u"07:20"_s, u"08:00"_s, u"らじるの朝 5月10日"_s) +
                           u"\tJJJJ5555KK\t"_s + guide.Slot(u"08:00"_s, u"08:30"_s, u"音楽の時間"_s) +
                           u"\nR2\t\t\t\nFM\t"_s + guide.Slot(u"06:00"_s, u"08:10"_s, u"朝のクラシック"_s) +
                           u"\t\t"_s + guide.Slot(u"08:10"_s, u"09:10"_s, u"夜のクラシック"_s) + u'\n');
    EXPECT_EQ(run.err, QString());  // a station off air is no fault

    const RunOutput json = RunLive({u"--json"_s}, {});
    const QJsonArray stations = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(stations.size(), 3) << json.err.toStdString();
    EXPECT_EQ(stations[0].toObject()[u"name"_s].toString(), u"NHK AM放送"_s);
    EXPECT_EQ(stations[0].toObject()[u"present"_s].toObject()[u"id"_s].toString(), u"r1-130-2026051070002"_s);
    EXPECT_EQ(stations[1].toObject()[u"name"_s].toString(), u"NHKラジオ第2放送"_s);
    EXPECT_TRUE(stations[1].toObject()[u"present"_s].isNull());
}

TEST_F(LiveListing, AGuideOverTheCapIsNotReadAndNotAskedForAgain) {
    // Valid JSON, one byte over 4 MiB.
    QByteArray big = "{\"r1\":{\"publication\":[]},\"pad\":\"";
    // The closing quote, brace and line break take three bytes and the opening 32, which leaves
    // 4194305 - 32 - 3 = 4194270 letters.
    big += QByteArray(4 * 1024 * 1024 + 1 - big.size() - 3, 'x') + "\"}\n";
    ASSERT_EQ(big.size(), 4 * 1024 * 1024 + 1);
    server.setRoute(u"/r7/pg/now/radio/130/now.json"_s, test::Served(big));
    // Two retries are allowed, yet the count below must be one: a guide that is too large would be
    // as large the next time, so it is not fetched again.
    const RunOutput run = RunLive({u"--retries"_s, u"2"_s}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(
        run.err.toStdString(),
        HasSubstr("cannot fetch the now-on-air guide: it is larger than 4 MiB, far larger than such a "
                  "document is; not read"));
    EXPECT_EQ(run.out, u"R1\t\t\t\nR2\t\t\t\nFM\t\t\t\n"_s);
    int asked = 0;
    for (const test::RequestRecord& request : server.requests()) {
        asked += request.path.endsWith(u"/now.json"_s) ? 1 : 0;
    }
    EXPECT_EQ(asked, 1);
}

TEST_F(LiveListing, AGuideJustUnderTheCapIsReadInLittleMemory) {
    // As many small events as fit: the most work per byte the reader can be given.
    QByteArray big = "{\"r1\":{\"publishedOn\":[{\"name\":\"AM\"}],\"publication\":[";
    const QByteArray event =
        "{\"id\":\"e\",\"startDate\":\"2026-05-10T07:00:00+09:00\",\"endDate\":\"2026-05-10T"
        "07:20:00+09:00\",\"about\":{\"audio\":[{}]}},";
    // An event is 112 bytes with four objects and arrays in it, so about 37400 fit, some 150000
    // objects and arrays in all. That stays under the 200000 above which a guide is refused before
    // it is parsed. The 8 bytes kept free leave room for the closing brackets.
    while (big.size() + event.size() < 4 * 1024 * 1024 - 8) {
        big += event;
    }
    big.chop(1);
    big += "]}}";
    server.setRoute(u"/r7/pg/now/radio/130/now.json"_s, test::Served(big));
    const RunOutput run = RunLive({}, {});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, which RunLive()
    // has seen to. On Linux the peak is in kB, so the limit is 150 MB.
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
#if !defined( \
    __SANITIZE_ADDRESS__)  // the address sanitizer's shadow memory and quarantine are not the reader's
    EXPECT_LT(usage.ru_maxrss, 150 * 1024) << "peak kB";  // the largest child of this test: kanorive-rec
#endif
}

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
