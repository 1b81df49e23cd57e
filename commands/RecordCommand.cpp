#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "archive/Archive.h"
#include "archive/CoverArt.h"
#include "archive/RunLock.h"
#include "archive/SchoolYear.h"
#include "commands/Commands.h"
#include "commands/FollowOperands.h"
#include "commands/RecordingNotes.h"
#include "core/Errors.h"
#include "core/LocalFiles.h"
#include "core/MachineSettings.h"
#include "core/Translation.h"
#include "hls/SegmentFetch.h"
#include "hls/Variant.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "playback/RecordingBounds.h"
#include "playback/StreamAddress.h"
#include "recording/NameTemplate.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

constexpr double kCompleteShare = 0.9;
// BSD's EX_TEMPFAIL: another run holds the archive, try again later.
constexpr int kExitAnotherRun = 75;
// An episode id is added to a name that clashes; this much of it tells episodes apart.
constexpr qsizetype kMaxIdInName = 64;

struct Job {
    EpisodeRecord episode;
    CornerRecord corner;
    QString path;       // the final file, absolute
    QString shownPath;  // as the user named it
    QString coverPath;  // empty: no art
    int track = 0;      // in broadcast order within the series and fiscal year; 0: none
};

struct RecordSetup {
    QString ffmpegPath;
    MachineSettings settings;
    int retries = 3;
    int segmentsAtOnce = 8;  // 0: ffmpeg fetches the stream itself
    bool verbose = false;
};

// The album tag, which also names the series in the archive.
QString AlbumOf(const CornerRecord& corner) {
    return corner.cornerName.isEmpty() ? corner.title : corner.title + u' ' + corner.cornerName;
}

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

// Why ffmpeg could not fetch the stream, asked of the stream server through the catalogue's own client after
// a failed run: its status reads better than ffmpeg's exit status. Empty when it answers.
struct StreamAnswer {
    QString refusal;
    bool passing = true;  // a retry may go better: no answer, or a server error
};

// `what` failed with `failure` at the stream server.
StreamAnswer StreamRefusal(const HttpFailure& failure, const QString& what) {
    if (failure.IsStatus(403)) {
        return {
            Text::tr("HTTP 403 from the stream server: NHK serves its streams only to addresses in Japan"),
            false};
    }
    // A 4xx answer stays the same when asked again; transport failures and 5xx pass.
    return {Text::tr("stream: %1").arg(what), !failure.IsClientError()};
}

StreamAnswer AskStreamServer(HttpClient& http, const QString& url) {
    const HttpFailure failure = http.Get(url.toStdString(), [](QByteArrayView, qint64) {});
    return failure ? StreamRefusal(failure, failure.Name()) : StreamAnswer{};
}

// The stream's segments fetched several at once into `path` for ffmpeg to read, unless the stream is one the
// fetcher leaves to ffmpeg.
StreamFetch FetchAhead(const Job& job, const RecordSetup& setup, const QString& path,
                       const RecordingBounds& bounds, ProgressBoard& board, int line) {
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
            return {StreamFetch::End::Fetched, {}, false, fetch.packedAudio, {}};
        case HlsFetch::End::LeftToFfmpeg:
            if (setup.verbose) {
                board.Warn(Text::tr("%1: ffmpeg fetches the stream itself: %2; it reads %3")
                               .arg(PrintableText(job.episode.programTitle), PrintableText(fetch.why),
                                    PrintableText(fetch.ffmpegUrl)));
            }
            return {StreamFetch::End::LeftToFfmpeg, {}, false, false, fetch.ffmpegUrl};
        case HlsFetch::End::Stopped:
            return {StreamFetch::End::Failed, Text::tr("stopped"), false};
        case HlsFetch::End::Failed:
            break;
    }
    if (fetch.failure) {
        const StreamAnswer answer = StreamRefusal(fetch.failure, fetch.why);
        return {StreamFetch::End::Failed, answer.refusal, answer.passing && fetch.worthRetrying};
    }
    return {StreamFetch::End::Failed, fetch.why, fetch.worthRetrying};
}

// With no segments fetched ahead, ffmpeg still reads the variant the fetcher would take.
StreamFetch VariantForFfmpeg(const Job& job, const RecordSetup& setup, ProgressBoard& board) {
    const StreamForFfmpeg stream = ChooseStreamForFfmpeg(job.episode.streamUrl, setup.settings, StopFlag());
    if (!stream.failure.isEmpty()) {
        return {StreamFetch::End::Failed, stream.failure, false};
    }
    if (setup.verbose) {
        board.Warn(Text::tr("%1: ffmpeg fetches the stream itself; it reads %2")
                       .arg(PrintableText(job.episode.programTitle), PrintableText(stream.url)));
    }
    return {StreamFetch::End::LeftToFfmpeg, {}, false, false, stream.url};
}

enum class JobEnd { Recorded, Failed, NotStarted };

struct JobResult {
    JobEnd end = JobEnd::Failed;
    QString reason;
};

// ffmpeg's request for one try: the stream copied with the tags and cover art, its progress on a pipe.
RecordingRequest RequestFor(const Job& job, const RecordSetup& setup) {
    RecordingRequest request;
    request.ffmpegPath = setup.ffmpegPath;
    request.url = job.episode.streamUrl;
    request.caFile = setup.settings.caFile;
    request.targetPath = job.path;
    request.metadata = Tags(job);
    request.showWarnings = setup.verbose;
    request.extraArguments = {QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                              QStringLiteral("-nostats")};
    if (!job.coverPath.isEmpty()) {
        request.finish = [cover = job.coverPath](const QString& path) { return EmbedCoverArt(path, cover); };
    }
    return request;
}

// One try: ffmpeg runs in job slot `slot`, its progress on the board, and the file is kept only when it lasts
// long enough.
RecordingOutcome TryRecording(const Job& job, const RecordSetup& setup, size_t slot, ProgressBoard& board) {
    const int seconds = job.episode.durationSec;
    RecordingRequest request = RequestFor(job, setup);
    request.bounds = RecordingBounds::ForProgramme(seconds);
    // The length written is ffmpeg's own account of its output, the last out_time of its progress lines:
    // exact for a stream copy, and free, where probing the file would cost a second program's start.
    qint64 writtenMicros = -1;
    request.verify = [&](const QString&) -> QString {
        if (Stopping()) {
            return Text::tr("stopped");
        }
        if (writtenMicros < 0) {
            return Text::tr("ffmpeg reported no length for the recording");
        }
        if (request.bounds->PastLength(double(writtenMicros) / 1e6)) {
            return RunsPastProgrammeMessage();
        }
        if (double(writtenMicros) < kCompleteShare * 1e6 * seconds) {
            return Text::tr("truncated: %1 s of %2 s").arg(writtenMicros / 1000000).arg(seconds);
        }
        return QString();
    };
    const int line = board.Start(job.episode.programTitle);
    if (setup.verbose) {
        request.hooks.onStarting = [&board](const QString& program, const QStringList& arguments) {
            board.Warn(Text::tr("running %1").arg(ShellCommandLine(program, arguments)));
        };
    }
    request.hooks.onStarted = [slot](pid_t pid) { HoldRunning(slot, pid); };
    // Before ffmpeg is reaped, so that a signal never reaches another process given its pid.
    request.hooks.onEnded = [slot](pid_t) { ReleaseRunning(slot); };
    if (setup.segmentsAtOnce > 0) {
        request.fetchStream = [&](const QString& path) {
            return FetchAhead(job, setup, path, *request.bounds, board, line);
        };
    } else {
        request.fetchStream = [&](const QString&) { return VariantForFfmpeg(job, setup, board); };
    }
    request.hooks.onOutputLine = [&](const QByteArray& text) {
        if (const std::optional<qint64> micros = ProgressMicros(text)) {
            writtenMicros = std::max(writtenMicros, *micros);
        }
        board.Feed(line, text, seconds);
    };
    const RecordingOutcome outcome = RecordStream(request);
    board.Finish(line);
    return outcome;
}

// Why a try failed, and whether another may go better: the stream server's own answer says more than
// ffmpeg's exit status.
std::pair<QString, bool> FailureOf(const RecordingOutcome& outcome, HttpClient& http, const QString& url) {
    // Only after ffmpeg failed: a failed fetch ahead of it already says what the server answered.
    if (outcome.worthRetrying && outcome.launch.started && !outcome.launch.succeeded) {
        const StreamAnswer answer = AskStreamServer(http, url);
        if (!answer.refusal.isEmpty()) {
            return {answer.refusal, answer.passing};
        }
    }
    return {outcome.failure, outcome.worthRetrying};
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
    QString reason;
    for (int attempt = 0; attempt <= setup.retries; ++attempt) {
        if (attempt > 0) {
            WaitUnlessStopped(RetryWaitSeconds(attempt - 1));
        }
        if (Stopping()) {
            return {JobEnd::Failed, Text::tr("stopped")};
        }
        const RecordingOutcome outcome = TryRecording(job, setup, slot, board);
        if (outcome.kept) {
            try {
                archive.Append(ArchiveEntry{
                    job.episode.contentsId, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                    outcome.path, AlbumOf(job.corner),
                    job.episode.start ? job.episode.start->Iso() : QString(), job.episode.programTitle});
            } catch (const Error& e) {
                return {JobEnd::Failed,
                        Text::tr("recorded, but not kept in the archive: %1").arg(e.Message())};
            }
            return {JobEnd::Recorded, QString()};
        }
        if (Stopping()) {
            return {JobEnd::Failed, Text::tr("stopped")};
        }
        bool retry = false;
        std::tie(reason, retry) = FailureOf(outcome, http, job.episode.streamUrl);
        // A stream shorter than the programme or past its bounds, a full disk or a refusal stays so: only
        // passing causes are tried again.
        if (!retry) {
            break;
        }
    }
    return {JobEnd::Failed, reason};
}

NameFields FieldsOf(const Job& job) {
    NameFields fields;
    fields.series = job.corner.title;
    fields.corner = job.corner.cornerName;
    fields.title = job.episode.programTitle;
    if (job.episode.start) {
        FillStartFields(fields, *job.episode.start);
    }
    fields.id = job.episode.id;
    fields.site = job.corner.siteId;
    fields.cornerId = job.corner.cornerSiteId;
    return fields;
}

// The archive opened and checked, and the run's lock beside it taken, before anything is fetched. A dry run
// only reads. Answers an exit status when the run must end here.
std::optional<int> OpenArchive(const RecorderOptions& options, Archive& archive, RunLock& lock) {
    const bool recording = !options.dryRun;
    const bool locking = recording && !options.noArchive;
    try {
        // Read once the lock is held, so that what another run recorded meanwhile counts.
        if (locking) {
            archive.Prepare(true);
        } else {
            archive.Open(recording);
        }
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    if (!locking) {
        return std::nullopt;
    }
    RunLock::Result taken = RunLock::Result::Taken;
    try {
        taken = lock.Take(
            !options.noWait,
            [&] {
                WarnOnStderr(Text::tr("another kanorive-rec run is recording into the archive \"%1\"; "
                                      "waiting for it to end")
                                 .arg(archive.Path()));
            },
            Stopping);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    if (taken == RunLock::Result::Held) {
        WarnOnStderr(Text::tr("another kanorive-rec run is recording into the archive \"%1\"; not "
                              "waiting (--no-wait)")
                         .arg(archive.Path()));
        return kExitAnotherRun;
    }
    if (taken == RunLock::Result::Stopped) {
        return 128 + StopSignal();
    }
    try {
        archive.Load();
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    return std::nullopt;
}

// The file name for a job, " (<episode id>)" added when another job of the run has the same one.
QString UniqueName(const RecorderOptions& options, const Job& job, std::set<QString>& taken) {
    const NameFields fields = FieldsOf(job);
    QString relative = ExpandNameTemplate(options.nameTemplate, fields);
    const QString id = job.episode.id.left(kMaxIdInName);
    for (int n = 1; !taken.insert(relative).second; ++n) {
        relative = ExpandNameTemplate(
            options.nameTemplate, fields,
            n == 1 ? QStringLiteral(" (%1)").arg(id) : QStringLiteral(" (%1 %2)").arg(id).arg(n));
    }
    return relative;
}

// What a run reports: one line per episode (with --json one JSON object), and whether anything failed.
class RunReport {
public:
    RunReport(ProgressBoard& board, bool json) : board_(board), json_(json) {}

    // `what` failed: an episode, a corner or the catalogue.
    void Fail(const QString& what, const QString& reason, const EpisodeRecord* episode = nullptr) {
        anyFailed_ = true;
        if (json_) {
            Object(QStringLiteral("failed"), what, episode, QStringLiteral("reason"), reason, true);
            return;
        }
        board_.Result(Text::tr("failed    %1: %2").arg(PrintableText(what), PrintableText(reason)), true);
    }
    // "skipped   <title> (<reason>)", or with `said` "skipped   <title>: <reason>" for a reason that reads as
    // a sentence of its own.
    void Skip(const EpisodeRecord& episode, const QString& reason, bool said = false) {
        if (json_) {
            Object(QStringLiteral("skipped"), episode.programTitle, &episode, QStringLiteral("reason"),
                   reason);
            return;
        }
        board_.Result((said ? Text::tr("skipped   %1: %2") : Text::tr("skipped   %1 (%2)"))
                          .arg(PrintableText(episode.programTitle), reason),
                      false);
    }
    void Recorded(const Job& job) {
        if (json_) {
            Object(QStringLiteral("recorded"), job.episode.programTitle, &job.episode, QStringLiteral("path"),
                   job.path);
            return;
        }
        board_.Result(Text::tr("recorded  %1").arg(PrintableText(job.shownPath)), false);
    }
    void NotStarted(const Job& job) {
        if (json_) {
            Object(QStringLiteral("failed"), job.episode.programTitle, &job.episode, QStringLiteral("reason"),
                   QStringLiteral("not started"), true);
            return;
        }
        board_.Result(Text::tr("not started  %1").arg(PrintableText(job.episode.programTitle)), true);
    }
    void WouldRecord(const Job& job) {
        if (json_) {
            Object(QStringLiteral("would_record"), job.episode.programTitle, &job.episode,
                   QStringLiteral("path"), job.path);
            return;
        }
        const QString closing = ClosingText(job.episode);
        board_.Result(
            Text::tr("would record  %1%2")
                .arg(PrintableText(job.shownPath),
                     closing.isEmpty() ? QString()
                                       : Text::tr("  (leaves the catalogue %1)").arg(PrintableText(closing))),
            false);
    }
    void Warn(const QString& text) { board_.Warn(text); }
    bool AnyFailed() const { return anyFailed_; }
    ProgressBoard& Board() { return board_; }

private:
    // One compact JSON object on its own line; JSON's escapes keep the catalogue's text harmless.
    void Object(const QString& status, const QString& title, const EpisodeRecord* episode, const QString& key,
                const QString& value, bool failure = false) {
        QJsonObject object{
            {QStringLiteral("status"), status}, {QStringLiteral("title"), title}, {key, value}};
        if (episode != nullptr) {
            object.insert(QStringLiteral("id"), episode->id);
            object.insert(QStringLiteral("contents_id"), episode->contentsId);
        }
        board_.Result(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), failure);
    }

    ProgressBoard& board_;  // safe from several threads
    const bool json_;
    std::atomic<bool> anyFailed_{false};
};

// The corners to record: those of the new arrivals that a pattern matches, then the named ones.
std::vector<CornerRecord> Corners(const RecorderOptions& options, const QStringList& patterns,
                                  Catalogue& catalogue, RunReport& report) {
    std::vector<CornerRecord> corners;
    std::set<std::pair<QString, QString>> seen;
    auto add = [&](const CornerRecord& corner) {
        if (seen.insert({corner.siteId, corner.cornerSiteId}).second) {
            corners.push_back(corner);
        }
    };
    if (!patterns.isEmpty()) {
        std::vector<KeywordMatcher> matchers(size_t(patterns.size()));  // one a pattern
        try {
            const WarnFn warn = [&report](const QString& text) { report.Warn(text); };
            for (const CornerRecord& corner : NewArrivals(catalogue, options.retries, warn)) {
                bool matches = false;
                for (qsizetype i = 0; i < patterns.size() && !matches; ++i) {
                    matches = CornerMatches(corner, matchers[size_t(i)], patterns[i]);
                }
                if (!matches) {
                    continue;
                }
                if (IsCatalogueId(corner.siteId) && IsCatalogueId(corner.cornerSiteId)) {
                    add(corner);
                } else {
                    report.Fail(corner.title,
                                Text::tr("its series id \"%1\" and corner id \"%2\" are not ids")
                                    .arg(corner.siteId, corner.cornerSiteId));
                }
            }
        } catch (const Error& e) {
            if (!Stopping()) {  // a fetch a signal ended failed for no fault of its own
                report.Fail(QStringLiteral("catalogue"), e.Message());
            }
        }
    }
    for (const CornerRef& ref : options.seriesList) {
        CornerRecord corner;
        corner.siteId = ref.SiteId;
        corner.cornerSiteId = ref.CornerSiteId;
        add(corner);
    }
    return corners;
}

// What the run knows of the episodes it lists, from one corner to the next.
struct Listing {
    const RecorderOptions& options;
    const Archive& archive;
    OutputFolders& folders;
    RunReport& report;
    std::set<QString> seenEpisodes;
    std::set<QString> takenNames;
    BroadcastBook book;  // what the archive holds, then what the run records
    qint64 now = QDateTime::currentMSecsSinceEpoch();
};

// The series of `known`, its corner filled in from what the new arrivals said; none when it failed.
std::optional<SeriesRecord> SeriesOf(const CornerRecord& known, Catalogue& catalogue, Listing& listing) {
    SeriesRecord series;
    try {
        const WarnFn warn = [&listing](const QString& text) { listing.report.Warn(text); };
        series =
            Series(catalogue, CornerRef{known.siteId, known.cornerSiteId}, listing.options.retries, warn);
    } catch (const Error& e) {
        if (!Stopping()) {
            listing.report.Fail(
                known.title.isEmpty() ? known.siteId + u'/' + known.cornerSiteId : known.title, e.Message());
        }
        return std::nullopt;
    }
    for (QString CornerRecord::*field : {&CornerRecord::title, &CornerRecord::cornerName,
                                         &CornerRecord::station, &CornerRecord::thumbnailUrl}) {
        if (!(known.*field).isEmpty()) {
            series.corner.*field = known.*field;  // the corner's own (its thumbnail rather than the series')
        }
    }
    return series;
}

// Whether the job is to be recorded: with --skip-reruns not when it is a rerun. A job that is gets its track
// number, and its broadcast is booked.
bool BookJob(Job& job, Listing& listing) {
    if (!job.episode.start) {
        return true;
    }
    const Broadcast broadcast{AlbumOf(job.corner), job.episode.programTitle, job.episode.start->instantMs};
    if (listing.options.skipReruns) {
        if (const std::optional<Broadcast> first = listing.book.RerunOf(broadcast)) {
            listing.report.Skip(
                job.episode,
                Text::tr("a rerun of the broadcast of %1 (%2)")
                    .arg(JapanTimeText(first->startMs),
                         first->inArchive ? Text::tr("in the archive") : Text::tr("recorded in this run")),
                true);
            return false;
        }
    }
    job.track = listing.book.TrackOf(broadcast);
    listing.book.Add(broadcast);
    return true;
}

// Whether the episode's broadcast was recorded before under another id (live, by its broadcast event id);
// the report says so.
bool BroadcastRecordedBefore(const EpisodeRecord& episode, const Listing& listing) {
    if (episode.contentsId.isEmpty() || !listing.archive.ContainsBroadcast(episode.contentsId)) {
        return false;
    }
    listing.report.Skip(episode, Text::tr("its broadcast was recorded before"));
    return true;
}

// The job for one episode, or none when it is not to be recorded: listed before, in the archive, a rerun to
// skip, no longer in the catalogue, or with a file outside the output folder.
std::optional<Job> JobFor(EpisodeRecord& episode, const CornerRecord& corner, Listing& listing) {
    const QString key = episode.contentsId.isEmpty() ? episode.streamUrl : episode.contentsId;
    if (!listing.seenEpisodes.insert(key).second) {
        return std::nullopt;
    }
    if (!episode.contentsId.isEmpty() && listing.archive.Contains(episode.contentsId)) {
        listing.report.Skip(episode, Text::tr("in the archive"));
        return std::nullopt;
    }
    if (BroadcastRecordedBefore(episode, listing)) {
        return std::nullopt;
    }
    if (episode.closedAt && episode.closedAt->instantMs <= listing.now) {
        listing.report.Skip(episode,
                            Text::tr("left the catalogue %1").arg(PrintableText(ClosingText(episode))));
        return std::nullopt;
    }
    Job job{std::move(episode), corner, {}, {}, {}, 0};
    if (!BookJob(job, listing)) {
        return std::nullopt;
    }
    job.shownPath =
        QDir(listing.options.outputDir).filePath(UniqueName(listing.options, job, listing.takenNames));
    job.path = QDir::cleanPath(QFileInfo(job.shownPath).absoluteFilePath());
    if (!listing.folders.Holds(job.path)) {
        listing.report.Fail(
            job.episode.programTitle,
            Text::tr("its file \"%1\" would lie outside the output folder").arg(job.shownPath), &job.episode);
        return std::nullopt;
    }
    return job;
}

// The episodes of a series that --since and --newest leave: those broadcast on or after the day, of them the
// newest N.
std::vector<EpisodeRecord*> Chosen(std::vector<EpisodeRecord>& episodes, const RecorderOptions& options) {
    std::vector<EpisodeRecord*> chosen;
    const QString since = options.since.isValid() ? options.since.toString(Qt::ISODate) : QString();
    for (EpisodeRecord& episode : episodes) {
        if (since.isEmpty() || (episode.start && episode.start->Date() >= since)) {
            chosen.push_back(&episode);
        }
    }
    if (options.newest > 0 && chosen.size() > size_t(options.newest)) {
        // Newest first, those without a start last; then back in the catalogue's order.
        std::vector<EpisodeRecord*> byStart = chosen;
        std::stable_sort(byStart.begin(), byStart.end(), [](const EpisodeRecord* a, const EpisodeRecord* b) {
            return a->start && (!b->start || a->start->instantMs > b->start->instantMs);
        });
        byStart.resize(size_t(options.newest));
        const std::set<EpisodeRecord*> kept(byStart.begin(), byStart.end());
        std::erase_if(chosen, [&](EpisodeRecord* episode) { return !kept.contains(episode); });
    }
    return chosen;
}

// The episodes of the corners to record, those leaving the catalogue soonest first.
std::vector<Job> Jobs(const std::vector<CornerRecord>& corners, Catalogue& catalogue, Listing& listing) {
    std::vector<Job> jobs;
    for (const CornerRecord& known : corners) {
        if (Stopping()) {
            break;
        }
        std::optional<SeriesRecord> series = SeriesOf(known, catalogue, listing);
        if (!series) {
            continue;
        }
        // In broadcast order: of two with one title the earlier is kept, and track numbers count earlier
        // ones.
        std::stable_sort(series->episodes.begin(), series->episodes.end(),
                         [](const EpisodeRecord& a, const EpisodeRecord& b) {
                             if (!a.start || !b.start) {
                                 return a.start.has_value() && !b.start.has_value();
                             }
                             return a.start->instantMs < b.start->instantMs;
                         });
        for (EpisodeRecord* episode : Chosen(series->episodes, listing.options)) {
            if (std::optional<Job> job = JobFor(*episode, series->corner, listing)) {
                jobs.push_back(std::move(*job));
            }
        }
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        if (!a.episode.closedAt || !b.episode.closedAt) {
            return a.episode.closedAt.has_value() && !b.episode.closedAt.has_value();
        }
        return a.episode.closedAt->instantMs < b.episode.closedAt->instantMs;
    });
    return jobs;
}

// Cover art, fetched once per corner into `dir` by the catalogue's client before the recordings start.
void FetchCovers(std::vector<Job>& jobs, Catalogue& catalogue, const QString& dir, ProgressBoard& board) {
    std::map<std::pair<QString, QString>, QString> covers;
    for (Job& job : jobs) {
        const std::pair<QString, QString> key{job.corner.siteId, job.corner.cornerSiteId};
        auto found = covers.find(key);
        if (found == covers.end() && !Stopping()) {
            found = covers
                        .emplace(key, FetchCoverArt(catalogue, job.corner.thumbnailUrl, job.corner.title, dir,
                                                    int(covers.size()), board))
                        .first;
        }
        job.coverPath = found == covers.end() ? QString() : found->second;
    }
}

// Records the jobs, `jobCount` at a time, each worker with its own HTTP client.
void RunJobs(const std::vector<Job>& jobs, const RecordSetup& setup, int jobCount, Archive& archive,
             OutputFolders& folders, RunReport& report) {
    std::atomic<size_t> next{0};
    auto worker = [&](size_t slot) {
        const std::unique_ptr<HttpClient> http = MakeHttpClient(setup.settings, StopFlag());
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const Job& job = jobs[i];
            const JobResult result =
                Stopping() ? JobResult{JobEnd::NotStarted, QString()}
                           : RecordJob(job, setup, slot, *http, report.Board(), archive, folders);
            switch (result.end) {
                case JobEnd::Recorded:
                    report.Recorded(job);
                    break;
                case JobEnd::NotStarted:
                    report.NotStarted(job);
                    break;
                case JobEnd::Failed:
                    report.Fail(job.episode.programTitle, result.reason,
                                &job.episode);  // "stopped" for those a signal ended
                    break;
            }
        }
    };
    std::vector<std::thread> workers;
    const size_t count = std::min(jobs.size(), size_t(jobCount));
    for (size_t slot = 0; slot < count; ++slot) {
        workers.emplace_back(worker, slot);
    }
    for (std::thread& thread : workers) {
        thread.join();
    }
}

// The programme's notes written into each recording the run made (a file there, and in the archive when
// there is one).
void WriteNotes(const std::vector<Job>& jobs, const Archive& archive, Catalogue& catalogue,
                const RecorderOptions& options, RunReport& report) {
    std::vector<MadeRecording> made;
    for (const Job& job : jobs) {
        if (!job.episode.contentsId.isEmpty() && QFileInfo::exists(job.path) &&
            (options.noArchive || archive.Contains(job.episode.contentsId))) {
            made.push_back({job.episode.contentsId, job.path});
        }
    }
    WriteNotesOfRecordings(made, catalogue, options.verbose,
                           [&report](const QString& text) { report.Warn(text); });
}

}  // namespace

int RecordCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const QDateTime runStart = QDateTime::currentDateTimeUtc();
    const QStringList patterns = Patterns(options);
    CatchStopSignals();
    RecordSetup setup;
    setup.settings = catalogue.settings;
    setup.retries = options.retries;
    setup.verbose = options.verbose;
    setup.segmentsAtOnce = options.segmentsAtOnce;
    bool madeOutputFolder = false;
    if (!options.dryRun) {
        setup.ffmpegPath = FindTool(QStringLiteral("ffmpeg"));
        madeOutputFolder = PrepareOutputFolder(options.outputDir);
    }
    Archive archive(options.noArchive ? QString() : options.archivePath);
    RunLock runLock(options.archivePath + QStringLiteral(".lock"));
    if (const std::optional<int> status = OpenArchive(options, archive, runLock)) {
        return *status;
    }

    // JSON goes out an object at a time, as each episode ends.
    const bool live = !options.dryRun && !options.json && ::isatty(STDOUT_FILENO) &&
                      qEnvironmentVariable("TERM") != u"dumb";
    ProgressBoard board(live, options.quiet);
    RunReport report(board, options.json);
    OutputFolders folders(options.outputDir, runStart);
    Listing listing{options, archive, folders, report, {}, {}, ReadBroadcastBook(archive.Path())};
    std::vector<Job> jobs = Jobs(Corners(options, patterns, catalogue, report), catalogue, listing);
    if (options.dryRun) {
        for (const Job& job : jobs) {
            report.WouldRecord(job);
        }
    } else {
        const QTemporaryDir coverDir;
        FetchCovers(jobs, catalogue, coverDir.path(), board);
        RunJobs(jobs, setup, options.jobs, archive, folders, report);
        WriteNotes(jobs, archive, catalogue, options, report);
    }
    board.Close();
    folders.RemoveEmptyMade();
    if (madeOutputFolder) {
        ::rmdir(QFile::encodeName(options.outputDir).constData());  // only when nothing was kept in it
    }
    if (const int signalNumber = StopSignal()) {
        return 128 + signalNumber;
    }
    return report.AnyFailed() ? 1 : 0;
}

namespace {

void TakeRecordOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions&) {
    if (!options.archivePath.isEmpty() && options.noArchive) {
        throw UsageError(Text::tr("--archive and --no-archive exclude each other"));
    }
    if (options.quiet && options.verbose) {
        throw UsageError(Text::tr("--quiet and --verbose exclude each other"));
    }
    options.patterns = operands;
    if (options.patterns.isEmpty() && options.seriesList.empty() && options.keywordsFile.isEmpty() &&
        !options.followed) {
        throw UsageError(
            Text::tr("record needs something to record: a REGEX, --series, --keywords-file or --followed"));
    }
    TakeFollowed(options);
    CheckNameTemplate(options.nameTemplate);
    if (options.archivePath.isEmpty() && !options.noArchive) {
        options.archivePath = DefaultArchivePath();
    }
}

}  // namespace

const Command& RecordEntry() {
    static const Command kCommand{
        .name = QStringLiteral("record"),
        .action = {},
        .options = QStringList{QStringLiteral("--series"),
                               QStringLiteral("--keywords-file"),
                               QStringLiteral("-o"),
                               QStringLiteral("--output-dir"),
                               QStringLiteral("--name"),
                               QStringLiteral("--archive"),
                               QStringLiteral("--no-archive"),
                               QStringLiteral("-j"),
                               QStringLiteral("--jobs"),
                               QStringLiteral("--retries"),
                               QStringLiteral("--segments-at-once"),
                               QStringLiteral("--dry-run"),
                               QStringLiteral("--no-wait"),
                               QStringLiteral("-q"),
                               QStringLiteral("--quiet"),
                               QStringLiteral("-v"),
                               QStringLiteral("--verbose"),
                               QStringLiteral("--newest"),
                               QStringLiteral("--followed"),
                               QStringLiteral("--since"),
                               QStringLiteral("--json"),
                               QStringLiteral("--ignore-config"),
                               QStringLiteral("--skip-reruns")},
        .usage = QStringLiteral(
            "  kanorive-rec record [REGEX...] [--series SITE_ID/CORNER_ID]... [--keywords-file FILE]\n"
            "                      [-o|--output-dir DIR] [--name TEMPLATE] [--archive FILE | --no-archive]\n"
            "                      [-j|--jobs N] [--retries N] [--segments-at-once N] [--dry-run] "
            "[--no-wait]\n"
            "                      [--quiet | --verbose] [--newest N] [--since YYYY-MM-DD] [--json]\n"
            "                      [--ignore-config] [--skip-reruns] [--followed]\n"),
        .take = TakeRecordOperands,
        .run = RecordCommand,
        .runAlone = nullptr,
        .readsConfig = true,
    };
    return kCommand;
}

}  // namespace kanorive
