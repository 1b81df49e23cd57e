/*
 * Plays a live station in ffplay and waits until the player ends. The live configuration gives the
 * area, the area gives the station, and the station's address is checked before the player is
 * looked up or started. Nothing is recorded, so no output folder or archive is prepared, and a
 * stop signal decides the exit status ahead of the player's own result.
 */
#include "catalogue/Live.h"
#include "commands/Commands.h"
#include "commands/LiveOperands.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "playback/Commands.h"
#include "playback/Launch.h"
#include "playback/StreamAddress.h"
#include "recording/Output.h"
#include "recording/StopSignals.h"

namespace kanorive {

int LivePlayCommand(const RecorderOptions& options, Catalogue& catalogue) {
    CatchStopSignals();
    const LiveConfig config = FetchLiveConfig(catalogue, options.retries);
    const LiveArea& area = ChosenArea(config, options, catalogue.settings);
    const LiveStation& station = StationNamed(area, options.station);
    if (!IsPlayableStreamAddress(station.streamUrl)) {
        throw Error(NoPlayableStreamMessage(station.name));
    }
    const QString ffplay = FindTool(QStringLiteral("ffplay"));
    const QString title = station.name + u' ' + (area.areaJp.isEmpty() ? area.area : area.areaJp);
    LaunchHooks hooks;
    // One player runs at a time, so slot 0 serves; both hooks have to name the same slot for the
    // release to match the hold.
    hooks.onStarted = [](pid_t pid) { HoldRunning(0, pid); };
    hooks.onEnded = [](pid_t) { ReleaseRunning(0); };
    const LaunchResult result =
        RunHiddenAndWait(ffplay,
                         QStringList{QStringLiteral("-window_title"), title} +
                             FFplayArguments(QString(), station.streamUrl, catalogue.settings.caFile),
                         hooks);
    if (!result.started) {
        throw Error(Text::tr("ffplay could not be started"));
    }
    // Asked before the player's result, so ending by SIGINT, signal 2, gives 130 rather than 0 or
    // 1.
    if (const int signalNumber = StopSignal()) {
        return 128 + signalNumber;
    }
    return result.succeeded ? 0 : 1;
}

namespace {

// With recordOnly set, TakeLiveOperands refuses the command, since play is not a recording action.
void TakeLivePlayOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    TakeLiveOperands(options, LiveAction::Play, operands, given.recordOnly);
}

}  // namespace

const Command& LivePlayEntry() {
    static const Command kCommand{
        .name = QStringLiteral("live"),
        .action = QStringLiteral("play"),
        .options = {QStringLiteral("--area"), QStringLiteral("--retries")},
        .usage = QStringLiteral("  kanorive-rec live play STATION [--area AREA]\n"),
        .take = TakeLivePlayOperands,
        .run = LivePlayCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
