#pragma once

#include <string>

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/Errors.h"

namespace kanorive {

// The two ids that open a corner's series.
struct CornerRef {
    QString SiteId;
    QString CornerSiteId;
};

// A text that names no corner in any form ReadCornerRef takes; the message says which forms it takes.
class CornerFormError : public Error {
    using Error::Error;
};

// A series id or corner id as the catalogue writes them: 1 to 64 letters, digits, "-" and "_". The ids are
// opaque otherwise (their lengths have changed before).
bool IsWellFormedCatalogueId(const QString& id);

// A corner as users copy it: "SITE/CORNER", "SITE CORNER", "SITE_CORNER" (also the player's
// "SITE_CORNER_EPISODE"), or the address of the service's page of the series
// (https://www.nhk.or.jp/radio/ondemand/detail.html?p=SITE_CORNER) or of its player
// (https://www.nhk.or.jp/radio/player/ondemand.html?p=SITE_CORNER_EPISODE): http or https, with or without
// "www.", other query members in any order. Full-width letters, digits, "／" and blanks are read as their
// ASCII forms. Throws CornerFormError naming what it expected.
CornerRef ReadCornerRef(const QString& text);

// The same from the words of a command line: one word in any form above, or two words SITE CORNER.
CornerRef ReadCornerRef(const QStringList& words);

// The one printed form of a corner: "SITE/CORNER", which ReadCornerRef reads back.
QString CornerRefText(const CornerRef& corner);

// The new-arrivals address on the API host (`host` or `host:port`).
std::string NewArrivalsUrl(const QString& apiHost);

// The series address for one corner on the API host; the ids go in percent-encoded (UTF-8).
std::string SeriesUrl(const QString& apiHost, const CornerRef& corner);

// The series search for a keyword, every series the catch-up carries and not only this week's; the keyword
// goes in percent-encoded (UTF-8).
std::string SeriesSearchUrl(const QString& apiHost, const QString& keyword);

// The list of the series listings' genres.
std::string SeriesGenresUrl(const QString& apiHost);

// The series of one genre, by its id from the genres list.
std::string SeriesByGenreUrl(const QString& apiHost, const QString& genreId);

// The series of one 五十音 row, by its letter ("a", "k", ... "w"; see KanaRowLetter).
std::string SeriesByKanaUrl(const QString& apiHost, const QString& rowLetter);

// The corners broadcast on `date` (Japan's calendar day). Empty for an invalid date.
std::string CornersOnDateUrl(const QString& apiHost, const QDate& date);

}  // namespace kanorive
