#include "commands/Commands.h"

namespace kanorive {

const CommandTable& AllCommands() {
    static const CommandTable commands{&SearchEntry(),     &EpisodesEntry(),  &RecordEntry(),
                                       &CheckEntry(),      &LiveListEntry(),  &LivePlayEntry(),
                                       &LiveRecordEntry(), &LiveWatchEntry(), &ServeEntry()};
    return commands;
}

}  // namespace kanorive
