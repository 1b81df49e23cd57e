/*
 * Turns strict ISO 8601 text into milliseconds since 1970 and, from two such times in a content
 * id, a length in seconds. A cursor moves left to right over the text, and whatever does not fit
 * the expected field throws DateTimeError. The fields are range-checked, turned into a day count
 * by calendar arithmetic and shifted by the zone offset, so the computer's own time zone plays no
 * part. A content id is cut at its last semicolon and the underscore after it, and both halves go
 * through the same parser.
 */
#include "catalogue/ContentsId.h"

#include <cstdlib>
#include <limits>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {
namespace {

[[noreturn]] void Refuse(const QString& text, const QString& reason) {
    // Both values go into one arg call: a "%2" inside the refused text is then left alone, where
    // chained calls would replace it.
    throw DateTimeError(Text::tr("\"%1\" is not a valid ISO 8601 date and time: %2").arg(text, reason));
}

// A strict left-to-right reader: every field has a fixed number of digits, so nothing is guessed.
class IsoReader {
public:
    explicit IsoReader(const QString& text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    bool Peek(QChar c) const { return pos_ < text_.size() && text_.at(pos_) == c; }
    bool Take(QChar c) {
        if (!Peek(c)) {
            return false;
        }
        ++pos_;
        return true;
    }
    bool PeekDigit() const { return pos_ < text_.size() && IsDigit(text_.at(pos_)); }

    // pos_ stops at the first character that is no digit, and the message counts from 1: "2026-1"
    // fails on the month at position 7.
    int Digits(int count, const char* what) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!PeekDigit()) {
                Refuse(text_, Text::tr("expected %1 digits for the %2 at position %3")
                                  .arg(count)
                                  .arg(Text::tr(what))
                                  .arg(pos_ + 1));
            }
            value = value * 10 + (text_.at(pos_).unicode() - u'0');
            ++pos_;
        }
        return value;
    }

    // The fraction's digits rounded to whole milliseconds (0 to 1000).
    int FractionMilliseconds() {
        if (!PeekDigit()) {
            Refuse(text_, Text::tr("expected a digit after the decimal sign at position %1").arg(pos_ + 1));
        }
        int millis = 0;
        int taken = 0;
        bool roundUp = false;
        while (PeekDigit()) {
            const int digit = text_.at(pos_).unicode() - u'0';
            if (taken < 3) {
                millis = millis * 10 + digit;
            } else if (taken == 3) {
                // The fourth digit alone settles the rounding and later ones are skipped: .1235
                // gives 124, and .9996 gives 1000, which the caller's sum carries into the next
                // second.
                roundUp = digit >= 5;
            }
            ++taken;
            ++pos_;
        }
        for (; taken < 3; ++taken) {
            millis *= 10;
        }
        return millis + (roundUp ? 1 : 0);
    }

    qsizetype Position() const { return pos_; }

private:
    // ASCII digits only. QChar::isDigit would also accept full-width digits, for which subtracting
    // '0' gives no digit value.
    static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    // Held by reference, so the string must outlive the reader.
    const QString& text_;
    qsizetype pos_ = 0;
};

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, so a leap day falls at
    // the year's end and needs no special case.
    year -= month <= 2 ? 1 : 0;
    // Division rounds toward zero; the 399 makes it round down for a negative year, which January
    // of year 0000 gives.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

int64_t IsoInstantMilliseconds(const QString& text) {
    IsoReader in(text);

    const int year = in.Digits(4, QT_TRANSLATE_NOOP("Kanorive", "year"));
    // The first hyphen fixes the form for the rest of the text, zone included, so a mix such as
    // 2026-12-13T0655 is refused.
    const bool extended = in.Take(u'-');
    const int month = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "month"));
    if (extended && !in.Take(u'-')) {
        Refuse(text, Text::tr("expected \"-\" before the day at position %1").arg(in.Position() + 1));
    }
    const int day = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "day"));
    // Must come before the day check, which uses the month as an array index.
    if (month < 1 || month > 12) {
        Refuse(text, Text::tr("month %1 does not exist").arg(month));
    }
    if (day < 1 || day > DaysInMonth(year, month)) {
        Refuse(text, Text::tr("day %1 does not exist in month %2 of %3").arg(day).arg(month).arg(year));
    }

    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
    int offsetMinutes = 0;
    if (!in.AtEnd()) {
        if (!in.Take(u'T')) {
            Refuse(text, Text::tr("expected \"T\" before the time at position %1").arg(in.Position() + 1));
        }
        // The time keeps the date's form: extended with colons, basic without.
        hour = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "hour"));
        const bool hasMinute = extended ? in.Take(u':') : in.PeekDigit();
        if (hasMinute) {
            minute = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "minute"));
            const bool hasSecond = extended ? in.Take(u':') : in.PeekDigit();
            if (hasSecond) {
                second = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "second"));
                if (in.Take(u'.') || in.Take(u',')) {
                    millis = in.FractionMilliseconds();
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59) {
            Refuse(text, Text::tr("the time of day is out of range"));
        }

        if (in.Take(u'Z')) {
            // UTC, as without a zone.
        } else if (in.Peek(u'+') || in.Peek(u'-')) {
            const int sign = in.Take(u'-') ? -1 : 1;
            in.Take(u'+');
            const int offsetHours = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "zone's hours"));
            int offsetMins = 0;
            const bool hasOffsetMinutes = extended ? in.Take(u':') : in.PeekDigit();
            if (hasOffsetMinutes) {
                offsetMins = in.Digits(2, QT_TRANSLATE_NOOP("Kanorive", "zone's minutes"));
            }
            if (offsetHours > 23 || offsetMins > 59) {
                Refuse(text, Text::tr("the zone offset is out of range"));
            }
            offsetMinutes = sign * (offsetHours * 60 + offsetMins);
        }
    }
    if (!in.AtEnd()) {
        Refuse(text, Text::tr("unexpected text at position %1").arg(in.Position() + 1));
    }

    const int64_t days = DaysFromCivil(year, month, day);
    // The offset is taken off to reach UTC: 1970-01-01T09:00+09:00 gives 32400 - 540 * 60 = 0.
    const int64_t seconds = ((days * 24 + hour) * 60 + minute) * 60 + second - int64_t{offsetMinutes} * 60;
    return seconds * 1000 + millis;
}

int32_t DurationFromContentsId(const QString& contentsId) {
    const qsizetype lastSemicolon = contentsId.lastIndexOf(u';');
    const qsizetype startBegin = lastSemicolon + 1;  // the whole value when there is no ";"
    const qsizetype underscore = contentsId.indexOf(u'_', startBegin);
    if (underscore < 0) {
        // A lone date-time is both the start and the end.
        IsoInstantMilliseconds(contentsId.mid(startBegin));
        return 0;
    }
    const QString startText = contentsId.mid(startBegin, underscore - startBegin);
    const QString endText = contentsId.mid(underscore + 1);

    const int64_t start = IsoInstantMilliseconds(startText);
    const int64_t end = IsoInstantMilliseconds(endText);
    // Cut to whole seconds only after the subtraction: from 0.600 to 2.400 is 1800 ms, giving 1.
    // The absolute value gives times in reverse order the same length.
    const int64_t seconds = std::llabs(end - start) / 1000;
    // Four-digit years can lie thousands of years apart, while int32_t holds about 68 years of
    // seconds; the check keeps the cast from changing the value.
    if (seconds > std::numeric_limits<int32_t>::max()) {
        throw DateTimeError(
            Text::tr("The time from \"%1\" to \"%2\" is too long for a programme").arg(startText, endText));
    }
    return static_cast<int32_t>(seconds);
}

}  // namespace kanorive
