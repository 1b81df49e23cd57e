#pragma once

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

namespace kanorive {

// The HTTP traffic log: debug level, off unless QT_LOGGING_RULES="kanorive.http.debug=true".
Q_DECLARE_LOGGING_CATEGORY(HttpTrafficCategory)

// Writes the client's traffic to HttpTrafficCategory, one line per event.
class TrafficLog : public QObject {
    Q_OBJECT
public:
    explicit TrafficLog(QObject* parent = nullptr);

    void LogStatus(const QString& text);     // "Stat " + text
    void LogSent(QByteArrayView block);      // "Sent <local date and time>: " + block
    void LogReceived(QByteArrayView block);  // "Recv <local date and time>: " + block

    // The block as one line: CR LF as "<EOL>", any other CR as "<CR>", any other LF as "<LF>".
    static QString ShowBlock(QByteArrayView block);
};

}  // namespace kanorive
