// Japan's time as the recorder and the server count it: the day of an instant in Japan, the school and fiscal
// year, its halves and the weekday's name.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include "core/JapanTime.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using test::PrintTo;

// Pins the calendar rules to fixed dates, so the results do not depend on the day or the time zone
// of the machine running them. Each row of the table feeds one date to the fiscal year, half year
// and weekday functions together. The two plain tests build instants in UTC and check the day and
// the minute they fall on in Japan.
struct YearCase {
    const char* name;
    QDate day;
    int fiscalYear;
    int halfYear;  // 2 * fiscal year, + 1 for October to March
    const char16_t* weekday;
};

class SchoolYear : public ::testing::TestWithParam<YearCase> {};

TEST_P(SchoolYear, TurnsInAprilAndHalvesInOctober) {
    const YearCase& c = GetParam();
    EXPECT_EQ(FiscalYear(c.day), c.fiscalYear);
    EXPECT_EQ(HalfYear(c.day), c.halfYear);
    EXPECT_EQ(JapaneseWeekday(c.day), QString::fromUtf16(c.weekday));
}

// Rows sit on both sides of the October and New Year turns. January to March still count to the
// year before: 29 February 2028 is in fiscal 2027, second half, so 2 * 2027 + 1 = 4055.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchoolYear,
    ::testing::Values(YearCase{"FirstDay", QDate(2026, 4, 1), 2026, 4052, u"水"},
                      YearCase{"LastDayOfTheFirstHalf", QDate(2026, 9, 30), 2026, 4052, u"水"},
                      YearCase{"FirstDayOfTheSecondHalf", QDate(2026, 10, 1), 2026, 4053, u"木"},
                      YearCase{"NewYear", QDate(2027, 1, 1), 2026, 4053, u"金"},
                      YearCase{"MarchIsTheYearBefore", QDate(2027, 3, 10), 2026, 4053, u"水"},
                      YearCase{"LastDay", QDate(2027, 3, 31), 2026, 4053, u"水"},
                      YearCase{"LeapDay", QDate(2028, 2, 29), 2027, 4055, u"火"},
                      YearCase{"Saturday", QDate(2026, 12, 19), 2026, 4053, u"土"},
                      YearCase{"Sunday", QDate(2026, 12, 20), 2026, 4053, u"日"}),
    test::CaseName());

TEST(JapanDayOf, AnInstantIsTheDayInJapanWhateverTheZoneItWasGivenIn) {
    // Japan is nine hours ahead of UTC, so 15:00 UTC is midnight there and already 1 April.
    const int64_t lateInUtc =
        QDateTime(QDate(2027, 3, 31), QTime(15, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    EXPECT_EQ(JapanDay(lateInUtc), QDate(2027, 4, 1));
    // One millisecond earlier is still 31 March, which fixes the boundary exactly.
    EXPECT_EQ(JapanDay(lateInUtc - 1), QDate(2027, 3, 31));
}

TEST(JapanTimeText, IsTheMinuteInJapan) {
    // The 59 seconds show that the text cuts to the minute: 00:04:59 gives 00:04, not 00:05.
    const int64_t lateInUtc =
        QDateTime(QDate(2027, 3, 31), QTime(15, 4, 59), QTimeZone::utc()).toMSecsSinceEpoch();
    EXPECT_EQ(JapanTimeText(lateInUtc), QStringLiteral("2027-04-01 00:04"));
}

}  // namespace
}  // namespace kanorive
