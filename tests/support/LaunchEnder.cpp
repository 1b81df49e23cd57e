/*
 * Lets a test get past a call that blocks its own thread: a second thread polls `ready`, then
 * signals the latest launch until Finish(). The launch observer, that thread and the accessors
 * share one block of state under a mutex. The observer is set before the thread starts and removed
 * after the join.
 */
#include "support/LaunchEnder.h"

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace kanorive::test {

// Shared with the observer, which a launching thread may still hold a copy of after it has been removed.
struct LaunchEnder::Shared {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<LaunchRecord> launches;
    bool finishing = false;
    bool readySeen = false;
    bool ending = false;
};

LaunchEnder::LaunchEnder(std::function<bool()> ready, std::chrono::milliseconds deadline)
    : shared_(std::make_shared<Shared>()) {
    // Captures the shared state and not `this`, so a copy of the observer that outlives this
    // object still has a valid mutex and list.
    SetLaunchObserver([shared = shared_](const LaunchRecord& record) {
        std::lock_guard lock(shared->mutex);
        shared->launches.push_back(record);
    });
    thread_ = std::thread(
        [this, ready = std::move(ready), deadline]() mutable { Run(std::move(ready), deadline); });
}

LaunchEnder::~LaunchEnder() {
    Finish();
}

void LaunchEnder::Run(std::function<bool()> ready, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // Asked once more after Finish(), so that readiness reached just before is still seen.
    for (;;) {
        // Called without the lock, so `ready` may use launches() or the other accessors, and a
        // slow check does not hold up a launching thread in the observer.
        const bool seen = ready();
        std::unique_lock lock(shared_->mutex);
        if (seen) {
            shared_->readySeen = true;
            break;
        }
        if (shared_->finishing || std::chrono::steady_clock::now() >= until) {
            break;
        }
        shared_->wake.wait_for(lock, std::chrono::milliseconds(20));
    }

    std::unique_lock lock(shared_->mutex);
    while (!shared_->finishing) {
        // With no launch yet, the loop just goes round, so a program started later gets its signal
        // within about 200 ms.
        if (!shared_->launches.empty()) {
            shared_->ending = true;
            ::kill(shared_->launches.back().pid, SIGTERM);
        }
        shared_->wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return shared_->finishing; });
    }
}

void LaunchEnder::Finish() {
    // After a first Finish() the thread is no longer joinable, so the destructor's call returns
    // here.
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        // Set under the mutex, so the change cannot slip in between Run()'s check and its wait and
        // leave the wake-up unnoticed.
        shared_->finishing = true;
    }
    shared_->wake.notify_all();
    thread_.join();
    SetLaunchObserver({});
}

bool LaunchEnder::readySeen() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->readySeen;
}

bool LaunchEnder::ending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->ending;
}

std::vector<LaunchRecord> LaunchEnder::launches() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->launches;
}

}  // namespace kanorive::test
