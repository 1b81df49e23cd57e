// The countdown's tick and Stop.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <limits>
#include <memory>

#include "support/CaseName.h"
#include "support/FakeView.h"
#include "window/Countdown.h"
#include "window/PlaybackState.h"

namespace kanorive {
namespace {

using test::PrintTo;

struct FaceCase {
    const char* name;
    // Zero is the last face, the one that ends the countdown.
    int32_t remainingAfter;  // seconds left after the tick
    // Empty when there is nothing to show in that place; compared as text, so "0" and "" are
    // different results.
    const char* hours;
    const char* minutes;
    const char* seconds;
};

class CountdownFaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(CountdownFaceTest, ShowsHoursMinutesAndSecondsOfWhatIsLeft) {
    const FaceCase c = GetParam();
    // Larger than every case's remaining time, so the position is the plain difference and is
    // never cut off at zero.
    const int32_t maximum = 40000;
    // The step takes the seconds shown before the tick and removes one itself, hence the one added
    // here.
    const CountdownFace face = CountdownStep(c.remainingAfter + 1, maximum);
    EXPECT_EQ(face.remaining, c.remainingAfter);
    EXPECT_EQ(face.hours, QString::fromLatin1(c.hours));
    EXPECT_EQ(face.minutes, QString::fromLatin1(c.minutes));
    EXPECT_EQ(face.seconds, QString::fromLatin1(c.seconds));
    EXPECT_EQ(face.position, maximum - c.remainingAfter);
    EXPECT_EQ(face.finished, c.remainingAfter == 0);
}

// Leading units that are zero stay empty, but a zero after a larger unit is shown, and the seconds
// always are: 59 gives "", "", "59" and 3600 gives "1", "0", "0". 7300 is 2 * 3600 + 1 * 60 + 40,
// and 32768 is 9 * 3600 + 6 * 60 + 8.
INSTANTIATE_TEST_SUITE_P(RemainingSeconds, CountdownFaceTest,
                         ::testing::Values(FaceCase{"NothingLeft", 0, "", "", "0"},
                                           FaceCase{"OneSecond", 1, "", "", "1"},
                                           FaceCase{"FiftyNineSeconds", 59, "", "", "59"},
                                           FaceCase{"OneMinute", 60, "", "1", "0"},
                                           FaceCase{"OneMinuteOneSecond", 61, "", "1", "1"},
                                           FaceCase{"JustUnderAnHour", 3599, "", "59", "59"},
                                           FaceCase{"OneHour", 3600, "1", "0", "0"},
                                           FaceCase{"OneHourFiftyNineSeconds", 3659, "1", "0", "59"},
                                           FaceCase{"OneHourOneMinute", 3660, "1", "1", "0"},
                                           FaceCase{"TwoHoursOneMinuteFortySeconds", 7300, "2", "1", "40"},
                                           FaceCase{"BeyondSixteenBits", 32768, "9", "6", "8"},
                                           FaceCase{"TenAndAHalfHours", 37800, "10", "30", "0"}),
                         test::CaseName{});

TEST(CountdownStepTest, NeverGoesBelowZeroAndKeepsTheBarFull) {
    // For the smallest int32_t, taking one off first and comparing afterwards would overflow, so
    // the lower bound has to be applied without that subtraction.
    for (const int32_t shown : {0, -1, -25537, std::numeric_limits<int32_t>::min()}) {
        const CountdownFace face = CountdownStep(shown, 1800);
        EXPECT_EQ(face.remaining, 0) << shown;
        EXPECT_EQ(face.seconds, QStringLiteral("0")) << shown;
        EXPECT_EQ(face.position, 1800) << shown;
        EXPECT_TRUE(face.finished) << shown;
    }
}

// The position is the maximum less what remains, but not below zero: 100 - 4999 would be -4899 and
// becomes 0.
TEST(CountdownStepTest, KeepsThePositionWithinTheBar) {
    // A maximum rewritten by a later listing can be smaller than what is left, or odd.
    EXPECT_EQ(CountdownStep(5000, 100).position, 0);
    // Here -5 - 2147483646 is -2147483651, which does not fit in an int32_t, so a plain 32-bit
    // subtraction would overflow before any limit could be applied.
    EXPECT_EQ(CountdownStep(std::numeric_limits<int32_t>::max(), -5).position, 0);
    EXPECT_EQ(CountdownStep(1, 0).position, 0);
}

// The window's side of the tick: what a start sets up and how the labels follow.
class CountdownTickTest : public ::testing::Test {
protected:
    // The view holds all of the countdown's state: each tick reads the remaining seconds back from
    // the text and the total from the bar's maximum, so all three have to be set.
    void Start(int32_t durationSec) {
        view.SetRemainingText(QString::number(durationSec));
        view.SetProgressMaximum(durationSec);
        view.SetTimerEnabled(true);
    }
    test::FakeView view;
};

TEST_F(CountdownTickTest, FirstTickAfterAStartTakesOneSecondOff) {
    Start(3660);
    CountdownTick(view);
    EXPECT_EQ(view.remaining, QStringLiteral("3659"));
    EXPECT_EQ(view.progressPosition, 1);
    EXPECT_EQ(view.hours, QStringLiteral("1"));
    EXPECT_EQ(view.minutes, QStringLiteral("0"));
    EXPECT_EQ(view.seconds, QStringLiteral("59"));
    EXPECT_TRUE(view.timerEnabled);

    // Under an hour the hour count goes away rather than staying stale.
    view.SetRemainingText(QStringLiteral("3600"));
    CountdownTick(view);
    // QString() compares equal to any empty string, so this asks for an empty label, not for a
    // null one.
    EXPECT_EQ(view.hours, QString());
    EXPECT_EQ(view.minutes, QStringLiteral("59"));
    EXPECT_EQ(view.seconds, QStringLiteral("59"));
}

// The tick that reaches zero also halts the timer: after the first of the two seconds it still
// runs, after the second it is off, with no further tick needed.
TEST_F(CountdownTickTest, StopsAtZeroWithTheBarFull) {
    Start(2);
    CountdownTick(view);
    EXPECT_TRUE(view.timerEnabled);
    CountdownTick(view);
    EXPECT_EQ(view.remaining, QStringLiteral("0"));
    EXPECT_EQ(view.seconds, QStringLiteral("0"));
    EXPECT_EQ(view.minutes, QString());
    EXPECT_EQ(view.progressPosition, 2);
    EXPECT_FALSE(view.timerEnabled);
}

// Nothing is taken off zero, so the label does not show -1 and the timer does not run on.
TEST_F(CountdownTickTest, ZeroDurationFinishesOnTheFirstTick) {
    Start(0);
    CountdownTick(view);
    EXPECT_EQ(view.remaining, QStringLiteral("0"));
    EXPECT_EQ(view.seconds, QStringLiteral("0"));
    EXPECT_FALSE(view.timerEnabled);
}

// 37800 is above 32767, the largest 16-bit signed value.
TEST_F(CountdownTickTest, TenAndAHalfHoursDoNotWrap) {
    Start(37801);
    CountdownTick(view);
    EXPECT_EQ(view.remaining, QStringLiteral("37800"));
    EXPECT_EQ(view.hours, QStringLiteral("10"));
    EXPECT_EQ(view.minutes, QStringLiteral("30"));
    EXPECT_EQ(view.seconds, QStringLiteral("0"));
    EXPECT_TRUE(view.timerEnabled);
}

// The text is refused as a whole, without counting on from the leading 12, and it is left as it
// was.
TEST_F(CountdownTickTest, TextThatIsNotANumberEndsTheCountdown) {
    Start(100);
    view.SetRemainingText(QStringLiteral("12a"));
    CountdownTick(view);
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_EQ(view.remaining, QStringLiteral("12a"));
}

TEST(StopPlaybackTest, WithoutAPlayerOnlyHaltsTheTimer) {
    PlaybackState state;
    test::FakeView view;
    view.SetRemainingText(QStringLiteral("42"));
    view.SetTimerEnabled(true);
    // Drops the entries made by the setup, so the log holds only what StopPlayback does.
    view.log.clear();
    StopPlayback(state, view);
    // A second stop is allowed and sends the same timer call again, without checking whether the
    // timer was running.
    StopPlayback(state, view);
    EXPECT_EQ(view.log, (QStringList{QStringLiteral("timer:0"), QStringLiteral("timer:0")}));
    EXPECT_EQ(view.remaining, QStringLiteral("42"));
    EXPECT_FALSE(state.Player);
}

TEST(StopPlaybackTest, ARecordWithoutLibvlcObjectsIsLeftAlone) {
    // Every entry is missing: calling any of them would crash.
    PlaybackState state;
    state.Player = std::make_unique<VlcPlayer>();
    test::FakeView view;
    view.SetTimerEnabled(true);
    StopPlayback(state, view);
    EXPECT_FALSE(view.timerEnabled);
    // The record itself is kept, not reset; the assertion guards the two dereferences that follow.
    ASSERT_TRUE(state.Player);
    EXPECT_EQ(state.Player->MediaPlayer, nullptr);
    EXPECT_EQ(state.Player->Instance, nullptr);
}

}  // namespace
}  // namespace kanorive
