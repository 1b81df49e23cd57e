// The one retry rule: a failure that may pass is tried again, with growing waits, up to the retries given.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/Failure.h"
#include "core/Retry.h"

namespace kanorive {
namespace {

using std::chrono::milliseconds;

// Checks the wait lengths by themselves, then the retry loop that uses them. The loop tests go
// through Tried, which feeds Retrying a scripted list of failures and records the waits and tries.
// No time passes in them, since the wait callback only notes the length it is given.
TEST(BackOff, DoublesUpToItsCap) {
    std::vector<qint64> service;
    std::vector<qint64> segment;
    // Nine steps run past both caps: at index 6 doubling would give 64000 but the service wait
    // holds at 60000, and the segment wait stays at 4000 from index 4.
    for (int again = 0; again < 9; ++again) {
        service.push_back(kServiceBackOff.Before(again).count());
        segment.push_back(kSegmentBackOff.Before(again).count());
    }
    EXPECT_EQ(service, (std::vector<qint64>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    EXPECT_EQ(segment, (std::vector<qint64>{250, 500, 1000, 2000, 4000, 4000, 4000, 4000, 4000}));
}

struct Tries {
    std::vector<qint64> waits;
    int tries = 0;
    Failure last;
};

// Tries with 3 retries; try n (from 1) answers answers[n - 1], or none past their end; stopped once
// `stopAfter` tries ran.
Tries Tried(const std::vector<Failure>& answers, int stopAfter = 100) {
    Tries run;
    run.last = Retrying(
        3, kServiceBackOff, [&](milliseconds wait) { run.waits.push_back(wait.count()); },
        [&] { return run.tries >= stopAfter; },
        [&] {
            // Counted before the lookup, so the first try reads answers[0]. Past the end a default
            // Failure stands for success.
            ++run.tries;
            return size_t(run.tries) <= answers.size() ? answers[size_t(run.tries - 1)] : Failure();
        });
    return run;
}

TEST(Retrying, TriesAPassingFailureAgainUntilTheRetriesAreSpent) {
    // Three retries after the first try make four tries with three waits between them, so "e" is
    // never reached and "d" is the failure returned.
    const Tries run = Tried({Failure::Passing(QStringLiteral("a")), Failure::Passing(QStringLiteral("b")),
                             Failure::Passing(QStringLiteral("c")), Failure::Passing(QStringLiteral("d")),
                             Failure::Passing(QStringLiteral("e"))});
    EXPECT_EQ(run.tries, 4);
    EXPECT_EQ(run.waits, (std::vector<qint64>{1000, 2000, 4000}));
    EXPECT_EQ(run.last.Reason(), QStringLiteral("d"));
}

TEST(Retrying, EndsAtASuccessOrAFailureThatStays) {
    const Tries succeeded = Tried({Failure::Passing(QStringLiteral("a"))});
    EXPECT_EQ(succeeded.tries, 2);
    EXPECT_FALSE(succeeded.last);
    // The lasting failure ends the run at the second try although two retries are left.
    const Tries refused =
        Tried({Failure::Passing(QStringLiteral("a")), Failure::Lasting(QStringLiteral("b"))});
    EXPECT_EQ(refused.tries, 2);
    EXPECT_EQ(refused.last.Reason(), QStringLiteral("b"));
    EXPECT_FALSE(refused.last.MayPass());
}

TEST(Retrying, StartsNoTryOnceStopped) {
    // With a limit of 0 the stop check already holds before the first try, and the result is an
    // empty failure.
    const Tries never = Tried({}, 0);
    EXPECT_EQ(never.tries, 0);
    EXPECT_FALSE(never.last);
    // Stopped after one try, the run keeps that try's failure instead of losing it.
    const Tries once = Tried({Failure::Passing(QStringLiteral("a"))}, 1);
    EXPECT_EQ(once.tries, 1);
    EXPECT_EQ(once.last.Reason(), QStringLiteral("a"));
}

}  // namespace
}  // namespace kanorive
