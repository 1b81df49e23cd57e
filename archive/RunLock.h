#pragma once

#include <functional>

#include <QString>

namespace kanorive {

// An exclusive lock on a file (flock), held from Take until the object goes, so that two recording runs
// sharing an archive never record the same episode twice. The lock ends with the process however it ends.
class RunLock {
public:
    explicit RunLock(QString path);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    enum class Result { Taken, Held, Stopped };

    // Takes the lock, making the file and its folder when missing. While another process holds it: answers
    // Held at once when `wait` is false; else calls `onWaiting` once and tries again until it is free or
    // `stopped` answers true. Throws Error when the file cannot be opened.
    Result Take(bool wait, const std::function<void()>& onWaiting, const std::function<bool()>& stopped);

    const QString& Path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

}  // namespace kanorive
