/*
 * Prepares text and dates for the pages and feeds: one function escapes a string in a single pass,
 * the other writes a moment with its own UTC offset.
 */
#include "serve/Markup.h"

#include <QLocale>

namespace kanorive {

QString Escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QStringLiteral("&amp;");
                break;
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'"':
                out += QStringLiteral("&quot;");
                break;
            case u'\'':
                out += QStringLiteral("&#39;");
                break;
            default:
                // Tab, line feed and carriage return are the only characters below 0x20 that are
                // kept.
                if ((c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') &&
                    c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
                    out += c;
                }
        }
    }
    return out;
}

QString Rfc2822Date(const QDateTime& moment) {
    const int offset = moment.offsetFromUtc();
    // The sign is written apart, so the division works on a positive number: -19800 seconds give
    // 330 minutes, written -0530.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    // The C locale keeps day and month names English whatever the system's language.
    return QLocale::c().toString(moment, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) +
           (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

}  // namespace kanorive
