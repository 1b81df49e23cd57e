/*
 * Sleeps in short slices up to a steady-clock deadline, looking at the flag before each slice.
 */
#include "core/StopFlag.h"

#include <algorithm>
#include <thread>

namespace kanorive {

using namespace std::chrono_literals;

void WaitUnlessRaised(std::chrono::milliseconds wait, const std::atomic<int>* flag) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!Raised(flag) && std::chrono::steady_clock::now() < end) {
        // Slices of at most 50 ms bound how long a raised flag goes unnoticed.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(50ms, wait));
    }
}

}  // namespace kanorive
