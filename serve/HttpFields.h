#pragma once

#include <QByteArray>
#include <QString>

namespace kanorive {

// The request headers the library server reads, each parsed here and nowhere else.

struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable };
    Kind kind = Whole;
    qint64 first = 0;
    qint64 length = 0;
};

// What a Range header asks of a file of `size` bytes. One range of bytes is served as a part; a header that
// is absent, malformed, of another unit or asks for several ranges gets the whole file, as HTTP allows.
ByteRange ReadRange(const QByteArray& header, qint64 size);

// "Sun, 06 Nov 1994 08:49:37 GMT" for seconds since the epoch.
QByteArray HttpDate(qint64 secondsSinceEpoch);

// Seconds since the epoch of an HTTP date (the IMF-fixdate form); -1 when it is none.
qint64 ReadHttpDate(const QByteArray& text);

// Whether an If-None-Match header names `etag` (or is "*"); weak tags compare by their value.
bool EtagMatches(const QByteArray& header, const QByteArray& etag);

// A Host header's host and port when it is a host name, an IPv4 address or a bracketed IPv6 address with an
// optional port; empty for anything else.
QString ReadHost(const QByteArray& header);

// Whether a host (as ReadHost answers it) is one of a loopback server's own names, with any port: 127.0.0.1,
// localhost, [::1] or the address it listens on (`listenHost`, as "127.0.0.2" or "[::1]"). A name that only
// resolves to loopback is none of them: a page elsewhere can make its own name do that.
bool IsOwnHost(const QString& host, const QString& listenHost);

// Which of `offered` (primary language tags, as "ja") an Accept-Language header prefers most, by its
// weights; `offered`'s first when it names none of them or cannot be read.
QString PreferredLanguage(const QByteArray& header, const QStringList& offered);

}  // namespace kanorive
