/*
 * Turns the archive's lines into snapshots of the recordings found under one folder. Each call of
 * Current, under the mutex, reads what the archive gained, then the folder events, then picks a
 * few ids for the round, and looks again at the files of all ids gathered that way. LookAgain
 * replaces a recording only when its file differs and then sets changed_, which makes Current
 * build a new snapshot under a new version. Snapshots are const and shared, so a caller can go on
 * reading one while later calls make others.
 */
#include "serve/Library.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <set>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/ArchiveFolders.h"
#include "archive/SchoolYear.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

// What, in a folder of recordings, may change one: a file made, written, moved, removed or made unreadable,
// and the folder itself going.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The round over the whole library, for what no folder's events tell (a folder made again, a full queue).
constexpr auto kSweepEvery = std::chrono::milliseconds(250);
// With the interval above, at most 64 files per 250 ms, and only as often as Current is called: a
// round over 6400 recordings takes at least 100 calls, some 25 seconds.
constexpr int kSweptAtOnce = 64;

qint64 Nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The broadcast's start: the archive line's when it tells it. A date tag of a day alone is the broadcast's
// day in Japan: when the recording ended that day, its start is that end less its length, to the minute (a
// live recording's margins are shorter than half a minute each); else the day's midnight. A date tag with a
// time carries its offset.
QDateTime StartOf(const RecordingTags& tags, const ArchiveEntry& line) {
    // The line's own start comes first, as it needs no reckoning from the tags.
    if (const std::optional<int64_t> startMs = BroadcastStartMs(line)) {
        return QDateTime::fromMSecsSinceEpoch(*startMs, JapanZone());
    }
    const QString& recorded = line.recorded;
    const QDate day = QDate::fromString(tags.date, Qt::ISODate);
    // Ten characters are a day alone, as in 2026-12-21; a longer text goes on to be read as a
    // moment below.
    if (tags.date.size() == 10 && day.isValid()) {
        const QDateTime ended = QDateTime::fromString(recorded, Qt::ISODate);
        if (ended.isValid() && tags.durationMs > 0) {
            constexpr qint64 kMinuteMs = 60000;
            const qint64 startMs = ended.toMSecsSinceEpoch() - tags.durationMs;
            // Adding half a minute before the whole division rounds to the nearest minute: an end
            // at 10:30:20 less 30 min 30 s is 09:59:50, which becomes 10:00:00.
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(
                (startMs + kMinuteMs / 2) / kMinuteMs * kMinuteMs, JapanZone());
            // A start on another day means that the recorded time does not fit this broadcast, so
            // the reckoned time is dropped for the day's midnight.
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
    // The last resort may be an invalid time; Build sorts such a recording after all dated ones.
    return QDateTime::fromString(recorded, Qt::ISODate);
}

// Two absent recordings count as the same, and one absent and one present as different. Tags are
// not compared: they follow from the file's status, which is.
bool SameFile(const std::optional<Recording>& a, const std::shared_ptr<const Recording>& b) {
    if (a.has_value() != bool(b)) {
        return false;
    }
    return !a || (a->path == b->path && a->size == b->size && a->modifiedNs == b->modifiedNs &&
                  a->inode == b->inode);
}

}  // namespace

QString RecordingsElsewhere(const QString& archivePath, const QString& folder) {
    constexpr size_t kFoldersTold = 5;
    std::vector<RecordingFolder> folders;
    try {
        folders = FoldersOfRecordings(ReadArchiveEntries(archivePath));
    } catch (const Error&) {
        // An archive that cannot be read gives no advice rather than an error, as the text is only
        // a hint.
        return {};
    }
    if (folders.empty()) {
        return {};
    }
    int listed = 0;
    for (const RecordingFolder& where : folders) {
        listed += where.recordings;
    }
    QString text = Text::tr("The archive lists %1 recordings, none of them under %2; they are under:\n")
                       .arg(listed)
                       .arg(QFileInfo(folder).absoluteFilePath());
    // At most five folders are named, though the count above covers them all.
    for (size_t i = 0; i < folders.size() && i < kFoldersTold; ++i) {
        text += QStringLiteral("  ") +
                Text::tr("%1 (%2 recordings)").arg(folders[i].path).arg(folders[i].recordings) + u'\n';
    }
    // The suggested folder is the first one, so this relies on the order in which
    // FoldersOfRecordings gives them.
    return text + Text::tr("Serve them with: kanorive-rec serve -o \"%1\"\n").arg(folders.front().path);
}

// Sixteen hex digits are the first 64 bits of the digest. They hold no character that needs
// escaping, so the pages put ids into markup and addresses as they are.
QString AddressId(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The pointer is into the snapshot, so the caller must hold the snapshot for as long as it uses
// the recording.
const Recording* LibrarySnapshot::Find(const QString& id) const {
    const auto found = byId.constFind(id);
    return found == byId.cend() ? nullptr : recordings[*found].get();
}

const SeriesGroup* LibrarySnapshot::FindSeries(const QString& id) const {
    const auto found = seriesById.constFind(id);
    return found == seriesById.cend() ? nullptr : &series[*found];
}

// A failed inotify_init1 leaves inotify_ negative and is no error: folder events are then skipped
// and the round alone finds changes in the files.
Library::Library(const QString& folder, QString archivePath)
    : folder_(QFileInfo(folder).canonicalFilePath()),
      archivePath_(std::move(archivePath)),
      reader_(archivePath_),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // canonicalFilePath is empty for a path that does not exist. The destructor does not run when
    // a constructor throws, so the descriptor is closed here.
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) {
        if (inotify_ >= 0) {
            ::close(inotify_);
        }
        throw Error(Text::tr("The library folder \"%1\" does not exist").arg(folder));
    }
}

Library::~Library() {
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

// Both paths must be canonical, as this compares text alone. The slash after the prefix matters:
// under /srv/rec, /srv/rec/a.m4a passes but /srv/rec2/a.m4a does not, nor does /srv/rec itself.
// The root is a case apart because it already ends in its slash.
bool Library::Under(const QString& canonicalPath) const {
    return canonicalPath.startsWith(folder_) && canonicalPath.size() > folder_.size() &&
           (folder_ == u"/" || canonicalPath.at(folder_.size()) == u'/');
}

std::optional<Recording> Library::Look(const ArchiveEntry& line, const QString& written) {
    QString path = QFileInfo(written).canonicalFilePath();
    if (path == written) {
        path = written;  // one string for both, as most paths are already canonical
    }
    struct stat status {};
    // The check is on the resolved path, so a link inside the folder that leads out of it gives no
    // recording.
    if (path.isEmpty() || !Under(path) || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const FileVersion version{status.st_dev, status.st_ino, qint64(status.st_size),
                              Nanoseconds(status.st_mtim)};
    auto known = known_.find(version);
    // A file without readable tags is remembered too, as an empty optional, so that it is not read
    // again at each look until its status changes.
    if (known == known_.end()) {
        known = known_.emplace(version, ReadRecordingTags(path)).first;
    }
    if (!known->second) {
        return std::nullopt;
    }
    Recording recording;
    recording.id = AddressId(line.contentsId);
    recording.contentsId = line.contentsId;
    recording.path = path;
    recording.size = version.size;
    recording.modifiedNs = version.modifiedNs;
    recording.inode = version.inode;
    recording.tags = *known->second;
    recording.start = StartOf(recording.tags, line);
    // Every recording needs a series to be grouped under, so the station stands in for a missing
    // one, and a fixed name for a missing station. This comes before seriesId, which is the digest
    // of the final name.
    if (recording.tags.series.isEmpty()) {
        recording.tags.series =
            recording.tags.station.isEmpty() ? QStringLiteral("Kanorive") : recording.tags.station;
    }
    recording.seriesId = AddressId(recording.tags.series);
    return recording;
}

void Library::Watch(Listed& listed, const QString& written) {
    QStringList folders;
    // The folder is resolved, not the file, so it is found even while the file is missing, and the
    // file's return is then noticed.
    const QString writtenFolder = QFileInfo(QFileInfo(written).absolutePath()).canonicalFilePath();
    // Only the library's own folders: what lies outside it is never served, so never watched.
    if (!writtenFolder.isEmpty() && (writtenFolder == folder_ || Under(writtenFolder))) {
        folders << writtenFolder;
    }
    if (listed.recording) {
        folders << QFileInfo(listed.recording->path).absolutePath();
    }
    folders.removeDuplicates();
    // The id leaves the folders it no longer belongs to; their watches stay, since other ids may
    // use them.
    for (const QString& folder : listed.folders) {
        if (!folders.contains(folder)) {
            inFolder_[folder].remove(listed.line.contentsId);
        }
    }
    for (const QString& folder : folders) {
        inFolder_[folder].insert(listed.line.contentsId);
        if (inotify_ >= 0 && !watches_.contains(folder)) {
            const int watch =
                ::inotify_add_watch(inotify_, QFile::encodeName(folder).constData(), kFolderEvents);
            if (watch >= 0) {  // else (no more watches) the round over the library finds its changes
                watches_.insert(folder, watch);
                watchedFolders_.insert(watch, folder);
            }
        }
    }
    listed.folders = folders;
}

void Library::LookAgain(Listed& listed) {
    const QString written = QDir(folder_).absoluteFilePath(listed.line.filePath);
    std::optional<Recording> recording = Look(listed.line, written);
    if (!SameFile(recording, listed.recording)) {
        listed.recording = recording ? std::make_shared<const Recording>(std::move(*recording)) : nullptr;
        changed_ = true;
    }
    // Done even when the recording is unchanged: this is what sets a watch again after
    // TakeFolderEvents dropped it.
    Watch(listed, written);
}

void Library::Add(ArchiveEntry line) {
    auto found = listed_.find(line.contentsId);
    if (found == listed_.end()) {
        // The order is the size before the push, thus the id's own place in sweepOrder_. A
        // repeated id keeps its first place.
        found = listed_.insert(line.contentsId, Listed{{}, sweepOrder_.size(), nullptr, {}});
        sweepOrder_.push_back(line.contentsId);
    }
    // Later lines are newer: one content id listed twice is its last recording. The series and title are
    // the tags' to tell: not kept.
    line.series.clear();
    line.title.clear();
    found->line = std::move(line);
    // Without the reset, an unchanged file would keep a recording made from the old line, whose
    // start may differ.
    found->recording.reset();
    LookAgain(*found);
    changed_ = true;
}

// Clears all that came from the archive's lines. known_ is kept on purpose, so reading the archive
// anew does not read the tags of unchanged files again.
void Library::Forget() {
    listed_.clear();
    sweepOrder_.clear();
    sweepNext_ = 0;
    inFolder_.clear();
    toLookAt_.clear();
    for (const int watch : watchedFolders_.keys()) {
        ::inotify_rm_watch(inotify_, watch);
    }
    watchedFolders_.clear();
    watches_.clear();
    changed_ = true;
}

void Library::ForgetTagsOfGoneFiles() {
    std::set<std::pair<dev_t, ino_t>> kept;
    for (const Listed& listed : std::as_const(listed_)) {
        if (listed.recording) {
            struct stat status {};
            if (::stat(QFile::encodeName(listed.recording->path).constData(), &status) == 0) {
                kept.emplace(status.st_dev, status.st_ino);
            }
        }
    }
    // Runs after the whole archive is taken in, when the files in use are known. Entries match by
    // device and inode alone, whatever their size and time.
    std::erase_if(known_, [&](const auto& entry) {
        return !kept.contains({entry.first.device, entry.first.inode});
    });
}

void Library::TakeArchive() {
    ArchiveChange change;
    try {
        change = reader_.Read();
    } catch (const Error&) {
        return;  // unreadable for now: the library stays as it was read last
    }
    if (!change.Changed()) {
        return;
    }
    // Must come before the lines are added, or ids that are gone from the archive would stay
    // listed.
    if (change.whole) {
        Forget();
    }
    for (ArchiveEntry& line : change.added) {
        Add(std::move(line));
    }
    // A line not yet ended is taken as it is; read again, it replaces itself.
    if (change.last) {
        Add(std::move(*change.last));
    }
    if (change.whole) {
        ForgetTagsOfGoneFiles();
    }
}

void Library::TakeFolderEvents() {
    if (inotify_ < 0) {
        return;
    }
    // The kernel writes whole events of varying length into the buffer, so it must be aligned for
    // the event's header.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0) {
            return;  // EAGAIN: none left
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Events were lost and this one names no folder, so every id is looked at.
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                for (const QString& id : sweepOrder_) {
                    toLookAt_.insert(id);
                }
                continue;
            }
            // Events of a watch already dropped, such as those left in the queue by Forget, find
            // no folder here and are passed over.
            const QString folder = watchedFolders_.value(event->wd);
            if (folder.isEmpty()) {
                continue;
            }
            toLookAt_ += inFolder_.value(folder);
            // A folder moved or gone is watched again where a folder of that name is, when there is one.
            if ((event->mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF)) != 0) {
                ::inotify_rm_watch(inotify_, event->wd);
                // Both maps must lose the folder, as Watch adds a watch only for one missing from
                // watches_. The ids just gathered pass through Watch later in the same Current.
                watchedFolders_.remove(event->wd);
                watches_.remove(folder);
            }
        }
    }
}

void Library::SweepSome() {
    const auto now = std::chrono::steady_clock::now();
    if (sweepOrder_.empty() || now - lastSweep_ < kSweepEvery) {
        return;
    }
    lastSweep_ = now;
    for (int i = 0; i < kSweptAtOnce && i < int(sweepOrder_.size()); ++i) {
        // The counter runs on and wraps by the remainder: with 100 ids, one call takes 0 to 63 and
        // the next 64 to 99 and then 0 to 27.
        toLookAt_.insert(sweepOrder_[sweepNext_++ % sweepOrder_.size()]);
    }
}

std::shared_ptr<const LibrarySnapshot> Library::Build() const {
    std::vector<std::pair<qint64, const Listed*>> present;
    present.reserve(size_t(listed_.size()));
    for (const Listed& listed : listed_) {
        if (listed.recording) {
            present.emplace_back(listed.recording->start.isValid()
                                     ? listed.recording->start.toMSecsSinceEpoch()
                                     : std::numeric_limits<qint64>::min(),
                                 &listed);
        }
    }
    // The hash has no order of its own, so equal starts are settled by place in the archive, which
    // keeps the list the same from one build to the next.
    std::sort(present.begin(), present.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second->order < b.second->order;
    });
    auto snapshot = std::make_shared<LibrarySnapshot>();
    snapshot->version = version_;
    snapshot->recordings.reserve(present.size());
    for (const auto& [startMs, listed] : present) {
        const size_t index = snapshot->recordings.size();
        snapshot->recordings.push_back(listed->recording);
        const Recording& recording = *listed->recording;
        snapshot->byId.insert(recording.id, index);
        // Recordings come newest first, so a series is made at its newest one: that orders the
        // series and also the places within each.
        auto series = snapshot->seriesById.constFind(recording.seriesId);
        if (series == snapshot->seriesById.cend()) {
            series = snapshot->seriesById.insert(recording.seriesId, snapshot->series.size());
            snapshot->series.push_back(SeriesGroup{recording.seriesId, recording.tags.series, {}});
        }
        snapshot->series[*series].recordings.push_back(index);
    }
    return snapshot;
}

std::shared_ptr<const LibrarySnapshot> Library::Current() {
    std::lock_guard lock(mutex_);
    TakeArchive();
    TakeFolderEvents();
    SweepSome();
    // LookAgain does not touch toLookAt_, so the set can be walked here and cleared afterwards.
    for (const QString& id : std::as_const(toLookAt_)) {
        const auto found = listed_.find(id);
        if (found != listed_.end()) {
            LookAgain(*found);
        }
    }
    toLookAt_.clear();
    if (changed_ || !latest_) {
        ++version_;
        latest_ = Build();
        changed_ = false;
    }
    return latest_;
}

// Only notes the id; an id that is not listed is passed over by Current.
void Library::Recheck(const QString& contentsId) {
    std::lock_guard lock(mutex_);
    toLookAt_.insert(contentsId);
}

// Takes no lock, as it uses only folder_, which stays as the constructor set it. The caller owns
// the descriptor returned. O_NONBLOCK keeps a pipe put in the file's place from holding up the
// open.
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
