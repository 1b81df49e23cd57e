/*
 * Searches the cmdline file of each directory under /proc for the text's UTF-8 bytes, skipping
 * those where it cannot be opened.
 */
#include "support/Processes.h"

#include <QDir>
#include <QFile>

namespace kanorive::test {

QStringList ProcessesMentioning(const QString& text) {
    const QByteArray wanted = text.toUtf8();
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // Arguments are separated by NUL bytes here, not spaces.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted)) {
            found << pid;
        }
    }
    return found;
}

}  // namespace kanorive::test
