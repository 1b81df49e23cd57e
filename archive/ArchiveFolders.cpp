/*
 * Counts the listed recordings that are still files under the folder each lies in, moves the
 * counts of neighbouring folders up to their shared parent, and sorts the result by count. Only
 * absolute paths are counted, and a file listed twice counts twice.
 */
#include "archive/ArchiveFolders.h"

#include <algorithm>
#include <map>
#include <set>

#include <QDir>
#include <QFileInfo>

namespace kanorive {

std::vector<RecordingFolder> FoldersOfRecordings(const std::vector<ArchiveEntry>& entries) {
    std::map<QString, int> byFolder;
    for (const ArchiveEntry& entry : entries) {
        const QFileInfo file(entry.filePath);
        if (file.isAbsolute() && file.isFile()) {
            ++byFolder[QDir::cleanPath(file.absolutePath())];
        }
    }
    // A folder whose parent holds other folders of recordings is told as that parent.
    std::map<QString, std::set<QString>> children;
    for (const auto& [folder, count] : byFolder) {
        children[QFileInfo(folder).path()].insert(folder);
    }
    std::map<QString, int> byRoot;
    for (const auto& [folder, count] : byFolder) {
        const QString parent = QFileInfo(folder).path();
        // With 2 recordings in /r/a and 3 in /r/b this gives /r 5; with /r/a alone it stays /r/a
        // 2.
        byRoot[children[parent].size() > 1 && parent != folder ? parent : folder] += count;
    }
    std::vector<RecordingFolder> folders;
    for (const auto& [path, count] : byRoot) {
        folders.push_back(RecordingFolder{path, count});
    }
    // Stable, so folders with equal counts stay in path order.
    std::stable_sort(folders.begin(), folders.end(), [](const RecordingFolder& a, const RecordingFolder& b) {
        return a.recordings > b.recordings;
    });
    return folders;
}

}  // namespace kanorive
