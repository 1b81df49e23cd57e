#pragma once

#include <memory>

#include <QStringList>

#include "archive/Archive.h"
#include "catalogue/Live.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/Service.h"

namespace kanorive {

// Every programme of the area whose name or series name matches one of `patterns`, recorded as it airs
// until a stop signal: the guides read now, again every hour and after midnight, each programme booked once
// and claimed among the runs that share the archive, so that two watches never record it both.
void WatchLive(const RunOptions& options, Catalogue& catalogue, std::shared_ptr<const LiveConfig> config,
               QStringList patterns, Archive& archive, ProgressBoard& board);

}  // namespace kanorive
