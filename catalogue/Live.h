#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArrayView>
#include <QMap>
#include <QString>

#include "catalogue/CatalogueRecords.h"
#include "catalogue/ProgrammeNotes.h"
#include "core/MachineSettings.h"

namespace kanorive {
class HttpClient;
}

namespace kanorive {

// One live station of an area, as the service's configuration names it.
struct LiveStation {
    QString name;       // "R1", "R2", "FM"
    QString service;    // the programme guides' name for it: "r1", "r2", "r3"
    QString streamUrl;  // as the configuration gives it
};

struct LiveArea {
    QString area;     // "tokyo"
    QString areaJp;   // "東京"
    QString areaKey;  // "130": what {area} stands for in the guides' addresses
    std::vector<LiveStation> stations;
};

// The service's configuration of live radio: every area with its stations, and the guides' addresses as
// templates ("//api.nhk.jp/r7/pg/now/radio/{area}/now.json").
struct LiveConfig {
    std::vector<LiveArea> areas;
    QString nowOnAirTemplate;
    QString dayTemplate;
    QString detailTemplate;

    // The area of that name, in any case; null for none.
    const LiveArea* Area(const QString& name) const;
    // The names of every area, in the configuration's order.
    QStringList AreaNames() const;
};

// The configuration's address.
std::string LiveConfigUrl(const MachineSettings& settings);

// Reads the configuration. An area without a name, a key of letters and digits, or a station is passed over;
// a station is a child of the area whose name ends in "hls" and holds an address. Throws Error when the text
// is not XML or lists no usable area.
LiveConfig ReadLiveConfig(QByteArrayView xml);

// An address from one of the configuration's templates, with each "{name}" replaced by its value
// (percent-encoded), over https; a given API host takes the place of the template's host. Empty when the
// template is not such an address.
std::string GuideUrl(const QString& pattern, const QMap<QString, QString>& values,
                     const MachineSettings& settings);

// The catch-up audio of a broadcast, as a guide's event names it (`about.audio[]`).
struct LiveAudio {
    QString contentUrl;     // the stream's address; empty until the service has one
    QString contentStatus;  // "notyet", "ready"
    std::optional<LocalTime> expires;
};

// One broadcast event of a programme guide.
struct LiveEvent {
    QString id;  // the broadcast event id
    QString name;
    QString description;
    QString seriesName;
    QString seriesId;  // `radioSeriesId`: the catch-up corner's series id, when the event belongs to one
    QString eyecatchUrl;
    std::optional<LocalTime> start;
    std::optional<LocalTime> end;
    std::vector<LiveAudio> audio;
    ProgrammeNotes notes;  // the cast, the music list and the genres
};

// The most bytes a guide document (the configuration, a now-on-air or a day guide) may have: the service's
// are around 100 KB, and a document is read whole into memory.
inline constexpr qint64 kMaxGuideBytes = qint64(4) * 1024 * 1024;

// The shapes the now-on-air guide has been served in: "previous"/"present"/"following" objects (until May
// 2026), or a "publication" list of the programme on air and those after it.
enum class GuideShape { Unknown, PresentObjects, PublicationList };

// What a station has on air now, by the now-on-air guide.
struct StationNow {
    GuideShape shape = GuideShape::Unknown;
    QString stationName;  // e.g. "NHKラジオ第1放送", "NHK AM放送"
    std::optional<LiveEvent> previous;
    std::optional<LiveEvent> present;
    std::optional<LiveEvent> following;
};

// The now-on-air guide of an area, by service ("r1", "r2", "r3"), in either shape. In a publication list the
// programme on air is the one whose start <= `nowMs` < end, and an empty list is nothing on air. A member
// that is null, missing or of another type is left empty. Throws Error when the text is not a JSON object.
std::map<QString, StationNow> ReadNowOnAir(QByteArrayView json, qint64 nowMs);

// The address of the day guide of `service` ("r1") in the area with key `areaKey` on `date` (YYYY-MM-DD),
// from the configuration's template; empty when there is none.
std::string DayGuideUrl(const LiveConfig& config, const QString& service, const QString& areaKey,
                        const QString& date, const MachineSettings& settings);

// The programmes of one service's day guide, those with a start and an end, in order of their start. The
// list is looked for under the service's key ({"r1":{"publication":[…]}}), else at the top; events that
// cannot be read are passed over. Throws Error when the text is not JSON or holds no such list.
std::vector<LiveEvent> ReadDayGuide(QByteArrayView json, const QString& service);

// The address of the programme's detail document of the broadcast event `eventId`, from the configuration's
// template; empty when there is none.
std::string ProgrammeDetailUrl(const LiveConfig& config, const QString& eventId,
                               const MachineSettings& settings);

// The programme's detail document: one broadcast event, read as a guide's events are, its notes with it.
// Throws Error when the text is not a JSON object or not an event (no id, no identifierGroup).
LiveEvent ReadProgrammeDetail(QByteArrayView json);

// Fetches and reads the programme's detail at `url`, a document of at most kMaxGuideBytes. None when the
// service has no detail for it (HTTP 400 or 404), which is no failure: the notes are optional. Throws Error
// saying why for any other failure, a larger document among them, and as ReadProgrammeDetail.
std::optional<LiveEvent> FetchProgrammeDetail(HttpClient& http, const std::string& url);

}  // namespace kanorive
