/*
 * Both constructors settle path_ and then share Setup, which writes .asoundrc before it points
 * HOME there, so a failed write throws with HOME untouched.
 */
#include "support/NullAudioHome.h"

#include <stdexcept>

#include <QDir>
#include <QFile>

namespace kanorive::test {

NullAudioHome::NullAudioHome() : temporary_(std::in_place) {
    if (!temporary_->isValid()) {
        throw std::runtime_error("no temporary directory for HOME");
    }
    path_ = temporary_->path();
    Setup();
}

NullAudioHome::NullAudioHome(const QString& dir) : path_(dir) {
    Setup();
}

void NullAudioHome::Setup() {
    QFile asoundrc(QDir(path_).filePath(QStringLiteral(".asoundrc")));
    if (!asoundrc.open(QIODevice::WriteOnly) || asoundrc.write("pcm.!default { type null }\n") < 0) {
        throw std::runtime_error("cannot write " + asoundrc.fileName().toStdString());
    }
    // Closing flushes QFile's buffer, so the line is in the file before HOME leads to it.
    asoundrc.close();
    home_.emplace("HOME", QFile::encodeName(path_));
}

}  // namespace kanorive::test
