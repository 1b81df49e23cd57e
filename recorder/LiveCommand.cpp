/*
 * Prints what is on air now and next on the stations of one live radio area, and holds the
 * fetching and choosing steps that live recording uses too. The configuration has to come first:
 * it gives the areas to choose from and the address template of the guide. The chosen area is a
 * reference got from that configuration, so callers keep the configuration for as long as they use
 * the area.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "catalogue/Live.h"
#include "core/Errors.h"
#include "recorder/Commands.h"
#include "recorder/LiveGuide.h"
#include "recorder/Progress.h"
#include "recorder/UsageError.h"

namespace kanorive {
namespace {

// "20:05-20:55 name", or empty for none.
QString Slot(const std::optional<LiveEvent>& event) {
    if (!event) {
        return {};
    }
    // Dropping 11 characters takes off "YYYY-MM-DD " and leaves "20:05". A time that is not known
    // shows as "?", as in "20:05-? name".
    const auto clock = [](const std::optional<LocalTime>& time) {
        return time ? time->DateHourMinute().mid(11) : QStringLiteral("?");
    };
    return clock(event->start) + u'-' + clock(event->end) + u' ' + event->name;
}

// No event gives null, but a missing time inside an event gives an empty string, unlike the null
// of the episode listing.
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

// The area the user asked for, by --area, the setting, or the default.
const LiveArea& ChosenArea(const LiveConfig& config, const RecorderOptions& options,
                           const MachineSettings& settings) {
    // The first name that is not empty wins, so an empty --area counts as none given.
    const QString name = !options.area.isEmpty()    ? options.area
                         : !settings.area.isEmpty() ? settings.area
                                                    : QString::fromLatin1(kDefaultLiveArea);
    const LiveArea* area = config.Area(name);
    if (!area) {
        throw UsageError(QStringLiteral("There is no live radio area \"%1\"; the areas are %2")
                             .arg(name, config.AreaNames().join(QStringLiteral(", "))));
    }
    return *area;
}

// Errors are let through, unlike those of the guide: without the configuration there is no station
// to list or record.
LiveConfig FetchLiveConfig(Catalogue& catalogue, int retries) {
    return ReadLiveConfig(FetchBody(catalogue, LiveConfigUrl(catalogue.settings),
                                    QStringLiteral("the live radio configuration"), retries));
}

// The now-on-air guide of the area; without one (told on standard error) nothing is known to be on air.
std::map<QString, StationNow> FetchNowOnAir(Catalogue& catalogue, const LiveConfig& config,
                                            const LiveArea& area, int retries) {
    const std::string url =
        GuideUrl(config.nowOnAirTemplate, {{QStringLiteral("area"), area.areaKey}}, catalogue.settings);
    try {
        // Thrown only to reach the handler below, so an unusable address ends in the same warning
        // as a failed fetch.
        if (url.empty()) {
            throw Error(QStringLiteral("the configuration gives no usable now-on-air address"));
        }
        return ReadNowOnAir(FetchBody(catalogue, url, QStringLiteral("the now-on-air guide"), retries));
    } catch (const Error& e) {
        WarnOnStderr(e.Message());
    }
    return {};
}

int LiveCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const LiveConfig config = FetchLiveConfig(catalogue, options.retries);
    const LiveArea& area = ChosenArea(config, options, catalogue.settings);
    const std::map<QString, StationNow> now = FetchNowOnAir(catalogue, config, area, options.retries);

    QJsonArray array;
    for (const LiveStation& station : area.stations) {
        // The guide is matched by `service`, not by the station's name. A station it lacks is
        // still listed, with empty guide values, and the order stays that of the configuration.
        const auto found = now.find(station.service);
        const StationNow guide = found == now.end() ? StationNow{} : found->second;
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("station"), station.name},
                                     {QStringLiteral("name"), guide.stationName},
                                     {QStringLiteral("area"), area.area},
                                     {QStringLiteral("present"), EventJson(guide.present)},
                                     {QStringLiteral("following"), EventJson(guide.following)}});
        } else {
            // Four fields are passed for each station, empty ones included, so a field keeps its
            // position when the guide knows nothing.
            PrintLines({station.name, Slot(guide.present),
                        guide.present ? guide.present->seriesId : QString(), Slot(guide.following)});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

}  // namespace kanorive
