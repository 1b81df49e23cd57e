/*
 * Builds a file name by replacing unsafe characters, fixing the start, and cutting to the byte
 * limit. The "_" prefix goes in before the cut so that its byte is counted; the extension is
 * appended unchanged.
 */
#include "core/SafeFileName.h"

namespace kanorive {
namespace {

constexpr qsizetype kMaxFileNameBytes = 255;

// Control characters, and the bidirectional controls that would make a listed name read differently from
// what it is.
bool IsUnsafeInFileName(char16_t u) {
    return u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

}  // namespace

QString SafeFileName(const QString& name, const QString& extension) {
    QString safe;
    safe.reserve(name.size() + 1);
    for (const QChar c : name) {
        safe.append(IsUnsafeInFileName(c.unicode()) ? QChar(u'_') : c);
    }
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('-')) || safe.startsWith(QLatin1Char('.'))) {
        safe.prepend(QLatin1Char('_'));
    }
    // ".m4a" leaves 251 bytes, which hold 83 characters of three UTF-8 bytes each (249 bytes); an
    // 84th would need 252.
    const qsizetype budget = kMaxFileNameBytes - extension.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < safe.size()) {
        // A surrogate pair is measured and kept as one step, so the cut can't leave half of it.
        const bool pair =
            safe.at(end).isHighSurrogate() && end + 1 < safe.size() && safe.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = safe.mid(end, units).toUtf8().size();
        if (bytes + size > budget) {
            break;
        }
        bytes += size;
        end += units;
    }
    safe.truncate(end);
    return safe + extension;
}

}  // namespace kanorive
