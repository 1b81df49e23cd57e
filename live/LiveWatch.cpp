#include "live/LiveWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "archive/Archive.h"
#include "catalogue/KeywordMatch.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kGuideRefreshMs = 3600 * 1000;
constexpr qint64 kRetryGuideMs = 60 * 1000;
constexpr qint64 kShortestWindowMs = 2000;
// Today's and tomorrow's guides list nothing that starts later than this from now.
constexpr qint64 kBookingAheadMs = 2 * kDayMs;

// A broadcast event claimed among the kanorive-rec runs that share an archive, so that two watches never
// record it both: an open-file-description lock on one byte of "<archive>.live-lock", at an offset made from
// the event's id. The lock ends with the claim, or with the process however it ends; the file stays empty.
class EventClaim {
public:
    EventClaim(const QString& archivePath, const QString& eventId) {
        if (archivePath.isEmpty()) {
            held_ = true;  // no archive: nothing shared to claim it in
            return;
        }
        fd_ = ::open(QFile::encodeName(archivePath + u".live-lock").constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0) {
            return;
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t(Fnv1a(eventId.toUtf8()) >> 2);  // below the largest offset
        lock.l_len = 1;
        held_ = ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~EventClaim() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    EventClaim(const EventClaim&) = delete;
    EventClaim& operator=(const EventClaim&) = delete;

    bool Held() const { return held_; }

private:
    static quint64 Fnv1a(const QByteArray& bytes) {
        quint64 hash = 14695981039346656037ULL;
        for (const char byte : bytes) {
            hash = (hash ^ quint8(byte)) * 1099511628211ULL;
        }
        return hash;
    }

    int fd_ = -1;
    bool held_ = false;
};

// One programme to record, with what its recording needs of the configuration it was found in.
struct Booking {
    std::shared_ptr<const LiveConfig> config;
    const LiveArea* area = nullptr;
    const LiveStation* station = nullptr;
    QString stationName;
    LiveEvent event;
    LiveWindow window;
    bool started = false;
};

// The job slots of the recordings that run at once: each has its own slot among the stop signal's pids.
class Slots {
public:
    std::optional<size_t> Take() {
        std::lock_guard lock(mutex_);
        for (size_t slot = 0; slot < taken_.size(); ++slot) {
            if (!taken_[slot]) {
                taken_[slot] = true;
                return slot;
            }
        }
        return std::nullopt;
    }
    void Give(size_t slot) {
        std::lock_guard lock(mutex_);
        taken_[slot] = false;
    }

private:
    std::mutex mutex_;
    std::array<bool, kMaxJobs> taken_{};
};

class Watch {
public:
    Watch(const RunOptions& options, Catalogue& catalogue, std::shared_ptr<const LiveConfig> config,
          WatchTargets targets, Archive& archive, ProgressBoard& board)
        : firstConfig_(std::move(config)),
          options_(options),
          catalogue_(catalogue),
          targets_(std::move(targets)),
          matchers_(size_t(targets_.patterns.size())),
          archive_(archive),
          board_(board),
          folders_(options.outputDir, QDateTime::currentDateTimeUtc()) {}

    // Until a stop signal: the guides read now, again every hour and after midnight, and each booking
    // started when its window opens.
    void Run() {
        qint64 nextRead = 0;
        QString readFor;  // Japan's date of the last reading
        while (!Stopping()) {
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            const QString today = JapanNow().Date();
            if (nowMs >= nextRead || today != readFor) {
                nextRead = nowMs + (ReadGuides(today) ? kGuideRefreshMs : kRetryGuideMs);
                readFor = today;
            }
            StartDue();
            Reap();
            WaitUntilOrStopped(std::min(nextRead, NextStart()));
        }
        for (Running& recording : recordings_) {
            recording.thread.join();
        }
        folders_.RemoveEmptyMade();
    }

private:
    // Books every matching programme of today and tomorrow that is not booked, recorded or over. Answers
    // whether the configuration and the area could be had.
    bool ReadGuides(const QString& today) {
        try {
            // The configuration the command started with is read for the first time only.
            std::shared_ptr<const LiveConfig> config = std::exchange(firstConfig_, nullptr);
            if (!config) {
                config = std::make_shared<const LiveConfig>(FetchLiveConfig(catalogue_, options_.retries));
            }
            Book(config, today);
            return true;
        } catch (const Error& e) {  // the configuration, or the area gone from it
            board_.Warn(Text::tr("%1; trying again in a minute").arg(e.Message()));
            return false;
        }
    }

    void Book(const std::shared_ptr<const LiveConfig>& config, const QString& today) {
        const LiveArea& area = ChosenArea(*config, options_, catalogue_.settings);
        const QString tomorrow = QDate::fromString(today, Qt::ISODate).addDays(1).toString(Qt::ISODate);
        const std::map<QString, StationNow> now = FetchNowOnAir(catalogue_, *config, area, options_.retries);
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        for (const LiveStation& station : area.stations) {
            const auto found = now.find(station.service);
            const StationNow onAir = found == now.end() ? StationNow{} : found->second;
            const QString& stationName = onAir.stationName;
            for (const LiveEvent& event : StationProgrammes(catalogue_, *config, area, station,
                                                            {today, tomorrow}, options_.retries, onAir)) {
                const LiveWindow window = WindowOf(event, options_);
                if (const auto booked = bookings_.find(event.id); booked != bookings_.end()) {
                    if (!booked->second.started) {  // the guide may have moved it
                        booked->second.event = event;
                        booked->second.window = window;
                    }
                    continue;
                }
                if (window.toMs - nowMs < kShortestWindowMs || !Matches(event) || RecordedBefore(event) ||
                    Refused(station, event, nowMs) || LeftToTheCatchup(station, event)) {
                    continue;
                }
                bookings_.emplace(event.id,
                                  Booking{config, &area, &station, stationName, event, window, false});
                board_.Result(
                    Text::tr("booked    %1 %2").arg(station.name, PrintableText(DatedSlotText(event))),
                    false);
            }
        }
    }

    // Whether the programme is not to be booked (ProgrammeRefusal; it must start within today's and
    // tomorrow's guides); the first time, the board says why.
    bool Refused(const LiveStation& station, const LiveEvent& event, qint64 nowMs) {
        const QString refusal = ProgrammeRefusal(event, options_, nowMs, nowMs + kBookingAheadMs);
        if (!refusal.isEmpty() && refused_.insert(event.id).second) {
            board_.Warn(Text::tr("not booked  %1 %2: %3")
                            .arg(station.name, PrintableText(DatedSlotText(event)), refusal));
        }
        return !refusal.isEmpty();
    }

    bool Matches(const LiveEvent& event) {
        if (!event.seriesId.isEmpty() && targets_.seriesIds.contains(event.seriesId, Qt::CaseInsensitive)) {
            return true;
        }
        for (qsizetype i = 0; i < targets_.patterns.size(); ++i) {
            if (ProgrammeMatches(event, matchers_[size_t(i)], targets_.patterns[i])) {
                return true;
            }
        }
        return false;
    }

    // Whether the archive holds the broadcast, recorded live or from the catch-up; the first time, the board
    // says so.
    bool RecordedBefore(const LiveEvent& event) {
        if (!archive_.ContainsBroadcast(event.id)) {
            return false;
        }
        if (refused_.insert(event.id).second) {
            board_.Result(Text::tr("skipped   %1: recorded before").arg(PrintableText(event.name)), false);
        }
        return true;
    }

    // With --prefer-catchup: whether the guide announces the broadcast's catch-up audio, which the daily run
    // records then; the first time, the board says so.
    bool LeftToTheCatchup(const LiveStation& station, const LiveEvent& event) {
        if (!targets_.preferCatchup || event.audio.empty()) {
            return false;
        }
        if (refused_.insert(event.id).second) {
            board_.Result(Text::tr("not booked  %1 %2: the catch-up will carry it")
                              .arg(station.name, PrintableText(DatedSlotText(event))),
                          false);
        }
        return true;
    }

    qint64 NextStart() const {
        qint64 next = std::numeric_limits<qint64>::max();
        for (const auto& [id, booking] : bookings_) {
            if (!booking.started) {
                next = std::min(next, booking.window.fromMs);
            }
        }
        // Finished recordings are reaped within a second.
        return std::min(next, QDateTime::currentMSecsSinceEpoch() + (recordings_.empty() ? 60000 : 1000));
    }

    void StartDue() {
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        for (auto& entry : bookings_) {
            Booking& booking = entry.second;
            if (booking.started || booking.window.fromMs > nowMs) {
                continue;
            }
            booking.started = true;
            if (booking.window.toMs - nowMs < kShortestWindowMs) {
                continue;
            }
            auto done = std::make_shared<std::atomic<bool>>(false);
            recordings_.push_back({std::thread([this, &booking, done] {
                                       Record(booking);
                                       *done = true;
                                   }),
                                   done, &booking});
        }
    }

    // Recordings that ended are joined, and bookings whose windows have closed forgotten once nothing runs
    // for them; the archive remembers what was kept.
    void Reap() {
        std::erase_if(recordings_, [](Running& recording) {
            if (!*recording.done) {
                return false;
            }
            recording.thread.join();
            return true;
        });
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        std::erase_if(bookings_, [&](const auto& entry) {
            return entry.second.started && entry.second.window.toMs < nowMs &&
                   std::none_of(recordings_.begin(), recordings_.end(),
                                [&](const Running& recording) { return recording.booking == &entry.second; });
        });
    }

    void Record(const Booking& booking) {
        const QString name = PrintableText(booking.event.name);
        const EventClaim claim(archive_.Path(), booking.event.id);
        if (!claim.Held()) {
            board_.Result(Text::tr("skipped   %1: another kanorive-rec is recording it").arg(name), false);
            return;
        }
        try {
            archive_.Load();  // what another run kept meanwhile
        } catch (const Error& e) {
            board_.Warn(e.Message());
        }
        if (archive_.ContainsBroadcast(booking.event.id)) {
            board_.Result(Text::tr("skipped   %1: recorded before").arg(name), false);
            return;
        }
        const std::optional<size_t> slot = slots_.Take();
        if (!slot) {
            board_.Result(Text::tr("failed    %1: %2 recordings run already").arg(name).arg(kMaxJobs), true);
            return;
        }
        try {
            Catalogue own(catalogue_.settings);  // an HTTP client of its own for the cover art
            const LivePlan plan =
                PlanForEvent(*booking.area, *booking.station, booking.stationName, booking.event, options_);
            board_.Result(Text::tr("recording %1 %2").arg(booking.station->name, name), false);
            RecordLive(plan, options_, own, folders_, archive_, board_, *slot, true);
        } catch (const std::exception& e) {
            board_.Result(Text::tr("failed    %1: %2").arg(name, QString::fromUtf8(e.what())), true);
        }
        slots_.Give(*slot);
    }

    std::shared_ptr<const LiveConfig> firstConfig_;
    const RunOptions& options_;
    Catalogue& catalogue_;
    const WatchTargets targets_;
    std::vector<KeywordMatcher> matchers_;  // one a pattern
    Archive& archive_;
    ProgressBoard& board_;
    OutputFolders folders_;
    Slots slots_;
    std::map<QString, Booking> bookings_;  // by broadcast event id; a running recording holds its own
    std::set<QString> refused_;            // the event ids the board has said it does not book
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        const Booking* booking = nullptr;
    };
    std::list<Running> recordings_;
};

}  // namespace

void WatchLive(const RunOptions& options, Catalogue& catalogue, std::shared_ptr<const LiveConfig> config,
               WatchTargets targets, Archive& archive, ProgressBoard& board) {
    Watch(options, catalogue, std::move(config), std::move(targets), archive, board).Run();
}

}  // namespace kanorive
