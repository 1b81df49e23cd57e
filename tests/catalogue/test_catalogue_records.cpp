// Corner and episode records with all their fields, the closing time and the start time in its own offset.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "catalogue/CatalogueRecords.h"
#include "core/Errors.h"
#include "json/JsonIterator.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

// Reads corner and series records from fixture files and inline JSON and compares their fields
// with the expected text. The JSON goes through a JsonIterator into ReadCornerRecords or
// ReadSeriesRecord, while ReadClosedAt, StartFromContentsId and StationName are tested directly on
// single strings. Together the tests fix how tolerant the readers are: an odd element or an
// unreadable time leaves a record with empty fields, but a title of the wrong JSON type or a text
// that breaks off throws.
QString Fixture(const char* name) {
    QFile file(QStringLiteral(KANORIVE_FIXTURES_DIR "/") + QLatin1String(name));
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot be used in a function
    // that returns a QString. After a failed open the test goes on with empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

TEST(CornerRecords, AreReadWithEveryFieldFromTheNewArrivals) {
    JsonIterator it(Fixture("new_arrivals.json"));
    const std::vector<CornerRecord> corners = ReadCornerRecords(it);
    // Stops here on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(corners.size(), 21u);
    const CornerRecord& first = corners.front();
    EXPECT_EQ(first.id, u"3390"_s);
    EXPECT_EQ(first.title, u"大相撲中継"_s);
    EXPECT_EQ(first.station, u"R1"_s);
    // A null and an empty QString compare equal, so this asks for no text, not for a null string.
    EXPECT_EQ(first.cornerName, QString());
    EXPECT_EQ(first.thumbnailUrl,
              u"https://www.nhk.or.jp/radioondemand/json/RQQV1NLXQN/img/corner/box_3390_thumbnail.jpg"_s);
    EXPECT_EQ(first.siteId, u"RQQV1NLXQN"_s);
    EXPECT_EQ(first.cornerSiteId, u"01"_s);
    EXPECT_EQ(first.startedAt, u"2026-12-13T17:00:03+09:00"_s);
    for (const CornerRecord& corner : corners) {
        EXPECT_FALSE(corner.siteId.isEmpty()) << corner.title.toStdString();
    }
}

TEST(CornerRecords, AreReadByKeyWhateverTheirOrderAndNesting) {
    // The title inside extra must not replace the outer B. The bare 7 is no object, yet it must
    // leave an empty record in its place, so the four elements give four records. The last one
    // shows that a number is read as its text, 12, and that a null title does not throw.
    JsonIterator it(
        uR"({"corners":[{"corner_site_id":"02","extra":{"title":"inner"},"title":"B","series_site_id":"S"},)"
        uR"({"title":"short"}, 7, {"id":12,"title":null}]})"_s);
    const std::vector<CornerRecord> corners = ReadCornerRecords(it);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].title, u"B"_s);
    EXPECT_EQ(corners[0].siteId, u"S"_s);
    EXPECT_EQ(corners[0].cornerSiteId, u"02"_s);
    EXPECT_EQ(corners[1].title, u"short"_s);
    EXPECT_EQ(corners[1].siteId, QString());
    EXPECT_EQ(corners[2].title, QString());
    EXPECT_EQ(corners[3].id, u"12"_s);
}

TEST(CornerRecords, RefuseATitleThatIsNotText) {
    // true and an array are refused, although the test above lets a number pass for an id and null
    // for a title.
    for (const QString& text : {uR"({"corners":[{"title":true}]})"_s, uR"({"corners":[{"title":[1]}]})"_s}) {
        JsonIterator it(text);
        EXPECT_THROW(ReadCornerRecords(it), ConversionError) << text.toStdString();
    }
    // The text ends inside the second corner. The first is complete, but the call must throw
    // rather than return the part already read.
    JsonIterator broken(uR"({"corners":[{"title":"A"},{"title":)"_s);
    EXPECT_THROW(ReadCornerRecords(broken), JsonReaderError);
}

TEST(SeriesRecord, HoldsItsHeadAndEveryEpisodeField) {
    JsonIterator it(Fixture("series_J8792PY43V_13.json"));
    const SeriesRecord series = ReadSeriesRecord(it);
    EXPECT_EQ(series.corner.title, u"マイあさ！"_s);
    EXPECT_EQ(series.corner.cornerName, u"健康ライフ"_s);
    EXPECT_EQ(series.corner.station, u"R1"_s);
    EXPECT_TRUE(series.corner.thumbnailUrl.endsWith(u"J8792PY43V_thumbnail.jpg"_s));
    ASSERT_EQ(series.episodes.size(), 1u);
    const EpisodeRecord& episode = series.episodes.front();
    EXPECT_EQ(episode.id, u"4330101"_s);
    EXPECT_EQ(episode.programTitle, u"マイあさ！ 健康ライフ 冬の睡眠;寝具の選び方"_s);
    EXPECT_EQ(episode.subTitle, u"医師 山田"_s);
    EXPECT_TRUE(episode.streamUrl.endsWith(u"/index.m3u8"_s));
    // Dereferencing an empty optional is undefined, so its presence is asserted first, here and
    // for start below.
    ASSERT_TRUE(episode.closedAt.has_value());
    EXPECT_EQ(episode.closedAt->Iso(), u"2026-12-21T06:55:00+09:00"_s);
    ASSERT_TRUE(episode.start.has_value());
    EXPECT_EQ(episode.start->DateHourMinute(), u"2026-12-14 06:45"_s);
    // 9 minutes 45 seconds: a start at 06:45:00 puts the end at 06:54:45.
    EXPECT_EQ(episode.durationSec, 585);
}

TEST(SeriesRecord, KeepsAnEpisodeWhoseTimesCannotBeRead) {
    // StartFromContentsId throws when it is given an id without times, but ReadSeriesRecord must
    // not let that cost the episode: start and closedAt stay unset and the duration is 0.
    JsonIterator it(
        uR"({"title":"T","episodes":[{"program_title":"A","aa_contents_id":"no times","closed_at":"soon"}]})"_s);
    const SeriesRecord series = ReadSeriesRecord(it);
    ASSERT_EQ(series.episodes.size(), 1u);
    EXPECT_FALSE(series.episodes[0].start.has_value());
    EXPECT_EQ(series.episodes[0].durationSec, 0);
    EXPECT_FALSE(series.episodes[0].closedAt.has_value());
}

TEST(SeriesRecord, KeepsEveryEpisodeWhenASubTitleHoldsALoneSurrogate) {
    JsonIterator it(
        uR"({"title":"T","episodes":[{"program_title":"A","program_sub_title":"x\ud800y"},)"
        uR"({"program_title":"B","program_sub_title":"\udbff"},{"program_title":"C"}]})"_s);
    const SeriesRecord series = ReadSeriesRecord(it);
    ASSERT_EQ(series.episodes.size(), 3u);
    EXPECT_EQ(series.episodes[0].subTitle, u"x"_s + QChar(0xD800) + u"y"_s);
    EXPECT_EQ(series.episodes[1].subTitle, QString(QChar(0xDBFF)));
    EXPECT_EQ(series.episodes[2].programTitle, u"C"_s);
}

struct ClosedAtCase {
    const char* name;
    QString text;
    QString iso;  // empty: no date
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClosedAtCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ClosedAtCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedAtTable : public ::testing::TestWithParam<ClosedAtCase> {};

TEST_P(ClosedAtTable, ReadsAsJapanTime) {
    const ClosedAtCase& c = GetParam();
    const std::optional<LocalTime> time = ReadClosedAt(c.text);
    // A missing time becomes an empty text, so refused rows and readable ones share this one
    // comparison.
    EXPECT_EQ(time ? time->Iso() : QString(), c.iso);
}

// Morning hours stay as written and evening ones gain 12: 午後10:45 is 22:45. Twelve is the
// exception, as 午後12:30 stays 12:30 instead of becoming 24:30, and 13 is refused after 午後. Without
// a half-day word the hour is taken on the 24-hour clock, 18:05. The weekday and the closing words
// may be missing, but the date must exist, so 30 February gives no time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedAtTable,
    ::testing::Values(
        ClosedAtCase{"Morning", u"2026年12月21日(月)午前6:55配信終了"_s, u"2026-12-21T06:55:00+09:00"_s},
        ClosedAtCase{"Evening", u"2026年12月19日(土)午後10:45配信終了"_s, u"2026-12-19T22:45:00+09:00"_s},
        ClosedAtCase{"Midnight", u"2027年1月1日(金)午前0:00配信終了"_s, u"2027-01-01T00:00:00+09:00"_s},
        ClosedAtCase{"NoonWrittenAsTwelve", u"2026年12月1日(火)午後12:30配信終了"_s,
                     u"2026-12-01T12:30:00+09:00"_s},
        ClosedAtCase{"TwentyFourHourClock", u"2026年12月1日 18:05"_s, u"2026-12-01T18:05:00+09:00"_s},
        ClosedAtCase{"NoSuchDay", u"2026年2月30日(月)午前6:55配信終了"_s, QString()},
        ClosedAtCase{"HourBeyondTheHalfDay", u"2026年12月1日(火)午後13:00配信終了"_s, QString()},
        ClosedAtCase{"Empty", QString(), QString()}),
    test::CaseName());

struct StartCase {
    const char* name;
    QString contentsId;
    QString iso;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartTable : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartTable, KeepsTheOffsetTheContentIdGives) {
    const StartCase& c = GetParam();
    EXPECT_EQ(StartFromContentsId(c.contentsId).Iso(), c.iso);
}

// The start is the part before the underscore in the last field, so the B_C in the title is not
// taken for the split. Z comes back as +00:00 and the basic form in the extended one. The offset
// is kept: 01:15 at -05:30 is not moved to Japan time.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartTable,
    ::testing::Values(
        StartCase{"JapanTime",
                  u"[radio]vod;A;B_C;r1,130;1;2026-12-14T23:45:00+09:00_2026-12-15T00:10:00+09:00"_s,
                  u"2026-12-14T23:45:00+09:00"_s},
        StartCase{"Utc", u"x;2026-12-14T14:45:00Z_2026-12-14T15:10:00Z"_s, u"2026-12-14T14:45:00+00:00"_s},
        StartCase{"NegativeOffset", u"x;2026-12-14T01:15:00-05:30_2026-12-14T02:00:00-05:30"_s,
                  u"2026-12-14T01:15:00-05:30"_s},
        StartCase{"BasicForm", u"x;20261214T064500+0900_20261214T065445+0900"_s,
                  u"2026-12-14T06:45:00+09:00"_s}),
    test::CaseName());

TEST(StartFromContentsId, RefusesAnIdWithoutTimes) {
    EXPECT_THROW(StartFromContentsId(u"[radio]vod;title"_s), DateTimeError);
    // Here the last field does split at an underscore, but neither half is a date; the id above
    // lacks the split as well.
    EXPECT_THROW(StartFromContentsId(u"x;yesterday_today"_s), DateTimeError);
}

TEST(StationName, NamesEveryStationOfTheBroadcast) {
    EXPECT_EQ(StationName(u"R2"_s), u"NHK R2"_s);
    // A list is split at its comma and named station by station, joined with a comma and a blank.
    EXPECT_EQ(StationName(u"R1,FM"_s), u"NHK R1, NHK FM"_s);
    EXPECT_EQ(StationName(QString()), QString());
}

}  // namespace
}  // namespace kanorive
