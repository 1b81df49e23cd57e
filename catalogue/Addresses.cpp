#include "catalogue/Addresses.h"

#include <QUrl>

namespace kanorive {

std::string NewArrivalsUrl(const QString& apiHost) {
    return QString(u"https://" + apiHost + u"/radio-api/app/v1/web/ondemand/corners/new_arrivals").toStdString();
}

std::string SeriesUrl(const QString& apiHost, const CornerRef& corner) {
    // Encoded, so that a "#", "&" or space in an id cannot cut the query or break the address.
    return "https://" + apiHost.toStdString() + "/radio-api/app/v1/web/ondemand/series?site_id=" +
           QUrl::toPercentEncoding(corner.SiteId).toStdString() +
           "&corner_site_id=" + QUrl::toPercentEncoding(corner.CornerSiteId).toStdString();
}

}  // namespace kanorive
