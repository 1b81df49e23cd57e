#include "playback/Launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>

extern char** environ;

namespace kanorive {
namespace {

// Never destroyed: a recording thread may still start or end a program while the process exits.
std::mutex& ObserverMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

LaunchObserver& Observer() {
    static auto* observer = new LaunchObserver;
    return *observer;
}

void Notify(const LaunchRecord& record) {
    LaunchObserver observer;
    {
        std::lock_guard lock(ObserverMutex());
        observer = Observer();
    }
    if (observer) {
        observer(record);
    }
}

// Hands each complete line of `fd` to `onLine` until the other end is closed; a last line without a break
// counts too.
void ReadLines(int fd, const std::function<void(const QByteArray&)>& onLine) {
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, got);
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            onLine(pending.mid(start, end - start));
            start = end + 1;
        }
        pending.remove(0, start);
    }
    if (!pending.isEmpty()) {
        onLine(pending);
    }
}

LaunchResult Launch(const QString& path, const QStringList& arguments, bool hidden,
                    const LaunchHooks& hooks) {
    LaunchResult result;
    const QByteArray program = QFile::encodeName(path);
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(program);
    for (const QString& argument : arguments) {
        storage.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray& item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);

    // Both ends are closed on exec here; the child gets the write end as its standard output only.
    int output[2] = {-1, -1};
    if (hooks.onOutputLine && pipe2(output, O_CLOEXEC) != 0) {
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (hidden) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (output[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    }
    // Whatever this process holds open (the API connection, libcurl's own sockets, other children's pipes)
    // is none of the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with nothing blocked and no signal ignored, whatever this process has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error = program.isEmpty() ? ENOENT
                                        : posix_spawnp(&pid, program.constData(), &actions, &attributes,
                                                       argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (output[1] >= 0) {
        ::close(output[1]);
    }
    if (error != 0) {
        if (output[0] >= 0) {
            ::close(output[0]);
        }
        return result;
    }
    result.started = true;
    Notify(LaunchRecord{pid, path, arguments});
    if (hooks.onStarted) {
        hooks.onStarted(pid);
    }
    if (output[0] >= 0) {
        ReadLines(output[0], hooks.onOutputLine);
        ::close(output[0]);
    }

    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        return result;  // someone else reaped it; how it ended is unknown
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
        result.succeeded = result.exitStatus == 0;
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

LaunchResult RunHiddenAndWait(const QString& path, const QStringList& arguments) {
    return Launch(path, arguments, true, {});
}

LaunchResult RunHiddenAndWait(const QString& path, const QStringList& arguments, const LaunchHooks& hooks) {
    return Launch(path, arguments, true, hooks);
}

LaunchResult RunAndWait(const QString& path, const QStringList& arguments) {
    return Launch(path, arguments, false, {});
}

void SetLaunchObserver(LaunchObserver observer) {
    std::lock_guard lock(ObserverMutex());
    Observer() = std::move(observer);
}

}  // namespace kanorive
