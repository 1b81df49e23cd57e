#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>

#include "core/Retry.h"

namespace kanorive {

// Stopping on SIGINT and SIGTERM: every running ffmpeg gets exactly one SIGTERM, from whoever takes its
// process id out of its slot first (the handler, or the job that starts after the signal).
void CatchStopSignals();

bool Stopping();

// The signal that asked the run to stop, or 0.
int StopSignal();

// Non-zero once a stop signal came: HTTP requests end on it (HttpClient::SetStopFlag).
const std::atomic<int>* StopFlag();

// ffmpeg runs as `pid` in job slot `slot` (below kMaxJobs); a stop signal ends it from now on.
void HoldRunning(size_t slot, pid_t pid);

// The ffmpeg of `slot` has ended; its pid may name another process from now on.
void ReleaseRunning(size_t slot);

// Sleeps up to `seconds`, waking early when a stop signal came.
void WaitUnlessStopped(int seconds);

// Retrying (core/Retry.h) with the service's back-off in whole seconds, each wait and the next try ended by a
// stop signal.
template <class Attempt>
auto RetryingUntilStopped(int retries, Attempt attempt) {
    return Retrying(
        retries, kServiceBackOff,
        [](std::chrono::milliseconds wait) { WaitUnlessStopped(int(wait.count() / 1000)); }, Stopping,
        attempt);
}

}  // namespace kanorive
