// The school year's rules over the broadcasts the archive lists: reruns within a half-year and track numbers
// within a fiscal year.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include "archive/SchoolYear.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

int64_t InJapan(int year, int month, int day, int hour = 6) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone(9 * 3600)).toMSecsSinceEpoch();
}

// The book holds the first lesson of a series in April; each row asks about another broadcast.
struct RerunCase {
    const char* name;
    QString series;
    QString title;
    int64_t start;
    bool rerun;
};

class Rerun : public ::testing::TestWithParam<RerunCase> {};

TEST_P(Rerun, IsTheSameTitleOfTheSameSeriesInTheSameHalfYear) {
    const RerunCase& c = GetParam();
    BroadcastBook book;
    book.Add(Broadcast{u"ラジオ英会話"_s, u"Lesson 1"_s, InJapan(2026, 4, 6), true});
    const std::optional<Broadcast> first = book.RerunOf(Broadcast{c.series, c.title, c.start, false});
    ASSERT_EQ(first.has_value(), c.rerun);
    if (first) {
        EXPECT_EQ(first->startMs, InJapan(2026, 4, 6));
        EXPECT_TRUE(first->inArchive);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rerun,
    ::testing::Values(
        RerunCase{"SameWeekend", u"ラジオ英会話"_s, u"Lesson 1"_s, InJapan(2026, 4, 11), true},
        RerunCase{"LastDayOfTheHalf", u"ラジオ英会話"_s, u"Lesson 1"_s, InJapan(2026, 9, 30, 23), true},
        RerunCase{"SpacesAroundTheTitle", u"ラジオ英会話"_s, u" Lesson 1 "_s, InJapan(2026, 5, 1), true},
        RerunCase{"NextHalfYear", u"ラジオ英会話"_s, u"Lesson 1"_s, InJapan(2026, 10, 1, 0), false},
        RerunCase{"SameHalfOfTheNextYear", u"ラジオ英会話"_s, u"Lesson 1"_s, InJapan(2027, 4, 6), false},
        RerunCase{"OtherTitle", u"ラジオ英会話"_s, u"Lesson 2"_s, InJapan(2026, 4, 7), false},
        RerunCase{"OtherSeries", u"まいにちフランス語"_s, u"Lesson 1"_s, InJapan(2026, 4, 7), false}),
    test::CaseName());

TEST(TrackNumber, CountsTheEarlierBroadcastsOfTheSeriesInTheFiscalYear) {
    BroadcastBook book;
    const QString series = u"ラジオ英会話"_s;
    // The archive: two lessons of the last school year, three of this one (one listed twice).
    for (const int64_t start : {InJapan(2026, 3, 2), InJapan(2026, 3, 3), InJapan(2026, 4, 6),
                                InJapan(2026, 4, 7), InJapan(2026, 4, 7), InJapan(2026, 4, 8)}) {
        book.Add(Broadcast{series, u"Lesson"_s, start, true});
    }
    book.Add(Broadcast{u"まいにちフランス語"_s, u"Leçon"_s, InJapan(2026, 4, 6), true});
    EXPECT_EQ(book.TrackOf(Broadcast{series, u"Lesson"_s, InJapan(2026, 4, 9), false}), 4);
    EXPECT_EQ(book.TrackOf(Broadcast{series, u"Lesson"_s, InJapan(2026, 3, 4), false}), 3);
    EXPECT_EQ(book.TrackOf(Broadcast{series, u"Lesson"_s, InJapan(2027, 4, 1, 0), false}), 1);
    EXPECT_EQ(book.TrackOf(Broadcast{u"まいにちフランス語"_s, u"Leçon"_s, InJapan(2026, 4, 9), false}), 2);
    // A broadcast already held keeps its own number: only earlier ones count.
    EXPECT_EQ(book.TrackOf(Broadcast{series, u"Lesson"_s, InJapan(2026, 4, 7), true}), 2);
    // Later broadcasts booked meanwhile leave the numbers of earlier ones as they were.
    book.Add(Broadcast{series, u"Lesson"_s, InJapan(2026, 4, 9), false});
    EXPECT_EQ(book.TrackOf(Broadcast{series, u"Lesson"_s, InJapan(2026, 4, 8), true}), 3);
    EXPECT_EQ(book.TrackOf(Broadcast{series, u"Lesson"_s, InJapan(2026, 4, 10), false}), 5);
}

}  // namespace
}  // namespace kanorive
