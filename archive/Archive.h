#pragma once

#include <mutex>
#include <vector>

#include <QSet>
#include <QString>

namespace kanorive {

// $XDG_STATE_HOME/kanorive/recorded.tsv, or ~/.local/state/kanorive/recorded.tsv when that is not set.
QString DefaultArchivePath();

// One line of the archive: what was recorded, when, into which file; then, on lines written since they were
// added, which broadcast it is. Empty when the line does not tell.
struct ArchiveEntry {
    QString contentsId;
    QString recorded;
    QString filePath;
    QString series;          // the album tag: the series' title and corner name
    QString broadcastStart;  // ISO 8601 with its offset
    QString title;           // the programme title
};

// The complete recordings made so far: one line each, "<content id> TAB <date recorded> TAB <file path>",
// followed by "TAB <series> TAB <broadcast start> TAB <programme title>" when the recording knew them. A
// reader of the first three fields reads every line.
// Safe to use from several threads.
class Archive {
public:
    // An empty path is no archive: it holds nothing and keeps nothing.
    explicit Archive(QString path);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens the file for the run and reads it; a missing file is an empty archive. For writing, its folder is
    // made and the file created, so that a run finds out before it records anything. Throws Error naming
    // the path and the reason when it is not a regular file (a FIFO is never waited on), cannot be read, or
    // cannot be written.
    void Open(bool forWriting);

    // Open in two steps, for a run that must wait for another before it reads: the file opened and checked
    // as Open does, then read. Load reads the file Prepare opened (nothing when it did not exist) and answers
    // every line of it that names a recording, oldest first, for a caller that reads more than the ids.
    void Prepare(bool forWriting);
    std::vector<ArchiveEntry> Load();

    bool Contains(const QString& contentsId) const;

    // Whether the broadcast `id` names (a catch-up content id or a broadcast event id, see BroadcastKey) was
    // recorded before under either of its ids, or `id` itself is listed; so a broadcast recorded from the
    // catch-up is not recorded live again, nor the reverse.
    bool ContainsBroadcast(const QString& id) const;

    // Appends one line and flushes it to disk before answering; opens the file for writing first if Open has
    // not. Throws Error when that fails, with the file as long as it was before.
    void Append(const QString& contentsId, const QString& recordedDate, const QString& filePath);
    void Append(const ArchiveEntry& entry);

    const QString& Path() const { return path_; }

private:
    void OpenFile(bool forWriting);
    void Remember(const QString& id);  // with the mutex held

    QString path_;
    int fd_ = -1;
    bool writable_ = false;
    mutable std::mutex mutex_;
    QSet<QString> ids_;
    QSet<QString> broadcastKeys_;  // BroadcastKey of every id that has one
};

// Every line of the archive at `path` that names a recording, oldest first; none when there is no file.
// Throws Error as Archive::Open does.
std::vector<ArchiveEntry> ReadArchiveEntries(const QString& path);

}  // namespace kanorive
