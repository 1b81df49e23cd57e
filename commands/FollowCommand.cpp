#include "commands/Commands.h"
#include "commands/FollowOperands.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

// The series title of a corner for the reader of the list; empty, with a warning, when the catalogue does
// not give it now (the corner is followed all the same: a course comes back each April).
QString CornerTitle(Catalogue& catalogue, const FollowId& id) {
    if (id.kind != FollowId::Kind::Corner) {
        return {};
    }
    try {
        const SeriesRecord series = Series(catalogue, {id.siteId, id.cornerSiteId}, 0, [](const QString&) {});
        const QString name = series.corner.cornerName.trimmed();
        return name.isEmpty() ? series.corner.title : series.corner.title + u' ' + name;
    } catch (const Error& e) {
        WarnOnStderr(Text::tr("%1 is followed without its title: %2").arg(id.Text(), e.Message()));
        return {};
    }
}

}  // namespace

int FollowCommand(const RecorderOptions& options, Catalogue& catalogue) {
    FollowList list = LoadedFollowList();
    for (const QString& text : options.followIds) {
        const FollowId id = *ReadFollowId(text);
        if (list.Contains(id)) {
            PrintText(stdout, Text::tr("%1 is followed already").arg(id.Text()) + u'\n');
            continue;
        }
        const QString title = CornerTitle(catalogue, id);
        list.Add(id, title);
        PrintLines({id.Text(), title});
    }
    list.Save();
    return 0;
}

namespace {

void TakeFollowIds(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    TakeFollowOperands(options, operands, given,
                       Text::tr("Usage: kanorive-rec follow SITE/CORNER|SERIES_ID ..."));
}

}  // namespace

const Command& FollowCommandEntry() {
    static const Command kCommand{
        .name = QStringLiteral("follow"),
        .action = {},
        .options = {},
        .usage = QStringLiteral("  kanorive-rec follow SITE/CORNER|SERIES_ID ...\n"),
        .take = TakeFollowIds,
        .run = FollowCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
