#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QString>

#include "core/Failure.h"
#include "core/MachineSettings.h"
#include "net/HttpFailure.h"
#include "playback/RecordingBounds.h"

namespace kanorive {

// Fetching an HLS stream's segments ahead of ffmpeg: several at once over kept connections, each request
// paying its round trip while the others' bytes arrive, where ffmpeg fetches one segment after another.
// Segments encrypted with AES-128 are decrypted, and of packed audio only the audio frames are written.
struct HlsFetchRequest {
    QString url;   // the stream's playlist
    QString path;  // an existing file the segments are written to, in order: MPEG-TS, or ADTS audio frames
    MachineSettings settings;
    const std::atomic<int>* stop = nullptr;  // non-zero: end within a second
    int atOnce = 8;                          // segments in flight
    int retries = 3;                         // further tries of a segment that failed in a way that may pass
    int stallSeconds = 30;                   // a request that receives nothing this long fails
    qint64 maxSegmentBytes = qint64(8) * 1024 * 1024;
    // When given, a stream longer than these by its playlist or by the bytes written fails, and so does one
    // that is not fetched by their deadline; neither is worth another try.
    std::optional<RecordingBounds> bounds;
    // Seconds of the stream written so far, of how many in all; on the calling thread.
    std::function<void(double written, double total)> onProgress;
};

struct HlsFetch {
    enum class End {
        Fetched,       // every segment is in the file
        LeftToFfmpeg,  // a stream the fetcher does not handle: `why` says why; drop what the file holds
        Failed,        // `failure` says what failed
        Stopped,       // the stop flag was raised
    };
    End end = End::Failed;
    Failure failure;           // Failed: what failed, and whether a later try may go better
    HttpFailure request;       // Failed: the request's own failure, when a request failed
    QString why;               // LeftToFfmpeg: why the fetcher leaves the stream to ffmpeg
    bool packedAudio = false;  // Fetched: the file holds ADTS frames (packed audio), not MPEG-TS
    QString ffmpegUrl{};       // the last playlist read (the variant chosen): what ffmpeg is to read
};

HlsFetch FetchHlsStream(const HlsFetchRequest& request);

}  // namespace kanorive
