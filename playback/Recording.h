#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/Failure.h"
#include "playback/Launch.h"
#include "playback/RecordingBounds.h"

namespace kanorive {

// One recording of a catalogue stream into an .m4a file.
struct RecordingRequest {
    QString ffmpegPath;
    QString url;
    QString caFile;              // trusted roots for an https stream; empty: the system's bundle
    QString targetPath;          // the final file; the temporary file goes in its directory
    QStringList metadata;        // "key=value" pairs for the file's tags
    QStringList extraArguments;  // output options added before the output (e.g. -progress), may be empty
    bool showWarnings = false;   // ffmpeg's warnings go to standard error instead of nowhere
    // When given, the stream as fetched ahead into this file, which ffmpeg reads instead of the address: an
    // MPEG-TS stream, or ADTS audio frames with `fetchedAdts`.
    QString fetchedPath;
    bool fetchedAdts = false;
    // Optional: completes the temporary file once ffmpeg has written it (cover art, say), before it is
    // checked; gives a failure reason, or empty.
    std::function<QString(const QString& temporaryPath)> finish;
    // Optional: looks at the finished temporary file and gives a failure reason, or empty to keep it.
    std::function<QString(const QString& temporaryPath)> verify;
    // Optional, for a catch-up programme: ffmpeg writes no more than the bounds' length (-t) and is ended,
    // failing the try, once their deadline passes or its file grows past their size; a playlist it reads
    // without an end is read as it stands.
    std::optional<RecordingBounds> bounds;
    // With bounds, their watch is the hooks' endWhen.
    LaunchHooks hooks;
};

struct RecordingOutcome {
    LaunchResult launch;
    bool refused = false;  // ffmpeg was not even tried: an unplayable address or no temporary file
    bool kept = false;
    // None when kept. It may pass when ffmpeg failed (the network, the server) or left a broken file on a
    // disk with room; not for a full disk, a file that ffmpeg finished but `verify` refused, a stream past
    // the bounds, or a name the file system refuses.
    Failure failure;
    QString path;  // the final path when kept
};

// The longest tag value passed to ffmpeg, in UTF-16 code units: a longer one is cut, so that the command
// line always fits the system's limit for one argument.
inline constexpr qsizetype kMaxTagLength = 4096;

// ffmpeg's arguments for `request`, writing to `outputPath`.
QStringList RecordingArguments(const RecordingRequest& request, const QString& outputPath);

// `failure` as the disk tells it: "no space left" when the disk of `folder` is all but full (a write cut
// short by a full disk looks like any other failure), else `failure` itself.
Failure FailureOnDisk(const QString& folder, Failure failure);

// Empty when `path` is a whole MP4 file: its top-level boxes fill it exactly and one of them is the index
// ("moov"); else what is wrong. ffmpeg 5.1 exits with 0 when the index could not be written (a full disk).
QString IncompleteMp4Failure(const QString& path);

// A new file of our own in `dir`, ".kanorive-<16 hex digits><extension>", so that two recordings of one title
// never share one; a program then writes it. Made with the permissions ffmpeg would give the recording, and
// removed unless kept. RemoveStaleRecordings knows the name.
struct TemporaryFile {
    explicit TemporaryFile(const QString& dir, QStringView extension = u".m4a");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    QString path;  // empty when none could be made
    int error = 0;
    bool kept = false;
};

// Why no TemporaryFile could be made in `folder`, from its `error`.
QString NoTemporaryFileMessage(const QString& folder, int error);

// Removes the temporary files of recordings in `folder` that were last written before `before`: those a
// killed run left behind. Only names of the exact form this program gives them are touched.
void RemoveStaleRecordings(const QString& folder, const QDateTime& before);

// Records the stream (or the file it was fetched into) with ffmpeg into a new temporary file beside the
// target and waits for ffmpeg. Only a run that succeeded, left a whole MP4 file and passed `verify` replaces
// the target, by a rename that also replaces a symbolic link rather than writing through it. Otherwise the
// temporary file is removed and the target is left as it was. A stream address that is not playable starts
// nothing.
RecordingOutcome RecordStream(const RecordingRequest& request);

}  // namespace kanorive
