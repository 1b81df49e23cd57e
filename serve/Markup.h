#pragma once

#include <QDateTime>
#include <QString>

namespace kanorive {

// `text` as XML or HTML character data or attribute value: markup characters escaped, and the characters
// XML 1.0 does not allow (control characters, U+FFFE, U+FFFF) left out.
QString Escaped(const QString& text);

// "Mon, 21 Dec 2026 06:15:00 +0900", as RSS dates are written.
QString Rfc2822Date(const QDateTime& moment);

}  // namespace kanorive
