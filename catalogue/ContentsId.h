#pragma once

#include <cstdint>

#include <QString>

namespace kanorive {

// The programme's length in whole seconds from a content id "...;<start>_<end>". The times are read from
// after the last ";" so that a title holding ";" or "_" does no harm; each is a strict ISO 8601 date-time
// (extended or basic form, optional fraction, optional zone, none meaning UTC). Without a "_" after the last
// ";" the one date-time there is both start and end, giving 0. Throws DateTimeError naming the text it
// refused.
int32_t DurationFromContentsId(const QString& contentsId);

// One ISO 8601 date or date-time as milliseconds since 1970-01-01T00:00:00Z, the fraction rounded to the
// nearest millisecond. Throws DateTimeError naming the text.
int64_t IsoInstantMilliseconds(const QString& text);

}  // namespace kanorive
