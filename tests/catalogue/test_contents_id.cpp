// The programme's duration from the two timestamps at the end of a content id.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimeZone>

#include "catalogue/ContentsId.h"
#include "core/Errors.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// Checks that DurationFromContentsId turns the end of a content id into whole seconds. The text
// after the last semicolon is split at its underscore into start and end; both are read as
// instants, and the distance between them is cut to seconds. One table lists accepted ids, a
// second lists refused ones with the text the error has to quote, and a further test takes ids
// from the fixture series. IsoInstantMilliseconds, which reads a single date-time, is then
// compared with Qt on generated values.
struct DurationCase {
    const char* name;
    QString contentsId;
    // Not negative: an end before its start gives the same distance as the right order.
    int32_t seconds;
};

class DurationTable : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTable, GivesWholeSeconds) {
    const DurationCase& c = GetParam();
    EXPECT_EQ(DurationFromContentsId(c.contentsId), c.seconds) << c.contentsId.toStdString();
}

// The order of start and end does not matter: 10:50 to 10:00 is 3000, like 10:00 to 10:50.
// Fractions are dropped after the subtraction, so 1.5 s gives 1, and 0.25 to 3.75 gives 3. Offsets
// are applied before it: 10:00 at +09:00 is 01:00 UTC, hence 0 in ZoneIsApplied, and 10:00 at
// -05:30 is 15:30 UTC. The 68-year row ends exactly at 2147483647 seconds, the largest int32, so
// one second more would not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DurationTable,
    ::testing::Values(
        DurationCase{"FiftyMinutes",
                     u"[radio]vod;T;r1,130;1;2024-01-01T10:00:00+01:00_2024-01-01T10:50:00+01:00"_s, 3000},
        DurationCase{"EndBeforeStart",
                     u"[radio]vod;T;r1,130;1;2024-01-01T10:50:00+01:00_2024-01-01T10:00:00+01:00"_s, 3000},
        DurationCase{"OneAndAHalfSeconds",
                     u"[radio]vod;T;r1,130;1;2026-12-12T10:00:00.0+09:00_2026-12-12T10:00:01.5+09:00"_s, 1},
        DurationCase{"EndOnTheNextDay",
                     u"[radio]vod;T;r1,130;1;2026-12-12T23:05:00+09:00_2026-12-13T05:00:00+09:00"_s, 21300},
        DurationCase{"EndInTheNextYear", u"x;2026-12-31T23:00:00+09:00_2027-01-01T01:00:00+09:00"_s, 7200},
        DurationCase{"From2025On", u"x;2025-06-01T06:00:00+09:00_2025-06-01T06:15:00+09:00"_s, 900},
        DurationCase{"TitleHoldsSemicolonAndUnderscore",
                     u"[radio]vod;A;B_C ;_D;r1,130;1;2026-12-14T06:45:00+09:00_2026-12-14T06:54:45+09:00"_s,
                     585},
        DurationCase{"NoLeadingText", u"2026-12-14T06:45:00+09:00_2026-12-14T06:54:45+09:00"_s, 585},
        DurationCase{"BasicForm", u"x;20261214T064500+0900_20261214T065445+0900"_s, 585},
        DurationCase{"BasicFormHourOffset", u"x;20261214T064500+09_20261214T065445+09"_s, 585},
        DurationCase{"ExtendedFormHourOffset", u"x;2026-12-14T06:45:00+09_2026-12-14T06:54:45+09"_s, 585},
        DurationCase{"StartAndEndInDifferentForms", u"x;2026-12-14T06:45:00+09:00_20261214T065445+0900"_s,
                     585},
        DurationCase{"MinutesOnly", u"x;2026-12-14T06:45+09:00_2026-12-14T07:00+09:00"_s, 900},
        DurationCase{"FractionWithComma", u"x;2026-12-14T06:45:00,25Z_2026-12-14T06:45:03,75Z"_s, 3},
        // Each instant is rounded to whole milliseconds first: 2.9995 s becomes 3000 ms.
        DurationCase{"FractionRoundedToNearestMillisecond",
                     u"x;2026-12-14T06:45:00.0004Z_2026-12-14T06:45:02.9995Z"_s, 3},
        DurationCase{"FractionJustBelowASecond", u"x;2026-12-14T06:45:00.0004Z_2026-12-14T06:45:02.9994Z"_s,
                     2},
        DurationCase{"Zulu", u"x;2026-12-14T06:45:00Z_2026-12-14T06:54:45Z"_s, 585},
        DurationCase{"ZoneIsApplied", u"x;2026-12-12T10:00:00+09:00_2026-12-12T01:00:00Z"_s, 0},
        DurationCase{"NegativeZone", u"x;2026-12-12T10:00:00-05:30_2026-12-12T15:30:00Z"_s, 0},
        DurationCase{"NoZoneIsUtc", u"x;2026-12-12T10:00:00_2026-12-12T19:00:00+09:00"_s, 0},
        DurationCase{"NoZoneOnEither", u"x;2026-12-12T10:00:00_2026-12-12T10:00:30"_s, 30},
        // Across Europe's switch to summer time: the instants, not local clock times, are compared.
        DurationCase{"NoDaylightSavingEffect", u"x;2026-03-29T00:30:00Z_2026-03-29T01:30:00Z"_s, 3600},
        DurationCase{"DateOnly", u"x;2026-12-12_2026-12-13"_s, 86400},
        DurationCase{"LeapDay", u"x;2028-02-28T12:00:00Z_2028-03-01T12:00:00Z"_s, 172800},
        DurationCase{"SixtyEightYearsFit", u"x;1970-01-01T00:00:00Z_2038-01-19T03:14:07Z"_s, 2147483647},
        // Without "_" the one date-time is both start and end.
        DurationCase{"LoneDateTime", u"[radio]vod;T;2026-12-12T10:00:00+09:00"_s, 0},
        DurationCase{"LoneDateTimeWithoutLeadingText", u"20261212T100000Z"_s, 0},
        DurationCase{"UnderscoreOnlyBeforeTheLastSemicolon", u"[radio]vod;A_B;2026-12-12"_s, 0}),
    test::CaseName{});

struct RefusedCase {
    const char* name;
    QString contentsId;
    QString namedText;  // the message must name it
};

class RefusedTable : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTable, ThrowsDateTimeErrorNamingTheText) {
    const RefusedCase& c = GetParam();
    // The error is caught by hand because EXPECT_THROW would check its type but not its message.
    // An exception of another type leaves the test body, and GoogleTest reports it as a failure.
    try {
        const int32_t seconds = DurationFromContentsId(c.contentsId);
        FAIL() << "no error, got " << seconds;
    } catch (const DateTimeError& error) {
        // The quotes are part of the search. For an empty text the message must hold two quotes
        // side by side, where a search for the bare text would succeed in any message.
        EXPECT_TRUE(error.Message().contains(u'"' + c.namedText + u'"'))
            << error.what() << " does not name " << c.namedText.toStdString();
    }
}

// A trailing underscore is not the lone date-time form: it leaves an empty end, which is refused.
// In T_1;noon the underscore stands before the last semicolon, so noon is read and named as a
// whole. Calendar and form are both checked: 2026-02-29 does not exist, though 29 February counts
// in the 2028 row above, and date, time and zone must share one form within a text, while start
// and end may differ from each other. TooLong has two valid dates, and the message names the
// start.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTable,
    ::testing::Values(
        RefusedCase{"EndIsNotADate", u"x;2026-12-12T10:00:00+09:00_tomorrow"_s, u"tomorrow"_s},
        RefusedCase{"StartIsNotADate", u"x;noon_2026-12-12T10:00:00+09:00"_s, u"noon"_s},
        RefusedCase{"LoneTextIsNotADate", u"[radio]vod;T_1;noon"_s, u"noon"_s},
        RefusedCase{"LoneDateTimeWithTrailingText", u"x;2026-12-12T10:00:00Z (JST)"_s,
                    u"2026-12-12T10:00:00Z (JST)"_s},
        RefusedCase{"Empty", QString(), QString()},
        RefusedCase{"EmptyEnd", u"x;2026-12-12T10:00:00Z_"_s, QString()},
        RefusedCase{"NoSuchDay", u"x;2026-02-29T10:00:00Z_2026-03-01T10:00:00Z"_s, u"2026-02-29T10:00:00Z"_s},
        RefusedCase{"NoSuchMonth", u"x;2026-13-01T10:00:00Z_2026-03-01T10:00:00Z"_s,
                    u"2026-13-01T10:00:00Z"_s},
        RefusedCase{"HourTwentyFour", u"x;2026-12-12T24:00:00Z_2026-12-12T10:00:00Z"_s,
                    u"2026-12-12T24:00:00Z"_s},
        RefusedCase{"SpaceForT", u"x;2026-12-12 10:00:00Z_2026-12-12T10:00:00Z"_s, u"2026-12-12 10:00:00Z"_s},
        RefusedCase{"MixedFormsInOneText", u"x;2026-12-12T100000Z_2026-12-12T10:00:00Z"_s,
                    u"2026-12-12T100000Z"_s},
        RefusedCase{"ZoneWithoutColonInExtendedForm", u"x;2026-12-12T10:00:00+0900_2026-12-12T10:00:00Z"_s,
                    u"2026-12-12T10:00:00+0900"_s},
        RefusedCase{"TrailingText", u"x;2026-12-12T10:00:00Z_2026-12-12T10:00:00Z (JST)"_s,
                    u"2026-12-12T10:00:00Z (JST)"_s},
        RefusedCase{"LowerCaseZulu", u"x;2026-12-12T10:00:00z_2026-12-12T10:00:00Z"_s,
                    u"2026-12-12T10:00:00z"_s},
        RefusedCase{"EmptyFraction", u"x;2026-12-12T10:00:00.Z_2026-12-12T10:00:00Z"_s,
                    u"2026-12-12T10:00:00.Z"_s},
        RefusedCase{"TwoDigitYear", u"x;26-12-12T10:00:00Z_2026-12-12T10:00:00Z"_s, u"26-12-12T10:00:00Z"_s},
        RefusedCase{"FullWidthDigits", u"x;２０２６-12-12T10:00:00Z_2026-12-12T10:00:00Z"_s,
                    u"２０２６-12-12T10:00:00Z"_s},
        // An int32 cannot hold it.
        RefusedCase{"TooLong", u"x;0001-01-01T00:00:00Z_9999-12-31T23:59:59Z"_s, u"0001-01-01T00:00:00Z"_s}),
    test::CaseName{});

// The content ids of the fixture series, with the lengths of their programmes.
TEST(DurationFromContentsId, FixtureSeries) {
    // One number per episode, in the order of the file. 21300 is 5 h 55 min, 37800 is 10 h 30 min
    // and 510 is 8 min 30 s.
    const std::map<QString, std::vector<int32_t>> expected = {
        {u"series_4MY6Q8XP88_01.json"_s, {21300, 21300}},
        {u"series_J8792PY43V_13.json"_s, {585}},
        {u"series_J8792PY43V_20.json"_s, {510}},
        {u"series_M3ZAN9R7QK_01.json"_s, {37800}},
        {u"series_PMMJ59J6N2_01.json"_s, {900, 900, 900, 900, 900}},
        {u"series_RQQV1NLXQN_01.json"_s, {3600, 3600, 3600}},
        {u"series_WRJBT4L1MN_01.json"_s, {3300, 3300}},
    };
    for (const auto& [file, durations] : expected) {
        QFile in(QStringLiteral(KANORIVE_FIXTURES_DIR "/") + file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        // Parsed with Qt rather than JsonIterator, so this test does not lean on the reader behind
        // the catalogue records. Broken JSON or a missing episodes key gives an empty array, not
        // an error, and the count below catches it.
        const QJsonArray episodes =
            QJsonDocument::fromJson(in.readAll()).object().value(u"episodes"_s).toArray();
        // Also keeps durations[i] in the loop below within its range.
        ASSERT_EQ(static_cast<size_t>(episodes.size()), durations.size()) << file.toStdString();
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            // A missing id would arrive as an empty text, which DurationFromContentsId refuses
            // with an exception, so it cannot pass unnoticed.
            const QString id = episodes.at(i).toObject().value(u"aa_contents_id"_s).toString();
            EXPECT_EQ(DurationFromContentsId(id), durations[static_cast<size_t>(i)]) << id.toStdString();
        }
    }
}

// Our reader against Qt's for date-times Qt writes: the same instant to the millisecond.
TEST(IsoInstantMilliseconds, AgreesWithQtOnExtendedForm) {
    // A fixed seed gives the same 2000 dates in each run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    for (int i = 0; i < 2000; ++i) {
        // Years 2 to 9998, so that no offset carries the local date out of four-digit years.
        static const qint64 first = QDateTime(QDate(2, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        static const qint64 last = QDateTime(QDate(9998, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // The upper bound is exclusive. Instants before 1970 are negative, so the range covers
        // both signs.
        const qint64 ms = random.bounded(first, last);
        // Quarter hours from -48 to 56, the + 1 making up for the exclusive bound: offsets run
        // from -12:00 to +14:00. A draw of 37 gives 33300 s, which is +09:15.
        const int offsetSeconds = (random.bounded(-12 * 4, 14 * 4 + 1)) * 15 * 60;
        // The offset changes the local time that is written, not the instant, so ms stays the
        // expected answer.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(offsetSeconds));
        const QString text = when.toString(Qt::ISODateWithMs);
        EXPECT_EQ(IsoInstantMilliseconds(text), ms) << text.toStdString();
    }
}

}  // namespace
}  // namespace kanorive
