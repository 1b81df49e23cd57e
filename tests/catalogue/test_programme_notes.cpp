// A programme's notes: the cast, the music list and the genres of a broadcast event, from its detail
// document and from the guides, and the texts the recording's tags take from them.
#include <gtest/gtest.h>

#include <QByteArray>

#include "catalogue/Live.h"
#include "catalogue/ProgrammeNotes.h"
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

QByteArray Detail() {
    return test::ReadFixture(u"finding/programme_detail.json"_s);
}

TEST(ProgrammeDetail, GivesTheEventWithItsSeriesCastMusicAndGenres) {
    const LiveEvent event = ReadProgrammeDetail(Detail());
    EXPECT_EQ(event.id, u"r3-130-2026121400123"_s);
    EXPECT_EQ(event.seriesId, u"M5N6B7V8C9"_s);
    ASSERT_EQ(event.notes.cast.size(), 3u);
    EXPECT_EQ(event.notes.cast[0].role, u"司会"_s);
    EXPECT_EQ(event.notes.cast[1].role, QString());
    EXPECT_EQ(event.notes.cast[1].name, u"鈴木一郎"_s);
    ASSERT_EQ(event.notes.music.size(), 3u);
    const MusicPiece& song = event.notes.music[1];
    EXPECT_EQ(song.name, u"冬のうた"_s);
    EXPECT_EQ(song.composer, u"作曲者乙"_s);
    EXPECT_EQ(song.arranger, u"編曲者丙"_s);
    EXPECT_EQ(song.lyricist, u"作詞者甲"_s);
    EXPECT_EQ(song.durationSec, 3723);
    ASSERT_EQ(song.artists.size(), 2u);
    EXPECT_EQ(song.artists[0].part, u"歌"_s);
    EXPECT_EQ(event.notes.music[0].label, u"ＬＡＢＥＬ"_s);
    EXPECT_EQ(event.notes.music[0].code, u"XX-0001"_s);
    EXPECT_FALSE(event.notes.music[2].durationSec);
    ASSERT_EQ(event.notes.genres.size(), 2u);
    EXPECT_EQ(event.notes.genres[0].name2, u"クラシック・オペラ"_s);
    ASSERT_EQ(event.audio.size(), 1u);
    EXPECT_EQ(event.audio[0].contentStatus, u"notyet"_s);
}

TEST(ProgrammeDetail, ReadsMembersOfTheWrongTypeAsMissing) {
    const LiveEvent event = ReadProgrammeDetail(
        R"({"id":"r1-130-1234567","misc":{"actList":{"name":"x"},"musicList":[7,null,{"name":5,"byArtist":"x",)"
        R"("duration":12}]},"identifierGroup":{"genre":"音楽"}})");
    EXPECT_TRUE(event.notes.cast.empty());
    ASSERT_EQ(event.notes.music.size(), 1u);
    EXPECT_EQ(event.notes.music[0].name, QString());
    EXPECT_TRUE(event.notes.music[0].artists.empty());
    EXPECT_FALSE(event.notes.music[0].durationSec);
    EXPECT_TRUE(event.notes.genres.empty());
}

TEST(ProgrammeDetail, RefusesADocumentThatIsNoEvent) {
    for (const char* json : {R"({"r1":{"publication":[]}})", "[]", "<html>", R"({"id":7})", ""}) {
        EXPECT_THROW(ReadProgrammeDetail(QByteArray(json)), Error) << json;
    }
}

TEST(ProgrammeDetail, KeepsTheFirstFewHundredPiecesOfAnEndlessList) {
    QByteArray json = R"({"id":"r1-130-1234567","misc":{"musicList":[)";
    for (int i = 0; i < 5000; ++i) {
        json += i == 0 ? "{}" : ",{}";
    }
    json += "]}}";
    EXPECT_EQ(ReadProgrammeDetail(json).notes.music.size(), 300u);
}

TEST(DayGuide, EventsCarryTheirSeriesIdAndNotes) {
    const QByteArray guide = R"({"r3":{"publication":[)" + Detail() + "]}}";
    const std::vector<LiveEvent> events = ReadDayGuide(guide, u"r3"_s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].seriesId, u"M5N6B7V8C9"_s);
    EXPECT_EQ(events[0].notes.music.size(), 3u);
    EXPECT_EQ(events[0].notes.cast.size(), 3u);
}

TEST(GuideEvent, TakesItsSeriesIdFromItsSeriesWhenItsIdsLackIt) {
    const LiveEvent event = ReadProgrammeDetail(
        R"({"id":"r1-130-1234567","about":{"partOfSeries":{"identifierGroup":{"radioSeriesId":"ABCDE12345"}}}})");
    EXPECT_EQ(event.seriesId, u"ABCDE12345"_s);
}

struct DurationCase {
    const char* name;
    const char16_t* text;
    std::optional<int32_t> seconds;
};

class IsoDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(IsoDuration, ReadsAsExpected) {
    EXPECT_EQ(ReadIsoDuration(QString::fromUtf16(GetParam().text)), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsoDuration,
    ::testing::Values(DurationCase{"MinutesAndSeconds", u"PT42M46S", 2566},
                      DurationCase{"Minutes", u"PT5M", 300}, DurationCase{"Hours", u"PT1H", 3600},
                      DurationCase{"ADayAndHours", u"P1DT2H", 93600}, DurationCase{"AFraction", u"PT5.5S", 5},
                      DurationCase{"Zero", u"PT0S", 0}, DurationCase{"JustP", u"P", std::nullopt},
                      DurationCase{"JustPT", u"PT", std::nullopt}, DurationCase{"NoP", u"T5M", std::nullopt},
                      DurationCase{"Clock", u"4:05", std::nullopt},
                      DurationCase{"Negative", u"-PT5M", std::nullopt},
                      DurationCase{"TooLong", u"PT99999999H", std::nullopt},
                      DurationCase{"Empty", u"", std::nullopt}),
    test::CaseName());

TEST(ProgrammeTexts, TellTheCastByRoleAndThePiecesOneALine) {
    const ProgrammeNotes notes = ReadProgrammeDetail(Detail()).notes;
    EXPECT_EQ(CastText(notes.cast), u"司会：山田花子／出演：鈴木一郎、佐藤次郎"_s);
    EXPECT_EQ(TracklistText(notes.music),
              u"「弦楽四重奏曲 第１番 から "
              u"第２楽章」（作曲：架空作曲家）演奏：みなと弦楽四重奏団（弦楽四重奏） 4:05\n"
              "「冬のうた」（作曲：作曲者乙、編曲：編曲者丙、作詞：作詞者甲）演奏：歌手丁（歌）、伴奏者戊（ピ"
              "アノ） 1:02:03\n"
              "「名前だけの曲」"_s);
    EXPECT_EQ(GenreText(notes.genres), u"音楽／クラシック・オペラ"_s);
}

TEST(ProgrammeTexts, AreEmptyForNothingAndKeepEachPieceOnOneLine) {
    EXPECT_EQ(CastText({}), QString());
    EXPECT_EQ(TracklistText({}), QString());
    EXPECT_EQ(TracklistText({MusicPiece{}}), QString());
    EXPECT_EQ(GenreText({ProgrammeGenre{u"1"_s, {}, {}}}), QString());
    EXPECT_EQ(GenreText({ProgrammeGenre{u"1"_s, u"音楽"_s, {}}}), u"音楽"_s);
    MusicPiece broken;
    broken.name = u"一行目\n二行目"_s;
    broken.durationSec = 59;
    EXPECT_EQ(TracklistText({broken, broken}), u"「一行目 二行目」 0:59\n「一行目 二行目」 0:59"_s);
}

TEST(ProgrammeDetail, AddressIsTheConfigurationsTemplateOnTheApiHost) {
    LiveConfig config;
    config.detailTemplate = u"//api.nhk.jp/r8/t/broadcastevent/be/{broadcastEventId}.json"_s;
    MachineSettings settings;
    EXPECT_EQ(ProgrammeDetailUrl(config, u"r3-130-2026121400123"_s, settings),
              "https://api.nhk.jp/r8/t/broadcastevent/be/r3-130-2026121400123.json");
    settings.apiHost = u"localhost:8443"_s;
    settings.apiHostGiven = true;
    EXPECT_EQ(ProgrammeDetailUrl(config, u"a/b?c"_s, settings),
              "https://localhost:8443/r8/t/broadcastevent/be/a%2Fb%3Fc.json");
    EXPECT_EQ(ProgrammeDetailUrl(config, QString(), settings), std::string());
    EXPECT_EQ(ProgrammeDetailUrl(LiveConfig{}, u"r3-130-1"_s, settings), std::string());
}

// The detail fetched over the real client from a loopback server: found, missing (no failure), failing and
// too large.
class ProgrammeDetailFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new test::LoopbackServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    std::string Url(const QString& path) const { return QString(server_->baseUrl() + path).toStdString(); }
    std::unique_ptr<HttpClient> Client() const {
        MachineSettings settings;
        settings.caFile = test::TestCertificates().caFile;
        return MakeHttpClient(settings);
    }
    static test::LoopbackServer* server_;
};

test::LoopbackServer* ProgrammeDetailFetch::server_ = nullptr;

TEST_F(ProgrammeDetailFetch, ReadsTheDetailTheServerHas) {
    server_->setRoute(u"/be/found.json"_s, test::Served(Detail()));
    const std::optional<LiveEvent> event = FetchProgrammeDetail(*Client(), Url(u"/be/found.json"_s));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->notes.music.size(), 3u);
}

TEST_F(ProgrammeDetailFetch, TakesA400Or404AsNoDetail) {
    server_->setRoute(u"/be/missing.json"_s, test::Served("not here", 404));
    server_->setRoute(u"/be/refused.json"_s, test::Served("{}", 400));
    const std::unique_ptr<HttpClient> http = Client();
    EXPECT_FALSE(FetchProgrammeDetail(*http, Url(u"/be/missing.json"_s)));
    EXPECT_FALSE(FetchProgrammeDetail(*http, Url(u"/be/refused.json"_s)));
}

TEST_F(ProgrammeDetailFetch, FailsWithTheReasonForAServerError) {
    server_->setRoute(u"/be/broken.json"_s, test::Served("oops", 503));
    try {
        FetchProgrammeDetail(*Client(), Url(u"/be/broken.json"_s));
        FAIL() << "fetched";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"503"_s)) << e.Message().toStdString();
    }
}

TEST_F(ProgrammeDetailFetch, StopsReadingAnEndlessDocument) {
    test::Answer endless = test::Served(QByteArray(64 * 1024, ' '));
    endless.endless = true;
    server_->setRoute(u"/be/endless.json"_s, endless);
    try {
        FetchProgrammeDetail(*Client(), Url(u"/be/endless.json"_s));
        FAIL() << "fetched";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"MiB"_s)) << e.Message().toStdString();
    }
}

}  // namespace
}  // namespace kanorive
