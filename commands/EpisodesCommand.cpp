#include <QJsonArray>
#include <QJsonObject>

#include "catalogue/Addresses.h"
#include "commands/Commands.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

QString Clock(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

int EpisodesCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const SeriesRecord series = Series(catalogue, options.series, options.retries, WarnOnStderr);
    QJsonArray array;
    for (const EpisodeRecord& episode : series.episodes) {
        const QString start = episode.start ? PrintedTime(*episode.start) : QString();
        if (options.json) {
            array.append(QJsonObject{
                {QStringLiteral("id"), episode.id},
                {QStringLiteral("title"), episode.programTitle},
                {QStringLiteral("sub_title"), episode.subTitle},
                {QStringLiteral("start"), episode.start ? QJsonValue(episode.start->Iso()) : QJsonValue()},
                {QStringLiteral("duration_seconds"), episode.durationSec},
                {QStringLiteral("closed_at"),
                 episode.closedAt ? QJsonValue(episode.closedAt->Iso()) : QJsonValue()},
                {QStringLiteral("stream_url"), episode.streamUrl},
                {QStringLiteral("contents_id"), episode.contentsId}});
        } else {
            PrintLines({start, Clock(episode.durationSec), episode.programTitle, ClosingText(episode)});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

namespace {

void TakeEpisodesOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    if (operands.isEmpty() || operands.size() > 2 || given.recordOnly) {
        throw UsageError(Text::tr("Usage: kanorive-rec episodes SITE/CORNER [--json]"));
    }
    try {
        options.series = ReadCornerRef(operands);
    } catch (const CornerFormError& e) {
        throw UsageError(e.Message());
    }
}

}  // namespace

const Command& EpisodesEntry() {
    static const Command kCommand{
        .name = QStringLiteral("episodes"),
        .action = {},
        .options = {QStringLiteral("--json"), QStringLiteral("--retries")},
        .usage = QStringLiteral("  kanorive-rec episodes SITE/CORNER [--json]\n"),
        .take = TakeEpisodesOperands,
        .run = EpisodesCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
