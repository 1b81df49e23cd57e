// A length as the programme notes and the library page write it: minutes and seconds, hours only when there
// are some.
#include <gtest/gtest.h>

#include "core/ClockText.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using test::PrintTo;

struct ClockCase {
    const char* name;
    qint64 seconds;
    const char* text;
};

class Clock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(Clock, ShowsMinutesAndSecondsAndHoursOnlyWhenThereAreSome) {
    EXPECT_EQ(ClockText(GetParam().seconds), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, Clock,
                         ::testing::Values(ClockCase{"Nothing", 0, "0:00"}, ClockCase{"Seconds", 5, "0:05"},
                                           ClockCase{"Minutes", 245, "4:05"},
                                           ClockCase{"JustUnderAnHour", 3599, "59:59"},
                                           ClockCase{"AnHour", 3600, "1:00:00"},
                                           ClockCase{"HoursMinutesAndSeconds", 3723, "1:02:03"},
                                           ClockCase{"ADay", 90000, "25:00:00"}),
                         test::CaseName());

}  // namespace
}  // namespace kanorive
