#include "app/Entry.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>

#include "app/Messages.h"
#include "app/Unit1.h"
#include "core/Translation.h"
#include "window/Dispatch.h"

namespace kanorive {
namespace {

// How long the program, once asked to end, waits for its recordings to give up their files.
constexpr std::chrono::seconds kRecordingsEndWait{10};

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

// The first end signal that came, and the socket its handler writes to; the handler may do no more than that.
std::atomic<int> endSignal{0};
std::atomic<int> endSignalSocket{-1};

extern "C" void OnEndSignal(int signalNumber) {
    const int savedErrno = errno;
    int none = 0;
    endSignal.compare_exchange_strong(none, signalNumber);
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::send(endSignalSocket.load(), &byte, 1, MSG_DONTWAIT);
    errno = savedErrno;
}

// While it lives, SIGTERM, SIGINT and SIGHUP run `onSignal` on this thread instead of in the handler: the
// handler only writes to a socket that this thread watches.
class EndSignalWatch {
public:
    explicit EndSignalWatch(std::function<void()> onSignal) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_.data()) != 0) {
            return;
        }
        endSignal.store(0);
        endSignalSocket.store(sockets_[1]);
        notifier_ = std::make_unique<QSocketNotifier>(sockets_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                         [this, onSignal = std::move(onSignal)] {
                             char bytes[16];
                             while (::read(sockets_[0], bytes, sizeof bytes) > 0) {
                             }
                             onSignal();
                         });
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kEndSignals.size(); ++i) {
            sigaction(kEndSignals[i], &action, &previous_[i]);
        }
        installed_ = true;
    }
    ~EndSignalWatch() {
        if (installed_) {
            for (size_t i = 0; i < kEndSignals.size(); ++i) {
                sigaction(kEndSignals[i], &previous_[i], nullptr);
            }
            endSignalSocket.store(-1);
            notifier_.reset();
            ::close(sockets_[0]);
            ::close(sockets_[1]);
        }
    }
    EndSignalWatch(const EndSignalWatch&) = delete;
    EndSignalWatch& operator=(const EndSignalWatch&) = delete;

private:
    std::array<int, 2> sockets_{-1, -1};
    std::array<struct sigaction, kEndSignals.size()> previous_{};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

// Ends the process by `signalNumber` as if it had not been caught.
[[noreturn]] void EndBy(int signalNumber) {
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    ::_exit(128 + signalNumber);
}

}  // namespace

int RunKanorive() {
    // The command line is not read: Qt gets only the program's name.
    static int argc = 1;
    static char programName[] = "kanorive";
    static char* argv[] = {programName, nullptr};
    std::unique_ptr<QApplication> ownApplication;
    if (QApplication::instance() == nullptr) {
        ownApplication = std::make_unique<QApplication>(argc, argv);
        InstallTranslation();
    }
    // Made once the program is to end: from then on no recording goes on.
    std::optional<RecordingsEnd> recordingsEnd;
    const EndSignalWatch watch([&recordingsEnd] {
        // The recordings stop at once, also while a handler still waits (for a request, for ffplay); the
        // event loop ends once it is back.
        if (!recordingsEnd) {
            recordingsEnd.emplace();
        }
        QCoreApplication::quit();
    });
    try {
        QApplication::setApplicationDisplayName(QStringLiteral("Kanorive"));
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(style);
        } else {
            ShowMessage(QStringLiteral("Style 'Fusion' not found"));
        }
        auto form = std::make_unique<TForm1>();
        form->show();
        QApplication::exec();
    } catch (...) {
        ShowError(std::current_exception());
    }
    // Closing the window stops no recording: each goes on to its file, as it would have with the window open,
    // and the program ends after the last one. A signal meanwhile stops them as it does with the window open.
    while (!recordingsEnd && !WaitForRecordings(kRecordingsEndWait)) {
    }
    // Each ffmpeg still running has been asked to stop; its recording then fails and removes its unfinished
    // file, which this waits for. Left running, ffmpeg would be killed with this process and its file left
    // behind.
    WaitForRecordings(kRecordingsEndWait);
    if (const int signalNumber = endSignal.load()) {
        // As the signal would have ended it, so that whoever started the program (a shell, the session, a
        // service manager) sees how it ended, rather than an exit status of our own choosing.
        EndBy(signalNumber);
    }
    return 0;
}

}  // namespace kanorive
