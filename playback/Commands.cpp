#include "playback/Commands.h"

#include "core/SafeFileName.h"

#include <atomic>

namespace kanorive {
namespace {

std::atomic<std::chrono::milliseconds::rep> stallLimitForTests{0};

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
    return SafeFileName(title, QStringLiteral(".m4a"));
}

QStringList TlsInputOptions(const QString& url, const QString& caFile) {
    if (!IsHttps(url)) {
        return {};
    }
    // Left to themselves, ffmpeg and ffplay accept any certificate.
    return {QStringLiteral("-tls_verify"), QStringLiteral("1"), QStringLiteral("-ca_file"),
            caFile.isEmpty() ? QString::fromLatin1(kSystemCaBundle) : caFile};
}

std::chrono::microseconds StreamStallLimit() {
    const auto forTests = std::chrono::milliseconds(stallLimitForTests.load());
    return forTests.count() > 0 ? std::chrono::duration_cast<std::chrono::microseconds>(forTests)
                                : std::chrono::microseconds(kStreamStallLimit);
}

QStringList StreamInputOptions(const QString& url, const QString& caFile) {
    const auto limit = StreamStallLimit();
    // "crypto" reads encrypted segments through one of the others; nested protocols keep this list.
    QStringList options{QStringLiteral("-protocol_whitelist"), QStringLiteral("http,https,tls,tcp,crypto"),
                        QStringLiteral("-rw_timeout"), QString::number(limit.count())};
    options << TlsInputOptions(url, caFile);
    return options;
}

QStringList FFplayArguments(const QString& prefix, const QString& url, const QString& caFile) {
    QStringList arguments = prefix.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << StreamInputOptions(url, caFile) << AsOperand(url);
    return arguments;
}

void SetStreamStallLimitForTests(std::chrono::milliseconds limit) {
    stallLimitForTests = limit.count();
}

}  // namespace kanorive
