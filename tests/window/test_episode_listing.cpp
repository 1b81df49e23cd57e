// Opening a corner and listing its episodes against the loopback HTTPS server: the lines with their episode
// numbers, the episode tables, the duration, and what stays done when a listing fails.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "core/Errors.h"
#include "support/CaseName.h"
#include "support/FakeCatalogueView.h"
#include "support/Raised.h"
#include "window/CornerSearch.h"
#include "window/EpisodeListing.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

using test::Answer;
using test::CatalogueRig;
using test::Served;
using Line = test::FakeCatalogueView::Item;

// Fixture for the listing tests. A test puts a series address into the rig's state, calls
// ListEpisodes and then reads the outcome from three places: the state's tables, the fake view's
// lines and labels, and the server's record of requests and connections.
class EpisodeListing : public ::testing::Test {
protected:
    // Builds a full address on the rig's own host, as a std::string because that is what SeriesURL
    // is compared with and set to. The path must begin with a slash and be percent-encoded
    // already.
    std::string UrlOf(const QString& pathAndQuery) const {
        return QString(u"https://"_s + rig.state.ApiHost + pathAndQuery).toStdString();
    }

    // Serves the document as a series and lists it.
    void ListDocument(const QByteArray& document) {
        // The path is the same on each call, so a later document takes the place of the earlier
        // one. SeriesURL is overwritten too: a test that lists another series afterwards must set
        // it again.
        const QString path = CatalogueRig::SeriesPath(u"DOC"_s, u"01"_s);
        rig.server.setRoute(path, Served(document));
        rig.state.SeriesURL = UrlOf(path);
        ListEpisodes(rig.state, rig.http, rig.view);
    }

    CatalogueRig rig;
};

// --- The fixture series ------------------------------------------------------------------------------------

struct SeriesCase {
    const char* name;
    // The two ids choose both the address requested and the fixture file it is checked against.
    QString siteId, cornerSiteId;
    int32_t durationSec;
    // Written out in full, so that the line's format is also checked against a fixed text and not
    // just against one joined by the test.
    QString firstLine;
};

class ListFixtureSeries : public EpisodeListing, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(ListFixtureSeries, OneLinePerEpisodeWithTablesAndDuration) {
    const SeriesCase& c = GetParam();
    rig.ServeFixtures();
    const QString path = CatalogueRig::SeriesPath(c.siteId, c.cornerSiteId);
    rig.state.SeriesURL = UrlOf(path);

    ListEpisodes(rig.state, rig.http, rig.view);

    // What the series holds, read with Qt's own JSON reader.
    const QByteArray fixture = CatalogueRig::Fixture(u"series_%1_%2.json"_s.arg(c.siteId, c.cornerSiteId));
    // Each step of this chain gives an empty value on failure, down to an empty array. Without the
    // assertion below, an unreadable fixture would skip the loop, and its checks with it.
    const QJsonArray episodes = QJsonDocument::fromJson(fixture).object().value(u"episodes"_s).toArray();
    ASSERT_FALSE(episodes.isEmpty());
    std::vector<Line> lines;
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        const QJsonObject episode = episodes.at(i).toObject();
        const auto at = static_cast<size_t>(i);
        // A line is the title, one space and the broadcast date, and carries the episode's index
        // in the series.
        lines.push_back(
            {episode.value(u"program_title"_s).toString() + u' ' + episode.value(u"onair_date"_s).toString(),
             static_cast<int>(i)});
        // The two assertions stop the test before the unchecked [] reads past the end of a table
        // that is too short.
        ASSERT_LT(at, rig.state.EpisodeTitles.size());
        ASSERT_LT(at, rig.state.EpisodeStreamURLs.size());
        EXPECT_EQ(rig.state.EpisodeTitles[at], episode.value(u"program_title"_s).toString());
        EXPECT_EQ(rig.state.EpisodeStreamURLs[at], episode.value(u"stream_url"_s).toString());
    }
    // Comparing whole lists also catches surplus lines and a wrong order, which a check made line
    // by line would miss.
    EXPECT_EQ(rig.view.episodes, lines);
    EXPECT_EQ(rig.view.episodes.front().text, c.firstLine);
    EXPECT_EQ(rig.state.DurationSec, c.durationSec);
    // The countdown and the progress bar must take the same number as the state, so a listing
    // already shows the length before anything is played.
    EXPECT_EQ(rig.view.remainingText, QString::number(c.durationSec));
    EXPECT_EQ(rig.view.progressMaximum, c.durationSec);
    // The kept text has no line breaks, so they are removed from the fixture before comparing.
    EXPECT_EQ(rig.state.SeriesJson.ToString(), QString::fromUtf8(fixture).remove(u'\n').remove(u'\r'));
    EXPECT_EQ(rig.RequestsFor(path), 1);
    EXPECT_TRUE(rig.view.messages.isEmpty());
}

// The durations are in seconds: 585 is 9 minutes 45 seconds, so a length need not be whole
// minutes, and 37800 is ten and a half hours.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ListFixtureSeries,
    ::testing::Values(SeriesCase{"OvernightProgrammes", u"4MY6Q8XP88"_s, u"01"_s, 21300,
                                 u"ラジオ深夜便 ▽明日へのことば 12月12日(土)午後11:05放送"_s},
                      SeriesCase{"SemicolonInTitle", u"J8792PY43V"_s, u"13"_s, 585,
                                 u"マイあさ！ 健康ライフ 冬の睡眠;寝具の選び方 12月14日(月)午前6:45放送"_s},
                      SeriesCase{
                          "UnderscoreInTitle", u"J8792PY43V"_s, u"20"_s, 510,
                          u"マイあさ！ ワールドリポート ▽ベルリン_冬の市場 12月14日(月)午前6:00放送"_s},
                      SeriesCase{"TenAndAHalfHours", u"M3ZAN9R7QK"_s, u"01"_s, 37800,
                                 u"今日は一日“ゲーム音楽”三昧 第1部～第3部 12月12日(土)午後0:15放送"_s},
                      SeriesCase{"FiveEpisodes", u"PMMJ59J6N2"_s, u"01"_s, 900,
                                 u"ラジオ英会話 Lesson 161 12月7日(月)午前6:00放送"_s},
                      SeriesCase{"SecondsNotZero", u"RQQV1NLXQN"_s, u"01"_s, 3600,
                                 u"大相撲中継（ラジオ） 九州場所 十三日目 12月11日(金)午後5:00放送"_s},
                      SeriesCase{"TwoEpisodes", u"WRJBT4L1MN"_s, u"01"_s, 3300,
                                 u"NHKジャーナル 12月10日 12月10日(木)午後10:00放送"_s}),
    test::CaseName{});

// --- Opening a corner --------------------------------------------------------------------------------------

TEST_F(EpisodeListing, OpeningEitherOfTwoSameTitledCornersListsItsOwnSeries) {
    // Both corners have the same title and the same site id; only the corner ids, 20 and 13, tell
    // them apart. A lookup by title or by site id alone would open the wrong series for one of
    // them.
    rig.ServeFixtures();
    rig.view.keyword = u"マイあさ"_s;
    SearchCorners(rig.state, rig.http, rig.view);
    // Fatal, because the loop below selects items 0 and 1 and needs both to exist.
    ASSERT_EQ(rig.view.cornerTexts(),
              (QStringList{u"マイあさ！ (ワールドリポート)"_s, u"マイあさ！ (健康ライフ)"_s}));

    for (int item = 0; item < 2; ++item) {
        rig.view.SelectCorner(item);
        OpenSelectedCorner(rig.state, rig.http, rig.view);
        // The item's stored number, not its position in the list, is the index into CornerRefs.
        const CornerRef& ref =
            rig.state.CornerRefs.at(static_cast<size_t>(rig.view.corners[static_cast<size_t>(item)].number));
        const QString path = CatalogueRig::SeriesPath(ref.SiteId, ref.CornerSiteId);
        EXPECT_EQ(rig.state.SeriesURL, UrlOf(path));
        EXPECT_EQ(rig.view.siteIdText, ref.SiteId);
        EXPECT_EQ(rig.view.cornerSiteIdText, ref.CornerSiteId);
        EXPECT_EQ(rig.RequestsFor(path), 1);
        // One line after the second round as well: opening the other corner replaces the list
        // instead of adding to it.
        ASSERT_EQ(rig.view.episodes.size(), 1u);
        EXPECT_TRUE(rig.view.episodes.front().text.contains(
            ref.CornerSiteId == u"13"_s ? u"健康ライフ"_s : u"ワールドリポート"_s));
    }
    // Spelled out by hand, so that the address is checked once without the SeriesPath helper. The
    // item opened last is number 1, the corner with id 13.
    EXPECT_EQ(rig.state.SeriesURL,
              UrlOf(u"/radio-api/app/v1/web/ondemand/series?site_id=J8792PY43V&corner_site_id=13"_s));
}

TEST_F(EpisodeListing, OpeningSetsTheAddressAndLabelsBeforeTheRequest) {
    rig.ServeFixtures();
    rig.view.keyword = u"深夜便"_s;
    SearchCorners(rig.state, rig.http, rig.view);
    rig.view.SelectCorner(0);
    // Drops the calls made by the search, so that the positions found below belong to the opening
    // alone.
    rig.view.calls.clear();

    OpenSelectedCorner(rig.state, rig.http, rig.view);

    const qsizetype labels = rig.view.calls.indexOf(u"SetCornerSiteIdText"_s);
    // indexOf gives -1 for a call that was not made, and -1 could pass the "less than" check
    // below. This assertion rules that out.
    ASSERT_GE(labels, 0);
    // The list is cleared only once an answer has arrived and been accepted, so labels set before
    // it do not depend on the listing going well.
    EXPECT_LT(labels, rig.view.calls.indexOf(u"ClearEpisodes"_s));
    EXPECT_EQ(rig.view.siteIdText, u"4MY6Q8XP88"_s);
    EXPECT_EQ(rig.view.cornerSiteIdText, u"01"_s);
    EXPECT_EQ(rig.view.episodes.size(), 2u);
    EXPECT_EQ(rig.state.DurationSec, 21300);
}

// The address, both labels and the one line are markers. The error must come before any of them is
// touched, so a user who opens nothing keeps the listing on screen.
TEST_F(EpisodeListing, NoSelectionNamesIndexMinusOneAndChangesNothing) {
    rig.ServeFixtures();
    rig.state.SeriesURL = "before";
    rig.view.siteIdText = u"site"_s;
    rig.view.cornerSiteIdText = u"corner"_s;
    rig.view.episodes = {{u"line"_s, 0}};
    for (const QString& keyword : {u"野球"_s, u"ラジオ"_s}) {  // an empty list, then two items none selected
        rig.view.keyword = keyword;
        SearchCorners(rig.state, rig.http, rig.view);
        // Counted after the search, which may make requests of its own; the check below then
        // concerns the opening alone.
        const int requests = static_cast<int>(rig.server.requests().size());
        try {
            OpenSelectedCorner(rig.state, rig.http, rig.view);
            // Reached only if nothing was thrown. An exception of another type is not caught here,
            // and GoogleTest reports it as a failure.
            FAIL() << "opened without a selection";
        } catch (const ListIndexError& error) {
            EXPECT_TRUE(error.Message().contains(u"-1"_s)) << error.what();
        }
        EXPECT_EQ(rig.state.SeriesURL, "before");
        EXPECT_EQ(rig.view.siteIdText, u"site"_s);
        EXPECT_EQ(rig.view.cornerSiteIdText, u"corner"_s);
        EXPECT_EQ(rig.view.episodes, (std::vector<Line>{{u"line"_s, 0}}));
        EXPECT_EQ(rig.server.requests().size(), requests);
    }
}

// --- Documents of other shapes -----------------------------------------------------------------------------

QByteArray Episode(const QString& title, const QString& date, const QString& stream,
                   const QString& contentsId) {
    // The order of the members matters, since a line is added when the date is read and the title
    // must come before it. The values go in unescaped, so they must hold no quotes or backslashes.
    // Passing all four to one arg() call keeps a % inside a value from being replaced in turn.
    return uR"({"id":1,"program_title":"%1","onair_date":"%2","stream_url":"%3","aa_contents_id":"%4"})"_s
        .arg(title, date, stream, contentsId)
        .toUtf8();
}

QString ContentsId(int minutes) {
    // The programme starts at 10:00 and ends the given number of minutes later: 50 gives 10:50 and
    // thus 3000 s, 90 gives 11:30 and thus 5400 s. The date stays the same, so minutes must be
    // below 840, where the hour would reach 24.
    return u"[radio]vod;T;r1,130;1;2026-12-12T10:00:00+09:00_2026-12-12T%1:%2:00+09:00"_s
        .arg(10 + minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray Series(const QList<QByteArray>& episodes) {
    // The episodes are joined as raw text, so a case may pass in objects with members left out,
    // reordered or of the wrong type. An empty list gives an empty array.
    return "{\"episodes\":[" + episodes.join(',') + "]}";
}

struct IdCase {
    const char* name;
    QString siteId, cornerSiteId;
    QString query;  // as the server must see it
};

class OpenCornerWithOddIds : public EpisodeListing, public ::testing::WithParamInterface<IdCase> {};

// The ids travel from the search answer through CornerRefs into the address. They are encoded on
// that last step alone, so the labels still show them as received.
TEST_P(OpenCornerWithOddIds, RequestsBothIdsPercentEncoded) {
    const IdCase& c = GetParam();
    const QJsonObject corner{
        {u"title"_s, u"A"_s}, {u"series_site_id"_s, c.siteId}, {u"corner_site_id"_s, c.cornerSiteId}};
    const QJsonObject document{{u"corners"_s, QJsonArray{corner}}};
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath, Served(QJsonDocument(document).toJson()));
    // The route is set for the encoded query, so a request with ids encoded in another way would
    // not be answered with this series.
    const QString path = u"/radio-api/app/v1/web/ondemand/series?"_s + c.query;
    rig.server.setRoute(path, Served(Series({Episode(u"T"_s, u"D"_s, u"U"_s, ContentsId(5))})));
    rig.view.keyword = u"A"_s;
    SearchCorners(rig.state, rig.http, rig.view);
    rig.view.SelectCorner(0);

    OpenSelectedCorner(rig.state, rig.http, rig.view);

    EXPECT_EQ(rig.state.SeriesURL, UrlOf(path));
    EXPECT_EQ(rig.RequestsFor(path), 1);
    EXPECT_EQ(rig.view.episodes, (std::vector<Line>{{u"T D"_s, 0}}));
    EXPECT_EQ(rig.view.siteIdText, c.siteId);  // the labels show the ids as they are
    EXPECT_EQ(rig.view.cornerSiteIdText, c.cornerSiteId);
    EXPECT_TRUE(rig.view.messages.isEmpty()) << rig.view.messages.join(u'|').toStdString();
}

// Unencoded, the # would start a fragment and cut the id short, and the & would add a second
// corner_site_id. Japanese text is encoded as its UTF-8 bytes, three for each of these characters,
// while ~-._ are unreserved in a URL and stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Ids, OpenCornerWithOddIds,
    ::testing::Values(IdCase{"HashInCornerId", u"S1"_s, u"0#1"_s, u"site_id=S1&corner_site_id=0%231"_s},
                      IdCase{"SpaceInSiteId", u"S 1"_s, u"01"_s, u"site_id=S%201&corner_site_id=01"_s},
                      IdCase{"QueryInSiteId", u"S&corner_site_id=X"_s, u"01"_s,
                             u"site_id=S%26corner_site_id%3DX&corner_site_id=01"_s},
                      IdCase{"Japanese", u"日本"_s, u"~-._"_s,
                             u"site_id=%E6%97%A5%E6%9C%AC&corner_site_id=~-._"_s}),
    test::CaseName{});

struct ShapeCase {
    const char* name;
    QByteArray document;
    std::vector<Line> lines;
    int32_t durationSec;          // 7 when no content id was read
    // May be shorter than the table; entries beyond those given are not checked.
    std::vector<QString> titles;  // the table's first entries afterwards
};

class ListDocumentShapes : public EpisodeListing, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ListDocumentShapes, BindsEachLineToTheEpisodeItWasAddedFor) {
    const ShapeCase& c = GetParam();
    // 7 and the "old" titles are markers: where they survive, the listing wrote nothing. Four
    // titles also make the table long enough for the longest list a case expects.
    rig.state.DurationSec = 7;
    rig.state.EpisodeTitles = {u"old0"_s, u"old1"_s, u"old2"_s, u"old3"_s};

    ListDocument(c.document);

    EXPECT_EQ(rig.view.episodes, c.lines);
    EXPECT_EQ(rig.state.DurationSec, c.durationSec);
    // Compares as many leading entries as the case gives. The table must not be shorter than that,
    // or the end iterator would be invalid.
    EXPECT_EQ(
        std::vector<QString>(rig.state.EpisodeTitles.begin(),
                             rig.state.EpisodeTitles.begin() + static_cast<std::ptrdiff_t>(c.titles.size())),
        c.titles);
}

// A title starts a running line text; a date appends itself and adds the line. The text is not
// reset between episodes, so a date before its title gives "T0 D0 D1", and a null title gives "
// D1". Numbers count episodes, not lines: without a line for T1, T2 still has number 2. Members
// inside a nested object are read, but those after a nested object or array are not. The last
// content id read sets the duration: 50, 15 and 90 minutes give 5400.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ListDocumentShapes,
    ::testing::Values(
        ShapeCase{"ThreeEpisodesDurationOfTheLast",
                  Series({Episode(u"T0"_s, u"D0"_s, u"U0"_s, ContentsId(50)),
                          Episode(u"T1"_s, u"D1"_s, u"U1"_s, ContentsId(15)),
                          Episode(u"T2"_s, u"D2"_s, u"U2"_s, ContentsId(90))}),
                  {{u"T0 D0"_s, 0}, {u"T1 D1"_s, 1}, {u"T2 D2"_s, 2}},
                  5400,
                  {u"T0"_s, u"T1"_s, u"T2"_s, u"old3"_s}},
        ShapeCase{"EpisodeWithoutDateAddsNoLine",
                  Series({Episode(u"T0"_s, u"D0"_s, u"U0"_s, ContentsId(50)),
                          R"({"program_title":"T1","stream_url":"U1"})",
                          Episode(u"T2"_s, u"D2"_s, u"U2"_s, ContentsId(15))}),
                  {{u"T0 D0"_s, 0}, {u"T2 D2"_s, 2}},
                  900,
                  {u"T0"_s, u"T1"_s, u"T2"_s}},
        ShapeCase{"TitleAfterDateKeepsThePreviousLine",
                  Series({Episode(u"T0"_s, u"D0"_s, u"U0"_s, ContentsId(50)),
                          R"({"onair_date":"D1","program_title":"T1"})"}),
                  {{u"T0 D0"_s, 0}, {u"T0 D0 D1"_s, 1}},
                  3000,
                  {u"T0"_s, u"T1"_s}},
        ShapeCase{"FirstEpisodeWithoutTitle",
                  Series({R"({"onair_date":"D0"})", R"({"program_title":null,"onair_date":"D1"})"}),
                  {{u" D0"_s, 0}, {u" D1"_s, 1}},
                  7,
                  {u"old0"_s, QString()}},
        ShapeCase{"MemberOfANestedObjectCounts",
                  Series({R"({"program_title":"T0","more":{"onair_date":"D0"},"stream_url":"U0"})"}),
                  {{u"T0 D0"_s, 0}},
                  7,
                  {u"T0"_s}},
        ShapeCase{"MembersAfterANestedObjectAreNotSeen",
                  Series({R"({"program_title":"T0","tags":["a","b"],"onair_date":"D0"})",
                          R"({"program_title":"T1","onair_date":"D1"})"}),
                  {{u"T1 D1"_s, 1}},
                  7,
                  {u"T0"_s, u"T1"_s}},
        ShapeCase{"KeysAreCaseSensitive",
                  Series({R"({"Program_Title":"T0","ONAIR_DATE":"D0","program_title":"T1"})"}),
                  {},
                  7,
                  {u"T1"_s}},
        ShapeCase{"OtherMembersAreNotRead",
                  Series({R"({"id":"x","closed_at":5,"program_title":"T0","onair_date":"D0","flag":true})"}),
                  {{u"T0 D0"_s, 0}},
                  7,
                  {u"T0"_s}},
        ShapeCase{"NoEpisodesMember", R"({"title":"x"})", {}, 7, {u"old0"_s}},
        ShapeCase{"EmptyEpisodes", R"({"episodes":[]})", {}, 7, {u"old0"_s}}),
    test::CaseName{});

// Tables are never cleared: a shorter listing leaves the later entries of a longer one.
TEST_F(EpisodeListing, ShorterListingKeepsTheLaterTableEntries) {
    rig.ServeFixtures();
    rig.state.SeriesURL = UrlOf(CatalogueRig::SeriesPath(u"PMMJ59J6N2"_s, u"01"_s));
    ListEpisodes(rig.state, rig.http, rig.view);
    rig.state.SeriesURL = UrlOf(CatalogueRig::SeriesPath(u"WRJBT4L1MN"_s, u"01"_s));
    ListEpisodes(rig.state, rig.http, rig.view);

    // The view's lines are replaced by each listing, unlike the tables, so the two can differ in
    // length: here 2 lines and 5 entries.
    EXPECT_EQ(rig.view.episodes.size(), 2u);
    ASSERT_EQ(rig.state.EpisodeTitles.size(), 5u);
    // Entry 1 comes from the second listing, while entries 2 and 4 are still those of the first. A
    // line's number is below the new count, so the stale entries are not reached through the list.
    EXPECT_EQ(rig.state.EpisodeTitles[1], u"NHKジャーナル 12月11日"_s);
    EXPECT_EQ(rig.state.EpisodeTitles[2], u"ラジオ英会話 Lesson 163"_s);
    EXPECT_TRUE(rig.state.EpisodeStreamURLs[4].contains(u"3e95108fa956240ecf0bbdf8d8f5a2bf"_s));
}

TEST_F(EpisodeListing, KeepsEveryEpisodePastAnyTableSize) {
    constexpr int kEpisodes = 250;
    QList<QByteArray> episodes;
    // i % 120 + 1 keeps the lengths between 1 and 120 minutes, within what ContentsId can express.
    for (int i = 0; i < kEpisodes; ++i)
        episodes << Episode(u"T%1"_s.arg(i), u"D%1"_s.arg(i), u"U%1"_s.arg(i), ContentsId(i % 120 + 1));
    ListDocument(Series(episodes));

    ASSERT_EQ(rig.view.episodes.size(), static_cast<size_t>(kEpisodes));
    EXPECT_EQ(rig.view.episodes.back(), (Line{u"T249 D249"_s, 249}));
    ASSERT_EQ(rig.state.EpisodeStreamURLs.size(), static_cast<size_t>(kEpisodes));
    EXPECT_EQ(rig.state.EpisodeStreamURLs.back(), u"U249"_s);
    // The last episode decides: 249 % 120 is 9, so it lasts 10 minutes, or 600 s.
    EXPECT_EQ(rig.state.DurationSec, (249 % 120 + 1) * 60);
}

// The listing closes the connection when it ends, and only then.
TEST_F(EpisodeListing, ClosesTheConnectionAtTheEnd) {
    rig.ServeFixtures();
    const QString busy = CatalogueRig::SeriesPath(u"BUSY"_s, u"01"_s);
    // A 503 answer ends a listing early and leaves the connection open, which makes this address a
    // probe: it shows which connection is in use without closing it.
    rig.server.setRoute(busy, Served({}, 503));
    // One document without episodes and one with two, since the closing must not depend on there
    // being a line to add.
    for (const QByteArray& document :
         {QByteArray(R"({"episodes":[]})"), CatalogueRig::Fixture(u"series_WRJBT4L1MN_01.json"_s)}) {
        rig.state.SeriesURL = UrlOf(busy);
        ListEpisodes(rig.state, rig.http, rig.view);
        // The number of the connection that carried the probe; the listing that follows must use
        // the same one, and the probe after it a new one.
        const int open = rig.LastConnection();
        ListDocument(document);
        EXPECT_EQ(rig.LastConnection(), open);  // reused: the failed request left it open
        // ListDocument has pointed SeriesURL at its own document, so the probe's address must be
        // set again.
        rig.state.SeriesURL = UrlOf(busy);
        ListEpisodes(rig.state, rig.http, rig.view);
        EXPECT_NE(rig.LastConnection(), open);  // the listing closed it
    }
}

// --- Failures ----------------------------------------------------------------------------------------------

using test::Raised;

struct FailureCase {
    const char* name;
    Answer answer;
    // Nothing stands for a listing that returns without an exception although it listed no
    // episodes.
    Raised raised;
    // Decides which half of the test applies: whether the answer got as far as replacing the
    // earlier listing.
    bool listCleared;         // ClearEpisodes ran
    std::vector<Line> lines;  // when cleared: the lines added before the error
    int32_t durationSec;      // afterwards
    // The state after the failure, whether entry 1 was rewritten or still belongs to the earlier
    // listing. The stream is given by its ending only.
    QString title1, stream1;  // table entries 1 afterwards
};

class ListingFailure : public EpisodeListing, public ::testing::WithParamInterface<FailureCase> {};

// A listing is not undone when it fails. An answer refused as a whole leaves the earlier listing
// in place, while an error met during reading keeps the lines, table entries and duration written
// up to that point.
TEST_P(ListingFailure, LeavesWhatWasDoneBeforeIt) {
    const FailureCase& c = GetParam();
    // An earlier listing: three episodes of 3600 s.
    rig.ServeFixtures();
    rig.state.SeriesURL = UrlOf(CatalogueRig::SeriesPath(u"RQQV1NLXQN"_s, u"01"_s));
    ListEpisodes(rig.state, rig.http, rig.view);
    const std::vector<Line> earlierLines = rig.view.episodes;
    const JsonText earlierJson = rig.state.SeriesJson;
    // Only the address is kept, to see whether the iterator was replaced. It must not be
    // dereferenced after the second listing, which may have destroyed the object.
    const JsonIterator* earlierIterator = rig.state.JsonIterator.get();
    ASSERT_EQ(earlierLines.size(), 3u);

    const QString path = CatalogueRig::SeriesPath(u"BAD"_s, u"01"_s);
    rig.server.setRoute(path, c.answer);
    rig.state.SeriesURL = UrlOf(path);
    // The first listing cleared the list as well; without this its call would be found below and
    // taken for the failed one's.
    rig.view.calls.clear();
    const auto list = [&] { ListEpisodes(rig.state, rig.http, rig.view); };
    test::ExpectRaised(c.raised, list);
    const int failedConnection = rig.LastConnection();

    // Once the text is accepted, the stored JSON, the iterator and the list all change together;
    // before that, none of them does.
    if (c.listCleared) {
        EXPECT_EQ(rig.view.episodes, c.lines);
        EXPECT_FALSE(rig.state.SeriesJson == earlierJson);
        EXPECT_NE(rig.state.JsonIterator.get(), earlierIterator);
    } else {
        EXPECT_FALSE(rig.view.calls.contains(u"ClearEpisodes"_s));
        EXPECT_EQ(rig.view.episodes, earlierLines);
        EXPECT_EQ(rig.state.SeriesJson, earlierJson);
        EXPECT_EQ(rig.state.JsonIterator.get(), earlierIterator);
    }
    // 3600 s remains from the earlier listing unless a content id was read before the error; the
    // 50 minutes of a first episode make it 3000.
    EXPECT_EQ(rig.state.DurationSec, c.durationSec);
    EXPECT_EQ(rig.view.remainingText, QString::number(c.durationSec));
    EXPECT_EQ(rig.view.progressMaximum, c.durationSec);
    // at() throws if the entry is missing, so a table that had been emptied would fail here and
    // not be read out of range.
    EXPECT_EQ(rig.state.EpisodeTitles.at(1), c.title1);
    EXPECT_EQ(rig.state.EpisodeStreamURLs.at(1).isEmpty(), false);
    EXPECT_EQ(rig.state.EpisodeStreamURLs.at(1).endsWith(c.stream1), true);

    // The failed listing left its connection open.
    rig.state.SeriesURL = UrlOf(CatalogueRig::SeriesPath(u"WRJBT4L1MN"_s, u"01"_s));
    // A listing that works follows, and it must arrive on the connection the failed one used: only
    // a listing that reaches its end closes it.
    ListEpisodes(rig.state, rig.http, rig.view);
    EXPECT_EQ(rig.LastConnection(), failedConnection);
}

// The second episode of the earlier listing, expected wherever the failed one did not get as far
// as writing entry 1.
const QString kSumoTitle1 = u"大相撲中継（ラジオ） 九州場所 十四日目"_s;
const QString kSumoStream1 = u"8ca926fcb81eeec900a75bd99b59629e/index.m3u8"_s;

// The first three answers are refused before the list is cleared: an error status, a lone \xc3
// that lacks its second UTF-8 byte, and a page that is not JSON. The others fail at one member,
// and what stands before it stays. With a number as date, title "T1" is stored but "U1" is not
// reached, so the earlier stream remains beside the new title. With an unreadable content id, T1
// has its line and both entries, and T2 is never read.
INSTANTIATE_TEST_SUITE_P(
    Failures, ListingFailure,
    ::testing::Values(
        FailureCase{"ServiceUnavailable",
                    Served("busy", 503),
                    Raised::Nothing,
                    false,
                    {},
                    3600,
                    kSumoTitle1,
                    kSumoStream1},
        FailureCase{"NotUtf8",
                    Served(QByteArray("{\"episodes\":[{\"program_title\":\"\xc3\"}]}")),
                    Raised::Encoding,
                    false,
                    {},
                    3600,
                    kSumoTitle1,
                    kSumoStream1},
        FailureCase{"OkErrorPage",
                    Served("<html><body>Error</body></html>"),
                    Raised::Nothing,
                    false,
                    {},
                    3600,
                    kSumoTitle1,
                    kSumoStream1},
        FailureCase{"BrokenAfterFirstEpisode",
                    Served(Episode(u"T0"_s, u"D0"_s, u"U0"_s, ContentsId(50)).prepend("{\"episodes\":[") +
                           ",{\"program_title\":\"T1\",\"onair_date\":"),
                    Raised::JsonReader,
                    true,
                    {{u"T0 D0"_s, 0}},
                    3000,
                    u"T1"_s,
                    kSumoStream1},
        FailureCase{"NumberAsDate",
                    Served(Series({Episode(u"T0"_s, u"D0"_s, u"U0"_s, ContentsId(50)),
                                   R"({"program_title":"T1","onair_date":20261212,"stream_url":"U1"})"})),
                    Raised::Conversion,
                    true,
                    {{u"T0 D0"_s, 0}},
                    3000,
                    u"T1"_s,
                    kSumoStream1},
        FailureCase{"BooleanAsStreamUrl",
                    Served(Series({R"({"program_title":"T0","onair_date":"D0","stream_url":true})"})),
                    Raised::Conversion,
                    true,
                    {{u"T0 D0"_s, 0}},
                    3600,
                    kSumoTitle1,
                    kSumoStream1},
        FailureCase{
            "UnreadableContentsId",
            Served(Series({Episode(u"T0"_s, u"D0"_s, u"U0"_s, ContentsId(50)),
                           Episode(u"T1"_s, u"D1"_s, u"U1"_s, u"[radio]vod;T1;r1,130;1;yesterday_today"_s),
                           Episode(u"T2"_s, u"D2"_s, u"U2"_s, ContentsId(15))})),
            Raised::DateTime,
            true,
            {{u"T0 D0"_s, 0}, {u"T1 D1"_s, 1}},
            3000,
            u"T1"_s,
            u"U1"_s},
        FailureCase{"NumberAsContentsId",
                    Served(Series({R"({"program_title":"T0","onair_date":"D0","aa_contents_id":5})"})),
                    Raised::Conversion,
                    true,
                    {{u"T0 D0"_s, 0}},
                    3600,
                    kSumoTitle1,
                    kSumoStream1}),
    test::CaseName{});

// The start time is valid and only the end is not, so the message must quote the part that could
// not be read, here "soon", for the fault to be found in a long id.
TEST_F(EpisodeListing, UnreadableContentsIdNamesTheText) {
    try {
        ListDocument(Series({Episode(u"T0"_s, u"D0"_s, u"U0"_s,
                                     u"[radio]vod;T0;r1,130;1;2026-12-12T10:00:00+09:00_soon"_s)}));
        FAIL() << "no error";
    } catch (const DateTimeError& error) {
        EXPECT_TRUE(error.Message().contains(u"\"soon\""_s)) << error.what();
    }
}

}  // namespace
}  // namespace kanorive
