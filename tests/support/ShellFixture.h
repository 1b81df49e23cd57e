#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/Messages.h"

namespace kanorive::test {

// Runs a test in a fresh working directory and restores the old one afterwards.
class ScopedWorkingDir {
public:
    ScopedWorkingDir();
    ~ScopedWorkingDir();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Sets (or unsets, with a null value) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();

private:
    QByteArray name_;
    QByteArray previous_;
    bool wasSet_;
};

// Every message the program shows, answered at once.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    const QStringList& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    QStringList messages_;
    MessageHandler previous_;
};

}  // namespace kanorive::test
