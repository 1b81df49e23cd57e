#pragma once

#include <sys/types.h>

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kanorive {

// What a watch over a running program answers each time the launcher asks it.
struct EndRequest {
    enum class Action {
        None,      // let it run
        End,       // end it now: the launcher sends SIGTERM, and escalates
        Escalate,  // it has been sent its SIGTERM already (by a stop signal): the launcher only escalates
    };
    Action action = Action::None;
    QString reason;  // why, for the caller to read back from LaunchResult
};

struct LaunchResult {
    bool started = false;    // false: the program could not be started at all ("exec error")
    bool succeeded = false;  // started, and ended by itself with exit status 0
    int exitStatus = -1;     // exit status when it ended by itself, else -1
    int signal = 0;          // the signal that ended it, else 0
    // The first answer of the hooks' endWhen that was not None; its action stays None when the watch never
    // asked for the end.
    EndRequest endedBy;

    bool EndedByWatch() const { return endedBy.action != EndRequest::Action::None; }
};

// Told about every program that was started, on the thread that started it, before the wait begins.
struct LaunchRecord {
    pid_t pid = 0;
    QString path;
    QStringList arguments;
};
using LaunchObserver = std::function<void(const LaunchRecord&)>;

// What a caller can follow of a hidden run while it goes on.
struct LaunchHooks {
    // Called on the launching thread just before the start, with the program as found in PATH and its
    // arguments (to show what runs).
    std::function<void(const QString& program, const QStringList& arguments)> onStarting;
    // Called on the launching thread right after the start, before the wait.
    std::function<void(pid_t)> onStarted;
    // When set, the program's standard output is a pipe, read line by line (without the line break) until it
    // ends; each line is passed here on the launching thread.
    std::function<void(const QByteArray& line)> onOutputLine;
    // Called on the launching thread once the program has ended and before the wait takes its exit status:
    // until this returns, its pid names no other process, so whoever signals it by that pid stops here.
    std::function<void(pid_t)> onEnded;
    // When set, asked about ten times a second, on a thread of the launcher's own, from the start until the
    // program has ended (never after it is reaped, nor once it has answered other than None). Once it asks
    // for the end, the launcher ends the program as ffmpeg needs: SIGTERM (unless the answer is Escalate);
    // ffmpeg acts on it only at the stream's next packet, so a second SIGTERM 1 s later ends a wait for one
    // that does not come; a SIGKILL 3 s later ends whatever is left.
    std::function<EndRequest()> endWhen;
};

// Starts `path` with `arguments` (each one argument as it stands, no shell, no quoting) in the current
// directory, with no terminal input, and waits for it without a time limit. A `path` without a slash is
// looked for in PATH. Every program started here inherits descriptors 0, 1 and 2 only, starts with no signal
// blocked or ignored, and is killed when the thread that started it ends (the process ends or is killed).
LaunchResult RunHiddenAndWait(const QString& path, const QStringList& arguments);
LaunchResult RunHiddenAndWait(const QString& path, const QStringList& arguments, const LaunchHooks& hooks);

// The same for a program that shows a window of its own; its terminal input is left as the application's.
LaunchResult RunAndWait(const QString& path, const QStringList& arguments);

// Installs an observer of every start (tests end programs by their process id through it); an empty one
// removes it. Safe to call while programs are being started on other threads.
void SetLaunchObserver(LaunchObserver observer);

}  // namespace kanorive
