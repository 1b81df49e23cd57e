#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include <QString>

#include "archive/Archive.h"
#include "catalogue/Live.h"
#include "core/JapanTime.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/Service.h"

namespace kanorive {

// With less than this left of the plan, a stream that broke off is not opened again.
inline constexpr std::chrono::seconds kShortestReopen{2};

// What is to be recorded, from when to when.
struct LivePlan {
    const LiveArea* area = nullptr;
    const LiveStation* station = nullptr;
    std::optional<LiveEvent> event;  // the programme, when the guide says
    QString stationName;             // as the guide names it, else "NHK <station>"
    LocalTime start;                 // names the file and dates it: the programme's start, or now
    std::chrono::steady_clock::time_point end;
    qint64 seconds = 0;  // planned length from now; not positive when there is nothing left to record
};

// When a programme is on the live stream, widened by the margin: from its start plus the delay less the
// margin to its end plus the delay and the margin, in milliseconds since the epoch.
struct LiveWindow {
    qint64 fromMs = 0;
    qint64 toMs = 0;
};
LiveWindow WindowOf(const LiveEvent& event, const RunOptions& options);

// The longest a programme may last to be recorded, as --for allows.
inline constexpr qint64 kLongestProgrammeMs = qint64(24) * 3600 * 1000;
inline constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;

// Why the programme is not to be recorded, or empty when it may be: it has no start or end, ends before it
// starts, lasts over a day, has ended (its window has closed by `nowMs`), or starts after `latestStartMs`.
QString ProgrammeRefusal(const LiveEvent& event, const RunOptions& options, qint64 nowMs,
                         qint64 latestStartMs);

// "2026-05-10 20:05-20:55 name", or with the end's date too when it is another: "2026-05-10
// 23:30-2026-05-11 00:30 name".
QString DatedSlotText(const LiveEvent& event);

// "NHK R1" when the guide gives the station no name.
QString StationNameOr(const QString& guideName, const LiveStation& station);

// A plan recording `event` (with a start and an end) from now to the end of its window.
LivePlan PlanForEvent(const LiveArea& area, const LiveStation& station, const QString& stationName,
                      const LiveEvent& event, const RunOptions& options);

// The area's station of that name, in any case; throws UsageError naming the stations there are.
const LiveStation& StationNamed(const LiveArea& area, const QString& name);

// Records the plan into its file under the output folder, with tags and cover art, keeps its event in the
// archive when `keepEvent`, and tells the board how it ended. `slot`, below kMaxJobs, is the recording's
// own among those that run at once. Answers whether the recording was kept.
bool RecordLive(const LivePlan& plan, const RunOptions& options, Catalogue& catalogue, OutputFolders& folders,
                Archive& archive, ProgressBoard& board, size_t slot, bool keepEvent);

// Opens the archive for a recording run; one that cannot be used is a settings error (UsageError).
void OpenForRecording(Archive& archive);

// Sleeps until `epochMs` by the clock, waking early when a stop signal came.
void WaitUntilOrStopped(qint64 epochMs);

}  // namespace kanorive
