#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "playback/Launch.h"

namespace kanorive::test {

// Ends a program that the code under test starts and then waits for on the calling thread (RunAndWait), so
// the wait can return. Watches every start through the launch observer; once `ready` holds (or `deadline`
// has passed), sends SIGTERM to the latest program started, again every 200 ms until Finish(): a program
// that starts slowly (sanitizers) may miss a single one and keep the test waiting for ever.
class LaunchEnder {
public:
    LaunchEnder(std::function<bool()> ready, std::chrono::milliseconds deadline);
    ~LaunchEnder();  // Finish()
    LaunchEnder(const LaunchEnder&) = delete;
    LaunchEnder& operator=(const LaunchEnder&) = delete;

    // Stops sending, joins the thread and removes the observer. Call it once the wait has returned.
    void Finish();

    bool readySeen() const;
    // Set just before the first SIGTERM goes out: a wait that returns while this is still false ended
    // without it.
    bool ending() const;
    std::vector<LaunchRecord> launches() const;

private:
    struct Shared;
    void Run(std::function<bool()> ready, std::chrono::milliseconds deadline);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace kanorive::test
