#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QString>

namespace kanorive {

// How far one try at recording a catch-up programme may go, from the programme's length: a stream that
// never ends, or runs on far past the programme, fails instead of taking the run, or the disk, with it.
struct RecordingBounds {
    using Clock = std::chrono::steady_clock;

    Clock::time_point deadline;  // fetching and writing end by then
    double maxSeconds = 0;       // of audio written
    qint64 maxBytes = 0;         // written, the stream fetched ahead or the recording

    // The bounds of a try that starts now at a programme of `programmeSeconds`: max(10 minutes, 3x the
    // length) of wall time, 1.5x the length of audio, and that at 512 kb/s plus 8 MiB of bytes.
    static RecordingBounds ForProgramme(qint64 programmeSeconds);

    bool PastDeadline() const { return Clock::now() >= deadline; }
    bool PastLength(double seconds) const { return seconds > maxSeconds; }
    bool PastSize(qint64 bytes) const { return bytes > maxBytes; }
};

// The failure reasons for a stream past its bounds.
QString RunsPastProgrammeMessage();
QString DidNotEndInTimeMessage();

// A flag raised once `stop` is (when given) or once `deadline` passes, whichever comes first, for requests
// that end on a flag. Looks a few times a second.
class DeadlineFlag {
public:
    DeadlineFlag(const std::atomic<int>* stop, RecordingBounds::Clock::time_point deadline);
    ~DeadlineFlag();
    DeadlineFlag(const DeadlineFlag&) = delete;
    DeadlineFlag& operator=(const DeadlineFlag&) = delete;

    const std::atomic<int>* Flag() const { return &raised_; }
    // Whether the deadline raised it (rather than `stop`).
    bool Passed() const { return passed_.load(); }

private:
    void Watch();

    const std::atomic<int>* stop_;
    const RecordingBounds::Clock::time_point deadline_;
    std::atomic<int> raised_{0};
    std::atomic<bool> passed_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::thread watcher_;
};

}  // namespace kanorive
