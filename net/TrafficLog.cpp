/*
 * Writes status texts and traffic blocks as debug lines of one logging category. Each Log method
 * returns early while debug is off, which spares building the timestamp and the escaped text.
 */
#include "net/TrafficLog.h"

#include <QByteArray>
#include <QDateTime>

namespace kanorive {

Q_LOGGING_CATEGORY(HttpTrafficCategory, "kanorive.http", QtInfoMsg)

namespace {

QString LocalTimestamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

}  // namespace

TrafficLog::TrafficLog(QObject* parent) : QObject(parent) {}

QString TrafficLog::ShowBlock(QByteArrayView block) {
    QByteArray shown;
    // CR LF grows by three bytes as a marker, so the spare 16 cover five line ends; append
    // enlarges the array beyond that.
    shown.reserve(block.size() + 16);
    for (qsizetype i = 0; i < block.size(); ++i) {
        const char c = block[i];
        // A CR that ends the block shows as "<CR>", even if its LF opens the next block.
        // "a\r\n\rb" becomes "a<EOL><CR>b".
        if (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n') {
            shown.append("<EOL>");
            ++i;
        } else if (c == '\r') {
            shown.append("<CR>");
        } else if (c == '\n') {
            shown.append("<LF>");
        } else {
            shown.append(c);
        }
    }
    // Decoded as a whole, since the loop copies single bytes of longer characters.
    return QString::fromUtf8(shown);
}

void TrafficLog::LogStatus(const QString& text) {
    if (!HttpTrafficCategory().isDebugEnabled()) {
        return;
    }
    qCDebug(HttpTrafficCategory).noquote() << (QStringLiteral("Stat ") + text);
}

void TrafficLog::LogSent(QByteArrayView block) {
    if (!HttpTrafficCategory().isDebugEnabled()) {
        return;
    }
    qCDebug(HttpTrafficCategory).noquote()
        << (QStringLiteral("Sent ") + LocalTimestamp() + QStringLiteral(": ") + ShowBlock(block));
}

void TrafficLog::LogReceived(QByteArrayView block) {
    if (!HttpTrafficCategory().isDebugEnabled()) {
        return;
    }
    qCDebug(HttpTrafficCategory).noquote()
        << (QStringLiteral("Recv ") + LocalTimestamp() + QStringLiteral(": ") + ShowBlock(block));
}

}  // namespace kanorive
