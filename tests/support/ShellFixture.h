#pragma once

#include <optional>
#include <ostream>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/Messages.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kanorive::test {

// Runs a test in a fresh working directory (or in `dir`) and restores the old one afterwards.
class ScopedWorkingDir {
public:
    ScopedWorkingDir();
    explicit ScopedWorkingDir(const QString& dir);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return QDir(path_).filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;

private:
    std::optional<QTemporaryDir> temporary_;
    QString path_;
    QString previous_;
};

// Sets (or unsets, with a null value) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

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
    MessageFn previous_;
};

}  // namespace kanorive::test
