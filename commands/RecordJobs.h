#pragma once

// Which episodes a record run records: the corners its keywords match in the new arrivals and those it names,
// then of each corner's series the episodes --since and --newest leave, less those listed before, in the
// archive (or their broadcast), gone from the catalogue, reruns to skip or with a file outside the output
// folder. Each one passed over is told to the run's report.

#include <optional>
#include <set>
#include <vector>

#include <QDateTime>
#include <QString>

#include "archive/Archive.h"
#include "archive/SchoolYear.h"
#include "cli/CommandLine.h"
#include "commands/RecordReport.h"
#include "recording/CatchUpJob.h"
#include "recording/Output.h"
#include "recording/RunOptions.h"
#include "recording/Service.h"

namespace kanorive::record {

// The corners to record: those of the new arrivals that a keyword matches, then the named ones. `matched`
// says of each keyword whether it matched a corner (all true when the new arrivals could not be had).
std::vector<CornerRecord> Corners(const RecorderOptions& options, const std::vector<Keyword>& keywords,
                                  Catalogue& catalogue, RunReport& report, std::vector<bool>& matched);

// What the run knows of the episodes it lists, from one corner to the next.
struct Listing {
    const RecorderOptions& options;
    const Archive& archive;
    OutputFolders& folders;
    RunReport& report;
    std::set<QString> seenEpisodes;
    std::set<QString> takenNames;
    BroadcastBook book;  // what the archive holds, then what the run records
    qint64 now = QDateTime::currentMSecsSinceEpoch();
};

// The episodes of the corners to record, those leaving the catalogue soonest first.
std::vector<Job> Jobs(const std::vector<CornerRecord>& corners, Catalogue& catalogue, Listing& listing);

}  // namespace kanorive::record
