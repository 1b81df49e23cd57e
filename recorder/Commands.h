#pragma once

#include "recorder/CommandLine.h"
#include "recorder/Service.h"

namespace kanorive {

// The commands of kanorive-rec; each answers the program's exit status and throws UsageError for a usage or
// settings error. `check` is in recorder/Check.h.
int SearchCommand(const RecorderOptions& options, Catalogue& catalogue);
int EpisodesCommand(const RecorderOptions& options, Catalogue& catalogue);
int RecordCommand(const RecorderOptions& options, Catalogue& catalogue);
int LiveCommand(const RecorderOptions& options, Catalogue& catalogue);
int LivePlayCommand(const RecorderOptions& options, Catalogue& catalogue);
int LiveRecordCommand(const RecorderOptions& options, Catalogue& catalogue);
int LiveWatchCommand(const RecorderOptions& options, Catalogue& catalogue);
int ServeCommand(const RecorderOptions& options);

// The patterns of the command line and the keywords file, each checked; throws UsageError.
QStringList Patterns(const RecorderOptions& options);

}  // namespace kanorive
