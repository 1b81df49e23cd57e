// `kanorive-rec live watch`: every programme of the area whose name or series name matches, recorded as it
// airs, until the run is stopped.

#include <memory>

#include "archive/Archive.h"
#include "commands/Commands.h"
#include "commands/FollowOperands.h"
#include "commands/LiveOperands.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "live/LiveWatch.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"

namespace kanorive {

// Settles the patterns, the area and ffmpeg first, then prepares the output folder and the
// archive, tells what is watched and hands over to WatchLive for the rest of the run.
int LiveWatchCommand(const RecorderOptions& options, Catalogue& catalogue) {
    CatchStopSignals();
    const QStringList patterns = Patterns(options);
    // Shared, as WatchLive is handed the configuration too; the handle here keeps it alive beside
    // `area`, which is a reference and not a copy, to the end of the run.
    const auto config = std::make_shared<const LiveConfig>(FetchLiveConfig(catalogue, options.retries));
    const LiveArea& area = ChosenArea(*config, options, catalogue.settings);
    FindTool(QStringLiteral("ffmpeg"));
    PrepareOutputFolder(options.outputDir);
    // An empty path stands for no archive; otherwise TakeLiveOperands has filled in the default
    // when none was given.
    Archive archive(options.noArchive ? QString() : options.archivePath);
    OpenForRecording(archive);
    ProgressBoard board(false, options.quiet);
    QStringList stations;
    for (const LiveStation& station : area.stations) {
        stations << station.name;
    }
    // Joined for the message alone; WatchLive gets the patterns and the followed series as
    // separate lists.
    const QStringList watched = patterns + options.followedSeries;
    board.Result(Text::tr("watching  %1 (%2) for %3")
                     .arg(area.area, stations.join(QStringLiteral(", ")),
                          PrintableText(watched.join(QStringLiteral(" | ")))),
                 false);
    WatchLive(options, catalogue, config, {patterns, options.followedSeries, options.preferCatchup}, archive,
              board);
    // The run lasts until it is stopped, so the status comes from the signal alone: SIGINT, 2,
    // gives 130.
    return 128 + StopSignal();
}

namespace {

// TakeLiveOperands counts --followed as something to record, before TakeFollowed deals with it, so
// `live watch --followed` passes without a pattern.
void TakeLiveWatchOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    TakeLiveOperands(options, LiveAction::Watch, operands, given.recordOnly);
    TakeFollowed(options);
}

}  // namespace

// Shares the name `live` with the play and record entries; the action tells them apart.
const Command& LiveWatchEntry() {
    static const Command kCommand{
        .name = QStringLiteral("live"),
        .action = QStringLiteral("watch"),
        .options =
            QStringList{QStringLiteral("--keywords-file"), QStringLiteral("--area"),
                        QStringLiteral("--delay"), QStringLiteral("--margin"), QStringLiteral("-o"),
                        QStringLiteral("--output-dir"), QStringLiteral("--name"), QStringLiteral("--archive"),
                        QStringLiteral("--no-archive"), QStringLiteral("-q"), QStringLiteral("--quiet"),
                        QStringLiteral("-v"), QStringLiteral("--verbose"), QStringLiteral("--keep-partial"),
                        QStringLiteral("--retries"), QStringLiteral("--followed"),
                        QStringLiteral("--prefer-catchup")},
        .usage = QStringLiteral(
            "  kanorive-rec live watch [REGEX...] [--keywords-file FILE] [--area AREA] [-o DIR]\n"
            "                          [--name TEMPLATE] [--archive FILE | --no-archive] [--keep-partial]\n"
            "                          [--followed] [--prefer-catchup]\n"),
        .take = TakeLiveWatchOperands,
        .run = LiveWatchCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
