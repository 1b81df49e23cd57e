#pragma once

#include <atomic>

#include <QString>
#include <QUrl>

#include "core/Failure.h"
#include "core/MachineSettings.h"
#include "hls/Playlist.h"
#include "net/HttpClient.h"
#include "net/HttpFailure.h"

namespace kanorive {

// The largest playlist read; a bigger one is left to ffmpeg.
inline constexpr qint64 kMaxPlaylistBytes = 8 * 1024 * 1024;

// Master playlists followed as deep as this, and no deeper; the service nests one.
inline constexpr int kMaxMasterDepth = 3;

// The media playlist a recording reads: the stream's own playlist, or the variant its master playlists lead
// to, at each the one of highest bandwidth (ChosenVariant).
struct MediaPlaylistFetch {
    enum class End {
        Read,          // `playlist` is the media playlist, read from `url`
        LeftToFfmpeg,  // a stream the fetcher does not handle: `why` says why; ffmpeg reads `url`
        Failed,        // `failure` says what failed
        Stopped,       // the stop flag was raised
    };
    End end = End::Failed;
    QUrl url;  // the last playlist read: the media playlist when one was reached
    Playlist playlist;
    int masters = 0;             // master playlists followed to reach it
    size_t variants = 0;         // of the first master playlist
    qint64 chosenBandwidth = 0;  // of the variant taken from the first master playlist
    Failure failure;             // Failed: what failed, and whether a later try may go better
    HttpFailure request;         // Failed: the request's own failure, when a request failed
    QString why;                 // LeftToFfmpeg: why the fetcher leaves the stream to ffmpeg
};

// Reads `url` and the master playlists below it, at most kMaxMasterDepth, with `http`. A master that names
// itself or one that leads to it, or masters nested deeper, fail the stream at once: no try reads it better.
MediaPlaylistFetch FetchMediaPlaylist(HttpClient& http, const QUrl& url, const std::atomic<int>* stop);

// The address ffmpeg is to read when it fetches the stream itself: the variant a recording takes, so that
// every recording of a stream takes the same one. `failure` is set when the stream is not to be recorded at
// all (masters that lead back or nest too deep); when the playlists cannot be read, `url` is the stream's
// own address and ffmpeg finds out for itself.
struct StreamForFfmpeg {
    QString url;
    QString failure;
    QString why;  // why the fetcher leaves the stream to ffmpeg, when it read that far
};
StreamForFfmpeg ChooseStreamForFfmpeg(const QString& url, const MachineSettings& settings,
                                      const std::atomic<int>* stop);

}  // namespace kanorive
