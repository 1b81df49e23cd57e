/*
 * Keeps one descriptor for the lock file and takes an exclusive flock on it. Take opens the file
 * on its first call and reuses the descriptor on later ones, so a caller told Held can simply ask
 * again. Closing the descriptor in the destructor is what gives the lock up.
 */
#include "archive/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

constexpr std::chrono::milliseconds kRetryInterval{100};

}  // namespace

RunLock::RunLock(QString path) : path_(std::move(path)) {}

RunLock::~RunLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RunLock::Result RunLock::Take(bool wait, const std::function<void()>& onWaiting,
                              const std::function<bool()>& stopped) {
    if (fd_ < 0) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        // A flock belongs to the open file description, so a child program that inherited the
        // descriptor could keep the lock after this object closes it; O_CLOEXEC prevents that.
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw Error(Text::tr("Cannot open the lock file \"%1\": %2")
                            .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    bool told = false;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return Result::Taken;
        }
        // EWOULDBLOCK means another descriptor holds the lock, and EINTR that a signal interrupted
        // the call; other errors would not pass by waiting.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            throw Error(
                Text::tr("Cannot lock \"%1\": %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (!wait) {
            return Result::Held;
        }
        if (!told && onWaiting) {
            onWaiting();
            told = true;
        }
        // Polled rather than a blocking flock, so that a stop signal ends the wait at once.
        if (stopped && stopped()) {
            return Result::Stopped;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

}  // namespace kanorive
