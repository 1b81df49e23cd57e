#pragma once

#include <string>

#include <QDate>
#include <QString>

namespace kanorive {

// The two ids that open a corner's series.
struct CornerRef {
    QString SiteId;
    QString CornerSiteId;
};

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
