#pragma once

#include <mutex>

#include <QSet>
#include <QString>

namespace kanorive {

// $XDG_STATE_HOME/kanorive/recorded.tsv, or ~/.local/state/kanorive/recorded.tsv when that is not set.
QString DefaultArchivePath();

// The complete recordings made so far: one line each, "<content id> TAB <date recorded> TAB <file path>".
// Safe to use from several threads.
class Archive {
public:
    // An empty path is no archive: it holds nothing and keeps nothing.
    explicit Archive(QString path);

    // Reads the file; a missing file is an empty archive. Throws Error when it exists and cannot be read.
    void Load();

    bool Contains(const QString& contentsId) const;

    // Appends one line and flushes it to disk before answering. Throws Error when that fails.
    void Append(const QString& contentsId, const QString& recordedDate, const QString& filePath);

    const QString& path() const { return path_; }

private:
    QString path_;
    mutable std::mutex mutex_;
    QSet<QString> ids_;
};

}  // namespace kanorive
