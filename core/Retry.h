#pragma once

#include <algorithm>
#include <chrono>

namespace kanorive {

// The waits between tries: `first` before the first try again, doubled for each try before it up to
// `doublings` times, and never longer than `most`.
struct BackOff {
    std::chrono::milliseconds first;
    int doublings = 0;
    std::chrono::milliseconds most = std::chrono::milliseconds::max();

    // The wait before try again number `again`, counted from 0.
    std::chrono::milliseconds Before(int again) const {
        return std::min(most, first * (std::chrono::milliseconds::rep{1} << std::clamp(again, 0, doublings)));
    }
};

// The catalogue's documents and the recordings: 1, 2, 4 ... 32 s, then 60 s.
inline constexpr BackOff kServiceBackOff{std::chrono::seconds(1), 6, std::chrono::seconds(60)};
// A stream's playlists, keys and segments: 250 ms, 500 ms ... 4 s.
inline constexpr BackOff kSegmentBackOff{std::chrono::milliseconds(250), 4};

// Runs `attempt` and tries it again, up to `retries` times, while what it answers is a failure that may pass
// (`MayPass()`), with `wait` given the back-off between tries; no try starts once `stopped()` says so.
// Answers the last try's failure: none when it succeeded, or when it was stopped before the first.
template <class Attempt, class Wait, class Stopped>
auto Retrying(int retries, const BackOff& backOff, Wait wait, Stopped stopped, Attempt attempt) {
    decltype(attempt()) failure{};
    for (int tried = 0; tried <= retries; ++tried) {
        if (tried > 0) {
            wait(backOff.Before(tried - 1));
        }
        if (stopped()) {
            break;
        }
        failure = attempt();
        if (!failure || !failure.MayPass()) {
            break;
        }
    }
    return failure;
}

}  // namespace kanorive
