#include <QJsonArray>
#include <QJsonObject>

#include "catalogue/Live.h"
#include "commands/Commands.h"
#include "commands/LiveOperands.h"
#include "live/LiveGuide.h"
#include "recording/Progress.h"

namespace kanorive {
namespace {

// "20:05-20:55 name", or empty for none.
QString Slot(const std::optional<LiveEvent>& event) {
    return event ? SlotText(*event) : QString();
}

QJsonValue EventJson(const std::optional<LiveEvent>& event) {
    if (!event) {
        return QJsonValue::Null;
    }
    return QJsonObject{{QStringLiteral("id"), event->id},
                       {QStringLiteral("name"), event->name},
                       {QStringLiteral("series"), event->seriesName},
                       {QStringLiteral("series_id"), event->seriesId},
                       {QStringLiteral("start"), event->start ? event->start->Iso() : QString()},
                       {QStringLiteral("end"), event->end ? event->end->Iso() : QString()}};
}

}  // namespace

int LiveCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const LiveConfig config = FetchLiveConfig(catalogue, options.retries);
    const LiveArea& area = ChosenArea(config, options, catalogue.settings);
    const std::map<QString, StationNow> now = FetchNowOnAir(catalogue, config, area, options.retries);

    QJsonArray array;
    for (const LiveStation& station : area.stations) {
        const auto found = now.find(station.service);
        const StationNow guide = found == now.end() ? StationNow{} : found->second;
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("station"), station.name},
                                     {QStringLiteral("name"), guide.stationName},
                                     {QStringLiteral("area"), area.area},
                                     {QStringLiteral("present"), EventJson(guide.present)},
                                     {QStringLiteral("following"), EventJson(guide.following)}});
        } else {
            PrintLines({station.name, Slot(guide.present),
                        guide.present ? guide.present->seriesId : QString(), Slot(guide.following)});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

namespace {

void TakeLiveListOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    TakeLiveOperands(options, LiveAction::List, operands, given.recordOnly);
}

}  // namespace

const Command& LiveListEntry() {
    static const Command kCommand{
        .name = QStringLiteral("live"),
        .action = {},
        .options = {QStringLiteral("--area"), QStringLiteral("--json"), QStringLiteral("--retries")},
        .usage = QStringLiteral("  kanorive-rec live [--area AREA] [--json]\n"),
        .take = TakeLiveListOperands,
        .run = LiveCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
