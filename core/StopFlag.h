#pragma once

#include <atomic>
#include <chrono>

namespace kanorive {

// A flag that asks work to end once it is non-zero: a stop signal, a deadline, or a pipeline's own end.

// Whether `flag` is given and raised. Inline, so that the HTTP library, which links no layer, can use it.
inline bool Raised(const std::atomic<int>* flag) {
    return flag != nullptr && flag->load() != 0;
}

// Sleeps `wait`, waking early once `flag` is raised.
void WaitUnlessRaised(std::chrono::milliseconds wait, const std::atomic<int>* flag);

}  // namespace kanorive
