#include "hls/SegmentFetch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include "core/Errors.h"
#include "core/Translation.h"
#include "hls/Playlist.h"
#include "net/HttpClient.h"

namespace kanorive {
namespace {

using namespace std::chrono_literals;

// Two master playlists deep is as far as the service goes; one more is followed, no further.
constexpr int kMaxPlaylistHops = 3;
// How often a waiting writer looks at the stop flag.
constexpr auto kStopPoll = 100ms;

bool Raised(const std::atomic<int>* flag) {
    return flag && flag->load() != 0;
}

// Waits `wait`, or less once `cancel` is raised.
void WaitUnlessCancelled(std::chrono::milliseconds wait, const std::atomic<int>* cancel) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!Raised(cancel) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(50ms, wait));
    }
}

// An answer that sends the request elsewhere. The client follows no redirection; ffmpeg does, so a stream
// that is redirected is left to it.
bool Redirected(const HttpFailure& failure) {
    return failure.kind == HttpFailure::Kind::Status && failure.status >= 300 && failure.status <= 399;
}

// A failure that asking again may mend: no answer, a cut-off transfer, a server error. Not a 4xx answer, not
// a redirection, and not a body over the limit.
bool MayPass(const HttpFailure& failure) {
    return failure.kind == HttpFailure::Kind::Transfer ? !failure.IsTransfer("CURLE_FILESIZE_EXCEEDED")
                                                       : failure.kind == HttpFailure::Kind::Status &&
                                                             !failure.IsClientError() && !Redirected(failure);
}

std::unique_ptr<HttpClient> ClientFor(const HlsFetchRequest& request, const std::atomic<int>* cancel,
                                      qint64 bodyLimit) {
    std::unique_ptr<HttpClient> http = MakeHttpClient(request.settings, cancel);
    http->SetTimeLimits(HttpClient::kDefaultConnectLimitSeconds, request.stallSeconds);
    http->SetBodyLimit(bodyLimit);
    return http;
}

// One GET into memory, tried again while the failure may pass.
HttpFailure FetchWithRetries(HttpClient& http, const QUrl& url, int retries, const std::atomic<int>* cancel,
                             QByteArray& body) {
    HttpFailure failure;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        if (attempt > 0) {
            WaitUnlessCancelled(std::chrono::milliseconds(250 << std::min(attempt - 1, 4)), cancel);
        }
        if (Raised(cancel)) {
            break;
        }
        body.clear();
        failure = http.Get(url.toString(QUrl::FullyEncoded).toStdString(),
                           [&](QByteArrayView chunk, qint64 length) {
                               if (body.isEmpty() && length > 0) {
                                   body.reserve(qsizetype(length));
                               }
                               body.append(chunk);
                           });
        if (!failure || !MayPass(failure)) {
            break;
        }
    }
    return failure;
}

// The media playlist's segments, following master playlists to the variant of highest bandwidth.
struct MediaPlaylist {
    Playlist playlist;
    HlsFetch problem;  // End::Fetched when there is none
};

MediaPlaylist ReadMediaPlaylist(const HlsFetchRequest& request) {
    const std::unique_ptr<HttpClient> http = ClientFor(request, request.stop, kMaxPlaylistBytes);
    QUrl url(request.url);
    for (int hop = 0; hop < kMaxPlaylistHops; ++hop) {
        QByteArray text;
        const HttpFailure failure = FetchWithRetries(*http, url, 0, request.stop, text);
        if (Raised(request.stop)) {
            return {{}, {HlsFetch::End::Stopped, {}, {}, false}};
        }
        if (Redirected(failure)) {
            return {{}, {HlsFetch::End::LeftToFfmpeg, Text::tr("the playlist is redirected"), {}, false}};
        }
        if (failure.IsTransfer("CURLE_FILESIZE_EXCEEDED")) {
            return {{}, {HlsFetch::End::LeftToFfmpeg, Text::tr("a playlist larger than 8 MiB"), {}, false}};
        }
        if (failure) {
            return {{}, {HlsFetch::End::Failed, failure.Name(), failure, MayPass(failure)}};
        }
        Playlist playlist = ReadPlaylist(text, url);
        if (!playlist.leftToFfmpeg.isEmpty()) {
            return {{}, {HlsFetch::End::LeftToFfmpeg, playlist.leftToFfmpeg, {}, false}};
        }
        if (!playlist.master) {
            return {std::move(playlist), {HlsFetch::End::Fetched, {}, {}, false}};
        }
        url = ChosenVariant(playlist)->url;
    }
    return {{}, {HlsFetch::End::LeftToFfmpeg, Text::tr("master playlists nested too deep"), {}, false}};
}

// The segments' length by the playlist; a negative or unreadable duration counts as none.
double TotalSeconds(const std::vector<Playlist::Segment>& segments) {
    double total = 0;
    for (const Playlist::Segment& segment : segments) {
        total += segment.seconds > 0 ? segment.seconds : 0;
    }
    return total;
}

// The segments fetched by several workers and written in order by the calling thread. Workers run at most a
// window ahead of the writer, so memory holds a few segments, never the programme. The workers' requests
// end with the pipeline's own flag, which the writer raises on the stop flag and at any end.
class SegmentPipeline {
public:
    SegmentPipeline(const HlsFetchRequest& request, const std::vector<Playlist::Segment>& segments)
        : request_(request), segments_(segments), window_(size_t(std::max(1, request.atOnce)) * 2) {}

    HlsFetch Run(QFile& file) {
        const int workers = std::clamp(request_.atOnce, 1, int(segments_.size()));
        std::vector<std::thread> threads;
        threads.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i) {
            threads.emplace_back([this] { Work(); });
        }
        HlsFetch result = Write(file);
        cancel_ = 1;
        cv_.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
        return result;
    }

private:
    void Work() {
        const std::unique_ptr<HttpClient> http = ClientFor(request_, &cancel_, request_.maxSegmentBytes);
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return cancel_.load() != 0 || failed_ || next_ < written_ + window_; });
                if (cancel_.load() != 0 || failed_ || next_ >= segments_.size()) {
                    return;
                }
                index = next_++;
            }
            QByteArray body;
            const HttpFailure failure =
                FetchWithRetries(*http, segments_[index].url, request_.retries, &cancel_, body);
            std::lock_guard lock(mutex_);
            if (failure && cancel_.load() == 0 && !failed_) {
                failed_ = true;
                failedIndex_ = index;
                failure_ = failure;
            } else if (!failure) {
                ready_.emplace(index, std::move(body));
            }
            cv_.notify_all();
        }
    }

    HlsFetch Write(QFile& file) {
        const double total = TotalSeconds(segments_);
        double done = 0;
        qint64 bytes = 0;
        for (size_t index = 0; index < segments_.size(); ++index) {
            QByteArray body;
            {
                std::unique_lock lock(mutex_);
                if (Raised(request_.stop)) {  // however fast the segments come
                    return {HlsFetch::End::Stopped, {}, {}, false};
                }
                while (!failed_ && ready_.find(index) == ready_.end()) {
                    if (Raised(request_.stop)) {
                        return {HlsFetch::End::Stopped, {}, {}, false};
                    }
                    cv_.wait_for(lock, kStopPoll);
                }
                if (failed_ && Redirected(failure_)) {
                    return {HlsFetch::End::LeftToFfmpeg,
                            Text::tr("segment %1 is redirected").arg(failedIndex_ + 1),
                            {},
                            false};
                }
                if (failed_) {
                    return {HlsFetch::End::Failed,
                            Text::tr("segment %1 of %2: %3")
                                .arg(failedIndex_ + 1)
                                .arg(segments_.size())
                                .arg(failure_.Name()),
                            failure_, MayPass(failure_)};
                }
                const auto found = ready_.find(index);
                body = std::move(found->second);
                ready_.erase(found);
                written_ = index + 1;
            }
            cv_.notify_all();
            bytes += body.size();
            if (request_.bounds && request_.bounds->PastSize(bytes)) {
                return {HlsFetch::End::Failed, RunsPastProgrammeMessage(), {}, false};
            }
            if (file.write(body) != body.size()) {
                return {HlsFetch::End::Failed,
                        Text::tr("cannot write the stream: %1").arg(file.errorString()),
                        {},
                        true};
            }
            done += segments_[index].seconds;
            if (request_.onProgress) {
                request_.onProgress(done, total);
            }
        }
        if (!file.flush()) {
            return {HlsFetch::End::Failed,
                    Text::tr("cannot write the stream: %1").arg(file.errorString()),
                    {},
                    true};
        }
        return {HlsFetch::End::Fetched, {}, {}, false};
    }

    const HlsFetchRequest& request_;
    const std::vector<Playlist::Segment>& segments_;
    const size_t window_;
    std::atomic<int> cancel_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    size_t next_ = 0;
    size_t written_ = 0;
    std::map<size_t, QByteArray> ready_;
    bool failed_ = false;
    size_t failedIndex_ = 0;
    HttpFailure failure_;
};

HlsFetch FetchWithin(const HlsFetchRequest& request) {
    MediaPlaylist media = ReadMediaPlaylist(request);
    if (media.problem.end != HlsFetch::End::Fetched) {
        return media.problem;
    }
    if (request.bounds && request.bounds->PastLength(TotalSeconds(media.playlist.segments))) {
        return {HlsFetch::End::Failed, RunsPastProgrammeMessage(), {}, false};
    }
    QFile file(request.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {HlsFetch::End::Failed,
                Text::tr("cannot write the stream: %1").arg(file.errorString()),
                {},
                false};
    }
    SegmentPipeline pipeline(request, media.playlist.segments);
    return pipeline.Run(file);
}

}  // namespace

HlsFetch FetchHlsStream(const HlsFetchRequest& request) {
    if (!request.bounds) {
        return FetchWithin(request);
    }
    // The fetch ends on the deadline as on the stop flag, the requests under way included.
    const DeadlineFlag deadline(request.stop, request.bounds->deadline);
    HlsFetchRequest bounded = request;
    bounded.stop = deadline.Flag();
    HlsFetch fetch = FetchWithin(bounded);
    if (fetch.end == HlsFetch::End::Stopped && deadline.Passed()) {
        return {HlsFetch::End::Failed, DidNotEndInTimeMessage(), {}, false};
    }
    return fetch;
}

}  // namespace kanorive
