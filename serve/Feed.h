#pragma once

#include <QByteArray>
#include <QString>

#include "serve/Library.h"

namespace kanorive {

// The podcast feed (RSS 2.0 with the iTunes namespace) of one series, all of it, or of the newest `newest`
// recordings of the library when `series` is null. `base` is the site's address ending in "/", which every
// address in the feed starts with.
QByteArray BuildFeed(const LibrarySnapshot& library, const SeriesGroup* series, const QString& base,
                     size_t newest);

// The addresses, relative to the site's, of a feed ("all" for every recording), its QR code, and a
// recording's audio and art.
QString FeedPath(const QString& seriesId);
QString QrPath(const QString& seriesId);
QString AudioPath(const Recording& recording);
QString ArtPath(const Recording& recording);
QString SeriesPagePath(const QString& seriesId);
QString SeriesListPath(const QString& seriesId);

inline constexpr const char* kAllSeries = "all";
inline constexpr size_t kDefaultFeedItems = 300;

}  // namespace kanorive
