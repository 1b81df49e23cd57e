#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include "support/SpawnFileActions.h"

extern char** environ;

namespace kanorive::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartDeadline = std::chrono::seconds(30);
constexpr auto kStopDeadline = std::chrono::seconds(10);

}  // namespace

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // Xvfb inherits only the writing end

    // -displayfd: Xvfb picks a free display and writes its number there once it accepts clients.
    // -noreset: by default the server resets when its last client leaves, and that reset drops connections
    // still being set up. A short-lived client such as xwininfo comes and goes while the program under test
    // may be connecting.
    const std::string displayFd = std::to_string(fds[1]);
    const std::vector<const char*> arguments = {"Xvfb",     "-displayfd",   displayFd.c_str(), "-screen",
                                                "0",        "1280x1024x24", "-nolisten",       "tcp",
                                                "-noreset", nullptr};
    SpawnFileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, arguments.front(), &files.actions, nullptr,
                                     const_cast<char* const*>(arguments.data()), environ);
    close(fds[1]);
    if (spawned != 0) {
        pid_ = 0;
        close(fds[0]);
        error_ = std::string("cannot start Xvfb: ") + std::strerror(spawned);
        return;
    }

    std::string number;
    const auto deadline = Clock::now() + kStartDeadline;
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            error_ = "Xvfb did not report its display";
            break;
        }
        char buffer[16];
        const ssize_t count = read(fds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            error_ = "Xvfb ended before it reported its display";
            break;
        }
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(fds[0]);
    if (error_.empty()) {
        name_ = ":" + number.substr(0, number.size() - 1);
    } else {
        Stop();
    }
}

VirtualDisplay::~VirtualDisplay() {
    Stop();
}

void VirtualDisplay::Stop() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kStopDeadline;
    for (;;) {
        const pid_t reaped = waitpid(pid_, nullptr, WNOHANG);
        if (reaped == pid_ || (reaped < 0 && errno != EINTR)) {
            break;
        }
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        // A child's end gives no descriptor to poll, so look again shortly until the deadline.
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    pid_ = 0;
}

}  // namespace kanorive::test
