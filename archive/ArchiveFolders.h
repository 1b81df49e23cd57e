#pragma once

#include <vector>

#include <QString>

#include "archive/Archive.h"

namespace kanorive {

struct RecordingFolder {
    QString path;
    int recordings = 0;
};

// The folders that hold the recordings the archive lists and that are still files, the one holding most
// first: folders side by side (a folder a series) are told as the folder they are in, the one to serve.
std::vector<RecordingFolder> FoldersOfRecordings(const std::vector<ArchiveEntry>& entries);

}  // namespace kanorive
