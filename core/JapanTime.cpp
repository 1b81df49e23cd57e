/*
 * Works out calendar facts for Japan: instants are first moved into the fixed-offset zone, while
 * the year and weekday functions take a day as it is.
 */
#include "core/JapanTime.h"

#include <array>

#include <QDateTime>

namespace kanorive {

QTimeZone JapanZone() {
    return QTimeZone(kJapanOffsetSeconds);
}

QDate JapanDay(int64_t instantMs) {
    return QDateTime::fromMSecsSinceEpoch(instantMs, JapanZone()).date();
}

QString JapanTimeText(int64_t instantMs) {
    return QDateTime::fromMSecsSinceEpoch(instantMs, JapanZone())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int FiscalYear(QDate day) {
    return day.month() >= 4 ? day.year() : day.year() - 1;
}

int HalfYear(QDate day) {
    const bool secondHalf = day.month() >= 10 || day.month() <= 3;
    // 2027-03-10 gives 2026 * 2 + 1 = 4053 and 2027-04-01 gives 4054, so neighbouring halves
    // differ by one.
    return FiscalYear(day) * 2 + (secondHalf ? 1 : 0);
}

QString JapaneseWeekday(QDate day) {
    static const std::array<const char16_t*, 7> kNames{u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    // dayOfWeek() is 0 for an invalid day, which would index before the array.
    return day.isValid() ? QString::fromUtf16(kNames[size_t(day.dayOfWeek() - 1)]) : QString();
}

}  // namespace kanorive
