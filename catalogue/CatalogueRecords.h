#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "json/JsonIterator.h"

namespace kanorive {

// A programme corner as the new-arrivals document and the head of a series document describe it.
struct CornerRecord {
    QString id;
    QString title;
    QString station;  // "radio_broadcast": "R1", "R2", "FM" or several joined by ","
    QString cornerName;
    QString onairDate;  // free text, e.g. "2026年12月13日(日)放送"
    QString thumbnailUrl;
    QString siteId;
    QString cornerSiteId;
    QString startedAt;  // ISO 8601 as served; empty when absent
};

// A wall-clock date and time with the UTC offset it was given in.
struct LocalTime {
    int64_t instantMs = 0;      // milliseconds since 1970-01-01T00:00:00Z
    int32_t offsetSeconds = 0;  // east of UTC

    QString Date() const;            // YYYY-MM-DD in its own offset
    QString HourMinute() const;      // HHMM
    QString DateHourMinute() const;  // YYYY-MM-DD HH:MM
    QString Iso() const;             // YYYY-MM-DDTHH:MM:SS+HH:MM
    QString Offset() const;          // +HH:MM
};

// Now, in Japan's time.
LocalTime JapanNow();

struct EpisodeRecord {
    QString id;
    QString programTitle;
    QString subTitle;   // "program_sub_title"
    QString onairDate;  // free text without a year
    QString closedAtText;
    std::optional<LocalTime> closedAt;  // none when the text is empty or not a date
    QString streamUrl;
    QString contentsId;
    std::optional<LocalTime> start;  // from the content id
    int32_t durationSec = 0;         // from the content id; 0 when it holds no times
};

struct SeriesRecord {
    CornerRecord corner;  // the head of the document; siteId and cornerSiteId as requested
    std::vector<EpisodeRecord> episodes;
};

// Told of a record that was passed over: where it stands ("corners[3]"), its title when that was read before
// the fault, and why.
using SkippedRecordFn = std::function<void(const QString& place, const QString& title, const QString& why)>;

// The corner records of a new-arrivals document, in document order. Members are read by key, so records of
// any length or order read alike. Throws JsonReaderError for a broken text. A text member holding a number,
// a Boolean or a container throws ConversionError, or, with `onSkipped`, passes that one record over and
// tells `onSkipped`.
std::vector<CornerRecord> ReadCornerRecords(JsonIterator& it, const SkippedRecordFn& onSkipped = {});

// The corner records of the top-level list `list` ("corners", "series"), as ReadCornerRecords reads them.
std::vector<CornerRecord> ReadCornerList(JsonIterator& it, const QString& list,
                                         const SkippedRecordFn& onSkipped = {});

// A genre of the series listings: its id for `series?genre=` and its name.
struct GenreRecord {
    QString id;
    QString name;
};

// The genres of a genres document ("genres": [{genre, name}]), in document order. Errors as
// ReadCornerRecords.
std::vector<GenreRecord> ReadGenreRecords(JsonIterator& it, const SkippedRecordFn& onSkipped = {});

// A series document: its head as a corner and its episode records, in document order. A content id without
// readable times leaves start empty and the duration 0; closed_at that is not a date leaves closedAt empty.
// Errors as ReadCornerRecords; a fault in the head always throws.
SeriesRecord ReadSeriesRecord(JsonIterator& it, const SkippedRecordFn& onSkipped = {});

// Whether the document's top-level member `name` (compared as Find compares it) holds an array, an empty one
// included.
bool HoldsList(const JsonText& text, const QString& name);

// "2026年12月21日(月)午前6:55配信終了": the catalogue's closing time, in Japan's time (+09:00). The weekday
// and the trailing words are not checked. Empty when the text holds no such date.
std::optional<LocalTime> ReadClosedAt(const QString& text);

// The start time of a content id "...;<start>_<end>", in the offset the id gives. Throws DateTimeError.
LocalTime StartFromContentsId(const QString& contentsId);

// An ISO 8601 date-time with the offset it was given in (none: UTC). Throws DateTimeError.
LocalTime ReadLocalTime(const QString& text);

// "R1,FM" -> "NHK R1, NHK FM".
QString StationName(const QString& radioBroadcast);

}  // namespace kanorive
