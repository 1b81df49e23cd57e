#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "archive/Archive.h"

namespace kanorive {

// What the archive holds beyond what a reader had read, or all of it again.
struct ArchiveChange {
    bool whole = false;                // the file was read from its start: drop what was read before
    std::vector<ArchiveEntry> added;   // the complete lines read, oldest first
    std::optional<ArchiveEntry> last;  // a last line without its end yet, read again next time
    bool Changed() const { return whole || !added.empty() || last.has_value(); }
};

// Reads an archive as it grows: each Read takes what was appended since the last one. A file replaced
// (another inode), shorter than what was read, or whose bytes before the point read to differ from those read
// (an editor's rewrite) is read whole again. Not safe to use from several threads.
class ArchiveReader {
public:
    explicit ArchiveReader(QString path);

    // Throws Error as Archive::Open does; a missing file is an empty archive.
    ArchiveChange Read();

private:
    ArchiveChange ReadFrom(int fd, off_t size, bool whole);

    QString path_;
    bool exists_ = false;
    ino_t inode_ = 0;
    dev_t device_ = 0;
    off_t offset_ = 0;     // the end of the last complete line read
    off_t seenSize_ = -1;  // the file's size at the last Read
    qint64 seenMtimeNs_ = -1;
    QByteArray before_;  // the bytes just before offset_, to notice a rewrite that kept the length
};

// One line of the archive, its line end taken off; none when it names no recording.
std::optional<ArchiveEntry> ReadArchiveLine(const QString& text);

}  // namespace kanorive
