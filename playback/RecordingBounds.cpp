#include "playback/RecordingBounds.h"

#include <algorithm>
#include <optional>

#include "core/StopFlag.h"
#include "core/Translation.h"

namespace kanorive {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kMinWallSeconds = 10 * 60;
constexpr double kWallShare = 3;
constexpr double kLengthShare = 1.5;
// Far above the service's own bit rates (48-128 kb/s), in bytes a second.
constexpr qint64 kMaxBytesPerSecond = 512 * 1000 / 8;
constexpr qint64 kSlackBytes = qint64(8) * 1024 * 1024;
constexpr auto kLookEvery = 100ms;
// A content id can claim any length; no programme lasts longer than a day (the longest live recording too),
// so a longer claim bounds the try as a day would, and the recording then fails its length check.
constexpr qint64 kLongestProgrammeSeconds = 24 * 3600;

// For tests only, never a promise to users: KANORIVE_TEST_WALL_SECONDS, a whole number of seconds, replaces
// the wall-time bound, so that a stream that stalls past it is seen in seconds rather than minutes.
std::optional<qint64> WallSecondsForTests() {
    static const std::optional<qint64> kSeconds = []() -> std::optional<qint64> {
        bool ok = false;
        const qint64 seconds = qEnvironmentVariable("KANORIVE_TEST_WALL_SECONDS").toLongLong(&ok);
        return ok && seconds > 0 ? std::optional<qint64>(seconds) : std::nullopt;
    }();
    return kSeconds;
}

}  // namespace

RecordingBounds RecordingBounds::ForProgramme(qint64 programmeSeconds) {
    const qint64 length = std::clamp<qint64>(programmeSeconds, 0, kLongestProgrammeSeconds);
    const qint64 wall =
        WallSecondsForTests().value_or(std::max(kMinWallSeconds, qint64(kWallShare * double(length))));
    RecordingBounds bounds;
    bounds.deadline = Clock::now() + std::chrono::seconds(wall);
    bounds.maxSeconds = kLengthShare * double(length);
    bounds.maxBytes = qint64(bounds.maxSeconds * double(kMaxBytesPerSecond)) + kSlackBytes;
    return bounds;
}

QString RunsPastProgrammeMessage() {
    return Text::tr("the stream runs past the programme's length");
}

QString DidNotEndInTimeMessage() {
    return Text::tr("the stream did not end in time");
}

DeadlineFlag::DeadlineFlag(const std::atomic<int>* stop, RecordingBounds::Clock::time_point deadline)
    : stop_(stop), deadline_(deadline), watcher_([this] { Watch(); }) {}

DeadlineFlag::~DeadlineFlag() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    watcher_.join();
}

void DeadlineFlag::Watch() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        if (Raised(stop_)) {
            raised_ = 1;
            return;
        }
        if (RecordingBounds::Clock::now() >= deadline_) {
            passed_ = true;
            raised_ = 1;
            return;
        }
        ended_.wait_for(lock, kLookEvery / 2);
    }
}

}  // namespace kanorive
