#pragma once

#include <QString>

namespace kanorive {

// A length as a clock shows it: "4:05", "25:00", or "1:02:03" with hours only when there are some.
QString ClockText(qint64 seconds);

}  // namespace kanorive
