#include "playback/Launch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>

#if defined(__SANITIZE_ADDRESS__)
#define KANORIVE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KANORIVE_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KANORIVE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define KANORIVE_NO_ADDRESS_SANITIZER __attribute__((no_sanitize("address")))
#else
#define KANORIVE_NO_ADDRESS_SANITIZER
#endif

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

// Where execvp would find `program`: as it stands when it holds a slash, else the first regular file that may
// be run in a PATH entry (an empty entry is the working directory). Empty when there is none. Looked up here,
// before the child exists, because the child may only make async-signal-safe calls.
QByteArray Executable(const QByteArray& program) {
    if (program.isEmpty() || program.contains('/')) {
        return program;
    }
    const QByteArray path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
    for (const QByteArray& dir : path.split(':')) {
        const QByteArray candidate = (dir.isEmpty() ? QByteArray(".") : dir) + '/' + program;
        struct stat info {};
        if (::stat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.constData(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// A pipe's ends at 3 or above, so that setting up the child's standard descriptors never overwrites one.
bool MoveAboveStandard(int& fd) {
    if (fd > STDERR_FILENO) {
        return true;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = moved;
    return moved >= 0;
}

// Everything the child needs, made ready by the parent. The child shares the parent's memory until it runs
// the program (CLONE_VM), so it writes only `error`, which the parent reads once the child has gone on.
struct ChildSetup {
    const char* executable = nullptr;
    char* const* argv = nullptr;
    pid_t parent = 0;
    bool hidden = false;
    int outputFd = -1;
    int error = 0;  // why the program could not be run; 0 when it runs
};

// The child runs on the parent's memory: built with the address sanitizer, its frames would poison the shadow
// of its stack for whatever is mapped there later. The sanitizer is left out of the child's own functions,
// and whatever the calls it makes leave poisoned there is cleared when the stack goes (StartChild).
[[noreturn]] KANORIVE_NO_ADDRESS_SANITIZER void GiveUp(ChildSetup& setup) {
    setup.error = errno != 0 ? errno : EINVAL;
    ::_exit(127);
}

// The child between clone and exec: async-signal-safe calls only, as the parent may have other threads.
KANORIVE_NO_ADDRESS_SANITIZER int RunChild(void* argument) {
    ChildSetup& setup = *static_cast<ChildSetup*>(argument);
    // Every signal is still blocked here, so no handler of the parent's can run on memory the two share;
    // each one goes back to its default before the mask is emptied.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        ::sigaction(signalNumber, &byDefault, nullptr);  // SIGKILL, SIGSTOP and the C library's own refuse
    }
    // The child dies with the program that started it, also when that one is killed: nobody would wait for
    // it, and an ffmpeg left running would go on writing a file that is never kept. SIGKILL because it cannot
    // be caught: ffmpeg takes SIGTERM as a request to finish its file, which on a stalled stream can take
    // long, and an unfinished file is never kept anyway (kanorive-rec clears its own away on its next run).
    // The signal comes when the thread that started the child ends, not the process: every caller here waits
    // for its child on the thread that started it, so that thread ends before the child only when the process
    // ends.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        GiveUp(setup);
    }
    // The parent died before the line above: the death signal will never come, so nothing is run.
    if (::getppid() != setup.parent) {
        ::_exit(127);
    }
    if (setup.hidden) {
        const int input = ::open("/dev/null", O_RDONLY);
        if (input < 0 || (input != STDIN_FILENO && ::dup2(input, STDIN_FILENO) < 0)) {
            GiveUp(setup);
        }
        if (input != STDIN_FILENO) {
            ::close(input);
        }
    }
    if (setup.outputFd >= 0 && ::dup2(setup.outputFd, STDOUT_FILENO) < 0) {
        GiveUp(setup);
    }
    // Whatever this process holds open (the API connection, libcurl's own sockets, other children's pipes)
    // is none of the child's business. A child that would inherit them is not started.
    if (::close_range(STDERR_FILENO + 1, ~0U, 0) != 0) {
        GiveUp(setup);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.executable, setup.argv, environ);
    GiveUp(setup);
}

// Starts the child as vfork does (sharing memory, this thread held until the child runs the program or
// gives up) but on a stack of its own. posix_spawn would do the same, but cannot set the death signal.
// Returns the child's pid, or -1 with `error` set.
pid_t StartChild(ChildSetup& setup, int& error) {
    constexpr size_t kStackBytes = 256 * 1024;  // reserved, not used: the child needs a few pages
    void* stack = ::mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) {
        error = errno;
        return -1;
    }
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    setup.parent = ::getpid();
    const pid_t pid =
        ::clone(RunChild, static_cast<char*>(stack) + kStackBytes, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
    error = pid < 0 ? errno : setup.error;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#ifdef KANORIVE_ADDRESS_SANITIZER
    __asan_unpoison_memory_region(stack, kStackBytes);
#endif
    ::munmap(stack, kStackBytes);
    return pid;
}

// Waits for `pid` to end, retrying an interrupted wait; false when it was reaped elsewhere.
bool WaitForEnd(pid_t pid, int& status) {
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == pid;
}

// The program's name and its arguments as the bytes exec takes.
std::vector<QByteArray> ArgumentBytes(const QByteArray& program, const QStringList& arguments) {
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(program);
    for (const QString& argument : arguments) {
        storage.push_back(argument.toUtf8());
    }
    return storage;
}

// exec's argument vector over `storage`, which must outlive it.
std::vector<char*> ArgumentVector(std::vector<QByteArray>& storage) {
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray& item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Waits until `pid` has ended without reaping it: until it is reaped, its pid cannot name another process.
void WaitUntilEnded(pid_t pid) {
    siginfo_t info{};
    int waited = 0;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
}

// Reaps `pid` and writes how it ended into `result`; unknown when someone else reaped it.
void TakeEnd(pid_t pid, LaunchResult& result) {
    int status = 0;
    if (!WaitForEnd(pid, status)) {
        return;
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
        result.succeeded = result.exitStatus == 0;
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

// Asks a caller's endWhen while its program runs, and ends the program once it asks for it. Stop comes once
// the program has ended and before it is reaped: until then its pid names no other process, so a signal sent
// here never reaches one that was given the pid afterwards.
class EndWatch {
public:
    EndWatch(const std::function<EndRequest()>& endWhen, pid_t pid) : endWhen_(endWhen), pid_(pid) {
        if (endWhen_) {
            watcher_ = std::thread([this] { Watch(); });
        }
    }
    ~EndWatch() { Stop(); }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

    // Ends the watch; answers its first request to end the program (None when there was none).
    EndRequest Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (watcher_.joinable()) {
            watcher_.join();
        }
        return endedBy_;
    }

private:
    using Clock = std::chrono::steady_clock;

    void Watch();

    const std::function<EndRequest()>& endWhen_;
    const pid_t pid_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    EndRequest endedBy_;  // written by the watcher only, read once it has been joined
    std::thread watcher_;
};

void EndWatch::Watch() {
    using namespace std::chrono_literals;
    constexpr auto kAskEvery = 100ms;
    struct Step {
        Clock::duration after;  // since the end was asked for
        int signal;
    };
    // ffmpeg acts on its first SIGTERM only at the stream's next packet; while it waits for one that does not
    // come, a second SIGTERM ends the wait, and a SIGKILL whatever is left.
    constexpr Step kEscalation[] = {{1s, SIGTERM}, {3s, SIGKILL}};

    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> asked;
    size_t next = 0;
    while (!stopping_) {
        if (!asked) {
            lock.unlock();  // the caller's answer may take a while (a file's size), Stop need not wait for it
            EndRequest request = endWhen_();
            lock.lock();
            if (request.action != EndRequest::Action::None) {
                asked = Clock::now();
                if (request.action == EndRequest::Action::End) {
                    ::kill(pid_, SIGTERM);
                }
                endedBy_ = std::move(request);
            }
        } else if (next < std::size(kEscalation) && Clock::now() - *asked >= kEscalation[next].after) {
            ::kill(pid_, kEscalation[next].signal);
            ++next;
        }
        changed_.wait_for(lock, kAskEvery);
    }
}

// A pipe for the child's standard output, both ends at 3 or above and closed on exec; false when it cannot be
// made (nothing is left open then).
bool MakeOutputPipe(int (&output)[2]) {
    if (pipe2(output, O_CLOEXEC) == 0 && MoveAboveStandard(output[0]) && MoveAboveStandard(output[1])) {
        return true;
    }
    for (int& fd : output) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
    }
    return false;
}

LaunchResult Launch(const QString& path, const QStringList& arguments, bool hidden,
                    const LaunchHooks& hooks) {
    LaunchResult result;
    const QByteArray program = QFile::encodeName(path);
    const QByteArray executable = Executable(program);
    if (executable.isEmpty()) {
        return result;
    }
    if (hooks.onStarting) {
        hooks.onStarting(QFile::decodeName(executable), arguments);
    }
    std::vector<QByteArray> storage = ArgumentBytes(program, arguments);
    std::vector<char*> argv = ArgumentVector(storage);

    // Both ends are closed on exec here; the child gets the write end as its standard output only.
    int output[2] = {-1, -1};
    if (hooks.onOutputLine && !MakeOutputPipe(output)) {
        return result;
    }

    ChildSetup setup;
    setup.executable = executable.constData();
    setup.argv = argv.data();
    setup.hidden = hidden;
    setup.outputFd = output[1];
    int error = 0;
    const pid_t pid = StartChild(setup, error);
    if (output[1] >= 0) {
        ::close(output[1]);
    }
    if (pid < 0 || error != 0) {
        if (output[0] >= 0) {
            ::close(output[0]);
        }
        if (pid > 0) {
            int status = 0;
            WaitForEnd(pid, status);  // the child that gave up
        }
        return result;
    }
    result.started = true;
    Notify(LaunchRecord{pid, path, arguments});
    if (hooks.onStarted) {
        hooks.onStarted(pid);
    }
    EndWatch watch(hooks.endWhen, pid);
    if (output[0] >= 0) {
        ReadLines(output[0], hooks.onOutputLine);
        ::close(output[0]);
    }

    if (hooks.onEnded || hooks.endWhen) {
        WaitUntilEnded(pid);
    }
    result.endedBy = watch.Stop();
    if (hooks.onEnded) {
        hooks.onEnded(pid);
    }
    TakeEnd(pid, result);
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
