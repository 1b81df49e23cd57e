#pragma once

#include <QByteArray>
#include <QString>

#include "serve/Library.h"

namespace kanorive {

// The podcast feed (RSS 2.0 with the iTunes namespace) of one series, or of every recording when `series` is
// null. `base` is the site's address ending in "/", which every address in the feed starts with.
QByteArray BuildFeed(const LibrarySnapshot& library, const SeriesGroup* series, const QString& base);

// The addresses, relative to the site's, of a feed ("all" for every recording), its QR code, and a
// recording's audio and art.
QString FeedPath(const QString& seriesId);
QString QrPath(const QString& seriesId);
QString AudioPath(const Recording& recording);
QString ArtPath(const Recording& recording);

inline constexpr const char* kAllSeries = "all";

}  // namespace kanorive
