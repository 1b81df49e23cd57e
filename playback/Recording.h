#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "playback/Launch.h"

namespace kanorive {

// One recording of a catalogue stream into an .m4a file.
struct RecordingRequest {
    QString ffmpegPath;
    QString url;
    QString caFile;              // trusted roots for an https stream; empty: the system's bundle
    QString targetPath;          // the final file; the temporary file goes in its directory
    QStringList metadata;        // "key=value" pairs for the file's tags
    QStringList extraArguments;  // output options added before the output (e.g. cover art maps), may be empty
    QStringList extraInputs;     // further "-i" inputs after the stream
    // Optional: looks at the finished temporary file and gives a failure reason, or empty to keep it.
    std::function<QString(const QString& temporaryPath)> verify;
    LaunchHooks hooks;
};

struct RecordingOutcome {
    LaunchResult launch;
    bool refused = false;  // ffmpeg was not even tried: an unplayable address or no temporary file
    bool kept = false;
    // The failure may pass: ffmpeg failed (the network, the server) or left a broken file on a disk with
    // room. Not for a full disk, a file that ffmpeg finished but `verify` refused, or a name the file system
    // refuses.
    bool worthRetrying = false;
    QString failure;  // empty when kept
    QString path;     // the final path when kept
};

// The longest tag value passed to ffmpeg, in UTF-16 code units: a longer one is cut, so that the command
// line always fits the system's limit for one argument.
inline constexpr qsizetype kMaxTagLength = 4096;

// ffmpeg's arguments for `request`, writing to `outputPath`.
QStringList RecordingArguments(const RecordingRequest& request, const QString& outputPath);

// Empty when `path` is a whole MP4 file: its top-level boxes fill it exactly and one of them is the index
// ("moov"); else what is wrong. ffmpeg 5.1 exits with 0 when the index could not be written (a full disk).
QString IncompleteMp4Failure(const QString& path);

// Removes the temporary files of recordings in `folder` that were last written before `before`: those a
// killed run left behind. Only names of the exact form this program gives them are touched.
void RemoveStaleRecordings(const QString& folder, const QDateTime& before);

// Records the stream with ffmpeg into a new temporary file beside the target and waits for ffmpeg. Only a
// run that succeeded, left a whole MP4 file and passed `verify` replaces the target, by a rename
// that also replaces a symbolic link rather than writing through it. Otherwise the temporary file is removed
// and the target is left as it was. A stream address that is not playable starts nothing.
RecordingOutcome RecordStream(const RecordingRequest& request);

}  // namespace kanorive
