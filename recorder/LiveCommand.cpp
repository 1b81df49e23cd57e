/*
 * Lists what the stations of a live area have on air and plays one of them, and supplies the
 * configuration, area, guide and matching helpers for live commands. Both commands fetch the
 * configuration first and choose the area from it; the listing then adds the now-on-air guide,
 * while playing needs only the station's stream address. A failed configuration or an unknown area
 * ends the command, but a failed guide costs only a warning and leaves gaps. Areas and stations
 * are used by reference, so the configuration must outlive them.
 */
#include <algorithm>
#include <iterator>

#include <QJsonArray>
#include <QJsonObject>

#include "catalogue/Live.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "playback/Commands.h"
#include "playback/Launch.h"
#include "playback/StreamAddress.h"
#include "recorder/Commands.h"
#include "recorder/LiveGuide.h"
#include "recorder/LiveRecording.h"
#include "recorder/Output.h"
#include "recorder/Progress.h"
#include "recorder/StopSignals.h"
#include "recorder/UsageError.h"

namespace kanorive {
namespace {

// "20:05-20:55 name", or empty for none.
QString Slot(const std::optional<LiveEvent>& event) {
    return event ? SlotText(*event) : QString();
}

// No event becomes a JSON null, while an event without a start or end keeps the key with an empty
// string, so readers find the same keys in each event.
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

QString SlotText(const LiveEvent& event) {
    const auto clock = [](const std::optional<LocalTime>& time) {
        // Drops the first 11 characters, so "2024-05-01 20:05" leaves "20:05"; an unknown time
        // shows as "?".
        return time ? time->DateHourMinute().mid(11) : QStringLiteral("?");
    };
    return clock(event.start) + u'-' + clock(event.end) + u' ' + event.name;
}

// A match on either name is enough. Empty names are left out first, so a pattern that accepts
// empty text cannot match a programme for a name it lacks.
bool ProgrammeMatches(const LiveEvent& event, KeywordMatcher& matcher, const QString& pattern) {
    return (!event.name.isEmpty() && matcher.Matches(event.name, pattern)) ||
           (!event.seriesName.isEmpty() && matcher.Matches(event.seriesName, pattern));
}

// Gathers the day guides of the dates into one list in order of start. Each date fails on its own:
// its error becomes a warning and the other dates are still read. If at least one failed, the
// present and following programmes are added once, after the loop, to fill in.
std::vector<LiveEvent> StationProgrammes(Catalogue& catalogue, const LiveConfig& config, const LiveArea& area,
                                         const LiveStation& station, const QStringList& dates, int retries,
                                         const StationNow& onAir) {
    std::vector<LiveEvent> events;
    bool fallBack = false;
    for (const QString& date : dates) {
        const QString what = Text::tr("the day guide of %1 for %2").arg(station.name, date);
        try {
            const std::string url =
                DayGuideUrl(config, station.service, area.areaKey, date, catalogue.settings);
            if (url.empty()) {
                // Thrown to the catch at the end of this loop body, so a missing address is
                // treated like a failed fetch.
                throw Error(Text::tr("%1: the configuration gives no usable address").arg(what));
            }
            // Its failure names `what`.
            const QByteArray body = FetchBody(catalogue, url, what, retries, kMaxGuideBytes);
            std::vector<LiveEvent> day;
            try {
                day = ReadDayGuide(body, station.service);
            } catch (const Error& e) {
                // The reader's message does not get the station and date from here by itself, so
                // they are put in front.
                throw Error(what + u": " + e.Message());
            }
            std::move(day.begin(), day.end(), std::back_inserter(events));
        } catch (const Error& e) {
            WarnOnStderr(Text::tr("%1; going by what is on air now and next").arg(e.Message()));
            fallBack = true;
        }
    }
    if (fallBack) {
        for (const std::optional<LiveEvent>& event : {onAir.present, onAir.following}) {
            // The sort below reads the start without checking it, so an event lacking one must not
            // get in; the id is what the removal of duplicates compares.
            if (event && event->start && event->end && !event->id.isEmpty()) {
                events.push_back(*event);
            }
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const LiveEvent& a, const LiveEvent& b) {
        return a.start->instantMs < b.start->instantMs;
    });
    // Only neighbours are compared, which is why the sort comes first. Being stable, it leaves a
    // day guide's entry ahead of the fallback's entry with the same start, so of two such
    // neighbours with one id the guide's is kept.
    events.erase(std::unique(events.begin(), events.end(),
                             [](const LiveEvent& a, const LiveEvent& b) { return a.id == b.id; }),
                 events.end());
    return events;
}

// The area the user asked for, by --area, the setting, or the default.
const LiveArea& ChosenArea(const LiveConfig& config, const RecorderOptions& options,
                           const MachineSettings& settings) {
    // The first that is not empty wins: the command line, then the setting, then the default.
    const QString name = !options.area.isEmpty()    ? options.area
                         : !settings.area.isEmpty() ? settings.area
                                                    : QString::fromLatin1(kDefaultLiveArea);
    const LiveArea* area = config.Area(name);
    if (!area) {
        throw UsageError(Text::tr("There is no live radio area \"%1\"; the areas are %2")
                             .arg(name, config.AreaNames().join(QStringLiteral(", "))));
    }
    return *area;
}

// Errors pass to the caller here, unlike those of the now-on-air guide: without the configuration
// there are no stations to work with.
LiveConfig FetchLiveConfig(Catalogue& catalogue, int retries) {
    return ReadLiveConfig(FetchBody(catalogue, LiveConfigUrl(catalogue.settings),
                                    Text::tr("the live radio configuration"), retries, kMaxGuideBytes));
}

// The now-on-air guide of the area; without one (told on standard error) nothing is known to be on air.
std::map<QString, StationNow> FetchNowOnAir(Catalogue& catalogue, const LiveConfig& config,
                                            const LiveArea& area, int retries) {
    const std::string url =
        GuideUrl(config.nowOnAirTemplate, {{QStringLiteral("area"), area.areaKey}}, catalogue.settings);
    try {
        if (url.empty()) {
            // Caught just below, so a missing address and a failed fetch both end in a warning and
            // an empty map.
            throw Error(Text::tr("the configuration gives no usable now-on-air address"));
        }
        return ReadNowOnAir(
            FetchBody(catalogue, url, Text::tr("the now-on-air guide"), retries, kMaxGuideBytes),
            JapanNow().instantMs);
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
        const auto found = now.find(station.service);
        // A station the guide does not mention gets an empty entry, so it is still listed, with
        // blank fields or nulls.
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
        // Printed once, after the loop, so the output is a single JSON array, and an empty one
        // when the area has no stations; plain lines go out station by station.
        PrintJson(array);
    }
    return 0;
}

int LivePlayCommand(const RecorderOptions& options, Catalogue& catalogue) {
    // Done before the first fetch, so that a stop signal during the fetches is caught as well.
    CatchStopSignals();
    const LiveConfig config = FetchLiveConfig(catalogue, options.retries);
    const LiveArea& area = ChosenArea(config, options, catalogue.settings);
    const LiveStation& station = StationNamed(area, options.station);
    if (!IsPlayableStreamAddress(station.streamUrl)) {
        throw Error(NoPlayableStreamMessage(station.name));
    }
    const QString ffplay = FindTool(QStringLiteral("ffplay"));
    const QString title = station.name + u' ' + (area.areaJp.isEmpty() ? area.area : area.areaJp);
    LaunchHooks hooks;
    // The player's pid is held in slot 0 only while it runs, so that a stop signal can be passed
    // on to it and not to a later process with the same pid.
    hooks.onStarted = [](pid_t pid) { HoldRunning(0, pid); };
    hooks.onEnded = [](pid_t) { ReleaseRunning(0); };
    const LaunchResult result =
        RunHiddenAndWait(ffplay,
                         QStringList{QStringLiteral("-window_title"), title} +
                             FFplayArguments(QString(), station.streamUrl, catalogue.settings.caFile),
                         hooks);
    if (!result.started) {
        throw Error(Text::tr("ffplay could not be started"));
    }
    // Asked before the player's own result, so a stopped run answers by its signal however the
    // player ended: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
    if (const int signalNumber = StopSignal()) {
        return 128 + signalNumber;
    }
    return result.succeeded ? 0 : 1;
}

}  // namespace kanorive
