// `kanorive-rec live record`: a live station recorded now, for a time or to the end of the programme on air.

#include <chrono>
#include <optional>

#include <QDateTime>
#include <QFile>

#include "archive/Archive.h"
#include "catalogue/KeywordMatch.h"
#include "commands/Commands.h"
#include "commands/LiveOperands.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"

namespace kanorive {

using Clock = std::chrono::steady_clock;

namespace {

// The next programme of the station today whose name or series name matches, one on air included; throws
// Error when there is none.
LiveEvent NextMatching(Catalogue& catalogue, const LiveConfig& config, const LiveArea& area,
                       const LiveStation& station, const StationNow& onAir, const RecorderOptions& options) {
    // Comes before the guide is fetched, so a pattern rejected here costs no request.
    CheckPattern(options.programme);
    KeywordMatcher matcher;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (const LiveEvent& event :
         StationProgrammes(catalogue, config, area, station, {JapanNow().Date()}, options.retries, onAir)) {
        // Measured to the end of the recording window, so a programme already on air still counts
        // while more than kShortestReopen of it is left; exactly that much is too little. The time
        // is tested first, which spares ended programmes the match.
        if (WindowOf(event, options).toMs - nowMs <= 1000 * std::chrono::seconds(kShortestReopen).count() ||
            !ProgrammeMatches(event, matcher, options.programme)) {
            continue;
        }
        // A refused programme does not end the search: the reason goes to stderr and a later match
        // may still be taken.
        if (const QString refusal = ProgrammeRefusal(event, options, nowMs, nowMs + kDayMs);
            !refusal.isEmpty()) {
            WarnOnStderr(Text::tr("%1 %2 is passed over: %3")
                             .arg(station.name, PrintableText(DatedSlotText(event)), refusal));
            continue;
        }
        return event;
    }
    // Also the outcome when there were matches but each was refused or too near its end.
    throw Error(Text::tr("no programme on %1 matches \"%2\" for the rest of today")
                    .arg(station.name, PrintableText(options.programme)));
}

// The programme on air, for --until-end; throws Error when the guide does not say when it ends.
LiveEvent OnAirToTheEnd(const LiveStation& station, const StationNow& guide) {
    if (!guide.present || !guide.present->end) {
        throw Error(Text::tr("the guide does not say when the programme on air on %1 ends; use --for")
                        .arg(station.name));
    }
    return *guide.present;
}

// Throws Error when the programme on air may not be recorded to its end (ProgrammeRefusal; on air, it may
// start a day from now at the latest).
void CheckOnAirToTheEnd(const LiveStation& station, const LiveEvent& event, const RecorderOptions& options) {
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (const QString refusal = ProgrammeRefusal(event, options, nowMs, nowMs + kDayMs); !refusal.isEmpty()) {
        throw Error(Text::tr("the programme on air on %1, %2, is not recorded: %3")
                        .arg(station.name, PrintableText(event.name), refusal));
    }
}

// A plan for --for: from now for that long, with the programme on air for its tags and name.
LivePlan PlanForTime(const LiveArea& area, const LiveStation& station, const StationNow& guide,
                     const RecorderOptions& options) {
    LivePlan plan;
    plan.area = &area;
    plan.station = &station;
    // May be empty: a recording for a time needs no guide entry.
    plan.event = guide.present;
    plan.stationName = StationNameOr(guide.stationName, station);
    plan.start = JapanNow();
    plan.seconds = options.forSeconds;
    // Counted on the steady clock, so setting the system time during the recording does not move
    // the end; 600 seconds stay 600.
    plan.end = Clock::now() + std::chrono::seconds(plan.seconds);
    return plan;
}

}  // namespace

// Settles what to record, then checks the archive, waits if the programme lies ahead, and records.
// `event` carries the choice through: it is set for --programme and --until-end and stays empty
// for --for, which therefore skips the archive lookup and the wait. Answers 0 for a recording kept
// or one made before, 1 when nothing was kept, and 128 plus the number of a stop signal.
int LiveRecordCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const QDateTime runStart = QDateTime::currentDateTimeUtc();
    CatchStopSignals();
    const LiveConfig config = FetchLiveConfig(catalogue, options.retries);
    const LiveArea& area = ChosenArea(config, options, catalogue.settings);
    const LiveStation& station = StationNamed(area, options.station);
    FindTool(QStringLiteral("ffmpeg"));
    const std::map<QString, StationNow> now = FetchNowOnAir(catalogue, config, area, options.retries);
    const auto found = now.find(station.service);
    // A station the guide leaves out gets an empty entry: --for goes on without a programme, while
    // --until-end is refused in OnAirToTheEnd.
    const StationNow guide = found == now.end() ? StationNow{} : found->second;
    std::optional<LiveEvent> event;
    if (!options.programme.isEmpty()) {
        event = NextMatching(catalogue, config, area, station, guide, options);
    } else if (options.untilEnd) {
        event = OnAirToTheEnd(station, guide);
    }
    // Made after the programme is chosen, so a pattern without a match leaves no new folder
    // behind.
    const bool madeOutputFolder = PrepareOutputFolder(options.outputDir);
    Archive archive(options.noArchive ? QString() : options.archivePath);
    OpenForRecording(archive);
    ProgressBoard board(false, options.quiet);
    if (event && archive.Contains(event->id)) {
        board.Result(Text::tr("skipped   %1: recorded before").arg(PrintableText(event->name)), false);
        return 0;
    }
    // A broadcast kept before is told as such even once it has ended; one not kept is checked now.
    if (event && options.programme.isEmpty()) {
        // NextMatching has already put a --programme choice through the same ProgrammeRefusal
        // test, so this is for --until-end alone.
        try {
            CheckOnAirToTheEnd(station, *event, options);
        } catch (const Error&) {
            // Nothing will be recorded, so a folder this run made is taken away again; rmdir
            // leaves alone a folder with anything in it.
            if (madeOutputFolder) {
                ::rmdir(QFile::encodeName(options.outputDir).constData());
            }
            throw;
        }
    }
    if (event) {
        const LiveWindow window = WindowOf(*event, options);
        if (window.fromMs > QDateTime::currentMSecsSinceEpoch()) {
            // In an ISO time the date and the T fill the first 11 characters, so mid(11, 8) is the
            // clock time, such as 06:25:00.
            board.Result(Text::tr("waiting   %1 %2 %3 (recording from %4)")
                             .arg(station.name, SlotText(*event), PrintableText(event->name),
                                  LocalTime{window.fromMs, kJapanOffsetSeconds}.Iso().mid(11, 8)),
                         false);
            // A stop signal can end the wait early, which is why Stopping is asked before
            // recording.
            WaitUntilOrStopped(window.fromMs);
        }
    }
    // PlanForTime counts from the moment it is called, so the plan is made last, after the fetches
    // and the archive check.
    const LivePlan plan = event ? PlanForEvent(area, station, guide.stationName, *event, options)
                                : PlanForTime(area, station, guide, options);
    bool kept = false;
    if (!Stopping()) {
        // Fetching and checking take time, which can use up the rest of a programme and leave no
        // seconds to record.
        if (plan.seconds <= 0) {
            throw Error(Text::tr("the programme on air on %1 has ended").arg(station.name));
        }
        OutputFolders folders(options.outputDir, runStart);
        kept = RecordLive(plan, options, catalogue, folders, archive, board, 0, event.has_value());
        folders.RemoveEmptyMade();
    } else if (event) {
        board.Result(Text::tr("not started  %1").arg(PrintableText(event->name)), false);
    }
    // Comes after RemoveEmptyMade, so that empty subfolders do not keep the output folder from
    // going.
    if (madeOutputFolder) {
        ::rmdir(QFile::encodeName(options.outputDir).constData());
    }
    // A signal decides the status even when the recording was kept: SIGTERM, 15, gives 143.
    if (const int signalNumber = StopSignal()) {
        return 128 + signalNumber;
    }
    return kept ? 0 : 1;
}

namespace {

void TakeLiveRecordOperands(RecorderOptions& options, const QStringList& operands,
                            const GivenOptions& given) {
    TakeLiveOperands(options, LiveAction::Record, operands, given.recordOnly);
}

}  // namespace

// Built on the first call and kept for the life of the process, so the reference stays valid.
const Command& LiveRecordEntry() {
    static const Command kCommand{
        .name = QStringLiteral("live"),
        .action = QStringLiteral("record"),
        .options =
            QStringList{QStringLiteral("--area"), QStringLiteral("--for"), QStringLiteral("--until-end"),
                        QStringLiteral("--programme"), QStringLiteral("--delay"), QStringLiteral("--margin"),
                        QStringLiteral("-o"), QStringLiteral("--output-dir"), QStringLiteral("--name"),
                        QStringLiteral("--archive"), QStringLiteral("--no-archive"), QStringLiteral("-q"),
                        QStringLiteral("--quiet"), QStringLiteral("-v"), QStringLiteral("--verbose"),
                        QStringLiteral("--keep-partial"), QStringLiteral("--retries")},
        .usage = QStringLiteral(
            "  kanorive-rec live record STATION [--area AREA] (--for DURATION | --until-end | --programme "
            "REGEX)\n"
            "                           [-o DIR] [--name TEMPLATE] [--archive FILE | --no-archive] "
            "[--keep-partial]\n"),
        .take = TakeLiveRecordOperands,
        .run = LiveRecordCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
