/*
 * Splits a count of seconds into clock fields by division and remainder, padding each field after
 * the first to two digits.
 */
#include "core/ClockText.h"

namespace kanorive {

QString ClockText(qint64 seconds) {
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // 3723 gives 3723 / 3600 = 1, 62 % 60 = 2 and 3: "1:02:03".
    if (seconds >= 3600) {
        return QString::number(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
               twoDigits(seconds % 60);
    }
    return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
}

}  // namespace kanorive
