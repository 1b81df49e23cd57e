#include "catalogue/Addresses.h"

#include <QUrl>

namespace kanorive {
namespace {

// The catch-up documents' folder on the API host.
std::string OndemandUrl(const QString& apiHost, const char* path) {
    return "https://" + apiHost.toStdString() + "/radio-api/app/v1/web/ondemand/" + path;
}

// Encoded, so that a "#", "&" or space in a value cannot cut the query or break the address.
std::string Encoded(const QString& value) {
    return QUrl::toPercentEncoding(value).toStdString();
}

}  // namespace

std::string NewArrivalsUrl(const QString& apiHost) {
    return OndemandUrl(apiHost, "corners/new_arrivals");
}

std::string SeriesUrl(const QString& apiHost, const CornerRef& corner) {
    return OndemandUrl(apiHost, "series?site_id=") + Encoded(corner.SiteId) +
           "&corner_site_id=" + Encoded(corner.CornerSiteId);
}

std::string SeriesSearchUrl(const QString& apiHost, const QString& keyword) {
    return OndemandUrl(apiHost, "series/search?keyword=") + Encoded(keyword);
}

std::string SeriesGenresUrl(const QString& apiHost) {
    return OndemandUrl(apiHost, "series/genres");
}

std::string SeriesByGenreUrl(const QString& apiHost, const QString& genreId) {
    return OndemandUrl(apiHost, "series?genre=") + Encoded(genreId);
}

std::string SeriesByKanaUrl(const QString& apiHost, const QString& rowLetter) {
    return OndemandUrl(apiHost, "series?kana=") + Encoded(rowLetter);
}

std::string CornersOnDateUrl(const QString& apiHost, const QDate& date) {
    if (!date.isValid()) {
        return {};
    }
    return OndemandUrl(apiHost, "corners?onair_date=") +
           date.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

}  // namespace kanorive
