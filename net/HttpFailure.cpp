/*
 * Builds a failure's text from the field that its kind fills: Status with 404 gives "HTTP 404".
 */
#include "net/HttpFailure.h"

namespace kanorive {

QString HttpFailure::Name() const {
    switch (kind) {
        case Kind::None:
            return {};
        case Kind::Transfer:
            return QString::fromStdString(curlName);
        case Kind::Status:
            return QStringLiteral("HTTP %1").arg(status);
        case Kind::LibraryNotLoaded:
            return kHttpLibraryNotLoaded + u": " + reason;
    }
    // Reached only when kind holds no named value.
    return {};
}

}  // namespace kanorive
