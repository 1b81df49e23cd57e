/*
 * Guards that change one piece of process-wide state when constructed and put the former value
 * back when destroyed: the working directory, an environment variable or the message handler.
 * Guards of one kind must end in reverse order of their start, or a stale value is left behind.
 */
#include "support/ShellFixture.h"

#include <QFile>

namespace kanorive::test {

ScopedWorkingDir::ScopedWorkingDir()
    : temporary_(std::in_place), path_(temporary_->path()), previous_(QDir::currentPath()) {
    QDir::setCurrent(path_);
}

ScopedWorkingDir::ScopedWorkingDir(const QString& dir) : path_(dir), previous_(QDir::currentPath()) {
    QDir::setCurrent(path_);
}

ScopedWorkingDir::~ScopedWorkingDir() {
    QDir::setCurrent(previous_);
}

void ScopedWorkingDir::write(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write a test file");
    }
}

// wasSet_ tells an unset variable from an empty one, so the destructor can restore either state
// exactly.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), previous_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
    if (value.isNull()) {
        qunsetenv(name);
    } else {
        qputenv(name, value);
    }
}

ScopedEnv::~ScopedEnv() {
    if (wasSet_) {
        qputenv(name_.constData(), previous_);
    } else {
        qunsetenv(name_.constData());
    }
}

MessageCapture::MessageCapture()
    : previous_(SetMessageHandler([this](const QString& text) { messages_.append(text); })) {}

MessageCapture::~MessageCapture() {
    SetMessageHandler(std::move(previous_));
}

}  // namespace kanorive::test
