// Start-up: from process start to the main window mapped on an X server, for Kanorive and for a bare Qt
// window program, interleaved in one run so that both see the same machine. Both run under a private Xvfb and
// are watched from outside through the server's map notifications; neither program knows it is being timed.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Report.h"
#include "support/SpawnFileActions.h"
#include "support/VirtualDisplay.h"

extern char** environ;

namespace {

using kanorive::bench::Median;
using Clock = std::chrono::steady_clock;

constexpr auto kStartDeadline = std::chrono::seconds(30);
constexpr int kIterations = 21;

bool g_failed = false;

// Starts a program with its output discarded; throws when it cannot be started.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& workingDirectory) {
    kanorive::test::SpawnFileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&files.actions, workingDirectory.c_str());
    }

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &files.actions, nullptr, argv.data(), envp.data());
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(error));
    }
    return pid;
}

// Returns the processor time the process used, in seconds.
double KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    rusage usage{};
    while (wait4(pid, nullptr, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The environment of this process with some variables set and others removed.
std::vector<std::string> Environment(const std::vector<std::string>& set,
                                     const std::vector<std::string>& removed) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const auto named = [&name](const std::string& other) {
            return other == name || other.starts_with(name + "=");
        };
        if (std::none_of(set.begin(), set.end(), named) &&
            std::none_of(removed.begin(), removed.end(), named)) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// A client of the display that hears of every top-level window being mapped.
class MapWatcher {
public:
    explicit MapWatcher(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            throw std::runtime_error("cannot connect to " + display);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        const xcb_void_cookie_t changed =
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, changed));
        constexpr char kPidAtom[] = "_NET_WM_PID";
        XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, sizeof kPidAtom - 1, kPidAtom), nullptr));
        if (error || !atom) {
            xcb_disconnect(connection_);
            throw std::runtime_error("cannot watch the root window of " + display);
        }
        pidAtom_ = atom->atom;
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    // Waits until a window of the given process is mapped and returns when that was seen; nothing when the
    // process ended first or the deadline passed.
    std::optional<Clock::time_point> WaitForWindowOf(pid_t pid, Clock::time_point deadline) {
        for (;;) {
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
                if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                    continue;
                }
                const Clock::time_point seen = Clock::now();
                const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
                if (mapped->override_redirect == 0 && WindowPid(mapped->window) == pid) {
                    return seen;
                }
            }
            if (xcb_connection_has_error(connection_) != 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
                return std::nullopt;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            // The short wake-up only notices a process that died; an event ends the wait at once.
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        }
    }

private:
    pid_t WindowPid(xcb_window_t window) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != sizeof(uint32_t)) {
            return -1;
        }
        uint32_t value = 0;
        std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
        return static_cast<pid_t>(value);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

struct Program {
    std::string path;
    std::vector<std::string> environment;
};

struct Startup {
    double wallSeconds = 0;  // from starting the program to its window being mapped
    double cpuSeconds = 0;   // what it used of the processors by then, which a busy machine does not inflate
};

// Starts the program, waits for its window and kills it.
Startup MeasureStartup(MapWatcher& watcher, const Program& program, const std::string& workingDirectory) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn({program.path}, program.environment, workingDirectory);
    const std::optional<Clock::time_point> shown = watcher.WaitForWindowOf(pid, start + kStartDeadline);
    const double cpuSeconds = KillAndReap(pid);
    if (!shown) {
        throw std::runtime_error(program.path + " showed no window");
    }
    return {std::chrono::duration<double>(*shown - start).count(), cpuSeconds};
}

void BM_StartupToWindowShown(benchmark::State& state) {
    try {
        // Kanorive reads keys.txt and ffmpegdir.txt from its working directory: give it one without them.
        const std::filesystem::path scratch =
            std::filesystem::temp_directory_path() / ("kanorive-bench-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(scratch);
        struct RemoveScratch {
            std::filesystem::path path;
            ~RemoveScratch() {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } removeScratch{scratch};

        const kanorive::test::VirtualDisplay display;
        if (display.Name().empty()) {
            throw std::runtime_error(display.Error());
        }
        MapWatcher watcher(display.Name());
        // Both on the X server, whatever platform the caller chose; Kanorive finds the system's VLC.
        const std::vector<std::string> environment = Environment(
            {"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb"},
            {"KANORIVE_VLC_DIR", "KANORIVE_API_HOST", "KANORIVE_CA_FILE", "WAYLAND_DISPLAY", "XAUTHORITY"});
        const Program bare{KANORIVE_BARE_WINDOW_EXECUTABLE, environment};
        const Program kanorive{KANORIVE_EXECUTABLE, environment};
        // What linking libcurl would add to start-up, which is why Kanorive opens it only at the first
        // request: the bare window with libcurl and its dependencies loaded before it starts.
        std::vector<std::string> withCurlEnvironment = environment;
        withCurlEnvironment.push_back("LD_PRELOAD=libcurl.so.4");
        const Program bareWithCurl{KANORIVE_BARE_WINDOW_EXECUTABLE, withCurlEnvironment};

        // Untimed first runs warm the page cache, the dynamic linker and fontconfig for both alike.
        MeasureStartup(watcher, bare, scratch);
        MeasureStartup(watcher, kanorive, scratch);

        std::vector<Startup> bareRuns;
        std::vector<Startup> kanoriveRuns;
        std::vector<Startup> bareWithCurlRuns;
        bool kanoriveFirst = false;
        for (auto _ : state) {
            // Alternating the order keeps either program from always following the other's teardown.
            if (kanoriveFirst) {
                kanoriveRuns.push_back(MeasureStartup(watcher, kanorive, scratch));
                bareRuns.push_back(MeasureStartup(watcher, bare, scratch));
            } else {
                bareRuns.push_back(MeasureStartup(watcher, bare, scratch));
                kanoriveRuns.push_back(MeasureStartup(watcher, kanorive, scratch));
            }
            bareWithCurlRuns.push_back(MeasureStartup(watcher, bareWithCurl, scratch));
            kanoriveFirst = !kanoriveFirst;
            state.SetIterationTime(kanoriveRuns.back().wallSeconds);
        }
        const auto median = [](const std::vector<Startup>& runs, double Startup::*field) {
            std::vector<double> values;
            for (const Startup& run : runs) {
                values.push_back(run.*field);
            }
            return Median(values);
        };
        const double bareWall = median(bareRuns, &Startup::wallSeconds);
        const double kanoriveWall = median(kanoriveRuns, &Startup::wallSeconds);
        const double bareCpu = median(bareRuns, &Startup::cpuSeconds);
        const double kanoriveCpu = median(kanoriveRuns, &Startup::cpuSeconds);
        state.counters["bare_ms"] = bareWall * 1000;
        state.counters["kanorive_ms"] = kanoriveWall * 1000;
        state.counters["ratio"] = kanoriveWall / bareWall;
        state.counters["bare_cpu_ms"] = bareCpu * 1000;
        state.counters["kanorive_cpu_ms"] = kanoriveCpu * 1000;
        state.counters["cpu_ratio"] = kanoriveCpu / bareCpu;
        const double withCurlWall = median(bareWithCurlRuns, &Startup::wallSeconds);
        const double withCurlCpu = median(bareWithCurlRuns, &Startup::cpuSeconds);
        state.counters["curl_linked_ms"] = (withCurlWall - bareWall) * 1000;
        state.counters["curl_linked_ratio"] = withCurlWall / bareWall;
        state.counters["curl_linked_cpu_ms"] = (withCurlCpu - bareCpu) * 1000;
    } catch (const std::exception& error) {
        g_failed = true;
        state.SkipWithError(error.what());
    }
}
// Kanorive's figure is the manual time; the counters are the medians of both and their ratios.
BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
