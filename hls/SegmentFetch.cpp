/*
 * Downloads a media playlist's segments on several threads and writes them to one file in playlist
 * order. FetchHlsStream folds the deadline into the stop flag when bounds are given, FetchWithin
 * finds the media playlist and opens the file, and SegmentPipeline moves the segments. Its workers
 * claim indices, fetch and decrypt without the lock, and put the results in a map, from which the
 * calling thread takes them in order. One mutex guards the counters, the map and the first
 * failure, and one condition variable serves both sides.
 */
#include "hls/SegmentFetch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include "core/Errors.h"
#include "core/StopFlag.h"
#include "core/Translation.h"
#include "hls/Aes128.h"
#include "hls/PackedAudio.h"
#include "hls/Playlist.h"
#include "hls/Requests.h"
#include "hls/Variant.h"
#include "net/HttpClient.h"

namespace kanorive {

using namespace std::chrono_literals;

namespace {

// How often a waiting writer looks at the stop flag.
constexpr auto kStopPoll = 100ms;

HlsFetch Ended(HlsFetch::End end, QString why = {}) {
    HlsFetch fetch;
    fetch.end = end;
    fetch.why = std::move(why);
    return fetch;
}

HlsFetch Failed(Failure failure, HttpFailure request = {}) {
    HlsFetch fetch = Ended(HlsFetch::End::Failed);
    fetch.failure = std::move(failure);
    fetch.request = std::move(request);
    return fetch;
}

// Each caller gets a client of its own, bound to the flag it passes: the request's stop flag for
// the playlists, the pipeline's flag for the segments.
std::unique_ptr<HttpClient> ClientFor(const HlsFetchRequest& request, const std::atomic<int>* cancel) {
    std::unique_ptr<HttpClient> http = MakeHttpClient(request.settings, cancel);
    http->SetTimeLimits(HttpClient::kDefaultConnectLimitSeconds, request.stallSeconds);
    return http;
}

// A segment as the file takes it: decrypted, and of packed audio only the audio frames.
struct PreparedSegment {
    QByteArray body;
    SegmentFormat format = SegmentFormat::Unknown;
};

// Why a segment fetched cannot be written: its key failed, or its bytes are not what they claim.
struct SegmentProblem {
    QString why;
    HttpFailure failure;  // the key's request, when that failed
};

// The segments' length by the playlist; a negative or unreadable duration counts as none.
double TotalSeconds(const std::vector<Playlist::Segment>& segments) {
    double total = 0;
    for (const Playlist::Segment& segment : segments) {
        // NaN fails the comparison too, so one bad duration does not spoil the sum: 6, NaN and 4
        // give 10.
        total += segment.seconds > 0 ? segment.seconds : 0;
    }
    return total;
}

// The segments fetched by several workers and written in order by the calling thread. Workers run at most a
// window ahead of the writer, so memory holds a few segments, never the programme. The workers' requests
// end with the pipeline's own flag, which the writer raises on the stop flag and at any end.
class SegmentPipeline {
public:
    // Both arguments are kept by reference and must outlive the pipeline. The window is twice the
    // workers asked for: 8 at once gives 16, and zero or less gives 2.
    SegmentPipeline(const HlsFetchRequest& request, const Playlist& playlist)
        : request_(request), playlist_(playlist), window_(size_t(std::max(1, request.atOnce)) * 2) {}

    HlsFetch Run(QFile& file) {
        // No more threads than segments: 8 at once over 3 segments starts 3.
        const int workers = std::clamp(request_.atOnce, 1, int(playlist_.segments.size()));
        std::vector<std::thread> threads;
        threads.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i) {
            threads.emplace_back([this] { Work(); });
        }
        // Writing stays on the calling thread, so the file and onProgress are never touched by a
        // worker.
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
        const std::unique_ptr<HttpClient> http = ClientFor(request_, &cancel_);
        http->SetBodyLimit(request_.maxSegmentBytes);
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                // A worker may claim an index only inside the window. With a window of 8 and 3
                // segments taken by the writer, index 10 may be claimed and index 11 waits until
                // the writer takes another.
                cv_.wait(lock, [&] { return cancel_.load() != 0 || failed_ || next_ < written_ + window_; });
                if (cancel_.load() != 0 || failed_ || next_ >= playlist_.segments.size()) {
                    return;
                }
                // Claimed under the lock, so no two workers fetch the same segment; the slow work
                // below runs without it.
                index = next_++;
            }
            QByteArray body;
            const HttpFailure failure =
                FetchWithRetries(*http, playlist_.segments[index].url, request_.retries, &cancel_, body);
            PreparedSegment prepared;
            const std::optional<SegmentProblem> problem =
                failure ? std::nullopt : Prepare(playlist_.segments[index], *http, std::move(body), prepared);
            std::lock_guard lock(mutex_);
            // Only the first failure is kept, since the end reports one segment. Failures after
            // the flag is raised are dropped, as they may come from the cancelling itself.
            if ((failure || problem) && cancel_.load() == 0 && !failed_) {
                failed_ = true;
                failedIndex_ = index;
                failure_ = problem ? problem->failure : failure;
                failedWhy_ = problem ? problem->why : QString();
            } else if (!failure && !problem) {
                ready_.emplace(index, std::move(prepared));
            }
            cv_.notify_all();
        }
    }

    // Decrypts the segment with its key, fetched once for the whole stream, and keeps only the audio frames
    // of packed audio.
    std::optional<SegmentProblem> Prepare(const Playlist::Segment& segment, HttpClient& http, QByteArray body,
                                          PreparedSegment& prepared) {
        // A key is far smaller than a segment, so the limit is changed for its request and put
        // back for the segments that follow. The client belongs to this worker alone, so other
        // workers' requests keep their limit.
        const auto fetchKey = [&](const QUrl& url, QByteArray& keyBody) {
            http.SetBodyLimit(kMaxKeyBodyBytes);
            const HttpFailure failure = FetchWithRetries(http, url, request_.retries, &cancel_, keyBody);
            http.SetBodyLimit(request_.maxSegmentBytes);
            return failure;
        };
        if (std::optional<DecryptionProblem> problem =
                DecryptSegment(playlist_, segment, keys_, fetchKey, body)) {
            if (problem->kind == DecryptionProblem::Kind::Key) {
                return SegmentProblem{problem->why, problem->failure};
            }
            return SegmentProblem{Text::tr("it cannot be decrypted (not whole blocks, or a bad padding)"),
                                  {}};
        }
        // The format is told from the decrypted bytes, so this must come after DecryptSegment.
        prepared.format = FormatOf(body);
        if (prepared.format == SegmentFormat::PackedAudio) {
            QByteArray frames;
            frames.reserve(body.size());
            if (const QString why = AppendAdtsFrames(body, frames); !why.isEmpty()) {
                return SegmentProblem{why, {}};
            }
            body = std::move(frames);
        }
        prepared.body = std::move(body);
        return std::nullopt;
    }

    // The end of a fetch that failed at segment `failedIndex_`.
    HlsFetch Failure() const {
        // Reads the failure fields, so the caller must hold `mutex_`, as Next does. Indices count
        // from 0 and messages from 1: index 4 is reported as segment 5.
        if (failedWhy_.isEmpty() && failure_.IsRedirection()) {
            return Ended(HlsFetch::End::LeftToFfmpeg,
                         Text::tr("segment %1 is redirected").arg(failedIndex_ + 1));
        }
        const QString why = Text::tr("segment %1 of %2: %3")
                                .arg(failedIndex_ + 1)
                                .arg(playlist_.segments.size())
                                .arg(failedWhy_.isEmpty() ? failure_.Name() : failedWhy_);
        // Only a failed request can be worth another try. A bad padding or a broken audio frame
        // carries no request failure, so it is not marked as one that may pass.
        return Failed(Failure::Of(why, failure_ && failure_.MayPass()), failure_);
    }

    // The next segment in order, once a worker has it; none when the fetch ends first, `end` saying how.
    std::optional<PreparedSegment> Next(size_t index, HlsFetch& end) {
        std::unique_lock lock(mutex_);
        if (Raised(request_.stop)) {  // however fast the segments come
            end = Ended(HlsFetch::End::Stopped);
            return std::nullopt;
        }
        // A failure ends the wait even when it belongs to a later segment, as the file could not
        // be completed anyway.
        while (!failed_ && ready_.find(index) == ready_.end()) {
            if (Raised(request_.stop)) {
                end = Ended(HlsFetch::End::Stopped);
                return std::nullopt;
            }
            // Nothing signals `cv_` when the caller raises the stop flag, so the wait is cut into
            // short spells to look at it.
            cv_.wait_for(lock, kStopPoll);
        }
        // Checked before the map, so a segment that is ready is not delivered once the fetch has
        // failed.
        if (failed_) {
            end = Failure();
            return std::nullopt;
        }
        const auto found = ready_.find(index);
        PreparedSegment segment = std::move(found->second);
        ready_.erase(found);
        // Counted as soon as it leaves the map, before it reaches the file, so a worker can claim
        // the next index while this one is being written.
        written_ = index + 1;
        cv_.notify_all();
        return segment;
    }

    // Every segment must be of the first one's format, which the file then holds.
    std::optional<HlsFetch> WrongFormat(size_t index, SegmentFormat format) {
        // Relies on Write calling in order from index 0, before the segment's bytes are written.
        // An unknown first segment thus leaves the stream to ffmpeg with nothing written, while an
        // unknown one after MPEG-TS fails as a mismatch.
        if (index == 0) {
            format_ = format;
        }
        if (format_ == SegmentFormat::Unknown) {
            return Ended(HlsFetch::End::LeftToFfmpeg,
                         Text::tr("segments that are neither MPEG-TS nor packed audio"));
        }
        if (format != format_) {
            return Failed(Failure::Lasting(Text::tr("segment %1 of %2 is not of the first segment's format")
                                               .arg(index + 1)
                                               .arg(playlist_.segments.size())));
        }
        return std::nullopt;
    }

    // Returns at the first problem and leaves in the file what was written until then; Run then
    // ends the workers.
    HlsFetch Write(QFile& file) {
        const double total = TotalSeconds(playlist_.segments);
        double done = 0;
        qint64 bytes = 0;
        for (size_t index = 0; index < playlist_.segments.size(); ++index) {
            HlsFetch end;
            const std::optional<PreparedSegment> segment = Next(index, end);
            if (!segment) {
                return end;
            }
            if (std::optional<HlsFetch> wrong = WrongFormat(index, segment->format)) {
                return *wrong;
            }
            bytes += segment->body.size();
            // `bytes` already includes this segment, so one that would cross the limit is refused
            // before it is written.
            if (request_.bounds && request_.bounds->PastSize(bytes)) {
                return Failed(Failure::Lasting(RunsPastProgrammeMessage()));
            }
            if (file.write(segment->body) != segment->body.size()) {
                return Failed(
                    Failure::Passing(Text::tr("cannot write the stream: %1").arg(file.errorString())));
            }
            done += playlist_.segments[index].seconds;
            if (request_.onProgress) {
                request_.onProgress(done, total);
            }
        }
        // QFile buffers its writes, so a full disk may show only here; without this check the
        // fetch could report success on a short file.
        if (!file.flush()) {
            return Failed(Failure::Passing(Text::tr("cannot write the stream: %1").arg(file.errorString())));
        }
        HlsFetch fetched = Ended(HlsFetch::End::Fetched);
        fetched.packedAudio = format_ == SegmentFormat::PackedAudio;
        return fetched;
    }

    const HlsFetchRequest& request_;
    const Playlist& playlist_;
    const size_t window_;
    KeyRing keys_;
    // Touched by the writer alone, so it needs no lock.
    SegmentFormat format_ = SegmentFormat::Unknown;
    // Separate from the caller's flag, which is const here, so that a write error or a wrong
    // format can also end the workers' requests.
    std::atomic<int> cancel_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    // This field and those below are read and written only under `mutex_`.
    size_t next_ = 0;
    size_t written_ = 0;
    // Segments finished but not yet taken by the writer, by index. Claims stop at the window, so
    // it holds no more than `window_` entries.
    std::map<size_t, PreparedSegment> ready_;
    bool failed_ = false;
    size_t failedIndex_ = 0;
    HttpFailure failure_;
    QString failedWhy_;
};

HlsFetch FetchWithin(const HlsFetchRequest& request) {
    const std::unique_ptr<HttpClient> http = ClientFor(request, request.stop);
    const MediaPlaylistFetch media = FetchMediaPlaylist(*http, QUrl(request.url), request.stop);
    HlsFetch result;
    // Set before the switch, so that each end returned there carries the address ffmpeg would
    // read.
    result.ffmpegUrl = media.url.toString(QUrl::FullyEncoded);
    switch (media.end) {
        case MediaPlaylistFetch::End::Read:
            break;
        case MediaPlaylistFetch::End::LeftToFfmpeg:
            result.end = HlsFetch::End::LeftToFfmpeg;
            result.why = media.why;
            return result;
        case MediaPlaylistFetch::End::Stopped:
            result.end = HlsFetch::End::Stopped;
            return result;
        case MediaPlaylistFetch::End::Failed:
            // `end` needs no setting here or where the file cannot be opened, since a new HlsFetch
            // starts as Failed.
            result.failure = media.failure;
            result.request = media.request;
            return result;
    }
    // Checked before the file is opened, so a playlist that is too long costs no segment request
    // and leaves the file as it was.
    if (request.bounds && request.bounds->PastLength(TotalSeconds(media.playlist.segments))) {
        return Failed(Failure::Lasting(RunsPastProgrammeMessage()));
    }
    QFile file(request.path);
    // Truncating drops what an earlier try may have left, so the file holds segments of this fetch
    // only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.failure = Failure::Lasting(Text::tr("cannot write the stream: %1").arg(file.errorString()));
        return result;
    }
    SegmentPipeline pipeline(request, media.playlist);
    HlsFetch fetch = pipeline.Run(file);
    // The pipeline builds its result without knowing the playlist's address, so it is added here.
    fetch.ffmpegUrl = result.ffmpegUrl;
    return fetch;
}

}  // namespace

HlsFetch FetchHlsStream(const HlsFetchRequest& request) {
    if (!request.bounds) {
        return FetchWithin(request);
    }
    // The fetch ends on the deadline as on the stop flag, the requests under way included.
    const DeadlineFlag deadline(request.stop, request.bounds->deadline);
    // The caller's request is const, so a copy carries the joined flag. `deadline` is declared
    // first and stays in scope until the fetch has returned.
    HlsFetchRequest bounded = request;
    bounded.stop = deadline.Flag();
    HlsFetch fetch = FetchWithin(bounded);
    // Inside, the deadline and the caller's stop look alike, both ending as Stopped. A passed
    // deadline is turned into a lasting failure here, so the caller does not take it for its own
    // stop.
    if (fetch.end == HlsFetch::End::Stopped && deadline.Passed()) {
        return Failed(Failure::Lasting(DidNotEndInTimeMessage()));
    }
    return fetch;
}

}  // namespace kanorive
