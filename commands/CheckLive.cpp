#include "commands/Check.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "commands/CheckReport.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "recording/Service.h"

namespace kanorive {

namespace {

using check::Quoted;
using check::Report;

// The live documents' lines: "live <document>: ok (what it holds)" or what differs.

// The configuration, and the area the live commands would use; none once a line says why.
std::optional<LiveConfig> CheckLiveConfig(Report& report, Catalogue& catalogue, const LiveArea*& area) {
    const QString subject = QStringLiteral("live configuration");
    LiveConfig config;
    try {
        config = FetchLiveConfig(catalogue, 0);
        area = &ChosenArea(config, RecorderOptions{}, catalogue.settings);
    } catch (const std::exception& e) {  // Error, or the area's UsageError
        report.Differs(subject, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (GuideUrl(config.nowOnAirTemplate, {{QStringLiteral("area"), area->areaKey}}, catalogue.settings)
            .empty()) {
        report.Differs(subject,
                       Text::tr("no usable now-on-air address: %1").arg(Quoted(config.nowOnAirTemplate)));
        return std::nullopt;
    }
    QStringList stations;
    for (const LiveStation& station : area->stations) {
        stations << station.name;
    }
    report.Ok(subject, Text::tr("%1 areas; %2: %3; guides %4")
                           .arg(config.areas.size())
                           .arg(area->area, stations.join(QStringLiteral(", ")), config.nowOnAirTemplate));
    return config;
}

QString ShapeName(GuideShape shape) {
    return shape == GuideShape::PublicationList  ? Text::tr("publication lists")
           : shape == GuideShape::PresentObjects ? Text::tr("present/following objects")
                                                 : Text::tr("neither shape");
}

// What the guide says of one station: "R1: 20:05-20:55 name" or "R2: nothing on air".
QString OnAirNote(const LiveStation& station, const StationNow& now) {
    return station.name + u": " + (now.present ? SlotText(*now.present) : Text::tr("nothing on air"));
}

// The now-on-air guide of the area: each of its stations there, in one of the known shapes.
void CheckLiveNowOnAir(Report& report, Catalogue& catalogue, const LiveConfig& config, const LiveArea& area) {
    const QString subject = QStringLiteral("live now-on-air guide %1").arg(area.areaKey);
    const std::string url =
        GuideUrl(config.nowOnAirTemplate, {{QStringLiteral("area"), area.areaKey}}, catalogue.settings);
    std::map<QString, StationNow> guide;
    try {
        guide = ReadNowOnAir(FetchBody(catalogue, url, Text::tr("the now-on-air guide"), 0, kMaxGuideBytes),
                             JapanNow().instantMs);
    } catch (const Error& e) {
        report.Differs(subject, e.Message());
        return;
    }
    QStringList notes;
    QStringList differences;
    std::optional<GuideShape> shape;
    for (const LiveStation& station : area.stations) {
        const auto found = guide.find(station.service);
        if (found == guide.end()) {
            differences << Text::tr("no \"%1\" for %2").arg(station.service, station.name);
        } else if (found->second.shape == GuideShape::Unknown) {
            differences << Text::tr("\"%1\" holds neither a publication list nor a present object")
                               .arg(station.service);
        } else {
            shape = found->second.shape;
            notes << OnAirNote(station, found->second);
        }
    }
    if (!differences.isEmpty()) {
        report.Differs(subject, differences.join(QStringLiteral("; ")));
    } else {
        report.Ok(subject,
                  ShapeName(shape.value_or(GuideShape::Unknown)) + u"; " + notes.join(QStringLiteral("; ")));
    }
}

// Today's day guide of R1 (the one station every area has): a list of programmes with their times.
void CheckLiveDayGuide(Report& report, Catalogue& catalogue, const LiveConfig& config, const LiveArea& area) {
    const QString today = JapanNow().Date();
    const QString subject = QStringLiteral("live day guide R1 %1").arg(today);
    const auto r1 = std::find_if(area.stations.begin(), area.stations.end(),
                                 [](const LiveStation& station) { return station.name == u"R1"; });
    if (r1 == area.stations.end()) {
        report.Differs(subject, Text::tr("the configuration gives %1 no R1").arg(area.area));
        return;
    }
    const std::string url = DayGuideUrl(config, r1->service, area.areaKey, today, catalogue.settings);
    if (url.empty()) {
        report.Differs(subject, Text::tr("no usable day guide address: %1").arg(Quoted(config.dayTemplate)));
        return;
    }
    try {
        const std::vector<LiveEvent> programmes = ReadDayGuide(
            FetchBody(catalogue, url, Text::tr("the day guide"), 0, kMaxGuideBytes), r1->service);
        if (programmes.empty()) {
            report.Differs(subject, Text::tr("no programme with a start and an end"));
        } else {
            report.Ok(subject, Text::tr("%1 programmes, %2 to %3")
                                   .arg(programmes.size())
                                   .arg(programmes.front().start->DateHourMinute(),
                                        programmes.back().end->DateHourMinute()));
        }
    } catch (const Error& e) {
        report.Differs(subject, e.Message());
    }
}

}  // namespace

int CheckLiveGuides(Catalogue& catalogue) {
    Report report;
    const LiveArea* area = nullptr;
    if (const std::optional<LiveConfig> config = CheckLiveConfig(report, catalogue, area)) {
        CheckLiveNowOnAir(report, catalogue, *config, *area);
        CheckLiveDayGuide(report, catalogue, *config, *area);
    }
    return report.ExitStatus();
}

}  // namespace kanorive
