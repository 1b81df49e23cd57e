/*
 * Turns the text of HTTP header fields into values a server can act on, and times into HTTP dates
 * and back. The functions keep no changing state between calls and answer unusable input with a
 * fallback value: the whole file, -1, false, an empty string or the first offered language.
 * ReadHost comes before IsOwnHost, whose search for the port relies on the forms ReadHost lets
 * through.
 */
#include "serve/HttpFields.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace kanorive {

namespace {

// A decimal number of at most 18 digits (no sign, no blanks), or -1.
qint64 ReadNumber(const QByteArray& text) {
    // Eighteen nines still fit in a qint64, so the sum below cannot overflow and needs no check of
    // its own.
    if (text.isEmpty() || text.size() > 18) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Drops outer blanks and the weak mark "W/". The quotation marks stay, so both tags compared must
// carry them.
QByteArray Unquoted(QByteArray tag) {
    tag = tag.trimmed();
    if (tag.startsWith("W/")) {
        tag = tag.mid(2);
    }
    return tag;
}

}  // namespace

// For a file of 1000 bytes, "bytes=0-499" gives first 0 and length 500, "bytes=900-" gives 900 and
// 100, and "bytes=-200" gives 800 and 200.
ByteRange ReadRange(const QByteArray& header, qint64 size) {
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes=") || text.contains(',')) {
        return {};
    }
    const QByteArray ranges = text.mid(6).trimmed();
    // A second dash ends up in `after`, where ReadNumber refuses it: "0-5-9" gets the whole file.
    const qsizetype dash = ranges.indexOf('-');
    if (dash < 0) {
        return {};
    }
    const QByteArray before = ranges.left(dash).trimmed();
    const QByteArray after = ranges.mid(dash + 1).trimmed();
    if (before.isEmpty()) {  // the last N bytes
        const qint64 suffix = ReadNumber(after);
        if (suffix < 0) {
            return {};
        }
        if (suffix == 0 || size == 0) {
            return {ByteRange::Unsatisfiable};
        }
        // A suffix longer than the file is cut to it: 5000 of 1000 bytes starts at 0, not at
        // -4000.
        const qint64 length = std::min(suffix, size);
        return {ByteRange::Part, size - length, length};
    }
    const qint64 first = ReadNumber(before);
    // With an empty file and an open end, `last` is -1. The next check passes over it, and `first
    // >= size` then answers Unsatisfiable.
    const qint64 last = after.isEmpty() ? size - 1 : ReadNumber(after);
    if (first < 0 || (!after.isEmpty() && (last < 0 || last < first))) {
        return {};
    }
    if (first >= size) {
        return {ByteRange::Unsatisfiable};
    }
    // An end past the file is cut to its last byte: 900-1999 of 1000 bytes is 999 - 900 + 1 = 100
    // bytes.
    return {ByteRange::Part, first, std::min(last, size - 1) - first + 1};
}

QByteArray HttpDate(qint64 secondsSinceEpoch) {
    // The C locale keeps day and month names English whatever the system's language.
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, QTimeZone::utc()),
                  QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

qint64 ReadHttpDate(const QByteArray& text) {
    QDateTime moment = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()),
                                               QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!moment.isValid()) {
        return -1;
    }
    // The quoted 'GMT' is matched as mere text, so the moment was read as local time. This keeps
    // its clock reading and makes it UTC; nine hours east of Greenwich the result would otherwise
    // be 32400 seconds too small.
    moment.setTimeZone(QTimeZone::utc());
    return moment.toSecsSinceEpoch();
}

bool EtagMatches(const QByteArray& header, const QByteArray& etag) {
    if (header.trimmed() == "*") {
        return true;
    }
    const QByteArray wanted = Unquoted(etag);
    // Splitting at each comma relies on tags that contain none.
    const QList<QByteArray> tags = header.split(',');
    return std::any_of(tags.begin(), tags.end(),
                       [&](const QByteArray& tag) { return Unquoted(tag) == wanted; });
}

QString ReadHost(const QByteArray& header) {
    static const QRegularExpression kHost(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]{2,45}\\])(?::[0-9]{1,5})?$"));
    // Trimming comes first because "$" would also match before a final line feed.
    const QString host = QString::fromLatin1(header.trimmed());
    return kHost.match(host).hasMatch() ? host : QString();
}

bool IsOwnHost(const QString& host, const QString& listenHost) {
    // ReadHost lets a colon follow only the closing bracket of an IPv6 address, or a name without one.
    const qsizetype bracket = host.indexOf(u']');
    // Searching from the bracket skips the colons inside an IPv6 address: "[::1]:8123" has its
    // bracket at 4 and the port's colon at 5, leaving "[::1]".
    const qsizetype colon = host.indexOf(u':', bracket < 0 ? 0 : bracket);
    const QString name = colon < 0 ? host : host.left(colon);
    // Covers a host that ReadHost refused, which must not equal an empty `listenHost`.
    if (name.isEmpty()) {
        return false;
    }
    for (const QString& own :
         {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]"), listenHost}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QString PreferredLanguage(const QByteArray& header, const QStringList& offered) {
    constexpr int kMostRead = 32;  // languages a header may name that are looked at
    QString best = offered.value(0);
    double bestWeight = 0;
    const QList<QByteArray> ranges = header.split(',');
    for (qsizetype i = 0; i < ranges.size() && i < kMostRead; ++i) {
        const QList<QByteArray> parts = ranges[i].split(';');
        // "en-GB" counts as "en". Since it is lowered here, `offered` must be in lower case to
        // match.
        const QString primary = QString::fromLatin1(parts[0].trimmed()).section(u'-', 0, 0).toLower();
        double weight = 1;
        for (qsizetype p = 1; p < parts.size(); ++p) {
            const QByteArray parameter = parts[p].trimmed();
            if (parameter.startsWith("q=")) {
                bool read = false;
                weight = parameter.mid(2).toDouble(&read);
                if (!read || weight < 0 || weight > 1) {
                    weight = 0;
                }
            }
        }
        // Strictly greater, so the earlier of two equal weights wins and a weight of 0 is never
        // chosen. "en;q=0.8, ja;q=0.9" with both offered picks "en", then replaces it with "ja".
        if (weight > bestWeight && offered.contains(primary)) {
            best = primary;
            bestWeight = weight;
        }
    }
    return best;
}

}  // namespace kanorive
