#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "archive/Archive.h"
#include "catalogue/ProgrammeNotes.h"
#include "core/Failure.h"
#include "playback/Recording.h"
#include "playback/RecordingBounds.h"

namespace kanorive {

// What fetching the stream ahead of ffmpeg came to.
struct StreamFetch {
    enum class End {
        Fetched,       // the stream is in the file, for ffmpeg to read from there
        LeftToFfmpeg,  // ffmpeg reads the stream from its address
        Failed,        // the recording fails with `failure`
    };
    End end = End::LeftToFfmpeg;
    Failure failure = {};  // Failed: why, and whether another try may go better
    bool adts = false;     // Fetched: the file holds ADTS audio frames rather than an MPEG-TS stream
    QString url =
        {};  // LeftToFfmpeg: the address ffmpeg reads instead of the request's (a variant); may be empty
};

// A recording is kept when ffmpeg wrote at least this share of the programme's length.
inline constexpr double kCompleteShare = 0.9;

// One ffmpeg try of a recording, catch-up or live: the stream fetched (or read by ffmpeg), remuxed into the
// .m4a with its tags and cover art, judged by the length ffmpeg reports, and renamed into place.
struct RecordingTry {
    QString ffmpegPath;
    QString url;
    QString caFile;
    QString targetPath;
    QStringList tags;      // "key=value"
    QString coverPath;     // empty: no art
    ProgrammeNotes notes;  // written into the tags after the cover art, when there are any
    bool verbose = false;
    size_t slot = 0;     // the recording's own among those that run at once, below kMaxJobs
    qint64 seconds = 0;  // the programme's length, which the written length is judged by
    std::optional<RecordingBounds> bounds;  // when given, a recording past them is not kept
    bool strict = false;  // a stop signal fails the try, and so does a length ffmpeg did not report
    // False: a stop signal does not reach the ffmpeg that writes the file (what it writes is to be kept).
    bool endsOnStop = true;
    // When given and answering true, the file is kept whatever its length (a recording stopped part way).
    std::function<bool()> keptShort;
    // When given, fetches the stream into the file it is given (a temporary file beside the target), which
    // ffmpeg then reads instead of the address; or only chooses the address ffmpeg is to read.
    std::function<StreamFetch(const QString& streamPath)> fetchStream;
    std::function<void(const QString& program, const QStringList& arguments)> onStarting;  // may be empty
    std::function<void(const QByteArray& line)> onProgressLine;                            // may be empty
};

// Runs the try; the file is kept only when it lasts long enough.
RecordingOutcome RunRecordingTry(const RecordingTry& request);

// Keeps a recording in the archive, dated now (the entry's own date is not read); a failure that stays when
// it cannot be.
Failure KeepInArchive(Archive& archive, ArchiveEntry entry);

}  // namespace kanorive
