#include "archive/Archive.h"

#include "archive/ArchiveReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "catalogue/BroadcastKey.h"
#include "core/Errors.h"
#include "core/LocalFiles.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

// Tabs and line ends would break the line format; a catalogue value holding one is kept with blanks instead.
QString OneField(const QString& text) {
    QString field = text;
    for (QChar& c : field) {
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            c = u' ';
        }
    }
    return field;
}

QString SystemError(const QString& sentence, const QString& path, int error) {
    return sentence.arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Writes all of `data` at the end of the file, going on after a short write so that the real reason of a
// failure (a full disk) is the one reported. Answers 0 or the errno.
int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= size_t(written);
    }
    return 0;
}

}  // namespace

QString DefaultArchivePath() {
    return XdgBaseDir("XDG_STATE_HOME", QStringLiteral(".local/state")) +
           QStringLiteral("/kanorive/recorded.tsv");
}

Archive::Archive(QString path) : path_(std::move(path)) {}

Archive::~Archive() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void Archive::OpenFile(bool forWriting) {
    const QByteArray name = QFile::encodeName(path_);
    if (forWriting) {
        const QString folder = QFileInfo(path_).absolutePath();
        if (!QDir().mkpath(folder)) {
            throw Error(Text::tr("Cannot make the archive's folder \"%1\"").arg(folder));
        }
    }
    // Non-blocking, so that a FIFO in its place answers at once instead of waiting for a writer.
    const int flags = (forWriting ? O_RDWR | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(name.constData(), flags, 0644);
    if (fd < 0) {
        if (!forWriting && errno == ENOENT) {
            return;  // nothing recorded yet
        }
        throw Error(SystemError(Text::tr("Cannot open the archive \"%1\": %2"), path_, errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Error(Text::tr("The archive \"%1\" is not a regular file").arg(path_));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    writable_ = forWriting;
}

void Archive::Open(bool forWriting) {
    Prepare(forWriting);
    Load();
}

void Archive::Prepare(bool forWriting) {
    if (path_.isEmpty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    OpenFile(forWriting);
}

std::vector<ArchiveEntry> Archive::Load() {
    std::lock_guard lock(mutex_);
    std::vector<ArchiveEntry> entries;
    if (fd_ < 0) {
        return entries;
    }
    QFile file;
    if (!file.open(::dup(fd_), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        throw Error(Text::tr("Cannot read the archive \"%1\": %2").arg(path_, file.errorString()));
    }
    file.seek(0);
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const QString id = line.trimmed().section(u'\t', 0, 0);
        if (!id.isEmpty()) {
            Remember(id);
        }
        if (std::optional<ArchiveEntry> entry = ReadArchiveLine(line)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

void Archive::Remember(const QString& id) {
    ids_.insert(id);
    if (QString key = BroadcastKey(id); !key.isEmpty()) {
        broadcastKeys_.insert(std::move(key));
    }
}

bool Archive::ContainsBroadcast(const QString& id) const {
    const QString given = OneField(id).trimmed();
    const QString key = BroadcastKey(given);
    std::lock_guard lock(mutex_);
    return ids_.contains(given) || (!key.isEmpty() && broadcastKeys_.contains(key));
}

bool Archive::Contains(const QString& contentsId) const {
    std::lock_guard lock(mutex_);
    return ids_.contains(OneField(contentsId).trimmed());
}

void Archive::Append(const QString& contentsId, const QString& recordedDate, const QString& filePath) {
    Append(ArchiveEntry{contentsId, recordedDate, filePath, {}, {}, {}});
}

void Archive::Append(const ArchiveEntry& entry) {
    if (path_.isEmpty()) {
        return;
    }
    const QString& contentsId = entry.contentsId;
    QString text =
        OneField(contentsId).trimmed() + u'\t' + OneField(entry.recorded) + u'\t' + OneField(entry.filePath);
    if (!entry.series.isEmpty() || !entry.broadcastStart.isEmpty() || !entry.title.isEmpty()) {
        text += u'\t' + OneField(entry.series) + u'\t' + OneField(entry.broadcastStart) + u'\t' +
                OneField(entry.title);
    }
    QByteArray line = (text + u'\n').toUtf8();
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || !writable_) {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        OpenFile(true);
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        throw Error(SystemError(Text::tr("Cannot read the archive \"%1\": %2"), path_, errno));
    }
    const off_t oldLength = status.st_size;
    // A last line left without its end (an editor, a run cut off) would be glued to this one.
    char last = '\n';
    if (oldLength > 0 && ::pread(fd_, &last, 1, oldLength - 1) == 1 && last != '\n') {
        line.prepend('\n');
    }
    // One write where it fits, so that readers never see a line in pieces; a failure takes the part that was
    // written back out, so the file never ends in half a line.
    int error = WriteAll(fd_, line.constData(), size_t(line.size()));
    if (error == 0 && ::fsync(fd_) != 0) {
        error = errno;
    }
    if (error != 0) {
        if (::ftruncate(fd_, oldLength) == 0) {
            ::fsync(fd_);
        }
        throw Error(SystemError(Text::tr("Cannot write to the archive \"%1\": %2"), path_, error));
    }
    Remember(OneField(contentsId).trimmed());
}

std::vector<ArchiveEntry> ReadArchiveEntries(const QString& path) {
    Archive archive(path);
    archive.Prepare(false);
    return archive.Load();
}

}  // namespace kanorive
