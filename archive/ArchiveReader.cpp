/*
 * Turns archive lines into entries and follows a growing archive file from one call to the next.
 * Read opens the file afresh, compares it with what it remembers of the last call, and settles on
 * nothing new, the bytes after offset_, or the whole file. ReadFrom then cuts those bytes into
 * lines for ReadArchiveLine and leaves behind the offset and the bytes before it that the next
 * Read checks.
 */
#include "archive/ArchiveReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

constexpr off_t kCheckedBytes = 256;  // of the end read before, compared to notice a rewrite

qint64 Nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Answers fewer bytes than asked at the end of the file or on a read error. It reads by offset, so
// the descriptor's own position plays no part.
QByteArray ReadAt(int fd, off_t offset, off_t length) {
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), offset + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// Closes the file however Read is left, by a return or by a throw.
struct OpenedFile {
    int fd = -1;
    struct stat status {};
    ~OpenedFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

std::optional<ArchiveEntry> ReadArchiveLine(const QString& line) {
    QString text = line;
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) {
        text.chop(1);
    }
    // Trimmed as a whole only when it is the first three fields, so that empty trailing ones stay.
    QStringList fields = text.split(u'\t');
    if (fields.size() < 6) {
        fields = text.trimmed().split(u'\t');
    }
    if (fields.size() < 3 || fields[0].isEmpty() || fields[2].isEmpty()) {
        return std::nullopt;
    }
    ArchiveEntry entry{fields[0], fields[1], fields[2], {}, {}, {}};
    // Four or five fields count as three: the last three are taken together or not at all.
    if (fields.size() >= 6) {
        entry.series = fields[3];
        entry.broadcastStart = fields[4];
        entry.title = fields[5];
    }
    return entry;
}

ArchiveReader::ArchiveReader(QString path) : path_(std::move(path)) {}

ArchiveChange ArchiveReader::Read() {
    OpenedFile file;
    // Non-blocking, so that a FIFO in its place answers at once instead of waiting for a writer.
    file.fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        if (errno != ENOENT) {
            throw Error(Text::tr("Cannot open the archive \"%1\": %2")
                            .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // A file that was there and is gone is told once as a whole change with no entries, so the
        // caller drops what it had; the next Read then answers no change.
        ArchiveChange change;
        change.whole = exists_;
        exists_ = false;
        offset_ = 0;
        seenSize_ = -1;
        before_.clear();
        return change;
    }
    if (::fstat(file.fd, &file.status) != 0 || !S_ISREG(file.status.st_mode)) {
        throw Error(Text::tr("The archive \"%1\" is not a regular file").arg(path_));
    }
    const struct stat& status = file.status;
    const bool sameFile = exists_ && status.st_ino == inode_ && status.st_dev == device_;
    if (sameFile && status.st_size == seenSize_ && Nanoseconds(status.st_mtim) == seenMtimeNs_) {
        return {};
    }
    // With offset_ at 1000, bytes 744 to 999 are compared; at 100, bytes 0 to 99. At 0 both sides
    // are empty and match.
    const off_t checked = std::min<off_t>(offset_, kCheckedBytes);
    const bool grown =
        sameFile && status.st_size >= offset_ && ReadAt(file.fd, offset_ - checked, checked) == before_;
    exists_ = true;
    inode_ = status.st_ino;
    device_ = status.st_dev;
    seenSize_ = status.st_size;
    seenMtimeNs_ = Nanoseconds(status.st_mtim);
    if (!grown) {
        offset_ = 0;
    }
    return ReadFrom(file.fd, status.st_size, !grown);
}

ArchiveChange ArchiveReader::ReadFrom(int fd, off_t size, bool whole) {
    constexpr off_t kChunkBytes = 1 << 20;  // read a piece at a time: a long archive is never all in memory
    ArchiveChange change;
    change.whole = whole;
    QByteArray pending;  // a line begun at the end of the last piece
    off_t at = offset_;
    // The size was taken before reading, so bytes appended meanwhile are left to the next Read,
    // which finds the file larger.
    while (at < size) {
        const QByteArray piece = ReadAt(fd, at, std::min(kChunkBytes, size - at));
        if (piece.isEmpty()) {
            break;
        }
        at += off_t(piece.size());
        pending += piece;
        qsizetype start = 0;
        // Lines are cut out as bytes before decoding, so a character whose UTF-8 bytes are split
        // between two pieces is joined first.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            if (std::optional<ArchiveEntry> entry =
                    ReadArchiveLine(QString::fromUtf8(pending.constData() + start, end - start))) {
                change.added.push_back(std::move(*entry));
            }
            start = end + 1;
        }
        // For "a TAB b TAB c LF de" start is 6: offset_ moves by 6 and "de" stays pending. offset_
        // stops before an unended line, so that the line can be read again once it has grown.
        offset_ += off_t(start);
        pending.remove(0, start);
    }
    if (!pending.isEmpty()) {
        change.last = ReadArchiveLine(QString::fromUtf8(pending));
    }
    const off_t checked = std::min<off_t>(offset_, kCheckedBytes);
    before_ = ReadAt(fd, offset_ - checked, checked);
    return change;
}

}  // namespace kanorive
