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
#include "catalogue/Addresses.h"
#include "catalogue/FailureAdvice.h"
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
#include "recording/CatchUpJob.h"
#include "recording/NameTemplate.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/Service.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

// BSD's EX_TEMPFAIL: another run holds the archive, try again later.
constexpr int kExitAnotherRun = 75;
// An episode id is added to a name that clashes; this much of it tells episodes apart.
constexpr qsizetype kMaxIdInName = 64;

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

    // `what` failed: an episode, a corner or the catalogue; `advice` is the plain-words line below it.
    void Fail(const QString& what, const QString& reason, const EpisodeRecord* episode = nullptr,
              const QString& advice = {}) {
        anyFailed_ = true;
        if (json_) {
            Object(QStringLiteral("failed"), what, episode, QStringLiteral("reason"), reason, true, advice);
            return;
        }
        board_.Result(Text::tr("failed    %1: %2").arg(PrintableText(what), PrintableText(reason)), true);
        if (!advice.isEmpty()) {
            board_.Result(QStringLiteral("          ") + PrintableText(advice), true);
        }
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
                const QString& value, bool failure = false, const QString& advice = {}) {
        QJsonObject object{
            {QStringLiteral("status"), status}, {QStringLiteral("title"), title}, {key, value}};
        if (!advice.isEmpty()) {
            object.insert(QStringLiteral("advice"), advice);
        }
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

// The corners to record: those of the new arrivals that a keyword matches, then the named ones. `matched`
// says of each keyword whether it matched a corner (all true when the new arrivals could not be had).
std::vector<CornerRecord> Corners(const RecorderOptions& options, const std::vector<Keyword>& keywords,
                                  Catalogue& catalogue, RunReport& report, std::vector<bool>& matched) {
    std::vector<CornerRecord> corners;
    std::set<std::pair<QString, QString>> seen;
    auto add = [&](const CornerRecord& corner) {
        if (seen.insert({corner.siteId, corner.cornerSiteId}).second) {
            corners.push_back(corner);
        }
    };
    matched.assign(keywords.size(), false);
    if (!keywords.empty()) {
        std::vector<KeywordMatcher> matchers(keywords.size());  // one a keyword
        try {
            const WarnFn warn = [&report](const QString& text) { report.Warn(text); };
            for (const CornerRecord& corner : NewArrivals(catalogue, options.retries, warn)) {
                bool matches = false;
                for (size_t i = 0; i < keywords.size(); ++i) {
                    if (!(matches && matched[i]) && CornerMatches(corner, matchers[i], keywords[i].pattern)) {
                        matches = true;
                        matched[i] = true;
                    }
                }
                if (!matches) {
                    continue;
                }
                if (IsWellFormedCatalogueId(corner.siteId) && IsWellFormedCatalogueId(corner.cornerSiteId)) {
                    add(corner);
                } else {
                    report.Fail(corner.title,
                                Text::tr("its series id \"%1\" and corner id \"%2\" are not ids")
                                    .arg(corner.siteId, corner.cornerSiteId));
                }
            }
        } catch (const Error& e) {
            matched.assign(keywords.size(), true);  // unknown: the failure is what the run tells
            if (!Stopping()) {                      // a fetch a signal ended failed for no fault of its own
                report.Fail(QStringLiteral("catalogue"), e.Message(), nullptr, AdviceOf(e));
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
                known.title.isEmpty() ? CornerRefText({known.siteId, known.cornerSiteId}) : known.title,
                e.Message(), nullptr, AdviceOf(e));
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
                    // "stopped" for those a signal ended
                    report.Fail(job.episode.programTitle, result.reason, &job.episode, result.advice);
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
    const std::vector<Keyword> keywords = Keywords(options);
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
    std::vector<bool> matched;
    std::vector<Job> jobs = Jobs(Corners(options, keywords, catalogue, report, matched), catalogue, listing);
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
    WarnOfUnmatched(keywords, matched);
    const bool noneMatched = !keywords.empty() && options.seriesList.empty() &&
                             std::none_of(matched.begin(), matched.end(), [](bool m) { return m; });
    return report.AnyFailed() || noneMatched ? 1 : 0;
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
            "  kanorive-rec record [REGEX...] [--series SITE/CORNER]... [--keywords-file FILE]\n"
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
