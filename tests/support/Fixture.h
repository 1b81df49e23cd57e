#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kanorive::test {

// A file of tests/fixtures, by its path there; throws std::runtime_error (a test failure) when it is missing.
inline QByteArray ReadFixture(const QString& path) {
    QFile file(QStringLiteral(KANORIVE_FIXTURES_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no fixture " + path.toStdString());
    }
    return file.readAll();
}

}  // namespace kanorive::test
