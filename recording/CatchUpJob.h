#pragma once

#include <cstddef>

#include <QString>

#include "archive/Archive.h"
#include "catalogue/CatalogueRecords.h"
#include "core/MachineSettings.h"
#include "net/HttpClient.h"
#include "recording/Output.h"
#include "recording/Progress.h"

namespace kanorive {

// One episode of a catch-up run to record.
struct Job {
    EpisodeRecord episode;
    CornerRecord corner;
    QString path;       // the final file, absolute
    QString shownPath;  // as the user named it
    QString coverPath;  // empty: no art
    int track = 0;      // in broadcast order within the series and fiscal year; 0: none
};

struct RecordSetup {
    QString ffmpegPath;
    MachineSettings settings;
    int retries = 3;
    int segmentsAtOnce = 8;  // 0: ffmpeg fetches the stream itself
    bool verbose = false;
};

// The album tag, which also names the series in the archive.
QString AlbumOf(const CornerRecord& corner);

enum class JobEnd { Recorded, Failed, NotStarted };

struct JobResult {
    JobEnd end = JobEnd::Failed;
    QString reason;
    QString advice = {};  // the reason in plain words, when there is such a line
};

// Records the job in job slot `slot`, tried again while a passing cause fails it, and keeps it in the
// archive.
JobResult RecordJob(const Job& job, const RecordSetup& setup, size_t slot, HttpClient& http,
                    ProgressBoard& board, Archive& archive, OutputFolders& folders);

}  // namespace kanorive
