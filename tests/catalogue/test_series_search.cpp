// Finding series beyond the new arrivals: the series search, the genres, the series of a genre or a kana row
// and the corners of a day, read by key from their documents and fetched over the real HTTP client.
#include <gtest/gtest.h>

#include <QDate>

#include "catalogue/Addresses.h"
#include "catalogue/Fetch.h"
#include "catalogue/SeriesSearch.h"
#include "core/Errors.h"
#include "core/MachineSettings.h"
#include "net/HttpClient.h"
#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

JsonText FixtureText(const char* name) {
    return JsonText(test::ReadFixture(u"finding/"_s + QLatin1String(name)));
}

JsonText Text(const QString& json) {
    return JsonText(json.toUtf8());
}

TEST(SeriesSearch, ReadsEverySeriesWithItsIdsTitleStationCornerAndThumbnail) {
    const std::vector<CornerRecord> series = ReadSeriesList(FixtureText("series_search.json"), u"search"_s);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].siteId, u"Q7W2E9R4T1"_s);
    EXPECT_EQ(series[0].cornerSiteId, u"01"_s);
    EXPECT_EQ(series[0].title, u"ラジオで楽しむ英会話"_s);
    EXPECT_EQ(series[0].station, u"FM"_s);
    EXPECT_EQ(series[0].cornerName, u"月曜から金曜"_s);
    EXPECT_EQ(series[0].thumbnailUrl,
              u"https://www.nhk.or.jp/radioondemand/json/Q7W2E9R4T1/img/series_thumbnail.jpg"_s);
    EXPECT_EQ(series[1].station, u"R1,FM"_s);  // members in another order
    EXPECT_EQ(series[1].thumbnailUrl, QString());
    EXPECT_EQ(series[2].title, u"名前だけの英語番組"_s);  // every member but the title missing
    EXPECT_EQ(series[2].siteId, QString());
}

TEST(SeriesSearch, PassesOverARecordWhoseTitleIsNotTextAndTellsWhere) {
    QStringList told;
    const std::vector<CornerRecord> series = ReadSeriesList(
        Text(uR"({"series":[{"title":{"x":1},"series_site_id":"A"},{"title":"B","series_site_id":"B"}]})"_s),
        u"search"_s, [&](const QString& place, const QString&, const QString&) { told << place; });
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].siteId, u"B"_s);
    EXPECT_EQ(told, QStringList{u"series[0]"_s});
}

TEST(SeriesSearch, FindingNothingIsAnEmptyListNotAnError) {
    EXPECT_TRUE(ReadSeriesList(Text(uR"({"series":[]})"_s), u"search"_s).empty());
}

struct WrongDocument {
    const char* name;
    const char16_t* json;
};

class SeriesDocumentsRefuse : public ::testing::TestWithParam<WrongDocument> {};

TEST_P(SeriesDocumentsRefuse, ADocumentWithoutTheirListAndSayWhich) {
    const JsonText text = Text(QString::fromUtf16(GetParam().json));
    try {
        ReadSeriesList(text, u"the series search for \"英会話\""_s);
        FAIL() << "read";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"the series search for \"英会話\""_s)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(u"\"series\""_s)) << e.Message().toStdString();
    }
    EXPECT_THROW(ReadGenreList(text, u"genres"_s), Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesDocumentsRefuse,
    ::testing::Values(WrongDocument{"AnErrorObject", uR"({"error":{"code":404,"message":"not found"}})"},
                      WrongDocument{"TheNewArrivals", uR"({"corners":[{"title":"A"}]})"},
                      WrongDocument{"AnObjectInPlaceOfTheList", uR"({"series":{"title":"A"},"genres":{}})"},
                      WrongDocument{"AnEmptyObject", u"{}"}),
    test::CaseName());

TEST(SeriesGenres, AreReadWithTheirIdsAndNames) {
    const std::vector<GenreRecord> genres = ReadGenreList(FixtureText("series_genres.json"), u"genres"_s);
    ASSERT_EQ(genres.size(), 3u);
    EXPECT_EQ(genres[0].id, u"music"_s);
    EXPECT_EQ(genres[0].name, u"音楽"_s);
    EXPECT_EQ(genres[1].id, u"language"_s);
    EXPECT_EQ(genres[2].id, QString());
    EXPECT_EQ(genres[2].name, u"名前だけ"_s);
}

TEST(CornersOnDate, AreReadAsTheNewArrivalsAre) {
    const std::vector<CornerRecord> corners =
        ReadCornersOnDate(FixtureText("corners_onair_date.json"), u"day"_s);
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_EQ(corners[0].id, u"7001"_s);
    EXPECT_EQ(corners[0].startedAt, u"2026-12-14T07:20:00+09:00"_s);
    EXPECT_EQ(corners[1].siteId, u"H2J4K6L8M1"_s);
    EXPECT_EQ(corners[1].cornerName, u"入門編"_s);
    EXPECT_THROW(ReadCornersOnDate(Text(uR"({"onair_date":"20261214"})"_s), u"day"_s), Error);
}

struct KanaCase {
    const char* name;
    const char16_t* kana;
    const char16_t* letter;
};

class KanaRow : public ::testing::TestWithParam<KanaCase> {};

TEST_P(KanaRow, GivesTheLetterOfItsRow) {
    EXPECT_EQ(KanaRowLetter(QString::fromUtf16(GetParam().kana)), QString::fromUtf16(GetParam().letter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KanaRow,
    ::testing::Values(KanaCase{"TheRowsFirstKana", u"あ", u"a"}, KanaCase{"AnotherOfTheRow", u"き", u"k"},
                      KanaCase{"Katakana", u"ス", u"s"}, KanaCase{"AVoicedKana", u"ど", u"t"},
                      KanaCase{"AHalfVoicedKatakana", u"パ", u"h"}, KanaCase{"ASmallKana", u"ゃ", u"y"},
                      KanaCase{"TheMRow", u"も", u"m"}, KanaCase{"TheNRow", u"ぬ", u"n"},
                      KanaCase{"TheRRow", u"ロ", u"r"}, KanaCase{"N", u"ん", u"w"},
                      KanaCase{"Wo", u"を", u"w"}, KanaCase{"TheLetterItself", u"K", u"k"},
                      KanaCase{"BlanksAround", u" さ ", u"s"}, KanaCase{"ALetterOfNoRow", u"q", u""},
                      KanaCase{"TwoKana", u"あか", u""}, KanaCase{"AKanji", u"英", u""},
                      KanaCase{"TheLongVowelMark", u"ー", u""}, KanaCase{"Nothing", u"", u""}),
    test::CaseName());

TEST(SeriesAddresses, AreOnTheApiHostWithTheirValuesEncoded) {
    const QString host = u"localhost:8443"_s;
    const std::string base = "https://localhost:8443/radio-api/app/v1/web/ondemand/";
    EXPECT_EQ(SeriesSearchUrl(host, u"英会話 &#1"_s),
              base + "series/search?keyword=%E8%8B%B1%E4%BC%9A%E8%A9%B1%20%26%231");
    EXPECT_EQ(SeriesGenresUrl(host), base + "series/genres");
    EXPECT_EQ(SeriesByGenreUrl(host, u"music&x=1"_s), base + "series?genre=music%26x%3D1");
    EXPECT_EQ(SeriesByKanaUrl(host, u"k"_s), base + "series?kana=k");
    EXPECT_EQ(CornersOnDateUrl(host, QDate(2026, 12, 4)), base + "corners?onair_date=20261204");
    EXPECT_EQ(CornersOnDateUrl(host, QDate()), std::string());
}

TEST(SeriesSearch, IsFetchedOverTheRealClientFromItsAddress) {
    test::LoopbackServer server;
    const QByteArray body = test::ReadFixture(u"finding/series_search.json"_s);
    server.setRoute(u"/radio-api/app/v1/web/ondemand/series/search?keyword=%E8%8B%B1%E4%BC%9A%E8%A9%B1"_s,
                    test::Served(body));
    MachineSettings settings;
    settings.caFile = test::TestCertificates().caFile;
    const std::unique_ptr<HttpClient> http = MakeHttpClient(settings);
    JsonText text;
    ASSERT_TRUE(FetchCatalogueText(*http, SeriesSearchUrl(server.hostAndPort(), u"英会話"_s), text, {}));
    EXPECT_EQ(ReadSeriesList(text, u"search"_s).size(), 3u);
}

}  // namespace
}  // namespace kanorive
