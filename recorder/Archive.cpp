/*
 * Keeps the ids of finished recordings in a tab-separated text file and mirrors them in a set in
 * memory. Load fills the set from the file, lookups are answered from the set alone, and Append
 * writes to the file before it adds to the set. Ids go through the same clean-up on writing and on
 * lookup, so the two sides agree. One mutex guards both the set and the writing.
 */
#include "recorder/Archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "catalogue/Errors.h"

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

QString SystemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

QString DefaultArchivePath() {
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value counts as unset, so the archive does not move with the working directory.
    if (stateHome.isEmpty() || QDir::isRelativePath(stateHome)) {
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return stateHome + QStringLiteral("/kanorive/recorded.tsv");
}

Archive::Archive(QString path) : path_(std::move(path)) {}

void Archive::Load() {
    if (path_.isEmpty()) {
        return;
    }
    QFile file(path_);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot read the archive \"%1\": %2").arg(path_, file.errorString()));
    }
    std::lock_guard lock(mutex_);
    while (!file.atEnd()) {
        // Only the first field is kept; a blank line gives an empty id and is passed over.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QString id = line.section(u'\t', 0, 0);
        if (!id.isEmpty()) {
            ids_.insert(id);
        }
    }
}

bool Archive::Contains(const QString& contentsId) const {
    std::lock_guard lock(mutex_);
    // Cleaned just as Append cleans it: an id of "a", a tab and "b" is stored, and so looked up,
    // as "a b".
    return ids_.contains(OneField(contentsId).trimmed());
}

void Archive::Append(const QString& contentsId, const QString& recordedDate, const QString& filePath) {
    if (path_.isEmpty()) {
        return;
    }
    const QByteArray line =
        (OneField(contentsId).trimmed() + u'\t' + OneField(recordedDate) + u'\t' + OneField(filePath) + u'\n')
            .toUtf8();
    std::lock_guard lock(mutex_);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const int fd =
        ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw Error(SystemError(QStringLiteral("Cannot open the archive"), path_));
    }
    // One write, so that runs sharing the archive never interleave within a line.
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    const bool ok = written == line.size() && ::fsync(fd) == 0;
    // Built before the close below, which may change errno.
    const QString failure =
        ok ? QString() : SystemError(QStringLiteral("Cannot write to the archive"), path_);
    ::close(fd);
    if (!ok) {
        throw Error(failure);
    }
    // Reached only once the line is on disk, so a failed write adds no id.
    ids_.insert(OneField(contentsId).trimmed());
}

}  // namespace kanorive
