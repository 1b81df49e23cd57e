#pragma once

#include "cli/Command.h"

namespace kanorive {

// The commands of kanorive-rec, each defined in its own file, in the order --help lists them.
const CommandTable& AllCommands();

const Command& SearchEntry();
const Command& SeriesEntry();
const Command& FollowCommandEntry();  // "FollowEntry" is the follow list's line
const Command& UnfollowEntry();
const Command& FollowingEntry();
const Command& EpisodesEntry();
const Command& RecordEntry();
const Command& CheckEntry();
const Command& LiveListEntry();
const Command& LivePlayEntry();
const Command& LiveRecordEntry();
const Command& LiveWatchEntry();
const Command& ServeEntry();

}  // namespace kanorive
