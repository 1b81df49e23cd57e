#pragma once

#include <string>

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

}  // namespace kanorive
