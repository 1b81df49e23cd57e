/*
 * Walks from a stream's address through its master playlists down to a media playlist, taking the
 * chosen variant at each level. ReadOne fetches and reads a single playlist and sorts the outcome
 * into an end; FetchMediaPlaylist repeats it until something other than a master comes back or the
 * walk must be refused. ChooseStreamForFfmpeg makes the same walk with its own client and turns
 * its end into an address.
 */
#include "hls/Variant.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <utility>

#include <QByteArray>

#include "core/StopFlag.h"
#include "core/Translation.h"
#include "hls/Requests.h"
#include "playback/Commands.h"

namespace kanorive {
namespace {

using End = MediaPlaylistFetch::End;

MediaPlaylistFetch Ending(End end, const QUrl& url, QString why = {}) {
    MediaPlaylistFetch fetch;
    fetch.end = end;
    fetch.url = url;
    fetch.why = std::move(why);
    return fetch;
}

// Masters that lead back or nest too deep: no try reads them better.
MediaPlaylistFetch Failed(const QUrl& url, Failure failure, HttpFailure request = {}) {
    MediaPlaylistFetch fetch = Ending(End::Failed, url);
    fetch.failure = std::move(failure);
    fetch.request = std::move(request);
    return fetch;
}

// One playlist fetched and read; a problem ends the walk.
MediaPlaylistFetch ReadOne(HttpClient& http, const QUrl& url, const std::atomic<int>* stop) {
    QByteArray text;
    const HttpFailure failure = FetchWithRetries(http, url, 0, stop, text, kMaxPlaylistBytes);
    // Looked at before the failure, because a request cut short by the flag would otherwise be
    // reported as a failed one.
    if (Raised(stop)) {
        return Ending(End::Stopped, url);
    }
    // The client follows no redirection; ffmpeg does.
    if (failure.IsRedirection()) {
        return Ending(End::LeftToFfmpeg, url, Text::tr("the playlist is redirected"));
    }
    // This is how the body limit passed above shows itself, so it must be told apart before the
    // general failure below.
    if (failure.IsTransfer("CURLE_FILESIZE_EXCEEDED")) {
        return Ending(End::LeftToFfmpeg, url, Text::tr("a playlist larger than 8 MiB"));
    }
    if (failure) {
        return Failed(url, Failure::Of(failure.Name(), failure.MayPass()), failure);
    }
    MediaPlaylistFetch read = Ending(End::Read, url);
    read.playlist = ReadPlaylist(text, url);
    if (!read.playlist.leftToFfmpeg.isEmpty()) {
        return Ending(End::LeftToFfmpeg, url, read.playlist.leftToFfmpeg);
    }
    return read;
}

// A fragment is never sent to the server, so addresses that differ only in it are the same
// playlist and must compare equal.
QString Visited(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

}  // namespace

MediaPlaylistFetch FetchMediaPlaylist(HttpClient& http, const QUrl& url, const std::atomic<int>* stop) {
    // Starts with the stream's own address, so a master that names itself is caught on the first
    // step.
    std::set<QString> above{Visited(url)};
    QUrl next = url;
    size_t variants = 0;
    qint64 bandwidth = 0;
    for (int masters = 0;; ++masters) {
        MediaPlaylistFetch read = ReadOne(http, next, stop);
        read.masters = masters;
        read.variants = variants;
        read.chosenBandwidth = bandwidth;
        if (read.end != End::Read || !read.playlist.master) {
            return read;
        }
        // With a limit of 3, three masters are followed and a fourth fails; a media playlist at
        // that depth has already been returned.
        if (masters == kMaxMasterDepth) {
            return Failed(next, Failure::Lasting(
                                    Text::tr("master playlists nested deeper than %1").arg(kMaxMasterDepth)));
        }
        const Playlist::Variant* chosen = ChosenVariant(read.playlist);
        if (masters == 0) {
            variants = read.playlist.variants.size();
            bandwidth = chosen->bandwidth;
        }
        next = chosen->url;
        if (!above.insert(Visited(next)).second) {
            return Failed(read.url, Failure::Lasting(
                                        Text::tr("the master playlist %1 names itself or a playlist above it")
                                            .arg(read.url.toString(QUrl::FullyEncoded))));
        }
    }
}

StreamForFfmpeg ChooseStreamForFfmpeg(const QString& url, const MachineSettings& settings,
                                      const std::atomic<int>* stop) {
    const std::unique_ptr<HttpClient> http = MakeHttpClient(settings, stop);
    // A stalled server is given up on as soon as ffmpeg would give it up.
    const auto stall = std::chrono::duration_cast<std::chrono::seconds>(StreamStallLimit());
    // The cast drops fractions, so a limit below one second would become 0; the floor keeps it at
    // 1.
    http->SetTimeLimits(HttpClient::kDefaultConnectLimitSeconds, std::max<int>(1, int(stall.count())));
    const MediaPlaylistFetch fetch = FetchMediaPlaylist(*http, QUrl(url), stop);
    switch (fetch.end) {
        case End::Read:
            return {fetch.url.toString(QUrl::FullyEncoded), {}, {}};
        case End::LeftToFfmpeg:
            return {fetch.url.toString(QUrl::FullyEncoded), {}, fetch.why};
        case End::Failed:
            // A failed request leaves `failure` empty, so ffmpeg still tries the stream's own
            // address. Only a refusal by the walk itself, a loop or too deep a nesting, gives a
            // reason here.
            return {url, fetch.request ? QString() : fetch.failure.Reason(), {}};
        case End::Stopped:
            break;
    }
    return {url, {}, {}};
}

}  // namespace kanorive
