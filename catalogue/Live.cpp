/*
 * Turns the live radio configuration (XML) and the programme guides (JSON) into plain records, and
 * builds the guides' addresses. ReadLiveConfig yields the areas and the address templates;
 * DayGuideUrl and ProgrammeDetailUrl fill a template through GuideUrl, and the fetched bytes go to
 * the matching reader. The JSON readers share one path: ReadJson bounds and parses the text, then
 * EventOf turns each event object into a LiveEvent. An unusable document throws Error, while an
 * odd member inside a good one only leaves a field empty or an entry out. Only
 * FetchProgrammeDetail uses the network, and no state outlives a call except two constant
 * patterns.
 */
#include "catalogue/Live.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include "core/Errors.h"
#include "core/Translation.h"
#include "net/HttpClient.h"

namespace kanorive {
namespace {

// An area's name or key, as it may stand in a command line and an address.
bool IsPlainWord(const QString& text) {
    // One to 64 characters, so an empty name or key fails here too, which is how ReadLiveConfig
    // drops areas that lack either.
    static const QRegularExpression kWord(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return kWord.match(text).hasMatch();
}

// "r1hls" → R1 (guide name "r1"); "fmhls" → FM, which the guides call "r3".
LiveStation StationOf(const QString& element, QString url) {
    // Needs at least the three characters of the suffix; ReadArea passes only names longer than
    // that, so the station's name is never empty.
    const QString name = element.chopped(3).toUpper();
    return {name, name == u"FM" ? QStringLiteral("r3") : name.toLower(), std::move(url)};
}

// The children of one <data>: its fields and its stations.
LiveArea ReadArea(QXmlStreamReader& xml) {
    LiveArea area;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        // Reads through the element's end tag, so the loop's next step lands on a sibling. Text
        // inside nested elements is left out instead of raising an error.
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        if (name == u"area") {
            area.area = text;
        } else if (name == u"areajp") {
            area.areaJp = text;
        } else if (name == u"areakey") {
            // A bare "hls" has no station name before the suffix, and a station without an address
            // could not be played, so both are passed over.
            area.areaKey = text;
        } else if (name.size() > 3 && name.endsWith(u"hls") && !text.isEmpty()) {
            area.stations.push_back(StationOf(name, text));
        }
    }
    return area;
}

std::optional<LocalTime> TimeOf(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    // A date that cannot be read costs only its own field: the exception stops here, and the rest
    // of the event and guide is still used.
    try {
        return ReadLocalTime(value.toString());
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The first address among the audio's detailed contents.
QString ContentUrlOf(const QJsonObject& audio) {
    // A missing or mistyped member reads as an empty array or object in Qt's JSON, so no step of
    // this chain needs a check of its own.
    for (const QJsonValue& content : audio.value(u"detailedContent").toArray()) {
        if (const QString url = content.toObject().value(u"contentUrl").toString(); !url.isEmpty()) {
            return url;
        }
    }
    return {};
}

// A broadcast has one catch-up audio; a list of more keeps its first few, so that a guide of long lists
// costs no more memory than one of many events.
constexpr size_t kMostAudioKept = 4;

std::vector<LiveAudio> AudioOf(const QJsonObject& about) {
    std::vector<LiveAudio> audio;
    for (const QJsonValue& value : about.value(u"audio").toArray()) {
        if (audio.size() == kMostAudioKept) {
            break;
        }
        // An entry that is not an object still adds a LiveAudio with empty fields, and counts
        // towards the limit.
        const QJsonObject item = value.toObject();
        audio.push_back(
            LiveAudio{ContentUrlOf(item),
                      item.value(u"detailedContentStatus").toObject().value(u"contentStatus").toString(),
                      TimeOf(item.value(u"expires"))});
    }
    return audio;
}

// Any JSON object gives an event, even {} with every field empty. Callers that need an id or times
// must check for them.
std::optional<LiveEvent> EventOf(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject event = value.toObject();
    const QJsonObject ids = event.value(u"identifierGroup").toObject();
    const QJsonObject series = event.value(u"about").toObject().value(u"partOfSeries").toObject();
    LiveEvent read;
    // The fallback is taken only when the first value is missing or not a string; an empty string
    // in identifierGroup is kept as it is. The series name and id below follow the same rule.
    read.id = ids.value(u"broadcastEventId").toString(event.value(u"id").toString());
    read.name = event.value(u"name").toString();
    read.description = event.value(u"description").toString();
    read.seriesName = ids.value(u"radioSeriesName").toString(series.value(u"name").toString());
    read.seriesId =
        ids.value(u"radioSeriesId")
            .toString(series.value(u"identifierGroup").toObject().value(u"radioSeriesId").toString());
    read.eyecatchUrl =
        series.value(u"eyecatch").toObject().value(u"medium").toObject().value(u"url").toString();
    read.start = TimeOf(event.value(u"startDate"));
    read.end = TimeOf(event.value(u"endDate"));
    read.audio = AudioOf(event.value(u"about").toObject());
    read.notes = ReadProgrammeNotes(event);
    return read;
}

// Qt's JSON document costs about 100 bytes for each object and array, so a guide of nothing but empty ones
// would take some 200 MB at the size cap; the service's own have one for every 110 bytes or so (some 40,000
// at the cap), and a guide may have five times that many.
constexpr qsizetype kMostGuideContainers = 200000;

// The objects and arrays of a JSON text: its "{" and "[" outside strings.
qsizetype ContainerCount(QByteArrayView json) {
    // Works on bytes, which is sound for UTF-8 because no byte of a multi-byte character equals a
    // quote, backslash or bracket. For {"a":"[\"{","b":[]} the result is 2: the outer brace and
    // the last bracket, as the ones within the string are skipped.
    qsizetype count = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character, a quote among them
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++count;
        }
    }
    return count;
}

QJsonDocument ReadJson(QByteArrayView json, const QString& what) {
    // Must come before the parse, since the memory is spent while Qt builds the document. Exactly
    // 200000 containers still pass.
    if (ContainerCount(json) > kMostGuideContainers) {
        throw Error(Text::tr("%1 holds more than %2 objects and arrays, far more than a guide does; not read")
                        .arg(what)
                        .arg(kMostGuideContainers));
    }
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    // False for a failed parse and also for a valid document whose top is an array. In the second
    // case the parser reports no error, so the message ends without a reason.
    if (!document.isObject()) {
        throw Error(Text::tr("%1 is not a JSON object%2")
                        .arg(what, error.error == QJsonParseError::NoError ? QString()
                                                                           : u": " + error.errorString()));
    }
    return document;
}

// The list of programmes in a day guide: "publication" under the service's key, or at the top.
std::optional<QJsonArray> PublicationList(const QJsonObject& top, const QString& service) {
    // The service's own key is tried first, so a list there wins over one at the top. The value
    // under the key may also be the list itself, as in {"r1":[...]}.
    for (const QJsonValue& holder : {top.value(service), QJsonValue(top)}) {
        if (holder.isArray()) {
            return holder.toArray();
        }
        if (const QJsonValue list = holder.toObject().value(u"publication"); list.isArray()) {
            return list.toArray();
        }
    }
    return std::nullopt;
}

// The station's name: "publishedOn" is an object in the older shape, a list of them in the newer.
QString PublisherName(const QJsonValue& publishedOn) {
    // The first element of an empty list is an undefined value, which leads to an empty name and
    // not to a failure.
    const QJsonValue publisher = publishedOn.isArray() ? publishedOn.toArray().first() : publishedOn;
    return publisher.toObject().value(u"name").toString();
}

// From a publication list: the programme on air at `nowMs` (start <= now < end), the one before it and the
// one after it (by their starts); with nothing on air, the first to come follows.
void PlaceByTime(const QJsonArray& list, qint64 nowMs, StationNow& now) {
    // An event lacking its start or end cannot be placed in time. Dropping it here is what lets
    // the sort and the loop below dereference both without a check.
    std::vector<LiveEvent> events;
    for (const QJsonValue& value : list) {
        std::optional<LiveEvent> event = EventOf(value);
        if (event && event->start && event->end) {
            events.push_back(std::move(*event));
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const LiveEvent& a, const LiveEvent& b) {
        return a.start->instantMs < b.start->instantMs;
    });
    // Relies on ascending starts: previous is overwritten until the last ended event stays, while
    // present and following keep the first that fits. With 10:00-10:30, 10:30-11:00 and
    // 11:00-12:00 at 10:30, the first has just ended, the second is on air and the third follows.
    // A second event on air at the same time matches no branch and is ignored.
    for (const LiveEvent& event : events) {
        if (event.end->instantMs <= nowMs) {
            now.previous = event;
        } else if (event.start->instantMs <= nowMs && !now.present) {
            now.present = event;
        } else if (event.start->instantMs > nowMs && !now.following) {
            now.following = event;
        }
    }
}

StationNow StationOnAir(const QJsonObject& station, qint64 nowMs) {
    StationNow now;
    now.stationName = PublisherName(station.value(u"publishedOn"));
    // Even an empty list settles the shape, and any "present" object beside it is then not looked
    // at.
    if (const QJsonValue list = station.value(u"publication"); list.isArray()) {
        now.shape = GuideShape::PublicationList;
        PlaceByTime(list.toArray(), nowMs, now);
        return now;
    }
    // Tests for the keys and not their values, so a station with "present": null still reports
    // this shape, with nothing on air.
    if (station.contains(u"present") || station.contains(u"following") || station.contains(u"previous")) {
        now.shape = GuideShape::PresentObjects;
    }
    // Here the guide's own placing is taken as it is: nowMs plays no part, and the events may lack
    // a start or end.
    now.previous = EventOf(station.value(u"previous"));
    now.present = EventOf(station.value(u"present"));
    now.following = EventOf(station.value(u"following"));
    return now;
}

}  // namespace

// The pointer leads into `areas`, so it holds only while the configuration lives and that vector
// is unchanged. The first of several equal names wins.
const LiveArea* LiveConfig::Area(const QString& name) const {
    for (const LiveArea& area : areas) {
        if (area.area.compare(name, Qt::CaseInsensitive) == 0) {
            return &area;
        }
    }
    return nullptr;
}

QStringList LiveConfig::AreaNames() const {
    QStringList names;
    for (const LiveArea& area : areas) {
        names << area.area;
    }
    return names;
}

std::string LiveConfigUrl(const MachineSettings& settings) {
    return QString(u"https://" + settings.apiHost + u"/radio/config/config_web.xml").toStdString();
}

LiveConfig ReadLiveConfig(QByteArrayView text) {
    LiveConfig config;
    QXmlStreamReader xml(text.toByteArray());
    // Steps into the root element, whatever its name. Empty text, or text without an element,
    // fails here.
    if (!xml.readNextStartElement()) {
        throw Error(Text::tr("the live radio configuration is not XML: %1").arg(xml.errorString()));
    }
    // Each branch below has to consume its element up to the end tag; otherwise the loop would go
    // on among that element's children.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (name == u"stream_url") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"data") {
                    LiveArea area = ReadArea(xml);
                    // ReadArea has already consumed the element, so an area that fails this test
                    // is simply left out and reading goes on with the next.
                    if (IsPlainWord(area.area) && IsPlainWord(area.areaKey) && !area.stations.empty()) {
                        config.areas.push_back(std::move(area));
                    }
                } else {
                    // Without the skip, the next read would enter this element's children, and its
                    // end tag would end the loop before the remaining areas.
                    xml.skipCurrentElement();
                }
            }
        } else {
            // Run for unknown elements too, because reading the text is also what moves past them.
            const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            if (name == u"url_program_noa") {
                config.nowOnAirTemplate = value;
            } else if (name == u"url_program_day") {
                config.dayTemplate = value;
            } else if (name == u"url_program_detail") {
                config.detailTemplate = value;
            }
        }
    }
    // The loops stop in the same way at an end tag and at an error, so only this check tells a
    // cut-off document from a complete one. It precedes the test for no areas so that broken XML
    // is reported with its cause and line.
    if (xml.hasError()) {
        throw Error(Text::tr("the live radio configuration is not readable XML: %1 (line %2)")
                        .arg(xml.errorString())
                        .arg(xml.lineNumber()));
    }
    if (config.areas.empty()) {
        throw Error(Text::tr("the live radio configuration lists no area with stations"));
    }
    return config;
}

std::string GuideUrl(const QString& pattern, const QMap<QString, QString>& values,
                     const MachineSettings& settings) {
    QString text = pattern.trimmed();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Encoding turns braces in a value into %7B and %7D, so a value can neither form a
        // placeholder nor trip the check for leftover ones. With area = 130,
        // "/radio/{area}/now.json" becomes "/radio/130/now.json".
        text.replace(u'{' + it.key() + u'}', QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    }
    // Only a template without a scheme is accepted, since https is put in front of it; an empty
    // template ends here as well.
    if (!text.startsWith(u"//")) {
        return {};
    }
    QUrl url(u"https:" + text, QUrl::StrictMode);
    // A brace still present means a placeholder for which `values` had no entry.
    if (!url.isValid() || url.host().isEmpty() || text.contains(u'{')) {
        return {};
    }
    // Host and port are replaced together. Without a port in the setting, port() is -1, which also
    // clears one the template had; path and query stay.
    if (settings.apiHostGiven) {
        const QUrl given(u"https://" + settings.apiHost);
        url.setHost(given.host());
        url.setPort(given.port());
    }
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::map<QString, StationNow> ReadNowOnAir(QByteArrayView json, qint64 nowMs) {
    const QJsonDocument document = ReadJson(json, Text::tr("the now-on-air guide"));
    std::map<QString, StationNow> stations;
    const QJsonObject top = document.object();
    // Members that are not objects are skipped, so a service missing from the result had no
    // station object in the guide.
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.value().isObject()) {
            stations.emplace(it.key(), StationOnAir(it.value().toObject(), nowMs));
        }
    }
    return stations;
}

std::string DayGuideUrl(const LiveConfig& config, const QString& service, const QString& areaKey,
                        const QString& date, const MachineSettings& settings) {
    // Checks the form only, not whether the day exists in the calendar.
    static const QRegularExpression kDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!config.dayTemplate.contains(u"[YYYY-MM-DD]") || !kDate.match(date).hasMatch()) {
        return {};
    }
    QString pattern = config.dayTemplate;
    // GuideUrl knows only placeholders in braces, so the bracketed one is filled beforehand. The
    // date can go in unencoded because the pattern admits nothing but digits and hyphens.
    pattern.replace(QStringLiteral("[YYYY-MM-DD]"), date);
    return GuideUrl(pattern, {{QStringLiteral("service"), service}, {QStringLiteral("area"), areaKey}},
                    settings);
}

std::vector<LiveEvent> ReadDayGuide(QByteArrayView json, const QString& service) {
    const QJsonDocument document = ReadJson(json, Text::tr("the day guide"));
    const std::optional<QJsonArray> list = PublicationList(document.object(), service);
    // Only a missing list is an error; an empty one gives an empty result.
    if (!list) {
        throw Error(Text::tr("the day guide holds no list of programmes for %1").arg(service));
    }
    std::vector<LiveEvent> events;
    for (const QJsonValue& value : *list) {
        std::optional<LiveEvent> event = EventOf(value);
        // Stricter than the now-on-air guide: an event also needs an id and must end after it
        // starts, so one of zero length is dropped.
        if (event && event->start && event->end && !event->id.isEmpty() &&
            event->end->instantMs > event->start->instantMs) {
            events.push_back(std::move(*event));
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const LiveEvent& a, const LiveEvent& b) {
        return a.start->instantMs < b.start->instantMs;
    });
    return events;
}

std::string ProgrammeDetailUrl(const LiveConfig& config, const QString& eventId,
                               const MachineSettings& settings) {
    // An empty id would otherwise fill the placeholder with nothing and yield an address that
    // names no event.
    if (eventId.isEmpty()) {
        return {};
    }
    return GuideUrl(config.detailTemplate, {{QStringLiteral("broadcastEventId"), eventId}}, settings);
}

LiveEvent ReadProgrammeDetail(QByteArrayView json) {
    const QString what = Text::tr("the programme's detail");
    const QJsonObject top = ReadJson(json, what).object();
    std::optional<LiveEvent> event;
    // EventOf accepts any object, so this first makes sure the document looks like an event. One
    // with an empty identifierGroup and no id passes here but is turned away by the id check
    // below.
    if (top.value(u"id").isString() || top.value(u"identifierGroup").isObject()) {
        event = EventOf(top);
    }
    if (!event || event->id.isEmpty()) {
        throw Error(Text::tr("%1 is not a broadcast event: it has no id").arg(what));
    }
    return std::move(*event);
}

std::optional<LiveEvent> FetchProgrammeDetail(HttpClient& http, const std::string& url) {
    QByteArray body;
    const HttpFailure failure = http.Get(
        url, [&](QByteArrayView chunk, qint64) { body.append(chunk); }, kMaxGuideBytes);
    // These statuses have to be sorted out before the general failure test, which would turn them
    // into an Error.
    if (failure.IsStatus(400) || failure.IsStatus(404)) {
        return std::nullopt;
    }
    // Kept apart from other transfer failures so that the message can name the limit, 4 MiB.
    if (failure.IsTransfer("CURLE_FILESIZE_EXCEEDED")) {
        throw Error(Text::tr("cannot fetch the programme's detail: it is larger than %1 MiB, far larger than "
                             "such a document is; not read")
                        .arg(kMaxGuideBytes / (1024 * 1024)));
    }
    if (failure) {
        throw Error(Text::tr("cannot fetch the programme's detail: %1").arg(failure.Name()));
    }
    // Reached only once every failure is ruled out, so a partly received body is never parsed.
    return ReadProgrammeDetail(body);
}

}  // namespace kanorive
