/*
 * Builds a book of known broadcasts from archive lines and answers from it whether a programme is
 * a rerun and which track number it gets. Each line yields a series, a title and a start time,
 * from its own fields or else from its recording's tags; a line without a usable series and start
 * is left out. Both lookups derive the year part of their keys from the start's day in Japan,
 * exactly as Add does.
 */
#include "archive/SchoolYear.h"

#include <iterator>

#include <QDateTime>

#include "archive/Archive.h"
#include "archive/RecordingTags.h"
#include "catalogue/CatalogueRecords.h"
#include "core/Errors.h"
#include "core/JapanTime.h"

namespace kanorive {

namespace {

// The broadcast of a line written before lines told it, from its recording's tags.
std::optional<Broadcast> BroadcastFromTags(const ArchiveEntry& entry) {
    const std::optional<RecordingTags> tags = ReadRecordingTags(entry.filePath);
    if (!tags || tags->series.isEmpty()) {
        return std::nullopt;
    }
    std::optional<int64_t> start = BroadcastStartMs(entry);
    // The first ten characters are the day in both date forms: "2024-04-05T09:00:00" gives
    // 2024-04-05. Midnight then stands in for the unknown time.
    const QDate day = QDate::fromString(tags->date.left(10), Qt::ISODate);
    if (!start && day.isValid()) {
        start = QDateTime(day, QTime(0, 0), JapanZone()).toMSecsSinceEpoch();
    }
    if (!start) {
        return std::nullopt;
    }
    return Broadcast{tags->series, tags->title, *start, true};
}

}  // namespace

void BroadcastBook::Add(const Broadcast& broadcast) {
    const QDate day = JapanDay(broadcast.startMs);
    // try_emplace keeps the first broadcast added under a key, so the order of adding decides
    // which one RerunOf returns.
    titles_.try_emplace({broadcast.series, HalfYear(day), broadcast.title.trimmed()}, broadcast);
    starts_[{broadcast.series, FiscalYear(day)}].insert(broadcast.startMs);
}

std::optional<Broadcast> BroadcastBook::RerunOf(const Broadcast& broadcast) const {
    // The start is not compared, so a broadcast already added finds itself.
    const auto found =
        titles_.find({broadcast.series, HalfYear(JapanDay(broadcast.startMs)), broadcast.title.trimmed()});
    if (found == titles_.end()) {
        return std::nullopt;
    }
    return found->second;
}

int BroadcastBook::TrackOf(const Broadcast& broadcast) const {
    const auto found = starts_.find({broadcast.series, FiscalYear(JapanDay(broadcast.startMs))});
    if (found == starts_.end()) {
        return 1;
    }
    // With starts 100, 200 and 300, a broadcast at 200 has one before it and gets 2, whether or
    // not it was added itself.
    return 1 + int(std::distance(found->second.begin(), found->second.lower_bound(broadcast.startMs)));
}

std::optional<int64_t> BroadcastStartMs(const ArchiveEntry& entry) {
    try {
        if (!entry.broadcastStart.isEmpty()) {
            // A start that cannot be read ends in none; the content id is not tried after it.
            return ReadLocalTime(entry.broadcastStart).instantMs;
        }
        return StartFromContentsId(entry.contentsId).instantMs;
    } catch (const Error&) {
        return std::nullopt;  // a live broadcast's event id, or a line edited by hand
    }
}

BroadcastBook BroadcastBookOf(const std::vector<ArchiveEntry>& entries) {
    BroadcastBook book;
    for (const ArchiveEntry& entry : entries) {
        std::optional<Broadcast> broadcast;
        if (!entry.series.isEmpty()) {
            if (const std::optional<int64_t> start = BroadcastStartMs(entry)) {
                broadcast = Broadcast{entry.series, entry.title, *start, true};
            }
        } else {
            broadcast = BroadcastFromTags(entry);
        }
        if (broadcast) {
            book.Add(*broadcast);
        }
    }
    return book;
}

}  // namespace kanorive
