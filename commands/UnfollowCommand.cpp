/*
 * Takes ids off the stored follow list: TakeUnfollowIds passes the operands on to be read into the
 * options, and the command, set as runAlone with no run handler, removes them one by one and saves
 * the list once.
 */
#include "commands/Commands.h"
#include "commands/FollowOperands.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/UsageError.h"

namespace kanorive {

// Removes the ids from the list; exits with 1 when one of them was not followed.
int UnfollowCommand(const RecorderOptions& options) {
    FollowList list = LoadedFollowList();
    int status = 0;
    for (const QString& text : options.followIds) {
        // Each text in followIds must be one that ReadFollowId can read, as its result is used
        // directly.
        if (!list.Remove(*ReadFollowId(text))) {
            WarnOnStderr(Text::tr("%1 is not followed").arg(text));
            // A miss does not end the loop: the ids after it are still removed and the list is
            // still saved.
            status = 1;
        }
    }
    list.Save();
    return status;
}

namespace {

void TakeUnfollowIds(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    TakeFollowOperands(options, operands, given,
                       Text::tr("Usage: kanorive-rec unfollow SITE/CORNER|SERIES_ID ..."));
}

}  // namespace

const Command& UnfollowEntry() {
    static const Command kCommand{
        .name = QStringLiteral("unfollow"),
        .action = {},
        .options = {},
        .usage = QStringLiteral("  kanorive-rec unfollow SITE/CORNER|SERIES_ID ...\n"),
        .take = TakeUnfollowIds,
        .run = nullptr,
        .runAlone = UnfollowCommand,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
