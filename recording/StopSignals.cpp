/*
 * Records the first SIGINT or SIGTERM in an atomic flag and passes the stop on to the running
 * ffmpeg processes. CatchStopSignals installs the handler, while HoldRunning and ReleaseRunning
 * fill and empty the slots it goes through. The flag is never reset, so waits and checks made
 * later see the stop too.
 */
#include "recording/StopSignals.h"

#include <signal.h>

#include <array>
#include <chrono>

#include "core/StopFlag.h"
#include "recording/RunOptions.h"

namespace kanorive {
namespace {

std::atomic<int> stopSignal{0};
std::array<std::atomic<pid_t>, kMaxJobs> runningPids{};

}  // namespace

extern "C" void OnStopSignal(int signalNumber) {
    int expected = 0;
    // Only the first signal gets past this; a later one finds a non-zero value and leaves it
    // alone.
    if (!stopSignal.compare_exchange_strong(expected, signalNumber)) {
        return;
    }
    for (std::atomic<pid_t>& slot : runningPids) {
        const pid_t pid = slot.exchange(0);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Stopping() {
    return stopSignal.load() != 0;
}

void HoldRunning(size_t slot, pid_t pid) {
    runningPids[slot].store(pid);
    // The handler may have gone through the slots just before the store above, so the flag must be
    // checked after storing, not before.
    if (Stopping()) {
        const pid_t taken = runningPids[slot].exchange(0);
        if (taken > 0) {
            ::kill(taken, SIGTERM);
        }
    }
}

void WaitUnlessStopped(int seconds) {
    WaitUnlessRaised(std::chrono::seconds(seconds), &stopSignal);
}

int StopSignal() {
    return stopSignal.load();
}

const std::atomic<int>* StopFlag() {
    return &stopSignal;
}

void ReleaseRunning(size_t slot) {
    runningPids[slot].store(0);
}

}  // namespace kanorive
