#include "recording/CatchUpJob.h"

#include <chrono>
#include <optional>

#include <QDateTime>

#include "archive/CoverArt.h"
#include "core/Errors.h"
#include "core/Failure.h"
#include "core/Retry.h"
#include "core/Translation.h"
#include "hls/SegmentFetch.h"
#include "hls/Variant.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "playback/RecordingBounds.h"
#include "playback/StreamAddress.h"
#include "recording/RecordingTry.h"
#include "recording/Service.h"
#include "recording/StopSignals.h"

namespace kanorive {
namespace {

QStringList Tags(const Job& job) {
    const QString album = AlbumOf(job.corner);
    const QString station = StationName(job.corner.station);
    QStringList tags{u"title=" + job.episode.programTitle, u"album=" + album, u"artist=" + station,
                     u"album_artist=" + station, QStringLiteral("genre=Radio")};
    if (job.episode.start) {
        tags << u"date=" + job.episode.start->Date();
    }
    if (!job.episode.subTitle.isEmpty()) {
        tags << u"comment=" + job.episode.subTitle;
    }
    if (job.track > 0) {
        tags << u"track=" + QString::number(job.track);
    }
    return tags;
}

// `what` failed with `failure` at the stream server `url`; `advice` becomes the refusal's plain words.
Failure StreamRefusal(const HttpFailure& failure, const QString& what, const QString& url, QString& advice) {
    if (failure.IsStatus(403)) {
        return Failure::Lasting(Text::tr("HTTP 403 from the stream server: %1").arg(StreamsOnlyInJapan()));
    }
    advice = FailureAdviceFor(failure, url.toStdString(), Fetched::Stream);
    // A 4xx answer stays the same when asked again; transport failures and 5xx pass.
    return Failure::Of(Text::tr("stream: %1").arg(what), !failure.IsClientError());
}

// Why ffmpeg could not fetch the stream, asked of the stream server through the catalogue's own client after
// a failed run: its status reads better than ffmpeg's exit status. None when it answers.
Failure AskStreamServer(HttpClient& http, const QString& url, QString& advice) {
    const HttpFailure failure = AskStreamAddress(http, url);
    return failure ? StreamRefusal(failure, failure.Name(), url, advice) : Failure();
}

// The stream's segments fetched several at once into `path` for ffmpeg to read, unless the stream is one the
// fetcher leaves to ffmpeg. A refusal's plain words go to `advice`.
StreamFetch FetchAhead(const Job& job, const RecordSetup& setup, const QString& path,
                       const RecordingBounds& bounds, ProgressBoard& board, int line, QString& advice) {
    HlsFetchRequest request;
    request.bounds = bounds;
    request.url = job.episode.streamUrl;
    request.path = path;
    request.settings = setup.settings;
    request.stop = StopFlag();
    request.atOnce = setup.segmentsAtOnce;
    request.onProgress = [&](double written, double total) {
        board.Show(line, total > 0 ? written / total : 0);
    };
    if (setup.verbose) {
        board.Warn(Text::tr("fetching %1 and its segments, %2 at once")
                       .arg(PrintableText(request.url))
                       .arg(request.atOnce));
    }
    const HlsFetch fetch = FetchHlsStream(request);
    switch (fetch.end) {
        case HlsFetch::End::Fetched:
            return {StreamFetch::End::Fetched, {}, fetch.packedAudio};
        case HlsFetch::End::LeftToFfmpeg:
            if (setup.verbose) {
                board.Warn(Text::tr("%1: ffmpeg fetches the stream itself: %2; it reads %3")
                               .arg(PrintableText(job.episode.programTitle), PrintableText(fetch.why),
                                    PrintableText(fetch.ffmpegUrl)));
            }
            return {StreamFetch::End::LeftToFfmpeg, {}, false, fetch.ffmpegUrl};
        case HlsFetch::End::Stopped:
            return {StreamFetch::End::Failed, Failure::Lasting(Text::tr("stopped"))};
        case HlsFetch::End::Failed:
            break;
    }
    if (fetch.request) {
        const Failure refusal =
            StreamRefusal(fetch.request, fetch.failure.Reason(), job.episode.streamUrl, advice);
        return {StreamFetch::End::Failed,
                Failure::Of(refusal.Reason(), refusal.MayPass() && fetch.failure.MayPass())};
    }
    return {StreamFetch::End::Failed, fetch.failure};
}

// With no segments fetched ahead, ffmpeg still reads the variant the fetcher would take.
StreamFetch VariantForFfmpeg(const Job& job, const RecordSetup& setup, ProgressBoard& board) {
    const StreamForFfmpeg stream = ChooseStreamForFfmpeg(job.episode.streamUrl, setup.settings, StopFlag());
    if (!stream.failure.isEmpty()) {
        return {StreamFetch::End::Failed, Failure::Lasting(stream.failure)};
    }
    if (setup.verbose) {
        board.Warn(Text::tr("%1: ffmpeg fetches the stream itself; it reads %2")
                       .arg(PrintableText(job.episode.programTitle), PrintableText(stream.url)));
    }
    return {StreamFetch::End::LeftToFfmpeg, {}, false, stream.url};
}

// One try: ffmpeg runs in job slot `slot`, its progress on the board, and the file is kept only when it lasts
// long enough.
RecordingOutcome TryRecording(const Job& job, const RecordSetup& setup, size_t slot, ProgressBoard& board,
                              QString& advice) {
    const int seconds = job.episode.durationSec;
    RecordingTry recording;
    recording.ffmpegPath = setup.ffmpegPath;
    recording.url = job.episode.streamUrl;
    recording.caFile = setup.settings.caFile;
    recording.targetPath = job.path;
    recording.tags = Tags(job);
    recording.coverPath = job.coverPath;
    recording.verbose = setup.verbose;
    recording.slot = slot;
    recording.seconds = seconds;
    recording.bounds = RecordingBounds::ForProgramme(seconds);
    recording.strict = true;
    const int line = board.Start(job.episode.programTitle);
    if (setup.verbose) {
        recording.onStarting = [&board](const QString& program, const QStringList& arguments) {
            board.Warn(Text::tr("running %1").arg(ShellCommandLine(program, arguments)));
        };
    }
    if (setup.segmentsAtOnce > 0) {
        recording.fetchStream = [&](const QString& path) {
            return FetchAhead(job, setup, path, *recording.bounds, board, line, advice);
        };
    } else if (const StreamFetch variant = VariantForFfmpeg(job, setup, board);
               variant.end == StreamFetch::End::Failed) {
        board.Finish(line);
        RecordingOutcome outcome;
        outcome.failure = variant.failure;
        return outcome;
    } else {
        recording.url = variant.url;
    }
    recording.onProgressLine = [&](const QByteArray& text) { board.Feed(line, text, seconds); };
    const RecordingOutcome outcome = RunRecordingTry(recording);
    board.Finish(line);
    return outcome;
}

// Why a try failed, and whether another may go better: the stream server's own answer says more than
// ffmpeg's exit status. `advice` becomes that answer's plain words.
Failure FailureOf(const RecordingOutcome& outcome, HttpClient& http, const QString& url, QString& advice) {
    // Only after ffmpeg failed: a failed fetch ahead of it already says what the server answered.
    if (outcome.failure.MayPass() && outcome.launch.started && !outcome.launch.succeeded) {
        if (Failure refusal = AskStreamServer(http, url, advice)) {
            return refusal;
        }
    }
    return outcome.failure;
}

}  // namespace

QString AlbumOf(const CornerRecord& corner) {
    return corner.cornerName.isEmpty() ? corner.title : corner.title + u' ' + corner.cornerName;
}

JobResult RecordJob(const Job& job, const RecordSetup& setup, size_t slot, HttpClient& http,
                    ProgressBoard& board, Archive& archive, OutputFolders& folders) {
    if (job.episode.durationSec <= 0) {
        return {JobEnd::Failed,
                Text::tr("its content id gives no programme length to check the recording by")};
    }
    if (!IsPlayableStreamAddress(job.episode.streamUrl)) {
        return {JobEnd::Failed, NoPlayableStreamMessage(job.episode.programTitle)};
    }
    if (Stopping()) {
        return {JobEnd::NotStarted, QString()};
    }
    if (const QString unusable = folders.Prepare(job.path); !unusable.isEmpty()) {
        return {JobEnd::Failed, unusable};
    }
    // A stream shorter than the programme or past its bounds, a full disk or a refusal stays so: only passing
    // causes are tried again.
    bool recorded = false;
    QString advice;
    const Failure failure = RetryingUntilStopped(setup.retries, [&] {
        advice.clear();
        const RecordingOutcome outcome = TryRecording(job, setup, slot, board, advice);
        if (outcome.kept) {
            recorded = true;
            return KeepInArchive(archive,
                                 ArchiveEntry{job.episode.contentsId,
                                              {},
                                              outcome.path,
                                              AlbumOf(job.corner),
                                              job.episode.start ? job.episode.start->Iso() : QString(),
                                              job.episode.programTitle});
        }
        if (Stopping()) {
            return Failure::Lasting(Text::tr("stopped"));
        }
        return FailureOf(outcome, http, job.episode.streamUrl, advice);
    });
    // Stopped before a try, or while waiting for the next.
    if (!recorded && (!failure || (failure.MayPass() && Stopping()))) {
        return {JobEnd::Failed, Text::tr("stopped")};
    }
    return failure ? JobResult{JobEnd::Failed, failure.Reason(), advice}
                   : JobResult{JobEnd::Recorded, QString()};
}

}  // namespace kanorive
