/*
 * Reads the catalogue's JSON answers into corner, genre and series records, and converts the times
 * they carry into an instant with its UTC offset. The list readers step an index upwards and give
 * each element to ReadRecord, which feeds its members to a small per-type function and decides
 * whether a faulty record is reported and dropped or ends the read with an exception. A series
 * takes its corner fields from the level the iterator is on, then its episodes, whose closing and
 * start times are derived once the record has been read. Times are shown by shifting the instant
 * by its offset and formatting it as UTC, so the machine's own time zone plays no part.
 */
#include "catalogue/CatalogueRecords.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include "catalogue/ContentsId.h"
#include "catalogue/MemberNames.h"
#include "core/Errors.h"
#include "core/JapanTime.h"

namespace kanorive {

namespace {

bool IsContainer(TJsonToken type) {
    return type == TJsonToken::StartObject || type == TJsonToken::StartArray;
}

// A member that should hold text: a string, or null as empty. Numbers are taken as their digits, since ids
// are served as numbers in some records and as strings in others; anything else is refused by name.
QString TextOf(const JsonIterator& it) {
    // Numbers are turned into digits here, so an id served as 130 and one served as "130" compare
    // equal afterwards.
    if (it.Type() == TJsonToken::Integer) {
        return QString::number(it.AsInteger());
    }
    if (IsContainer(it.Type())) {
        throw ConversionError(QStringLiteral("\"%1\" holds an object or array, not text").arg(it.Key()));
    }
    return it.AsString();
}

// Fills a corner's fields from the member the iterator stands on; false for a key that is not a corner's.
bool ReadCornerMember(const JsonIterator& it, CornerRecord& corner) {
    const QString key = it.Key();
    // Choosing the field first leaves a single TextOf call for all keys. If that call throws, the
    // field keeps its former value.
    QString* field = nullptr;
    if (key == member::kId) {
        field = &corner.id;
    } else if (key == member::kTitle) {
        field = &corner.title;
    } else if (key == member::kStation) {
        field = &corner.station;
    } else if (key == member::kCornerName) {
        field = &corner.cornerName;
    } else if (key == member::kOnairDate) {
        field = &corner.onairDate;
    } else if (key == member::kThumbnailUrl) {
        field = &corner.thumbnailUrl;
    } else if (key == member::kSiteId) {
        field = &corner.siteId;
    } else if (key == member::kCornerSiteId) {
        field = &corner.cornerSiteId;
    } else if (key == member::kStartedAt) {
        field = &corner.startedAt;
    } else {
        // Leaves before TextOf, so an unknown member may hold an object or array without being
        // refused. ReadSeriesRecord relies on this when it passes the episodes array.
        return false;
    }
    *field = TextOf(it);
    return true;
}

// Keys not listed are passed over, whatever they hold. The closing time is kept as text here and
// parsed by ReadSeriesRecord.
void ReadEpisodeMember(const JsonIterator& it, EpisodeRecord& episode) {
    const QString key = it.Key();
    if (key == member::kId) {
        episode.id = TextOf(it);
    } else if (key == member::kProgramTitle) {
        episode.programTitle = TextOf(it);
    } else if (key == member::kSubTitle) {
        episode.subTitle = TextOf(it);
    } else if (key == member::kOnairDate) {
        episode.onairDate = TextOf(it);
    } else if (key == member::kClosedAt) {
        episode.closedAtText = TextOf(it);
    } else if (key == member::kStreamUrl) {
        episode.streamUrl = TextOf(it);
    } else if (key == member::kContentsId) {
        episode.contentsId = TextOf(it);
    }
}

// Runs `read` on every member of record i of the array `name`, passing over nested containers whole. A
// ConversionError ends the record; with `onSkipped` it is told there and the record is dropped (`kept`
// false), else it is thrown on.
template <typename Read>
bool ReadRecord(JsonIterator& it, const QString& name, int i, const SkippedRecordFn& onSkipped,
                const QString* title, bool& kept, Read read) {
    kept = true;
    // False means there is no element i, either past the end or because the array is missing; the
    // callers end their loops on it.
    if (!it.FindElement(name, uint64_t(i))) {
        return false;
    }
    if (!it.Recurse()) {
        // `kept` is still true here, so the caller adds a record with its default fields.
        return true;  // not an object: nothing to read
    }
    // The rest of the record is still read after a fault, so that the warning can give its title.
    QString fault;
    while (it.Next()) {
        try {
            read(it);
        } catch (const ConversionError& e) {
            // Without a callback the first fault leaves at once, and the caller's whole list is
            // abandoned with it.
            if (!onSkipped) {
                throw;
            }
            // Keeps the first fault when a record has several, so one record gives one warning.
            fault = fault.isEmpty() ? e.Message() : fault;
        }
    }
    if (!fault.isEmpty()) {
        kept = false;
        // The title is read through the pointer only now, after all members, so it is there even
        // when it follows the faulty member. The place reads like "corners[3]".
        onSkipped(name + u'[' + QString::number(i) + u']', *title, fault);
    }
    return true;
}

// The result is for formatting only: its UTC digits are the local ones, but it is not the true
// instant. Instant 0 with an offset of 32400 seconds gives 1970-01-01 09:00.
QDateTime WallClock(const LocalTime& time) {
    return QDateTime::fromMSecsSinceEpoch(time.instantMs + int64_t{time.offsetSeconds} * 1000, Qt::UTC);
}

}  // namespace

LocalTime JapanNow() {
    return LocalTime{QDateTime::currentMSecsSinceEpoch(), kJapanOffsetSeconds};
}

// The day is the one at the offset: 15:30 UTC on 13 December is already 14 December at +09:00.
QString LocalTime::Date() const {
    return WallClock(*this).toString(QStringLiteral("yyyy-MM-dd"));
}

QString LocalTime::HourMinute() const {
    return WallClock(*this).toString(QStringLiteral("HHmm"));
}

QString LocalTime::DateHourMinute() const {
    return WallClock(*this).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString LocalTime::Iso() const {
    return WallClock(*this).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + Offset();
}

// The sign is taken off first so that division and remainder work on a positive number: -5400
// gives 5400 / 3600 = 1 and 90 % 60 = 30, so "-01:30". Zero gives "+00:00", and odd seconds are
// dropped.
QString LocalTime::Offset() const {
    const int32_t magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    return (offsetSeconds < 0 ? u'-' : u'+') + QStringLiteral("%1:%2")
                                                   .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                                                   .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
}

std::vector<CornerRecord> ReadCornerRecords(JsonIterator& it, const SkippedRecordFn& onSkipped) {
    return ReadCornerList(it, member::kCorners.toString(), onSkipped);
}

std::vector<CornerRecord> ReadCornerList(JsonIterator& it, const QString& list,
                                         const SkippedRecordFn& onSkipped) {
    std::vector<CornerRecord> corners;
    for (int i = 0;; ++i) {
        // A fresh record for each element, so a member missing from one corner is not filled with
        // the value of the corner before.
        CornerRecord corner;
        bool kept = true;
        if (!ReadRecord(it, list, i, onSkipped, &corner.title, kept,
                        [&](JsonIterator& at) { ReadCornerMember(at, corner); })) {
            return corners;
        }
        // Dropped records leave no gap: the others keep their order, but a position in the result
        // may differ from the index named in a warning.
        if (kept) {
            corners.push_back(std::move(corner));
        }
    }
}

std::vector<GenreRecord> ReadGenreRecords(JsonIterator& it, const SkippedRecordFn& onSkipped) {
    const QString list = member::kGenres.toString();
    std::vector<GenreRecord> genres;
    for (int i = 0;; ++i) {
        GenreRecord genre;
        bool kept = true;
        // The genre's name serves as the title in warnings. Its id comes from the member kGenre,
        // not from kId as for corners and episodes.
        if (!ReadRecord(it, list, i, onSkipped, &genre.name, kept, [&](JsonIterator& at) {
                if (at.KeyIs(member::kGenre)) {
                    genre.id = TextOf(at);
                } else if (at.KeyIs(member::kName)) {
                    genre.name = TextOf(at);
                }
            })) {
            return genres;
        }
        if (kept) {
            genres.push_back(std::move(genre));
        }
    }
}

SeriesRecord ReadSeriesRecord(JsonIterator& it, const SkippedRecordFn& onSkipped) {
    const QString list = member::kEpisodes.toString();
    SeriesRecord series;
    // Corner fields are read outside ReadRecord, so a conversion fault here goes to the caller
    // even when `onSkipped` is set; only episodes can be skipped.
    while (it.Next()) {
        ReadCornerMember(it, series.corner);
    }
    for (int i = 0;; ++i) {
        EpisodeRecord episode;
        bool kept = true;
        if (!ReadRecord(it, list, i, onSkipped, &episode.programTitle, kept,
                        [&](JsonIterator& at) { ReadEpisodeMember(at, episode); })) {
            break;
        }
        if (!kept) {
            continue;
        }
        // An unreadable closing time leaves this empty and the episode stays in the list; the
        // original text remains in closedAtText.
        episode.closedAt = ReadClosedAt(episode.closedAtText);
        try {
            episode.start = StartFromContentsId(episode.contentsId);
            episode.durationSec = DurationFromContentsId(episode.contentsId);
        } catch (const DateTimeError&) {
            // The start may already be set when reading the duration throws, so both are cleared:
            // an episode has the two together or neither. It is kept all the same, without its
            // times.
            episode.start.reset();
            episode.durationSec = 0;
        }
        series.episodes.push_back(std::move(episode));
    }
    return series;
}

// Lets a caller tell an empty list from a missing one, which both give no records. It works on
// iterators of its own, so no reading under way is moved.
bool HoldsList(const JsonText& text, const QString& name) {
    JsonIterator it(text);
    if (it.FindElement(name, 0)) {
        return true;
    }
    // No first element: an empty array, or no array at all. The top level's members tell which.
    JsonIterator top(text);
    while (top.Next()) {
        if (top.Key().compare(name, Qt::CaseInsensitive) == 0) {
            // The first member with the name decides; null, text or an object under it does not
            // count as a list.
            return top.Type() == TJsonToken::StartArray;
        }
    }
    return false;
}

// Reads text such as "2026年12月21日(月)午後1:00". The weekday and the half-day word are optional,
// brackets and colon may be full-width, and words after the minutes are ignored because the
// pattern has no end anchor.
std::optional<LocalTime> ReadClosedAt(const QString& text) {
    static const QRegularExpression kClosedAtPattern(
        QStringLiteral("^\\s*(\\d{4})年(\\d{1,2})月(\\d{1,2})日(?:[(（][^)）]*[)）])?\\s*(午前|午後)?(\\d{1,"
                       "2})[:：](\\d{2})"));
    const QRegularExpressionMatch match = kClosedAtPattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int hour = match.captured(5).toInt();
    const int minute = match.captured(6).toInt();
    const QString half = match.captured(4);
    if (!half.isEmpty()) {
        if (hour > 12) {
            return std::nullopt;
        }
        // Twelve counts as zero within its half day: 午前12 becomes 0, 午後12 becomes 0 + 12 = 12, and
        // 午後1 becomes 13.
        hour = hour % 12 + (half == u"午後" ? 12 : 0);
    }
    // The pattern checks digits but not ranges, so 30 February, hour 24 and minute 60 are turned
    // away here, before a QTime is built from them.
    if (!date.isValid() || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    // The wall clock is first taken as UTC and the offset then subtracted: 13:00 in Japan becomes
    // the instant 04:00 UTC.
    const QDateTime wall(date, QTime(hour, minute), Qt::UTC);
    return LocalTime{wall.toMSecsSinceEpoch() - int64_t{kJapanOffsetSeconds} * 1000, kJapanOffsetSeconds};
}

LocalTime StartFromContentsId(const QString& contentsId) {
    // With no ";" lastIndexOf gives -1, so the search starts at 0 and a bare "start_end" is read
    // too. Using the last ";" keeps one inside a title from mattering.
    const qsizetype startBegin = contentsId.lastIndexOf(u';') + 1;
    const qsizetype underscore = contentsId.indexOf(u'_', startBegin);
    if (underscore < 0) {
        throw DateTimeError(
            QStringLiteral("\"%1\" holds no start and end time: no \"_\" after its last \";\"")
                .arg(contentsId));
    }
    return ReadLocalTime(contentsId.mid(startBegin, underscore - startBegin));
}

// For "2026-12-14T09:00:00+09:00" the instant is 00:00 UTC and the text without its zone reads as
// 09:00 UTC; the difference of 32400 seconds is the offset.
LocalTime ReadLocalTime(const QString& text) {
    const int64_t instant = IsoInstantMilliseconds(text);
    // The same text without its zone reads as the wall clock taken for UTC; the difference is the offset.
    qsizetype zoneBegin = text.size();
    // The search for the zone begins at the "T", since the hyphens of the date would otherwise be
    // taken for a minus sign. Without a "T" or a zone both readings use the same text and the
    // offset is 0.
    const qsizetype timeBegin = text.indexOf(u'T');
    if (timeBegin >= 0) {
        for (qsizetype i = timeBegin; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'Z' || c == u'+' || c == u'-') {
                zoneBegin = i;
                break;
            }
        }
    }
    const int64_t wall = IsoInstantMilliseconds(text.left(zoneBegin));
    return LocalTime{instant, static_cast<int32_t>((wall - instant) / 1000)};
}

// "R1,R3" becomes "NHK R1, NHK R3". Empty parts are skipped, so a stray comma adds no name and
// empty text gives empty text.
QString StationName(const QString& radioBroadcast) {
    QStringList names;
    for (const QString& part : radioBroadcast.split(u',', Qt::SkipEmptyParts)) {
        names << QStringLiteral("NHK ") + part.trimmed();
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace kanorive
