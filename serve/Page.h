#pragma once

#include <QByteArray>
#include <QString>

#include "serve/Library.h"

namespace kanorive {

// The library's page: the study player, the newest recordings, the series (each with its art, count and
// newest day, its list fetched when opened), and the feeds with their QR codes. Its own addresses are
// relative; `base` (ending in "/") gives the feeds' full addresses.
QByteArray BuildPage(const LibrarySnapshot& library, const QString& base);

// A series' recordings, newest first, as the page's list items: what the page puts in when it is opened.
QByteArray BuildSeriesList(const LibrarySnapshot& library, const SeriesGroup& series);

// A page of one series' recordings with the study player, for a browser that runs no script.
QByteArray BuildSeriesPage(const LibrarySnapshot& library, const SeriesGroup& series, const QString& base);

}  // namespace kanorive
