#include <QJsonArray>
#include <QJsonObject>

#include "commands/Commands.h"
#include "commands/FollowOperands.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/UsageError.h"

namespace kanorive {

// The followed corners and series, one line each: the id, what it is and its title.
int FollowingCommand(const RecorderOptions& options) {
    const FollowList list = LoadedFollowList();
    QJsonArray array;
    for (const FollowEntry& entry : list.Entries()) {
        const bool corner = entry.id.kind == FollowId::Kind::Corner;
        const QString kind = corner ? QStringLiteral("corner") : QStringLiteral("series");
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("id"), entry.id.Text()},
                                     {QStringLiteral("kind"), kind},
                                     {QStringLiteral("title"), entry.title}});
        } else {
            PrintLines({entry.id.Text(), corner ? Text::tr("catch-up") : Text::tr("on air"), entry.title});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

namespace {

void TakeFollowingOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    if (!operands.isEmpty() || given.recordOnly || given.count > (options.json ? 1 : 0)) {
        throw UsageError(Text::tr("Usage: kanorive-rec following [--json]"));
    }
}

}  // namespace

const Command& FollowingEntry() {
    static const Command kCommand{
        .name = QStringLiteral("following"),
        .action = {},
        .options = {QStringLiteral("--json")},
        .usage = QStringLiteral("  kanorive-rec following [--json]\n"),
        .take = TakeFollowingOperands,
        .run = nullptr,
        .runAlone = FollowingCommand,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
