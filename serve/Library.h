#pragma once

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include "archive/Archive.h"
#include "archive/ArchiveReader.h"
#include "archive/RecordingTags.h"

namespace kanorive {

struct Recording {
    QString id;          // names it in addresses: a digest of its content id, so a renamed file keeps it
    QString contentsId;  // the feeds' guid
    QString path;        // the file, links resolved: always under the library's folder
    qint64 size = 0;
    qint64 modifiedNs = 0;
    ino_t inode = 0;
    QDateTime start;  // the broadcast's start, as near as the tags tell it
    RecordingTags tags;
    QString seriesId;
};

struct SeriesGroup {
    QString id;
    QString title;
    std::vector<size_t> recordings;  // into LibrarySnapshot::recordings, newest first
};

// The library at one moment: what the archive lists that is still a recording under the folder.
struct LibrarySnapshot {
    quint64 version = 0;                                       // a new one for every change within a run
    std::vector<std::shared_ptr<const Recording>> recordings;  // newest first, shared with later snapshots
    std::vector<SeriesGroup> series;                           // the one with the newest recording first
    QHash<QString, size_t> byId;                               // a recording's id to its place
    QHash<QString, size_t> seriesById;

    const Recording* Find(const QString& id) const;
    const SeriesGroup* FindSeries(const QString& id) const;
};

// For a library that holds none of the recordings the archive lists: how many it lists and under which
// folders, and the -o that serves the most of them. Empty when the archive lists none that are files.
QString RecordingsElsewhere(const QString& archivePath, const QString& folder);

// The name addresses use for a series (the album tag) or a recording (its content id).
QString AddressId(const QString& text);

// The recordings the archive lists under a folder, with their tags, kept up to date by what changed: the
// archive read on from where it grew, a recording's file looked at again when its folder changes (inotify),
// when it is served and, a few at a time, on a round over the whole library. Tags are read once per file
// version (size, time and inode). Safe to use from several threads.
class Library {
public:
    // The recordings that the archive at `archivePath` lists under `folder`. Throws Error when `folder` is
    // not a folder.
    Library(const QString& folder, QString archivePath);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The library as it is now: what changed since the last call taken in; the same snapshot when nothing
    // did.
    std::shared_ptr<const LibrarySnapshot> Current();

    // The recording's file looked at again at the next Current: it was found not as the snapshot has it.
    void Recheck(const QString& contentsId);

    // The recording's file opened for reading, with its status, when it is still a regular file under the
    // folder (links resolved after opening, so a link put in its place meanwhile is not followed out); else
    // -1.
    int Open(const Recording& recording, struct stat& status) const;

private:
    // A file's content as far as its status tells: hard links of one file share it, and its tags.
    struct FileVersion {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        auto operator<=>(const FileVersion&) const = default;
    };
    // One content id of the archive: its last line, and the recording it names while that is one.
    struct Listed {
        ArchiveEntry line;
        size_t order = 0;  // where the id first came in the archive
        std::shared_ptr<const Recording> recording;
        QStringList folders;  // watched for it: the written path's and the resolved one's
    };

    void TakeArchive();
    void TakeFolderEvents();
    void SweepSome();
    void Add(ArchiveEntry line);
    void Forget();
    void ForgetTagsOfGoneFiles();
    void LookAgain(Listed& listed);
    void Watch(Listed& listed, const QString& written);
    std::optional<Recording> Look(const ArchiveEntry& line, const QString& written);
    std::shared_ptr<const LibrarySnapshot> Build() const;
    bool Under(const QString& canonicalPath) const;

    QString folder_;
    QString archivePath_;
    std::mutex mutex_;
    ArchiveReader reader_;
    QHash<QString, Listed> listed_;  // by content id
    std::vector<QString> sweepOrder_;
    size_t sweepNext_ = 0;
    std::chrono::steady_clock::time_point lastSweep_;
    std::map<FileVersion, std::optional<RecordingTags>> known_;
    int inotify_ = -1;
    QHash<int, QString> watchedFolders_;      // by watch
    QHash<QString, int> watches_;             // by folder
    QHash<QString, QSet<QString>> inFolder_;  // the content ids each folder holds
    QSet<QString> toLookAt_;
    bool changed_ = true;
    quint64 version_ = 0;
    std::shared_ptr<const LibrarySnapshot> latest_;
};

}  // namespace kanorive
