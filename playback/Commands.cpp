#include "playback/Commands.h"

namespace kanorive {
namespace {

constexpr qsizetype kMaxFileNameBytes = 255;

bool IsHttps(const QString& url) {
    return url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// An operand that begins with "-" would be read as an option (and "-" alone as standard input); "./" in front
// names the same relative file and is never an option.
QString AsOperand(const QString& value) {
    return value.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + value : value;
}

}  // namespace

QString RecordingFileName(const QString& title) {
    const QString extension = QStringLiteral(".m4a");
    QString name;
    name.reserve(title.size() + 1);
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        const bool unsafe = u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f;
        name.append(unsafe ? QChar(u'_') : c);
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('.'))) {
        name.prepend(QLatin1Char('_'));
    }
    const qsizetype budget = kMaxFileNameBytes - extension.size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const bool pair =
            name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = name.mid(end, units).toUtf8().size();
        if (bytes + size > budget) {
            break;
        }
        bytes += size;
        end += units;
    }
    name.truncate(end);
    return name + extension;
}

QStringList TlsInputOptions(const QString& url, const QString& caFile) {
    if (!IsHttps(url)) {
        return {};
    }
    // Left to themselves, ffmpeg and ffplay accept any certificate.
    return {QStringLiteral("-tls_verify"), QStringLiteral("1"), QStringLiteral("-ca_file"),
            caFile.isEmpty() ? QString::fromLatin1(kSystemCaBundle) : caFile};
}

QStringList RecordingArguments(const QString& url, const QString& title, const QString& caFile) {
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-http_seekable"), QStringLiteral("0")};
    arguments << TlsInputOptions(url, caFile);
    // "./" keeps the file in the working directory and stops ffmpeg from taking "name:" as a protocol.
    arguments << QStringLiteral("-i") << AsOperand(url) << QStringLiteral("-loglevel")
              << QStringLiteral("quiet") << QStringLiteral("-vn") << QStringLiteral("-bsf")
              << QStringLiteral("aac_adtstoasc") << QStringLiteral("-acodec") << QStringLiteral("copy")
              << QStringLiteral("-metadata") << QStringLiteral("title=") + title
              << QStringLiteral("./") + RecordingFileName(title);
    return arguments;
}

QStringList FFplayArguments(const QString& prefix, const QString& url, const QString& caFile) {
    QStringList arguments = prefix.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << TlsInputOptions(url, caFile) << AsOperand(url);
    return arguments;
}

}  // namespace kanorive
