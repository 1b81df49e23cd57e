/*
 * Fetches and reads the guides of live radio and answers questions about their programmes. The
 * configuration comes first, because the area is looked up in it and the guide addresses are built
 * from it. The now-on-air result is then handed to the reading of a station's day guides, which
 * falls back on it when a date fails. A failed guide costs only a warning on standard error, while
 * a failed configuration or an unknown area is thrown to the caller.
 */
#include <algorithm>
#include <iterator>

#include "catalogue/Live.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "recording/Service.h"
#include "recording/UsageError.h"

namespace kanorive {

QString SlotText(const LiveEvent& event) {
    // Drops the first eleven characters, the length of a date such as 2024-05-01 and a separator,
    // so the time of day is left. A missing end gives a slot like "09:00-? News".
    const auto clock = [](const std::optional<LocalTime>& time) {
        return time ? time->DateHourMinute().mid(11) : QStringLiteral("?");
    };
    return clock(event.start) + u'-' + clock(event.end) + u' ' + event.name;
}

bool ProgrammeMatches(const LiveEvent& event, KeywordMatcher& matcher, const QString& pattern) {
    // An empty name is never handed to the matcher, so a pattern that accepts empty text cannot
    // select a programme through a name it lacks.
    return (!event.name.isEmpty() && matcher.Matches(event.name, pattern)) ||
           (!event.seriesName.isEmpty() && matcher.Matches(event.seriesName, pattern));
}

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
            // Thrown inside the outer try, so a missing address is treated like a failed download:
            // a warning, then the next date.
            if (url.empty()) {
                throw Error(Text::tr("%1: the configuration gives no usable address").arg(what));
            }
            // Its failure names `what`.
            const QByteArray body = FetchBody(catalogue, url, what, retries, kMaxGuideBytes);
            // Read in full before anything is appended, so a guide that fails halfway adds no
            // events.
            std::vector<LiveEvent> day;
            try {
                day = ReadDayGuide(body, station.service);
            } catch (const Error& e) {
                throw Error(what + u": " + e.Message());
            }
            std::move(day.begin(), day.end(), std::back_inserter(events));
        } catch (const Error& e) {
            WarnOnStderr(Text::tr("%1; going by what is on air now and next").arg(e.Message()));
            if (const QString advice = AdviceOf(e); !advice.isEmpty()) {
                WarnOnStderr(advice);
            }
            fallBack = true;
        }
    }
    // Runs once after all dates, however many failed; the events of the dates that were read stay.
    if (fallBack) {
        for (const std::optional<LiveEvent>& event : {onAir.present, onAir.following}) {
            if (event && event->start && event->end && !event->id.isEmpty()) {
                events.push_back(*event);
            }
        }
    }
    // The comparison dereferences the start untested, so each event needs one by now. Being
    // stable, the sort keeps a guide's event ahead of a fallback event with the same start, and
    // the removal below, which keeps the first of neighbours sharing an id, then retains the
    // guide's.
    std::stable_sort(events.begin(), events.end(), [](const LiveEvent& a, const LiveEvent& b) {
        return a.start->instantMs < b.start->instantMs;
    });
    events.erase(std::unique(events.begin(), events.end(),
                             [](const LiveEvent& a, const LiveEvent& b) { return a.id == b.id; }),
                 events.end());
    return events;
}

// The area the user asked for, by --area, the setting, or the default.
const LiveArea& ChosenArea(const LiveConfig& config, const RunOptions& options,
                           const MachineSettings& settings) {
    // The first name that is not empty decides alone: an unknown one is refused, not replaced by
    // the next source.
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
        // Caught below, so it ends in a warning and an empty map.
        if (url.empty()) {
            throw Error(Text::tr("the configuration gives no usable now-on-air address"));
        }
        return ReadNowOnAir(
            FetchBody(catalogue, url, Text::tr("the now-on-air guide"), retries, kMaxGuideBytes),
            JapanNow().instantMs);
    } catch (const Error& e) {
        WarnOnStderr(e.Message());
        if (const QString advice = AdviceOf(e); !advice.isEmpty()) {
            WarnOnStderr(advice);
        }
    }
    return {};
}

}  // namespace kanorive
