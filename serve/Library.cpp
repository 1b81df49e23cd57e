#include "serve/Library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "archive/SchoolYear.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

qint64 Nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The broadcast's start: the archive line's when it tells it. A date tag of a day alone is the broadcast's
// day in Japan: when the recording ended that day, its start is that end less its length, to the minute (a
// live recording's margins are shorter than half a minute each); else the day's midnight. A date tag with a
// time carries its offset.
QDateTime StartOf(const RecordingTags& tags, const ArchiveEntry& line) {
    if (const std::optional<int64_t> startMs = BroadcastStartMs(line)) {
        return QDateTime::fromMSecsSinceEpoch(*startMs, JapanZone());
    }
    const QString& recorded = line.recorded;
    const QDate day = QDate::fromString(tags.date, Qt::ISODate);
    if (tags.date.size() == 10 && day.isValid()) {
        const QDateTime ended = QDateTime::fromString(recorded, Qt::ISODate);
        if (ended.isValid() && tags.durationMs > 0) {
            constexpr qint64 kMinuteMs = 60000;
            const qint64 startMs = ended.toMSecsSinceEpoch() - tags.durationMs;
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(
                (startMs + kMinuteMs / 2) / kMinuteMs * kMinuteMs, JapanZone());
            if (start.date() == day) {
                return start;
            }
        }
        return QDateTime(day, QTime(0, 0), JapanZone());
    }
    const QDateTime moment = QDateTime::fromString(tags.date, Qt::ISODate);
    if (moment.isValid()) {
        return moment;
    }
    return QDateTime::fromString(recorded, Qt::ISODate);
}

}  // namespace

QString AddressId(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

const Recording* LibrarySnapshot::Find(const QString& id) const {
    const auto found = std::find_if(recordings.begin(), recordings.end(),
                                    [&](const Recording& recording) { return recording.id == id; });
    return found == recordings.end() ? nullptr : &*found;
}

const SeriesGroup* LibrarySnapshot::FindSeries(const QString& id) const {
    const auto found =
        std::find_if(series.begin(), series.end(), [&](const SeriesGroup& group) { return group.id == id; });
    return found == series.end() ? nullptr : &*found;
}

Library::Library(const QString& folder, QString archivePath)
    : folder_(QFileInfo(folder).canonicalFilePath()), archivePath_(std::move(archivePath)) {
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) {
        throw Error(Text::tr("The library folder \"%1\" does not exist").arg(folder));
    }
}

bool Library::Under(const QString& canonicalPath) const {
    return canonicalPath.startsWith(folder_) && canonicalPath.size() > folder_.size() &&
           (folder_ == u"/" || canonicalPath.at(folder_.size()) == u'/');
}

std::optional<Recording> Library::Look(const ArchiveEntry& line) {
    const QString written = QDir(folder_).absoluteFilePath(line.filePath);
    const QString path = QFileInfo(written).canonicalFilePath();
    struct stat status {};
    if (path.isEmpty() || !Under(path) || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const FileVersion version{qint64(status.st_size), Nanoseconds(status.st_mtim), status.st_ino};
    Known& known = known_[path];
    if (!(known.version == version) || known.version.inode == 0) {
        known = Known{version, ReadRecordingTags(path)};
    }
    if (!known.tags) {
        return std::nullopt;
    }
    Recording recording;
    recording.id = AddressId(line.contentsId);
    recording.contentsId = line.contentsId;
    recording.path = path;
    recording.size = version.size;
    recording.modifiedNs = version.modifiedNs;
    recording.tags = *known.tags;
    recording.start = StartOf(recording.tags, line);
    if (recording.tags.series.isEmpty()) {
        recording.tags.series =
            recording.tags.station.isEmpty() ? QStringLiteral("Kanorive") : recording.tags.station;
    }
    recording.seriesId = AddressId(recording.tags.series);
    return recording;
}

std::shared_ptr<const LibrarySnapshot> Library::Current() {
    std::lock_guard lock(mutex_);
    struct stat status {};
    std::optional<FileVersion> archive;
    if (::stat(QFile::encodeName(archivePath_).constData(), &status) == 0) {
        archive = FileVersion{qint64(status.st_size), Nanoseconds(status.st_mtim), status.st_ino};
    }
    if (archive != archiveVersion_) {
        lines_ = archive ? ReadArchiveEntries(archivePath_) : std::vector<ArchiveEntry>{};
        archiveVersion_ = archive;
    }
    auto snapshot = std::make_shared<LibrarySnapshot>();
    QHash<QString, size_t> byContentsId;
    // Later lines are newer: one content id listed twice is its last recording.
    for (const ArchiveEntry& line : lines_) {
        std::optional<Recording> recording = Look(line);
        if (!recording) {
            continue;
        }
        const auto seen = byContentsId.constFind(recording->contentsId);
        if (seen != byContentsId.cend()) {
            snapshot->recordings[*seen] = std::move(*recording);
        } else {
            byContentsId.insert(recording->contentsId, snapshot->recordings.size());
            snapshot->recordings.push_back(std::move(*recording));
        }
    }
    std::stable_sort(snapshot->recordings.begin(), snapshot->recordings.end(),
                     [](const Recording& a, const Recording& b) { return a.start > b.start; });
    QHash<QString, size_t> seriesIndex;
    for (size_t i = 0; i < snapshot->recordings.size(); ++i) {
        const Recording& recording = snapshot->recordings[i];
        auto found = seriesIndex.constFind(recording.seriesId);
        if (found == seriesIndex.cend()) {
            found = seriesIndex.insert(recording.seriesId, snapshot->series.size());
            snapshot->series.push_back(SeriesGroup{recording.seriesId, recording.tags.series, {}});
        }
        snapshot->series[*found].recordings.push_back(i);
    }
    latest_ = snapshot;
    return snapshot;
}

std::shared_ptr<const LibrarySnapshot> Library::Latest() {
    {
        std::lock_guard lock(mutex_);
        if (latest_) {
            return latest_;
        }
    }
    return Current();
}

int Library::Open(const Recording& recording, struct stat& status) const {
    const int fd =
        ::open(QFile::encodeName(recording.path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    const QString opened = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).canonicalFilePath();
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !Under(opened)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace kanorive
