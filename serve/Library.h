#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "archive/Archive.h"
#include "archive/RecordingTags.h"

namespace kanorive {

struct Recording {
    QString id;          // names it in addresses: a digest of its content id, so a renamed file keeps it
    QString contentsId;  // the feeds' guid
    QString path;        // the file, links resolved: always under the library's folder
    qint64 size = 0;
    qint64 modifiedNs = 0;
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
    std::vector<Recording> recordings;  // newest first
    std::vector<SeriesGroup> series;    // the one with the newest recording first

    const Recording* Find(const QString& id) const;
    const SeriesGroup* FindSeries(const QString& id) const;
};

// The name addresses use for a series (the album tag) or a recording (its content id).
QString AddressId(const QString& text);

// The recordings the archive lists under a folder, with their tags. Tags are read once per file version
// (size, time and inode) and kept; safe to use from several threads.
class Library {
public:
    // The recordings that the archive at `archivePath` lists under `folder`. Throws Error when `folder` is
    // not a folder.
    Library(const QString& folder, QString archivePath);

    // The library as it is now: the archive read again when it changed, every file looked at again.
    std::shared_ptr<const LibrarySnapshot> Current();

    // The last one Current built, or Current's when there is none yet.
    std::shared_ptr<const LibrarySnapshot> Latest();

    // The recording's file opened for reading, with its status, when it is still a regular file under the
    // folder (links resolved after opening, so a link put in its place meanwhile is not followed out); else
    // -1.
    int Open(const Recording& recording, struct stat& status) const;

private:
    struct FileVersion {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        ino_t inode = 0;
        bool operator==(const FileVersion&) const = default;
    };
    struct Known {
        FileVersion version;
        std::optional<RecordingTags> tags;
    };

    std::optional<Recording> Look(const ArchiveEntry& line);
    bool Under(const QString& canonicalPath) const;

    QString folder_;
    QString archivePath_;
    std::mutex mutex_;
    std::optional<FileVersion> archiveVersion_;
    std::vector<ArchiveEntry> lines_;
    std::map<QString, Known> known_;
    std::shared_ptr<const LibrarySnapshot> latest_;
};

}  // namespace kanorive
