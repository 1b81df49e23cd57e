#include "recording/RecordingTry.h"

#include <algorithm>
#include <optional>

#include <QDateTime>
#include <QFileInfo>

#include "archive/CoverArt.h"
#include "archive/RecordingTags.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "playback/StreamAddress.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"

namespace kanorive {
namespace {

// Why the recording is not to be kept by its written length (-1: none reported), or empty.
QString LengthFailure(const RecordingTry& recording, qint64 writtenMicros) {
    if (recording.keptShort && recording.keptShort()) {
        return QString();
    }
    if (recording.strict && Stopping()) {
        return Text::tr("stopped");
    }
    if (recording.strict && writtenMicros < 0) {
        return Text::tr("ffmpeg reported no length for the recording");
    }
    if (recording.bounds && recording.bounds->PastLength(double(writtenMicros) / 1e6)) {
        return RunsPastProgrammeMessage();
    }
    if (double(writtenMicros) < kCompleteShare * 1e6 * double(recording.seconds)) {
        return Text::tr("truncated: %1 s of %2 s")
            .arg(std::max<qint64>(0, writtenMicros) / 1000000)
            .arg(recording.seconds);
    }
    return QString();
}

// The stream fetched ahead of ffmpeg into `fetched`, a file beside the target, when the try does that; the
// request then reads that file, or the address the fetch chose. A failure when the try ends here.
std::optional<RecordingOutcome> FetchAhead(const RecordingTry& recording,
                                           std::optional<TemporaryFile>& fetched, RecordingRequest& request) {
    RecordingOutcome outcome;
    const QString folder = QFileInfo(recording.targetPath).absolutePath();
    fetched.emplace(folder, u".ts");
    if (fetched->path.isEmpty()) {
        outcome.refused = true;
        outcome.failure = Failure::Lasting(NoTemporaryFileMessage(folder, fetched->error));
        return outcome;
    }
    const StreamFetch fetch = recording.fetchStream(fetched->path);
    switch (fetch.end) {
        case StreamFetch::End::Fetched:
            request.fetchedPath = fetched->path;
            request.fetchedAdts = fetch.adts;
            return std::nullopt;
        case StreamFetch::End::LeftToFfmpeg:
            fetched.reset();
            if (!fetch.url.isEmpty()) {
                request.url = fetch.url;
            }
            return std::nullopt;
        case StreamFetch::End::Failed:
            break;
    }
    // Told while what was fetched still takes its room.
    outcome.failure = FailureOnDisk(folder, fetch.failure);
    return outcome;
}

}  // namespace

RecordingOutcome RunRecordingTry(const RecordingTry& recording) {
    RecordingRequest request;
    request.ffmpegPath = recording.ffmpegPath;
    request.url = recording.url;
    request.caFile = recording.caFile;
    request.targetPath = recording.targetPath;
    request.metadata = recording.tags;
    request.showWarnings = recording.verbose;
    request.extraArguments = {QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                              QStringLiteral("-nostats")};
    request.bounds = recording.bounds;
    if (!recording.coverPath.isEmpty() || !recording.notes.IsEmpty()) {
        request.finish = [&recording](const QString& path) {
            const QString failure =
                recording.coverPath.isEmpty() ? QString() : EmbedCoverArt(path, recording.coverPath);
            if (!failure.isEmpty() || recording.notes.IsEmpty()) {
                return failure;
            }
            return WriteProgrammeNotes(path, recording.notes);
        };
    }
    // The length written is ffmpeg's own account of its output, the last out_time of its progress lines:
    // exact for a stream copy, and free, where probing the file would cost a second program's start.
    qint64 writtenMicros = -1;
    request.verify = [&](const QString&) { return LengthFailure(recording, writtenMicros); };
    request.hooks.onStarting = recording.onStarting;
    if (recording.endsOnStop) {
        const size_t slot = recording.slot;
        request.hooks.onStarted = [slot](pid_t pid) { HoldRunning(slot, pid); };
        // Before ffmpeg is reaped, so that a signal never reaches another process given its pid.
        request.hooks.onEnded = [slot](pid_t) { ReleaseRunning(slot); };
    }
    request.hooks.onOutputLine = [&](const QByteArray& line) {
        if (const std::optional<qint64> micros = ProgressMicros(line)) {
            writtenMicros = std::max(writtenMicros, *micros);
        }
        if (recording.onProgressLine) {
            recording.onProgressLine(line);
        }
    };
    std::optional<TemporaryFile> fetched;  // removed once ffmpeg has read it
    // Nothing is fetched from an address the players may not reach.
    if (recording.fetchStream && IsPlayableStreamAddress(recording.url)) {
        if (std::optional<RecordingOutcome> failed = FetchAhead(recording, fetched, request)) {
            return *failed;
        }
    }
    return RecordStream(request);
}

Failure KeepInArchive(Archive& archive, ArchiveEntry entry) {
    entry.recorded = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    try {
        archive.Append(entry);
    } catch (const Error& e) {
        return Failure::Lasting(Text::tr("recorded, but not kept in the archive: %1").arg(e.Message()));
    }
    return {};
}

}  // namespace kanorive
