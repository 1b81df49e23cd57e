// Reading the service's live radio documents: the configuration (areas, stations, guide addresses) and the
// now-on-air guide, whatever they hold or leave out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/Live.h"
#include "core/Errors.h"
#include "support/CaseName.h"
#include "support/Fixture.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;

// Joins name and guide key, as in `FM/r3`, so that one comparison covers the stations, their order
// and the key each has in the guide.
QStringList StationNames(const LiveArea& area) {
    QStringList names;
    for (const LiveStation& station : area.stations) {
        names << station.name + u'/' + station.service;
    }
    return names;
}

TEST(LiveConfigReading, GivesEveryAreaWithItsOwnStationsAndTheGuideTemplates) {
    const LiveConfig config = ReadLiveConfig(test::ReadFixture(u"live/config_web.xml"_s));
    EXPECT_THAT(config.AreaNames(), ElementsAre(u"sapporo"_s, u"tokyo"_s, u"osaka"_s));
    // Asked for in capitals: the lookup of an area ignores case. An unknown name gives a null
    // pointer, as the last line shows for nagoya.
    const LiveArea* tokyo = config.Area(u"TOKYO"_s);
    ASSERT_NE(tokyo, nullptr);
    EXPECT_EQ(tokyo->areaKey, u"130"_s);
    EXPECT_EQ(tokyo->areaJp, u"東京"_s);
    EXPECT_THAT(StationNames(*tokyo), ElementsAre(u"R1/r1"_s, u"R2/r2"_s, u"FM/r3"_s));
    EXPECT_EQ(tokyo->stations[0].streamUrl, u"https://simul.drdi.st.nhk/live/3/joined/master.m3u8"_s);
    // R2 is closing: an area without it has only the others.
    EXPECT_THAT(StationNames(*config.Area(u"osaka"_s)), ElementsAre(u"R1/r1"_s, u"FM/r3"_s));
    EXPECT_EQ(config.nowOnAirTemplate, u"//api.nhk.jp/r7/pg/now/radio/{area}/now.json"_s);
    EXPECT_EQ(config.Area(u"nagoya"_s), nullptr);
}

struct ConfigCase {
    const char* name;
    QByteArray xml;
    const char* error;  // empty: read, with the areas below
    QStringList areas;
};

class LiveConfigCases : public ::testing::TestWithParam<ConfigCase> {};

// A row with an error text must throw an Error whose message contains it, and reading without a
// throw is a failure of its own. The other rows compare the names of the areas that were kept.
TEST_P(LiveConfigCases, ReadOrRefusedWithAReason) {
    const ConfigCase& c = GetParam();
    if (*c.error != '\0') {
        try {
            ReadLiveConfig(c.xml);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_THAT(e.Message().toStdString(), HasSubstr(c.error));
        }
        return;
    }
    EXPECT_EQ(ReadLiveConfig(c.xml).AreaNames(), c.areas);
}

// An area with what the reader asks for: a name, a key and one station's stream. CutShort and
// AreasThatCannotBeUsedArePassedOver both build on it.
const QByteArray kTokyo =
    "<data><area>tokyo</area><areakey>130</areakey><r1hls>https://x.example/1.m3u8</r1hls></data>";

// CutShort holds a complete Tokyo entry before the text ends, yet the whole document is refused: a
// configuration that is not well formed gives no areas at all. One unusable area, by contrast,
// costs only itself. Those entries have, in turn, a name with dots and slashes, no key, no station
// and a key with a slash, and Tokyo alone is left. Unknown elements and an empty `r9hls` are
// passed over as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveConfigCases,
    ::testing::Values(
        ConfigCase{"NotXml", "{\"json\": true}", "not XML", {}},
        ConfigCase{"CutShort", "<radiru_config><stream_url>" + kTokyo, "not readable XML", {}},
        ConfigCase{"NoAreas", "<radiru_config><stream_url></stream_url></radiru_config>", "no area", {}},
        ConfigCase{
            "ExtraMembersAndElements",
            "<radiru_config><new_thing a=\"1\"><x/></new_thing><stream_url><other/>"
            "<data><area>tokyo</area><areakey>130</areakey><extra><deep/></extra>"
            "<r1hls>https://x.example/1.m3u8</r1hls><r9hls></r9hls></data></stream_url></radiru_config>",
            "",
            {u"tokyo"_s}},
        ConfigCase{
            "AreasThatCannotBeUsedArePassedOver",
            "<radiru_config><stream_url>" + kTokyo +
                "<data><area>../etc</area><areakey>1</areakey><r1hls>https://x/1</r1hls></data>"
                "<data><area>nokey</area><r1hls>https://x/1</r1hls></data>"
                "<data><area>nostation</area><areakey>2</areakey></data>"
                "<data><area>keywithslash</area><areakey>1/2</areakey><r1hls>https://x/1</r1hls></data>"
                "</stream_url></radiru_config>",
            "",
            {u"tokyo"_s}}),
    test::CaseName());

struct UrlCase {
    const char* name;
    QString pattern;
    QString value;
    bool hostGiven;
    std::string url;  // empty: refused
};

class GuideAddress : public ::testing::TestWithParam<UrlCase> {};

TEST_P(GuideAddress, IsHttpsWithTheValueInPlace) {
    const UrlCase& c = GetParam();
    MachineSettings settings;
    if (c.hostGiven) {
        settings.apiHost = u"localhost:8443"_s;
        settings.apiHostGiven = true;
    }
    // Only `area` is supplied, so a template that names another field cannot be completed, and
    // AFieldLeftOver expects no address rather than one with `{service}` still in it. A refusal is
    // an empty string, not an exception, which lets all rows share this comparison.
    EXPECT_EQ(GuideUrl(c.pattern, {{u"area"_s, c.value}}, settings), c.url);
}

// The value is percent-encoded as one piece: `a/../b c` becomes `a%2F..%2Fb%20c`, so it cannot add
// a folder to the path. A given host replaces `api.nhk.jp`, port included, and leaves the path
// alone. A template that begins with `http:` is refused; the accepted ones begin with `//` and get
// `https:` put before them.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuideAddress,
    ::testing::Values(UrlCase{"AsTheServiceGivesIt", u"//api.nhk.jp/r7/pg/now/radio/{area}/now.json"_s,
                              u"130"_s, false, "https://api.nhk.jp/r7/pg/now/radio/130/now.json"},
                      UrlCase{"OnTheGivenHost", u"//api.nhk.jp/r7/pg/now/radio/{area}/now.json"_s, u"130"_s,
                              true, "https://localhost:8443/r7/pg/now/radio/130/now.json"},
                      UrlCase{"AValueIsEncoded", u"//api.nhk.jp/{area}.json"_s, u"a/../b c"_s, false,
                              "https://api.nhk.jp/a%2F..%2Fb%20c.json"},
                      UrlCase{"NotARelativeAddress", u"http://api.nhk.jp/{area}.json"_s, u"1"_s, false, ""},
                      UrlCase{"AFieldLeftOver", u"//api.nhk.jp/{service}/{area}.json"_s, u"1"_s, false, ""},
                      UrlCase{"Empty", QString(), u"1"_s, false, ""}),
    test::CaseName());

TEST(NowOnAirReading, GivesEachStationsEventsAndLeavesOutWhatIsMissing) {
    // A clock of 0 is 1970, and the 2026 programmes still come out as present and following: in
    // this shape the guide itself says which is which, and the time passed in does not decide it.
    const std::map<QString, StationNow> now = ReadNowOnAir(test::ReadFixture(u"live/now_130.json"_s), 0);
    ASSERT_EQ(now.size(), 3u);
    const StationNow& r1 = now.at(u"r1"_s);
    EXPECT_EQ(r1.stationName, u"NHKラジオ第1放送"_s);
    EXPECT_FALSE(r1.previous);
    ASSERT_TRUE(r1.present);
    EXPECT_EQ(r1.present->id, u"r1-130-2026030969455"_s);
    EXPECT_EQ(r1.present->seriesId, u"1K5J894M9V"_s);
    EXPECT_EQ(r1.present->eyecatchUrl, u"https://img.nhk.jp/a.jpg"_s);
    ASSERT_TRUE(r1.present->start && r1.present->end);
    EXPECT_EQ(r1.present->start->Iso(), u"2026-03-09T20:05:00+09:00"_s);
    EXPECT_EQ(r1.present->end->instantMs - r1.present->start->instantMs, 50 * 60 * 1000);
    ASSERT_TRUE(r1.following);
    EXPECT_EQ(r1.following->id, u"r1-130-2026030969456"_s);  // no identifier group: its own id

    const StationNow& r2 = now.at(u"r2"_s);
    EXPECT_FALSE(r2.previous || r2.present || r2.following);

    const StationNow& fm = now.at(u"r3"_s);
    ASSERT_TRUE(fm.present);
    EXPECT_TRUE(fm.present->start);
    EXPECT_FALSE(fm.present->end);               // "not a date"
    EXPECT_EQ(fm.present->seriesId, QString());  // a number where text belongs
}

// 2026-05-10T07:30:00+09:00, within the r8 fixture's second programme.
constexpr qint64 kR8FixtureNowMs = 1778365800000;

TEST(NowOnAirReading, TheOlderShapeGivesItsObjectsAndTheCatchUpAudioOfEachEvent) {
    const std::map<QString, StationNow> now = ReadNowOnAir(test::ReadFixture(u"live/now_r7_130.json"_s), 0);
    const StationNow& r1 = now.at(u"r1"_s);
    EXPECT_EQ(r1.shape, GuideShape::PresentObjects);
    EXPECT_EQ(r1.stationName, u"NHKラジオ第1放送"_s);
    ASSERT_TRUE(r1.previous && r1.present && r1.following);
    EXPECT_EQ(r1.present->id, u"r1-130-2025100511111"_s);
    EXPECT_EQ(r1.present->seriesName, u"子育てのはなし"_s);
    // Three states of the catch-up: the programme before has its address and an expiry, the one on
    // air is announced as `notyet` with an empty address, and the one after lists no audio.
    ASSERT_EQ(r1.previous->audio.size(), 1u);
    const LiveAudio& ready = r1.previous->audio[0];
    EXPECT_EQ(ready.contentUrl, u"https://vod.example/r/AAAA1111BB/s/stream_1/index.m3u8"_s);
    EXPECT_EQ(ready.contentStatus, u"ready"_s);
    ASSERT_TRUE(ready.expires);
    EXPECT_EQ(ready.expires->Iso(), u"2025-10-12T15:05:00+09:00"_s);
    ASSERT_EQ(r1.present->audio.size(), 1u);
    EXPECT_EQ(r1.present->audio[0].contentUrl, QString());  // not yet
    EXPECT_EQ(r1.present->audio[0].contentStatus, u"notyet"_s);
    EXPECT_TRUE(r1.following->audio.empty());
    // Months ahead for a rerun, as the service serves it.
    EXPECT_EQ(now.at(u"r3"_s).present->audio[0].expires->Iso(), u"2026-03-31T15:50:00+09:00"_s);
}

// At the given 07:30, r1's second programme, 07:20 to 08:00, is the one on air; its neighbours in
// time become previous and following. On r3 the programme from 06:00 to 08:10 is on air and the
// one from 08:10 follows, whatever order the list has.
TEST(NowOnAirReading, TheNewerShapeGivesTheProgrammeOnAirByItsTimesNotByItsPlace) {
    const std::map<QString, StationNow> now =
        ReadNowOnAir(test::ReadFixture(u"live/now_r8_130.json"_s), kR8FixtureNowMs);
    const StationNow& r1 = now.at(u"r1"_s);
    EXPECT_EQ(r1.shape, GuideShape::PublicationList);
    EXPECT_EQ(r1.stationName, u"NHK AM放送"_s);
    ASSERT_TRUE(r1.previous && r1.present && r1.following);
    EXPECT_EQ(r1.previous->id, u"r1-130-2026051070001"_s);
    EXPECT_EQ(r1.present->id, u"r1-130-2026051070002"_s);
    EXPECT_EQ(r1.present->seriesId, u"JJJJ5555KK"_s);
    EXPECT_EQ(r1.present->eyecatchUrl, u"https://img.example/j.jpg"_s);
    ASSERT_EQ(r1.present->audio.size(), 1u);
    EXPECT_EQ(r1.present->audio[0].expires->Iso(), u"2026-09-30T08:00:00+09:00"_s);
    EXPECT_EQ(r1.following->id, u"r1-130-2026051070003"_s);
    // Listed out of order: placed by their starts.
    const StationNow& fm = now.at(u"r3"_s);
    ASSERT_TRUE(fm.present && fm.following);
    EXPECT_EQ(fm.present->id, u"r3-130-2026051090001"_s);
    EXPECT_EQ(fm.following->id, u"r3-130-2026051090002"_s);
}

TEST(NowOnAirReading, AnEmptyListIsNothingOnAirAndAListOfThePastOrFutureHasNothingOnAirEither) {
    const QByteArray guide = test::ReadFixture(u"live/now_r8_130.json"_s);
    // The station is copied out of the map: the map is a temporary that is gone at the end of the
    // statement, and a reference into it would dangle.
    const StationNow r2 = ReadNowOnAir(guide, kR8FixtureNowMs).at(u"r2"_s);
    EXPECT_EQ(r2.shape, GuideShape::PublicationList);
    EXPECT_EQ(r2.stationName, u"NHKラジオ第2放送"_s);
    EXPECT_FALSE(r2.previous || r2.present || r2.following);

    // Three hours earlier is 04:30, before the first programme, which is then the one following.
    // Three hours later is 10:30, when the fourth is over and nothing comes after it, so it is
    // previous.
    const StationNow before = ReadNowOnAir(guide, kR8FixtureNowMs - 3 * 3600 * 1000).at(u"r1"_s);
    EXPECT_FALSE(before.present);
    ASSERT_TRUE(before.following);
    EXPECT_EQ(before.following->id, u"r1-130-2026051070001"_s);
    const StationNow after = ReadNowOnAir(guide, kR8FixtureNowMs + 3 * 3600 * 1000).at(u"r1"_s);
    EXPECT_FALSE(after.present || after.following);
    EXPECT_EQ(after.previous->id, u"r1-130-2026051070004"_s);
}

TEST(GuideReading, AGuideOfFarMoreObjectsAndArraysThanAnyGuideIsRefusedBeforeItIsParsed) {
    // Each would cost Qt's document some 100 bytes: 200 MB for a guide of empty ones at the size cap.
    QByteArray many = "{\"r1\":{\"publication\":[";
    // With the three that enclose the list this makes 200003 objects and arrays, just over the
    // limit.
    for (int i = 0; i < 200000; ++i) {
        many += "{},";
    }
    many += "\"{[ in a string count for nothing\"]}}";
    EXPECT_THAT([&] { ReadNowOnAir(many, 0); },
                ::testing::ThrowsMessage<Error>(
                    HasSubstr("holds more than 200000 objects and arrays, far more than a guide")));
    EXPECT_THROW(ReadDayGuide(many, u"r1"_s), Error);
    // Both forms take three bytes, so the size stays the same and only the count falls, to three.
    // That the text is now read shows that the count was the reason for the refusal.
    many.replace("{},", "\"\",");  // as long, of strings
    EXPECT_NO_THROW(ReadNowOnAir(many, 0));
}

TEST(NowOnAirReading, ATextThatIsNoObjectIsRefused) {
    for (const QByteArray& text : {QByteArray("[1,2]"), QByteArray("<html>"), QByteArray()}) {
        EXPECT_THROW(ReadNowOnAir(text, 0), Error) << text.constData();
    }
}

struct DayCase {
    const char* name;
    QByteArray json;
    QStringList ids;    // in order; empty with an error
    const char* error;  // empty: read
};

class DayGuideCases : public ::testing::TestWithParam<DayCase> {};

// ReadDayGuide() is asked for r1 in every row. An event that cannot be used is dropped without a
// word, while a document without a list for r1 is an error, so an empty result does not hide a
// missing list.
TEST_P(DayGuideCases, GivesTheTimedProgrammesInOrderOrARefusal) {
    const DayCase& c = GetParam();
    if (*c.error != '\0') {
        try {
            ReadDayGuide(c.json, u"r1"_s);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_THAT(e.Message().toStdString(), HasSubstr(c.error));
        }
        return;
    }
    QStringList ids;
    for (const LiveEvent& event : ReadDayGuide(c.json, u"r1"_s)) {
        ids << event.id;
    }
    EXPECT_EQ(ids, c.ids);
}

// The arguments are pasted between string literals, so they must be literals themselves:
// EVENT("a", "05:00", "06:00") is an event on 2026-03-09 from 05:00:00 to 06:00:00 at +09:00.
#define EVENT(id, start, end)                                             \
    "{\"id\":\"" id "\",\"name\":\"n\",\"startDate\":\"2026-03-09T" start \
    ":00+09:00\",\"endDate\":\"2026-03-09T" end ":00+09:00\"}"

// The list may sit under `r1` and `publication`, under `publication` at the top, or directly under
// `r1`. In the first row b starts at 06:00 and is listed first, but a at 05:00 comes out before
// it. The row with unusable entries drops a number, a null, an event without times, one that ends
// before it starts, one with an empty id and one with dates that are words.
INSTANTIATE_TEST_SUITE_P(
    Cases, DayGuideCases,
    ::testing::Values(
        DayCase{
            "UnderTheServicesKey",
            "{\"r1\":{\"publication\":[" EVENT("b", "06:00", "07:00") "," EVENT("a", "05:00", "06:00") "]}}",
            {u"a"_s, u"b"_s},
            ""},
        DayCase{"AtTheTop", "{\"publication\":[" EVENT("a", "05:00", "06:00") "]}", {u"a"_s}, ""},
        DayCase{"TheServicesListItself", "{\"r1\":[" EVENT("a", "05:00", "06:00") "]}", {u"a"_s}, ""},
        DayCase{"ProgrammesWithoutUsableTimesOrIdArePassedOver",
                "{\"r1\":{\"publication\":[1,null,{\"id\":\"x\"}," EVENT("late", "07:00", "06:00") "," EVENT(
                    "", "05:00", "06:00") "," EVENT("ok", "05:00",
                                                    "06:00") ",{\"id\":\"bad\",\"startDate\":\"soon\","
                                                             "\"endDate\":\"later\"}]}}",
                {u"ok"_s},
                ""},
        DayCase{
            "AnotherServicesListOnly", "{\"r3\":{\"publication\":[]}}", {}, "no list of programmes for r1"},
        DayCase{"NotJson", "<html>", {}, "not a JSON object"}),
    test::CaseName());

#undef EVENT

TEST(DayGuideAddress, TakesTheServiceAreaAndDateOrIsRefused) {
    LiveConfig config;
    config.dayTemplate = u"//api.nhk.jp/r7/pg/date/{service}/{area}/[YYYY-MM-DD].json"_s;
    MachineSettings settings;
    EXPECT_EQ(DayGuideUrl(config, u"r3"_s, u"130"_s, u"2026-03-09"_s, settings),
              "https://api.nhk.jp/r7/pg/date/r3/130/2026-03-09.json");
    settings.apiHost = u"localhost:8443"_s;
    settings.apiHostGiven = true;
    EXPECT_EQ(DayGuideUrl(config, u"r1"_s, u"130"_s, u"2026-03-09"_s, settings),
              "https://localhost:8443/r7/pg/date/r1/130/2026-03-09.json");
    // Unlike a value given to GuideUrl(), which is encoded, a text that is no date is refused
    // outright.
    EXPECT_EQ(DayGuideUrl(config, u"r1"_s, u"130"_s, u"../x"_s, settings), "");
    // Without a place for the date every day would have the same address, so such a template gives
    // none.
    config.dayTemplate = u"//api.nhk.jp/r7/pg/date/{service}/{area}.json"_s;  // no date in it
    EXPECT_EQ(DayGuideUrl(config, u"r1"_s, u"130"_s, u"2026-03-09"_s, settings), "");
}

}  // namespace
}  // namespace kanorive
