/*
 * Records episodes from the catalogue: the options become a list of corners, the corners a list of
 * jobs, and the jobs recordings made by a pool of threads. The archive is opened and locked before
 * anything is fetched, and its entries feed the choice of jobs. Covers are fetched before the
 * threads start, and notes are written after they have ended. A dry run takes the same path up to
 * the jobs, then reports them instead. The threads share the archive, the folders, the report and
 * the setup, but each has its own HTTP client.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "archive/Archive.h"
#include "archive/RunLock.h"
#include "archive/SchoolYear.h"
#include "commands/Commands.h"
#include "commands/FollowOperands.h"
#include "commands/RecordJobs.h"
#include "commands/RecordReport.h"
#include "commands/RecordingNotes.h"
#include "core/Errors.h"
#include "core/Translation.h"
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

using record::Corners;
using record::Jobs;
using record::Listing;
using record::RunReport;

// BSD's EX_TEMPFAIL: another run holds the archive, try again later.
constexpr int kExitAnotherRun = 75;

// The archive opened and checked, and the run's lock beside it taken, before anything is fetched, then read
// into `entries`. A dry run only reads. Answers an exit status when the run must end here.
std::optional<int> OpenArchive(const RecorderOptions& options, Archive& archive, RunLock& lock,
                               std::vector<ArchiveEntry>& entries) {
    const bool recording = !options.dryRun;
    // A dry run adds nothing to the archive and a run without one has none to share, so neither
    // takes the lock and both read the entries at once.
    const bool locking = recording && !options.noArchive;
    try {
        archive.Prepare(recording);
        if (!locking) {
            entries = archive.Load();
            return std::nullopt;
        }
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    RunLock::Result taken = RunLock::Result::Taken;
    try {
        // The first argument says whether to wait, the second tells the user about the wait, and
        // Stopping lets a signal break it off.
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
    // The outcome under --no-wait; its own status, 75, lets a caller tell it from a failed
    // recording, which gives 1.
    if (taken == RunLock::Result::Held) {
        WarnOnStderr(Text::tr("another kanorive-rec run is recording into the archive \"%1\"; not "
                              "waiting (--no-wait)")
                         .arg(archive.Path()));
        return kExitAnotherRun;
    }
    if (taken == RunLock::Result::Stopped) {
        return 128 + StopSignal();
    }
    // Read once the lock is held, so that what another run recorded meanwhile counts.
    try {
        entries = archive.Load();
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    return std::nullopt;
}

// Cover art, fetched once per corner into `dir` by the catalogue's client before the recordings start.
void FetchCovers(std::vector<Job>& jobs, Catalogue& catalogue, const QString& dir, ProgressBoard& board) {
    // Keyed by site and corner ids, so ten episodes of one corner cost one fetch.
    std::map<std::pair<QString, QString>, QString> covers;
    for (Job& job : jobs) {
        const std::pair<QString, QString> key{job.corner.siteId, job.corner.cornerSiteId};
        auto found = covers.find(key);
        // Once the run is stopping no new cover is fetched; corners already looked up still give
        // theirs and the others an empty path.
        if (found == covers.end() && !Stopping()) {
            // The number handed over is the count of covers before this one goes in, 0 for the
            // first corner and 1 for the second, so each fetch has its own.
            found = covers
                        .emplace(key, FetchCoverArt(catalogue, job.corner.thumbnailUrl, job.corner.title, dir,
                                                    int(covers.size()), board))
                        .first;
        }
        job.coverPath = found == covers.end() ? QString() : found->second;
    }
}

// Records the jobs, `jobCount` at a time, each worker with its own HTTP client.
// Answers, in the jobs' order, the recordings they made.
std::vector<MadeRecording> RunJobs(const std::vector<Job>& jobs, const RecordSetup& setup, int jobCount,
                                   Archive& archive, OutputFolders& folders, RunReport& report) {
    // Elements are char because a vector of bool packs them into shared bits, and threads writing
    // neighbouring jobs would then race.
    std::vector<char> recorded(jobs.size(), 0);  // each worker writes its own jobs' only
    std::atomic<size_t> next{0};
    auto worker = [&](size_t slot) {
        const std::unique_ptr<HttpClient> http = MakeHttpClient(setup.settings, StopFlag());
        // The atomic counter hands out each index once. With three jobs and two workers they take
        // 0 and 1, whichever is free takes 2, and then each draws a number past the end and
        // leaves.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const Job& job = jobs[i];
            // After a stop the remaining jobs are still drawn, so that each is reported as not
            // started rather than dropped.
            const JobResult result =
                Stopping() ? JobResult{JobEnd::NotStarted, QString()}
                           : RecordJob(job, setup, slot, *http, report.Board(), archive, folders);
            switch (result.end) {
                case JobEnd::Recorded:
                    recorded[i] = 1;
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
    // No more threads than jobs: 3 jobs with --jobs 8 start 3 threads, and no jobs start none.
    const size_t count = std::min(jobs.size(), size_t(jobCount));
    for (size_t slot = 0; slot < count; ++slot) {
        workers.emplace_back(worker, slot);
    }
    for (std::thread& thread : workers) {
        // The threads use this function's locals by reference, and `recorded` is read below, so
        // they must all have ended first.
        thread.join();
    }
    std::vector<MadeRecording> made;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (recorded[i] != 0) {
            made.push_back({jobs[i].episode.contentsId, jobs[i].path});
        }
    }
    return made;
}

}  // namespace

// Answers 0, or 1 when an episode failed or no keyword matched, 75 when another run holds the
// archive under --no-wait, and 128 plus the signal's number when the run was stopped.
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
    // A dry run needs neither ffmpeg nor a folder, so it works without either.
    if (!options.dryRun) {
        setup.ffmpegPath = FindTool(QStringLiteral("ffmpeg"));
        madeOutputFolder = PrepareOutputFolder(options.outputDir);
    }
    Archive archive(options.noArchive ? QString() : options.archivePath);
    // Declared here, though OpenArchive takes it, so that the lock object lives as long as the
    // run.
    RunLock runLock(options.archivePath + QStringLiteral(".lock"));
    std::vector<ArchiveEntry> archived;
    if (const std::optional<int> status = OpenArchive(options, archive, runLock, archived)) {
        return *status;
    }

    // JSON goes out an object at a time, as each episode ends.
    const bool live = !options.dryRun && !options.json && ::isatty(STDOUT_FILENO) &&
                      qEnvironmentVariable("TERM") != u"dumb";
    ProgressBoard board(live, options.quiet);
    RunReport report(board, options.json);
    OutputFolders folders(options.outputDir, runStart);
    Listing listing{options, archive, folders, report, {}, {}, BroadcastBookOf(archived)};
    std::vector<bool> matched;
    // Corners runs first and fills `matched`, one flag a keyword, which is read after the
    // recordings.
    std::vector<Job> jobs = Jobs(Corners(options, keywords, catalogue, report, matched), catalogue, listing);
    if (options.dryRun) {
        for (const Job& job : jobs) {
            report.WouldRecord(job);
        }
    } else {
        // Removed with its covers when this block ends, so the recordings must be done by then.
        const QTemporaryDir coverDir;
        FetchCovers(jobs, catalogue, coverDir.path(), board);
        // The programme's notes are written into each recording the run made.
        WriteNotesOfRecordings(RunJobs(jobs, setup, options.jobs, archive, folders, report), catalogue,
                               options.verbose, [&report](const QString& text) { report.Warn(text); });
    }
    board.Close();
    // Subfolders go first: rmdir fails on a folder that still holds an empty one.
    folders.RemoveEmptyMade();
    if (madeOutputFolder) {
        ::rmdir(QFile::encodeName(options.outputDir).constData());  // only when nothing was kept in it
    }
    // Asked before unmatched keywords are told, since a stopped run may not have seen the whole
    // catalogue.
    if (const int signalNumber = StopSignal()) {
        return 128 + signalNumber;
    }
    WarnOfUnmatched(keywords, matched);
    // A keyword without a match fails the run only if no other matched and no --series was given.
    // When the catalogue could not be read, Corners sets each flag to true, so that failure is not
    // told a second time as a missing match.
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
    // Tests only that a source was given, not what a keywords file holds.
    if (options.patterns.isEmpty() && options.seriesList.empty() && options.keywordsFile.isEmpty() &&
        !options.followed) {
        throw UsageError(
            Text::tr("record needs something to record: a REGEX, --series, --keywords-file or --followed"));
    }
    TakeFollowed(options);
    CheckNameTemplate(options.nameTemplate);
    // Leaves the path empty only with --no-archive, for which RecordCommand opens the archive
    // without a path.
    if (options.archivePath.isEmpty() && !options.noArchive) {
        options.archivePath = DefaultArchivePath();
    }
}

}  // namespace

// RecordCommand relies on TakeRecordOperands having filled in the archive path and checked the
// name template.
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
