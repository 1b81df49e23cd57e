#pragma once

#include <sys/types.h>

#include <functional>

#include <QString>
#include <QStringList>

namespace kanorive {

struct LaunchResult {
    bool started = false;    // false: the program could not be started at all ("exec error")
    bool succeeded = false;  // started, and ended by itself with exit status 0
    int exitStatus = -1;     // exit status when it ended by itself, else -1
    int signal = 0;          // the signal that ended it, else 0
};

// Told about every program that was started, on the thread that started it, before the wait begins.
struct LaunchRecord {
    pid_t pid = 0;
    QString path;
    QStringList arguments;
};
using LaunchObserver = std::function<void(const LaunchRecord&)>;

// Starts `path` with `arguments` (each one argument as it stands, no shell, no quoting) in the current
// directory, with no terminal input, and waits for it without a time limit. A `path` without a slash is
// looked for in PATH.
LaunchResult RunHiddenAndWait(const QString& path, const QStringList& arguments);

// The same for a program that shows a window of its own; its terminal input is left as the application's.
LaunchResult RunAndWait(const QString& path, const QStringList& arguments);

// Installs an observer of every start (tests end programs by their process id through it); an empty one
// removes it. Safe to call while programs are being started on other threads.
void SetLaunchObserver(LaunchObserver observer);

}  // namespace kanorive
