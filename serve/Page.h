#pragma once

#include <QByteArray>
#include <QString>

#include "serve/Library.h"

namespace kanorive {

// How a page is shown: in which language ("ja" or "en"), and whether the server listens on loopback only,
// where a phone cannot reach it: then the page says how to serve the phones instead of showing QR codes.
struct PageSettings {
    QString language = QStringLiteral("en");
    bool loopback = true;
};

// The languages the page is shown in, the one for a browser that asks for none of them first.
inline const QStringList kPageLanguages{QStringLiteral("en"), QStringLiteral("ja")};

// The library's page: the study player, the newest recordings, the series (each with its art, count and
// newest day, its list fetched when opened), and the feeds with their QR codes. Its own addresses are
// relative; `base` (ending in "/") gives the feeds' full addresses.
QByteArray BuildPage(const LibrarySnapshot& library, const QString& base, const PageSettings& settings);

// A series' recordings, newest first, as the page's list items: what the page puts in when it is opened.
QByteArray BuildSeriesList(const LibrarySnapshot& library, const SeriesGroup& series);

// A page of one series' recordings with the study player, for a browser that runs no script.
QByteArray BuildSeriesPage(const LibrarySnapshot& library, const SeriesGroup& series, const QString& base,
                           const PageSettings& settings);

}  // namespace kanorive
