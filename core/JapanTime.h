#pragma once

#include <cstdint>

#include <QDate>
#include <QString>
#include <QTimeZone>

namespace kanorive {

// Japan keeps UTC+9 all year: no summer time since 1951.
inline constexpr int32_t kJapanOffsetSeconds = 9 * 3600;

// Japan's time as a zone of a fixed offset.
QTimeZone JapanZone();

// The day of an instant in Japan.
QDate JapanDay(int64_t instantMs);

// "YYYY-MM-DD HH:MM" in Japan.
QString JapanTimeText(int64_t instantMs);

// The Japanese school and fiscal year, April to March: 2027-03-10 belongs to 2026.
int FiscalYear(QDate day);

// The half of the school year a day falls in, numbered across years: April-September of fiscal year Y is
// 2Y, October-March is 2Y + 1.
int HalfYear(QDate day);

// 月 火 水 木 金 土 日; empty for an invalid day.
QString JapaneseWeekday(QDate day);

}  // namespace kanorive
