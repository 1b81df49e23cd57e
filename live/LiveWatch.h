#pragma once

#include <memory>

#include <QStringList>

#include "archive/Archive.h"
#include "catalogue/Live.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/Service.h"

namespace kanorive {

// What the watch books: the programmes whose name or series name a pattern matches, and those of the
// followed series (by the guides' series id, whatever the station or the name). With preferCatchup, not a
// broadcast whose catch-up audio the guide announces: the daily run takes that from the catch-up.
struct WatchTargets {
    QStringList patterns;
    QStringList seriesIds;
    bool preferCatchup = false;
};

// Every programme of the area that `targets` name, recorded as it airs until a stop signal: the guides read
// now, again every hour and after midnight, each programme booked once and claimed among the runs that share
// the archive, so that two watches never record it both; a broadcast the archive holds under either of its
// ids (recorded from the catch-up, too) is not recorded again.
void WatchLive(const RunOptions& options, Catalogue& catalogue, std::shared_ptr<const LiveConfig> config,
               WatchTargets targets, Archive& archive, ProgressBoard& board);

}  // namespace kanorive
