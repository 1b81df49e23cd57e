#pragma once

#include <mutex>
#include <set>

#include <QDateTime>
#include <QString>

#include "recording/Progress.h"
#include "recording/Service.h"

namespace kanorive {

// The folders recordings go to: each checked to lie under the output folder, links followed, before ffmpeg
// writes there; the stale temporary files of killed runs removed once; and those the run made removed again
// at its end when nothing was kept in them. Safe to use from several threads.
class OutputFolders {
public:
    OutputFolders(const QString& outputDir, QDateTime runStart);

    // Whether `path`, made absolute and clean, lies under the output folder as written.
    bool Holds(const QString& path) const { return Under(path, root_); }

    // Makes the folder of `path` (absolute and clean); answers why it cannot be used, or empty.
    QString Prepare(const QString& path);

    // Removes the folders the run made that are empty, the deepest first.
    void RemoveEmptyMade();

private:
    static bool Under(const QString& path, const QString& root);

    const QString root_;
    const QString canonicalRoot_;
    const QDateTime runStart_;
    std::mutex mutex_;
    std::set<QString> made_;  // in order, so a folder comes before those inside it
    std::set<QString> cleaned_;
};

// The output folder, made when missing and checked writable before anything is fetched. Answers whether
// this run made it. Throws UsageError.
bool PrepareOutputFolder(const QString& path);

// The program's path from PATH; throws UsageError naming it when it is not there.
QString FindTool(const QString& name);

// The cover art at `url` (of `whose`, for the warning) as the file "cover-<number>.jpg" or ".png" in `dir`;
// empty, with a warning on the board, when it cannot be had: not an http or https address, a failed
// request, more than 8 MiB, or neither JPEG nor PNG.
QString FetchCoverArt(Catalogue& catalogue, const QString& url, const QString& whose, const QString& dir,
                      int number, ProgressBoard& board);

}  // namespace kanorive
