#include "commands/Commands.h"

namespace kanorive {

const CommandTable& AllCommands() {
    static const CommandTable kCommands{
        &SearchEntry(),        &SeriesEntry(),   &EpisodesEntry(),   &RecordEntry(),    &CheckEntry(),
        &LiveListEntry(),      &LivePlayEntry(), &LiveRecordEntry(), &LiveWatchEntry(), &ServeEntry(),
        &FollowCommandEntry(), &UnfollowEntry(), &FollowingEntry()};
    return kCommands;
}

}  // namespace kanorive
