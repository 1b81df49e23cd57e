#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <QString>

#include "core/JapanTime.h"

namespace kanorive {

// One broadcast of a series, as the archive or a run knows it.
struct Broadcast {
    QString series;  // the album tag: the series' title and corner name
    QString title;   // the programme title
    int64_t startMs = 0;
    bool inArchive = false;  // recorded by an earlier run
};

// What is known of the broadcasts of each series: the programme titles held in each half-year (a later
// broadcast of one is a rerun) and the broadcast starts of each fiscal year (a recording's track number).
class BroadcastBook {
public:
    void Add(const Broadcast& broadcast);

    // The broadcast of the same series and half-year with the same title that the book holds, if any.
    std::optional<Broadcast> RerunOf(const Broadcast& broadcast) const;

    // 1 + the broadcasts of the same series and fiscal year that started before it. Earlier broadcasts
    // stay earlier, so a number once given never changes as newer episodes arrive.
    int TrackOf(const Broadcast& broadcast) const;

private:
    std::map<std::tuple<QString, int, QString>, Broadcast> titles_;  // series, half-year, title
    std::map<std::pair<QString, int>, std::set<int64_t>> starts_;    // series, fiscal year
};

struct ArchiveEntry;

// The broadcast's start of an archive line: the one the line gives, else that of its content id (a catch-up
// recording's); none for a line that gives neither (a live recording's before lines gave it).
std::optional<int64_t> BroadcastStartMs(const ArchiveEntry& entry);

// The broadcasts of the archive's lines. Lines written before they told their broadcast are read from their
// recording's tags (the album, the title and the date), when the file is still there.
BroadcastBook BroadcastBookOf(const std::vector<ArchiveEntry>& entries);

}  // namespace kanorive
