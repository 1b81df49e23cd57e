/*
 * Fetches the live configuration once for the whole batch, then takes the recordings one at a
 * time: build the detail address, fetch the detail, write its notes into the file. What goes wrong
 * with one recording is told and the next still gets its turn, while a configuration that cannot
 * be had ends the batch before any file is touched.
 */
#include "commands/RecordingNotes.h"

#include "archive/RecordingTags.h"
#include "catalogue/BroadcastKey.h"
#include "catalogue/Live.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"

namespace kanorive {

void WriteNotesOfRecordings(const std::vector<MadeRecording>& made, Catalogue& catalogue, bool verbose,
                            const WarnFn& warn) {
    if (made.empty()) {
        return;
    }
    LiveConfig config;
    try {
        config = FetchLiveConfig(catalogue, 0);
    } catch (const Error& e) {
        if (verbose) {
            warn(Text::tr("no programme notes: %1").arg(e.Message()));
        }
        return;
    }
    for (const MadeRecording& recording : made) {
        // Asked before each fetch, so a stop leaves the remaining files without notes.
        if (Stopping()) {
            return;
        }
        const std::string url =
            ProgrammeDetailUrl(config, BroadcastKey(recording.contentsId), catalogue.settings);
        if (url.empty()) {
            continue;  // no detail address, or a content id that names no broadcast
        }
        TellFetch(catalogue, QString::fromStdString(url));
        try {
            const std::optional<LiveEvent> detail = FetchProgrammeDetail(*catalogue.http, url);
            if (!detail || detail->notes.IsEmpty()) {
                continue;
            }
            // A failed write comes back as text, empty meaning success, while a failed fetch
            // throws; both end in the same warning.
            if (const QString failure = WriteProgrammeNotes(recording.path, detail->notes);
                !failure.isEmpty()) {
                warn(Text::tr("no programme notes in \"%1\": %2").arg(recording.path, failure));
            }
        } catch (const Error& e) {
            warn(Text::tr("no programme notes in \"%1\": %2").arg(recording.path, e.Message()));
        }
    }
}

}  // namespace kanorive
