#include "playback/StreamAddress.h"

#include <QUrl>

#include "core/Translation.h"

namespace kanorive {

bool IsPlayableStreamAddress(const QString& url) {
    // The text itself must begin with the scheme: QUrl would also accept a leading blank or a relative
    // address that only looks absolute once resolved.
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        return false;
    }
    for (const QChar c : url) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    const QUrl parsed(url);
    return parsed.isValid() && !parsed.host().isEmpty();
}

QString NoPlayableStreamMessage(const QString& title) {
    return Text::tr("\"%1\" has no playable stream address.").arg(title);
}

}  // namespace kanorive
