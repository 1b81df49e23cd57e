/*
 * Searches a broadcast catalogue, lists a series' episodes and records them with ffmpeg, according
 * to the parsed command line. RunRecorder checks the settings and hands one Catalogue to the
 * chosen command. RecordCommand gathers corners, turns their episodes into a sorted list of jobs,
 * and lets worker threads draw from it, each calling RecordJob. The workers share the progress
 * board, the archive and the output folders. A stop signal reaches them all through stopSignal,
 * while runningPids lets the handler end the ffmpeg processes. The order matters: the archive is
 * locked before anything is fetched, and empty folders are removed only after all workers have
 * joined.
 */
#include "recorder/Recorder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "catalogue/CatalogueRecords.h"
#include "catalogue/ContentsId.h"
#include "catalogue/CornerSearch.h"
#include "catalogue/EpisodeListing.h"
#include "catalogue/Errors.h"
#include "catalogue/HttpClient.h"
#include "catalogue/KeywordMatch.h"
#include "catalogue/LocalFiles.h"
#include "catalogue/MachineSettings.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "playback/StreamAddress.h"
#include "recorder/Archive.h"
#include "recorder/Check.h"
#include "recorder/CommandLine.h"
#include "recorder/NameTemplate.h"
#include "recorder/Progress.h"
#include "recorder/RunLock.h"
#include "recorder/UsageError.h"

#ifndef KANORIVE_VERSION
// Must be a string literal: RunRecorder joins it to the text around it at compile time.
#define KANORIVE_VERSION "0"
#endif

namespace kanorive {

namespace {

// The share of the programme's length a recording must reach to be kept. For a programme of 1800 s
// that is 1620 s.
constexpr double kCompleteShare = 0.9;
// FetchCover's warning says "8 MiB" in words, so the two have to change together.
constexpr qint64 kMaxCoverBytes = 8 * 1024 * 1024;
// The longest wait between two tries; RetryWaitSeconds doubles up to it.
constexpr int kMaxRetryWaitSeconds = 60;
// BSD's EX_TEMPFAIL: another run holds the archive, try again later.
constexpr int kExitAnotherRun = 75;
// An episode id is added to a name that clashes; this much of it tells episodes apart.
constexpr qsizetype kMaxIdInName = 64;

using WarnFn = std::function<void(const QString&)>;

// ---- Stopping on SIGINT and SIGTERM: every running ffmpeg gets exactly one SIGTERM, from whoever takes its
// process id out of its slot first (the handler, or the job that starts after the signal).

std::atomic<int> stopSignal{0};
// One entry for each worker slot, holding the process id of its running ffmpeg, or 0 for none. A
// slot number must stay below kMaxJobs, as the array is indexed unchecked.
std::array<std::atomic<pid_t>, kMaxJobs> runningPids{};

// Runs in signal context, so it keeps to atomics and kill. The number is stored before the slots
// are emptied: a job that stores its process id after the sweep then sees the signal in
// HoldRunning and ends its ffmpeg itself.
extern "C" void OnStopSignal(int signalNumber) {
    int expected = 0;
    // Only the first signal gets through. A second one, even one that interrupts this handler,
    // finds a number other than 0 and returns, so the exit status names the first.
    if (!stopSignal.compare_exchange_strong(expected, signalNumber)) {
        return;
    }
    for (std::atomic<pid_t>& slot : runningPids) {
        // Taking the id out with an exchange leaves 0 behind, so HoldRunning cannot take the same
        // id and send a second SIGTERM.
        const pid_t pid = slot.exchange(0);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
}

// Called by RecordCommand alone; during a search or an episode listing the signals keep the action
// they had.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted go on after the handler instead of failing with EINTR, so
    // code elsewhere learns of the stop by asking Stopping().
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Once true it stays true, since nothing sets stopSignal back to 0. A check made before a step
// therefore does not cover the step itself, which is why RecordJob asks again at several points.
bool Stopping() {
    return stopSignal.load() != 0;
}

// Storing first and checking second closes the gap around the signal. If the handler swept the
// slots before the store, Stopping() is true here and this thread sends the SIGTERM; if it sweeps
// after the store, one of the two exchanges gets the id and the other gets 0. Checking before
// storing would let an ffmpeg started in between run on.
void HoldRunning(size_t slot, pid_t pid) {
    runningPids[slot].store(pid);
    if (Stopping()) {
        const pid_t taken = runningPids[slot].exchange(0);
        if (taken > 0) {
            ::kill(taken, SIGTERM);
        }
    }
}

// Sleeps up to `seconds`, waking early when a stop signal came.
void WaitUnlessStopped(int seconds) {
    // The steady clock is not moved by changes to the system time, so the wait keeps its length.
    // Polling in steps of 50 ms is needed because the signal may be handled on another thread,
    // which would not wake this one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Stopping() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Doubles from 1 s: attempts 0, 1, 2 and 3 give 1, 2, 4 and 8 s. The inner limit keeps the shift
// small, and 1 << 6 is 64, which the outer one cuts to 60. Callers pass the number of the try that
// failed, hence their attempt - 1.
int RetryWaitSeconds(int attempt) {
    return std::min(kMaxRetryWaitSeconds, 1 << std::min(attempt, 6));
}

// ---- The catalogue

struct Catalogue {
    // The order of the members counts: http is given the addresses of tls and log, so both must be
    // built before it and destroyed after it. For the same reason a Catalogue is passed by
    // reference and not copied.
    MachineSettings settings;
    TlsTransport tls;
    TrafficLog log;
    HttpClient http{&tls, &log};

    // Reads caFile from the member, as the parameter has been moved from by then.
    explicit Catalogue(MachineSettings machine) : settings(std::move(machine)) {
        tls.SetCaFile(settings.caFile);
        http.SetStopFlag(&stopSignal);
    }

    // The base for the addresses of the catalogue's documents; only the host is set, the rest
    // keeps its defaults.
    CatalogueState UrlState() const {
        CatalogueState state;
        state.ApiHost = settings.apiHost;
        return state;
    }
};

// The document at `url` as text, tried again `retries` times with growing waits; throws Error naming the
// failure when every try failed.
JsonText FetchDocument(Catalogue& catalogue, const std::string& url, const QString& what, int retries) {
    // Holds the reason of the latest failed try. It is still empty when a signal came before the
    // first one, and the error then says "stopped".
    QString failure;
    // One try more than `retries`: with 3 there are up to four, with waits of 1, 2 and 4 s between
    // them.
    for (int attempt = 0; attempt <= retries && !Stopping(); ++attempt) {
        if (attempt > 0) {
            WaitUnlessStopped(RetryWaitSeconds(attempt - 1));
        }
        JsonText text;
        try {
            if (FetchCatalogueText(catalogue.http, url, text, [&](const QString& why) { failure = why; })) {
                return text;
            }
        } catch (const EncodingError& e) {
            // Text that cannot be decoded counts as a failed try like any other, so it is fetched
            // again rather than ending the loop.
            failure = e.Message();
        }
    }
    throw Error(QStringLiteral("cannot fetch %1: %2")
                    .arg(what, failure.isEmpty() ? QStringLiteral("stopped") : failure));
}

// Tells `warn` of a record passed over, naming it by its place, its title and the document (`where`).
SkippedRecordFn WarnOfSkipped(const WarnFn& warn, const QString& where) {
    // `warn` and `where` are captured by value, so the callback stays usable after this function's
    // arguments are gone.
    return [warn, where](const QString& place, const QString& title, const QString& why) {
        warn(QStringLiteral("%1%2 of %3 is passed over: %4")
                 .arg(place,
                      title.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(PrintableText(title)),
                      where, PrintableText(why)));
    };
}

// The corners of the new arrivals, without those that cannot be read. Throws Error when there is no list.
std::vector<CornerRecord> NewArrivals(Catalogue& catalogue, int retries, const WarnFn& warn) {
    const JsonText text = FetchDocument(catalogue, NewArrivalsUrl(catalogue.UrlState()),
                                        QStringLiteral("the new arrivals"), retries);
    // Checked apart from the reading, so that a document without the list is an error while an
    // empty list is simply a result with no corners.
    if (!HoldsList(text, QStringLiteral("corners"))) {
        throw Error(QStringLiteral("the catalogue has no corner list"));
    }
    JsonIterator it(text);
    return ReadCornerRecords(it, WarnOfSkipped(warn, QStringLiteral("the catalogue")));
}

// Fetches one series with its episodes, and throws Error when the document cannot be had or holds
// no episode list. Messages use the ids as given; only the address gets the encoded ones, where
// "a&b" becomes "a%26b".
SeriesRecord Series(Catalogue& catalogue, const CornerRef& ref, int retries, const WarnFn& warn) {
    // The ids go into the query: anything but a plain id is percent-encoded so that it stays one value.
    const CornerRef encoded{QString::fromLatin1(QUrl::toPercentEncoding(ref.SiteId)),
                            QString::fromLatin1(QUrl::toPercentEncoding(ref.CornerSiteId))};
    const QString name = QStringLiteral("the series %1/%2").arg(ref.SiteId, ref.CornerSiteId);
    const JsonText text = FetchDocument(catalogue, SeriesUrl(catalogue.UrlState(), encoded), name, retries);
    if (!HoldsList(text, QStringLiteral("episodes"))) {
        throw Error(QStringLiteral("%1 has no episode list").arg(name));
    }
    JsonIterator it(text);
    SeriesRecord series = ReadSeriesRecord(it, WarnOfSkipped(warn, name));
    // The ids asked for replace whatever the document gave. RecordCommand keys corners and cover
    // art by this pair, so it has to match the request exactly.
    series.corner.siteId = ref.SiteId;
    series.corner.cornerSiteId = ref.CornerSiteId;
    return series;
}

// Matches against a dummy text just to have the pattern compiled, and ignores the answer. A bad
// pattern thus ends the run as a usage error before anything is fetched, instead of failing at the
// first corner.
void CheckPattern(const QString& pattern) {
    try {
        KeywordMatches(QStringLiteral("x"), pattern);
    } catch (const RegexError& e) {
        throw UsageError(
            QStringLiteral("\"%1\" is not a usable regular expression: %2").arg(pattern, e.Message()));
    }
}

// `matcher` keeps the pattern compiled from one corner to the next.
bool CornerMatches(const CornerRecord& corner, KeywordMatcher& matcher, const QString& pattern) {
    // The title is tried first, then the corner's name. An empty name is left out, so a pattern
    // that accepts empty text gains nothing from it.
    return matcher.Matches(corner.title, pattern) ||
           (!corner.cornerName.isEmpty() && matcher.Matches(corner.cornerName, pattern));
}

// The date of the corner's last broadcast: the date of started_at when it reads as one, else the text served.
QString LastBroadcast(const CornerRecord& corner) {
    try {
        // Called only for its exception: text that is no ISO time throws and leads to onairDate
        // below.
        IsoInstantMilliseconds(corner.startedAt);
        // A dash at index 4 marks the extended form: "2024-05-01T23:30:00+09:00" gives
        // "2024-05-01". The basic form "20240501T233000+0900" has a digit there, and its first ten
        // characters would be no date, so onairDate is used.
        if (corner.startedAt.size() >= 10 && corner.startedAt.at(4) == u'-') {
            return corner.startedAt.left(10);  // the extended form starts with the date in its own offset
        }
    } catch (const DateTimeError&) {
    }
    return corner.onairDate;
}

// Hours are neither padded nor wrapped at a day: 3725 s becomes "1:02:05", from 3725 / 3600 = 1,
// 62 % 60 = 2 and 3725 % 60 = 5.
QString Clock(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A time as printed: with its offset, so that it reads the same in any time zone.
QString PrintedTime(const LocalTime& time) {
    return time.DateHourMinute() + time.Offset();
}

// Falls back to the catalogue's own text when the closing time was not parsed, so the result may
// be empty; the dry run checks for that.
QString ClosingText(const EpisodeRecord& episode) {
    return episode.closedAt ? PrintedTime(*episode.closedAt) : episode.closedAtText;
}

// For messages outside the progress board: those of the two listing commands, and those of
// OpenArchive, which runs before the board exists.
void WarnOnStderr(const QString& text) {
    PrintText(stderr, QStringLiteral("kanorive-rec: ") + text + u'\n');
}

void PrintJson(const QJsonArray& array) {
    PrintText(stdout, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
}

// One record a line, its fields parted by tabs. An empty field keeps its place, so the columns
// stay the same from line to line.
void PrintLines(const QStringList& fields) {
    QStringList shown;
    for (const QString& field : fields) {
        shown << PrintableText(field);
    }
    PrintText(stdout, shown.join(u'\t') + u'\n');
}

// Plain lines are printed as matches are found, while JSON is gathered and printed once as a
// single array, which is empty when nothing matched. No match is not an error: the status is 0
// either way.
int SearchCommand(const RecorderOptions& options, Catalogue& catalogue) {
    CheckPattern(options.pattern);
    QJsonArray array;
    KeywordMatcher matcher;
    for (const CornerRecord& corner : NewArrivals(catalogue, options.retries, WarnOnStderr)) {
        if (!CornerMatches(corner, matcher, options.pattern)) {
            continue;
        }
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("title"), corner.title},
                                     {QStringLiteral("corner_name"), corner.cornerName},
                                     {QStringLiteral("site_id"), corner.siteId},
                                     {QStringLiteral("corner_id"), corner.cornerSiteId},
                                     {QStringLiteral("last_broadcast"), LastBroadcast(corner)},
                                     {QStringLiteral("station"), StationName(corner.station)},
                                     {QStringLiteral("thumbnail_url"), corner.thumbnailUrl}});
        } else {
            PrintLines(
                {corner.title, corner.cornerName, corner.siteId, corner.cornerSiteId, LastBroadcast(corner)});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

// Lists the episodes in the order of the document. A missing time is null in the JSON and an empty
// field in the plain line; a closing time that could not be parsed shows its original text only in
// the plain line.
int EpisodesCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const SeriesRecord series = Series(catalogue, options.series, options.retries, WarnOnStderr);
    QJsonArray array;
    for (const EpisodeRecord& episode : series.episodes) {
        const QString start = episode.start ? PrintedTime(*episode.start) : QString();
        if (options.json) {
            array.append(QJsonObject{
                {QStringLiteral("id"), episode.id},
                {QStringLiteral("title"), episode.programTitle},
                {QStringLiteral("sub_title"), episode.subTitle},
                {QStringLiteral("start"), episode.start ? QJsonValue(episode.start->Iso()) : QJsonValue()},
                {QStringLiteral("duration_seconds"), episode.durationSec},
                {QStringLiteral("closed_at"),
                 episode.closedAt ? QJsonValue(episode.closedAt->Iso()) : QJsonValue()},
                {QStringLiteral("stream_url"), episode.streamUrl},
                {QStringLiteral("contents_id"), episode.contentsId}});
        } else {
            PrintLines({start, Clock(episode.durationSec), episode.programTitle, ClosingText(episode)});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

// ---- Recording

struct Job {
    // One episode to record. The corner is a copy, merged in RecordCommand from the new arrivals
    // and the series document, so each job stands by itself when a worker picks it up.
    EpisodeRecord episode;
    CornerRecord corner;
    QString path;       // the final file, absolute
    QString shownPath;  // as the user named it
    QString coverPath;  // empty: no art
};

// What stays the same for all jobs of a run. It is filled before the workers start and only read
// by them, so it needs no lock. ffmpegPath stays empty in a dry run.
struct RecordSetup {
    QString ffmpegPath;
    QString caFile;
    int retries = 3;
};

// Builds the "key=value" texts given to ffmpeg as metadata. The album is the series title, with
// the corner's name after a space when there is one. Date and comment are left out when unknown
// rather than written empty.
QStringList Tags(const Job& job) {
    const QString album =
        job.corner.cornerName.isEmpty() ? job.corner.title : job.corner.title + u' ' + job.corner.cornerName;
    const QString station = StationName(job.corner.station);
    QStringList tags{u"title=" + job.episode.programTitle, u"album=" + album, u"artist=" + station,
                     u"album_artist=" + station, QStringLiteral("genre=Radio")};
    if (job.episode.start) {
        tags << u"date=" + job.episode.start->Date();
    }
    if (!job.episode.subTitle.isEmpty()) {
        tags << u"comment=" + job.episode.subTitle;
    }
    return tags;
}

// Why ffmpeg could not fetch the stream, asked of the stream server through the catalogue's own client after
// a failed run: its status reads better than ffmpeg's exit status. Empty when it answers.
struct StreamAnswer {
    QString refusal;
    bool passing = true;  // a retry may go better: no answer, or a server error
};

// The body is dropped as it arrives, since only the outcome counts. "HTTP 404" comes back as not
// passing, "HTTP 503" or a failed connection as passing. An empty refusal makes RecordJob keep
// ffmpeg's own reason and its decision to retry.
StreamAnswer AskStreamServer(HttpClient& http, const QString& url) {
    const QString failure = http.Get(url.toStdString(), [](QByteArrayView, qint64) {});
    if (failure.isEmpty()) {
        return {};
    }
    // "HTTP 404": the server answered, and a 4xx answer stays the same; transport failures and 5xx pass.
    const bool clientError = failure.startsWith(u"HTTP 4");
    if (failure == u"HTTP 403") {
        return {QStringLiteral(
                    "HTTP 403 from the stream server: NHK serves its streams only to addresses in Japan"),
                false};
    }
    return {QStringLiteral("stream: ") + failure, !clientError};
}

// The folders recordings go to: each checked to lie under the output folder, links followed, before ffmpeg
// writes there; the stale temporary files of killed runs removed once; and those the run made removed again
// at its end when nothing was kept in them. Safe to use from several threads.
class OutputFolders {
public:
    // The canonical root is resolved here, once, so for a real run the output folder must already
    // exist. Otherwise it is empty and Prepare refuses every path. A dry run may do without the
    // folder, because it calls only Holds, which compares text.
    OutputFolders(const QString& outputDir, QDateTime runStart)
        : root_(QDir::cleanPath(QFileInfo(outputDir).absoluteFilePath())),
          canonicalRoot_(QFileInfo(outputDir).canonicalFilePath()),
          runStart_(std::move(runStart)) {}

    // Whether `path`, made absolute and clean, lies under the output folder as written.
    bool Holds(const QString& path) const { return Under(path, root_); }

    // Makes the folder of `path` (absolute and clean); answers why it cannot be used, or empty.
    QString Prepare(const QString& path) {
        // The order is: compare as written, resolve links in what exists, make the rest, resolve
        // again. The lock is held throughout, so no job can start writing to a folder while
        // another is still removing stale files from it.
        const QString folder = QFileInfo(path).absolutePath();
        std::lock_guard lock(mutex_);
        if (!Under(folder, root_)) {
            return QStringLiteral("\"%1\" lies outside the output folder").arg(folder);
        }
        // The deepest folder that exists decides where the rest would be made.
        QString existing = folder;
        // Gathers the folders to be made, outermost first. With root /rec and the file /rec/A/B/x,
        // where only /rec exists, this becomes /rec/A, /rec/A/B. The walk upwards stops at the
        // root at the latest.
        QStringList missing;
        while (!QFileInfo::exists(existing) && existing != root_) {
            missing.prepend(existing);
            existing = QFileInfo(existing).absolutePath();
        }
        // Done before mkpath: if /rec/A were a link to a folder elsewhere, making /rec/A/B would
        // otherwise create B over there.
        if (!Under(QFileInfo(existing).canonicalFilePath(), canonicalRoot_)) {
            return QStringLiteral("\"%1\" leads outside the output folder").arg(existing);
        }
        if (!QDir().mkpath(folder)) {
            return QStringLiteral("cannot make the folder \"%1\"").arg(folder);
        }
        // Remembered only after mkpath succeeded. Folders that existed before are not in
        // `missing`, so RemoveEmptyMade leaves them alone.
        for (const QString& made : missing) {
            made_.insert(made);
        }
        // Asked again of the finished folder, since its parts may have changed between the first
        // check and mkpath.
        if (!Under(QFileInfo(folder).canonicalFilePath(), canonicalRoot_)) {
            return QStringLiteral("\"%1\" leads outside the output folder").arg(folder);
        }
        // The insertion succeeds only the first time a folder is seen, so the cleaning runs before
        // this run's first recording there and is not repeated while others are under way.
        if (cleaned_.insert(folder).second) {
            RemoveStaleRecordings(folder, runStart_);
        }
        return QString();
    }

    // Removes the folders the run made that are empty, the deepest first.
    void RemoveEmptyMade() {
        // To be called once the workers have ended, or a folder could vanish between Prepare and
        // ffmpeg's writing. rmdir refuses a folder that is not empty, so those with recordings
        // stay, as do their parents.
        std::lock_guard lock(mutex_);
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            ::rmdir(QFile::encodeName(*it).constData());
        }
    }

private:
    // The slash is part of the comparison, so that /rec2/x does not count as lying under /rec; a
    // root of "/" already ends in one. Only text is compared: ".." is not resolved, so both paths
    // must be clean. An empty path, such as the canonical path of something that does not exist,
    // lies nowhere.
    static bool Under(const QString& path, const QString& root) {
        if (path.isEmpty() || root.isEmpty()) {
            return false;
        }
        return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
    }

    // Absolute and clean, but with links left as they are, for comparison with paths as the user
    // wrote them.
    const QString root_;
    // The same folder with its links followed, for comparison with resolved paths only.
    const QString canonicalRoot_;
    const QDateTime runStart_;
    // Guards made_ and cleaned_; the three fields above are const and are read without it.
    std::mutex mutex_;
    std::set<QString> made_;  // in order, so a folder comes before those inside it
    std::set<QString> cleaned_;
};

// NotStarted is answered only after a stop signal, for a job no ffmpeg was launched for. It does
// not count as a failure, because the signal decides the exit status then.
enum class JobEnd { Recorded, Failed, NotStarted };

// The reason is filled for Failed alone. RecordCommand's worker turns the result into a printed
// line.
struct JobResult {
    JobEnd end = JobEnd::Failed;
    QString reason;
};

// Records one job, with up to retries + 1 runs of ffmpeg. It first refuses what cannot succeed,
// then prepares the folder; each run is judged by the `verify` callback, and a failed one is
// repeated only when its cause may pass. Called from several threads at once, each with its own
// slot and its own http client.
JobResult RecordJob(const Job& job, const RecordSetup& setup, size_t slot, HttpClient& http,
                    ProgressBoard& board, Archive& archive, OutputFolders& folders) {
    const int seconds = job.episode.durationSec;
    // Without a length, the check for truncation below would accept a recording of any size, so
    // the job is refused before ffmpeg is started.
    if (seconds <= 0) {
        return {JobEnd::Failed,
                QStringLiteral("its content id gives no programme length to check the recording by")};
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
        // Asked after the wait, which a signal cuts short, so that no new ffmpeg is launched then.
        if (Stopping()) {
            return {JobEnd::Failed, QStringLiteral("stopped")};
        }
        RecordingRequest request;
        request.ffmpegPath = setup.ffmpegPath;
        request.url = job.episode.streamUrl;
        request.caFile = setup.caFile;
        request.targetPath = job.path;
        request.metadata = Tags(job);
        // Makes ffmpeg write its progress as key=value lines to standard output, where
        // onOutputLine picks them up, and turns off its usual statistics line.
        request.extraArguments = {QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                                  QStringLiteral("-nostats")};
        // The cover is the second input. Once any -map is given, ffmpeg no longer chooses streams
        // itself, so the audio of input 0 must be named as well as the picture of input 1. The
        // picture is copied unchanged and marked as attached, so players show it as cover art
        // rather than as a video track.
        if (!job.coverPath.isEmpty()) {
            request.extraInputs << job.coverPath;
            request.extraArguments << QStringLiteral("-map") << QStringLiteral("0:a")
                                   << QStringLiteral("-map") << QStringLiteral("1:v")
                                   << QStringLiteral("-c:v") << QStringLiteral("copy")
                                   << QStringLiteral("-disposition:v:0") << QStringLiteral("attached_pic");
        }
        // The length written is ffmpeg's own account of its output, the last out_time of its progress lines:
        // exact for a stream copy, and free, where probing the file would cost a second program's start.
        qint64 writtenMicros = -1;
        // Returns why the file must not be kept, or an empty text to accept it. The variables
        // captured by reference, writtenMicros among them, live in this pass of the loop, so each
        // run of ffmpeg starts again from -1.
        request.verify = [&](const QString&) -> QString {
            // On SIGTERM ffmpeg can still close its file in good order. Such a file is turned down
            // here even when it has passed the required share.
            if (Stopping()) {
                return QStringLiteral("stopped");
            }
            if (writtenMicros < 0) {
                return QStringLiteral("ffmpeg reported no length for the recording");
            }
            // For 1800 s the limit is 0.9 * 1e6 * 1800 = 1620000000 microseconds; a recording of
            // 1500 s gives "truncated: 1500 s of 1800 s".
            if (double(writtenMicros) < kCompleteShare * 1e6 * seconds) {
                return QStringLiteral("truncated: %1 s of %2 s").arg(writtenMicros / 1000000).arg(seconds);
            }
            return QString();
        };
        const int line = board.Start(job.episode.programTitle);
        request.hooks.onStarted = [slot](pid_t pid) { HoldRunning(slot, pid); };
        // Before ffmpeg is reaped, so that a signal never reaches another process given its pid.
        request.hooks.onEnded = [slot](pid_t) { runningPids[slot].store(0); };
        request.hooks.onOutputLine = [&](const QByteArray& text) {
            if (const std::optional<qint64> micros = ProgressMicros(text)) {
                // Keeps the largest value seen, so a later line with a smaller time cannot shorten
                // the result.
                writtenMicros = std::max(writtenMicros, *micros);
            }
            board.Feed(line, text, seconds);
        };
        const RecordingOutcome outcome = RecordStream(request);
        board.Finish(line);

        if (outcome.kept) {
            try {
                // Entered only once the file is kept, so the archive does not name a recording
                // that failed. When the entry cannot be written the job counts as failed although
                // the file stays, because a later run would not find the episode in the archive.
                archive.Append(job.episode.contentsId, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                               outcome.path);
            } catch (const Error& e) {
                return {JobEnd::Failed,
                        QStringLiteral("recorded, but not kept in the archive: ") + e.Message()};
            }
            return {JobEnd::Recorded, QString()};
        }
        // Comes before the retry decision, so the failure ffmpeg reports after being stopped is
        // neither shown as the reason nor looked into.
        if (Stopping()) {
            return {JobEnd::Failed, QStringLiteral("stopped")};
        }
        reason = outcome.failure;
        bool retry = outcome.worthRetrying;
        // The server is asked only when ffmpeg itself failed in a way worth retrying. Its refusal
        // then replaces ffmpeg's message, and a lasting one, such as a 404, ends the tries early.
        if (retry && !outcome.launch.succeeded) {
            const StreamAnswer answer = AskStreamServer(http, job.episode.streamUrl);
            if (!answer.refusal.isEmpty()) {
                reason = answer.refusal;
                retry = answer.passing;
            }
        }
        // A stream shorter than the programme, a full disk or a refusal stays so: only passing causes are
        // tried again.
        if (!retry) {
            break;
        }
    }
    return {JobEnd::Failed, reason};
}

// The thumbnail as a file in `dir`, or empty with a warning.
QString FetchCover(Catalogue& catalogue, const CornerRecord& corner, const QString& dir, int number,
                   ProgressBoard& board) {
    // Cover art is optional: each failure ends in a warning and an empty path, and the episodes
    // are recorded all the same. A corner without an address is passed over silently.
    const QString url = corner.thumbnailUrl;
    const QString series = PrintableText(corner.title);
    if (url.isEmpty()) {
        return QString();
    }
    if (!IsPlayableStreamAddress(url)) {
        board.Warn(QStringLiteral("the cover art address of %1 is not an http or https address; recording "
                                  "without art")
                       .arg(series));
        return QString();
    }
    QByteArray image;
    bool tooLarge = false;
    const QString failure = catalogue.http.Get(url.toStdString(), [&](QByteArrayView chunk, qint64) {
        // Limits the memory used, whatever the server sends. A later, smaller chunk might still
        // fit and be appended, leaving a gap in the data; tooLarge stays set, so that image is
        // refused below.
        if (image.size() + chunk.size() > kMaxCoverBytes) {
            tooLarge = true;
            return;
        }
        image.append(chunk.data(), chunk.size());
    });
    QString extension;
    // The type is told from the first bytes of the data, not from the address, and decides the
    // extension.
    if (image.startsWith("\xFF\xD8\xFF")) {
        extension = QStringLiteral(".jpg");
    } else if (image.startsWith("\x89PNG\r\n\x1A\n")) {
        extension = QStringLiteral(".png");
    }
    QString problem;
    // The first cause found wins: a failed transfer or an oversized image often lacks a proper
    // beginning too, and "not a JPEG or PNG image" would mislead.
    if (!failure.isEmpty()) {
        problem = failure;
    } else if (tooLarge) {
        problem = QStringLiteral("larger than 8 MiB");
    } else if (extension.isEmpty()) {
        problem = QStringLiteral("not a JPEG or PNG image");
    }
    // `number` differs from corner to corner, so two covers in the shared folder do not overwrite
    // each other: cover-0.jpg, cover-1.png.
    const QString path = QDir(dir).filePath(QStringLiteral("cover-%1%2").arg(number).arg(extension));
    QFile file(path);
    // The file is opened only when nothing went wrong before, and a short write counts as a
    // failure.
    if (problem.isEmpty() && !(file.open(QIODevice::WriteOnly) && file.write(image) == image.size())) {
        problem = file.errorString();
    }
    if (!problem.isEmpty()) {
        board.Warn(
            QStringLiteral("cover art of %1 not fetched (%2); recording without art").arg(series, problem));
        return QString();
    }
    return path;
}

// A missing tool is reported as a usage error, so the run ends with status 2 before any network
// traffic.
QString FindTool(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        throw UsageError(QStringLiteral("%1 is not in PATH; install ffmpeg").arg(name));
    }
    return path;
}

// The values the name template can draw on. Date and time are empty when the start is unknown.
NameFields FieldsOf(const Job& job) {
    NameFields fields;
    fields.series = job.corner.title;
    fields.corner = job.corner.cornerName;
    fields.title = job.episode.programTitle;
    fields.date = job.episode.start ? job.episode.start->Date() : QString();
    fields.time = job.episode.start ? job.episode.start->HourMinute() : QString();
    fields.id = job.episode.id;
    fields.site = job.corner.siteId;
    fields.cornerId = job.corner.cornerSiteId;
    return fields;
}

// The output folder, made when missing and checked writable before anything is fetched. Answers whether
// this run made it. Throws UsageError.
bool PrepareOutputFolder(const QString& path) {
    const QFileInfo info(path);
    // Must be read before mkpath, which succeeds for an existing folder too and so could not tell
    // the two cases apart.
    const bool existed = info.exists();
    if (existed && !info.isDir()) {
        throw UsageError(QStringLiteral("The output folder \"%1\" is not a folder").arg(path));
    }
    if (!QDir().mkpath(path)) {
        throw UsageError(QStringLiteral("Cannot make the output folder \"%1\"").arg(path));
    }
    // Creating files in a folder takes both write and search permission on it, hence the two
    // flags.
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
        throw UsageError(QStringLiteral("Cannot write to the output folder \"%1\": %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return !existed;
}

// The archive opened and checked, and the run's lock beside it taken, before anything is fetched. A dry run
// only reads. Answers an exit status when the run must end here.
std::optional<int> OpenArchive(const RecorderOptions& options, Archive& archive, RunLock& lock) {
    // The archive is opened twice on purpose: first to find a bad file before waiting, then again
    // under the lock. Without the second reading, episodes another run recorded during the wait
    // would be recorded again. Without an archive there is nothing to share between runs, so no
    // lock is taken.
    const bool recording = !options.dryRun;
    try {
        archive.Open(recording);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    if (!recording || options.noArchive) {
        return std::nullopt;
    }
    RunLock::Result taken = RunLock::Result::Taken;
    try {
        // Stopping is passed along so that a signal can end the wait for the other run.
        taken = lock.Take(
            !options.noWait,
            [&] {
                WarnOnStderr(QStringLiteral("another kanorive-rec run is recording into the archive \"%1\"; "
                                            "waiting for it to end")
                                 .arg(archive.Path()));
            },
            Stopping);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    if (taken == RunLock::Result::Held) {
        WarnOnStderr(QStringLiteral("another kanorive-rec run is recording into the archive \"%1\"; not "
                                    "waiting (--no-wait)")
                         .arg(archive.Path()));
        return kExitAnotherRun;
    }
    if (taken == RunLock::Result::Stopped) {
        // The shell's convention for a process ended by a signal: SIGINT, 2, gives 130 and
        // SIGTERM, 15, gives 143.
        return 128 + stopSignal.load();
    }
    // What the other run recorded meanwhile.
    try {
        archive.Open(true);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    return std::nullopt;
}

// The file name for a job, " (<episode id>)" added when another job of the run has the same one.
QString UniqueName(const RecorderOptions& options, const Job& job, std::set<QString>& taken) {
    // Names are claimed in the order of the calls, and `taken` must be the same set for the whole
    // run.
    const NameFields fields = FieldsOf(job);
    QString relative = ExpandNameTemplate(options.nameTemplate, fields);
    const QString id = job.episode.id.left(kMaxIdInName);
    // The insertion both tests the name and claims it. For an id "ab1" the tries are the plain
    // name, then " (ab1)", then " (ab1 2)", " (ab1 3)" and so on; the number keeps the loop moving
    // when two episodes agree in the shortened id.
    for (int n = 1; !taken.insert(relative).second; ++n) {
        relative = ExpandNameTemplate(
            options.nameTemplate, fields,
            n == 1 ? QStringLiteral(" (%1)").arg(id) : QStringLiteral(" (%1 %2)").arg(id).arg(n));
    }
    return relative;
}

// Runs in fixed stages: check the input, claim the archive, collect corners, turn episodes into
// jobs, sort them, fetch covers, record. A failed corner or episode is reported and the rest goes
// on. The result is 0, 1 when something failed, 75 when another run holds the archive, or 128 plus
// the signal number.
int RecordCommand(const RecorderOptions& options, Catalogue& catalogue) {
    // Taken before anything is written, and handed to the cleaning of stale files as the moment
    // this run began.
    const QDateTime runStart = QDateTime::currentDateTimeUtc();
    QStringList patterns = options.patterns;
    if (!options.keywordsFile.isEmpty()) {
        try {
            for (const QString& line : ReadKeywordFile(options.keywordsFile)) {
                if (!line.trimmed().isEmpty()) {
                    patterns << line;
                }
            }
        } catch (const Error& e) {
            throw UsageError(QStringLiteral("Cannot use the keywords file: ") + e.Message());
        }
    }
    // All patterns, including those from the file, are checked before the first side effect.
    for (const QString& pattern : patterns) {
        CheckPattern(pattern);
    }
    // Set up before the wait for the lock, which would otherwise be cut off by the signal's
    // default action.
    CatchStopSignals();
    RecordSetup setup;
    setup.caFile = catalogue.settings.caFile;
    setup.retries = options.retries;
    bool madeOutputFolder = false;
    // A dry run needs no ffmpeg and leaves the disk alone, so neither is asked for.
    if (!options.dryRun) {
        setup.ffmpegPath = FindTool(QStringLiteral("ffmpeg"));
        madeOutputFolder = PrepareOutputFolder(options.outputDir);
    }
    Archive archive(options.noArchive ? QString() : options.archivePath);
    // Lives until this function returns, so the lock object outlasts the workers and their archive
    // entries. Building it takes no lock; OpenArchive does that, when one is needed.
    RunLock runLock(options.archivePath + QStringLiteral(".lock"));
    if (const std::optional<int> status = OpenArchive(options, archive, runLock)) {
        return *status;
    }

    // Live progress only makes sense on a terminal that can move its cursor, not in a pipe or with
    // TERM set to "dumb".
    const bool live = !options.dryRun && ::isatty(STDOUT_FILENO) && qEnvironmentVariable("TERM") != u"dumb";
    ProgressBoard board(live, options.quiet);
    const WarnFn warn = [&board](const QString& text) { board.Warn(text); };
    bool anyFailed = false;
    // anyFailed is a plain bool: this thread sets it before the workers start, they set it under
    // resultMutex, and it is read again only after they have joined. A new caller has to keep to
    // that.
    auto fail = [&](const QString& what, const QString& reason) {
        anyFailed = true;
        board.Result(QStringLiteral("failed    %1: %2").arg(PrintableText(what), PrintableText(reason)),
                     true);
    };

    // The corners: those of the new arrivals that a pattern matches, then the named ones.
    std::vector<CornerRecord> corners;
    // Corners are told apart by both ids together. The first record of a pair stays, so one found
    // in the new arrivals, which has a title, wins over the bare one from the command line.
    std::set<std::pair<QString, QString>> seenCorners;
    auto addCorner = [&](const CornerRecord& corner) {
        if (seenCorners.insert({corner.siteId, corner.cornerSiteId}).second) {
            corners.push_back(corner);
        }
    };
    if (!patterns.isEmpty()) {
        std::vector<KeywordMatcher> matchers(size_t(patterns.size()));  // one a pattern
        try {
            for (const CornerRecord& corner : NewArrivals(catalogue, options.retries, warn)) {
                bool matches = false;
                // Stops at the first pattern that matches; matcher i is used with pattern i only,
                // so its compiled form can be reused from corner to corner.
                for (qsizetype i = 0; i < patterns.size() && !matches; ++i) {
                    matches = CornerMatches(corner, matchers[size_t(i)], patterns[i]);
                }
                if (!matches) {
                    continue;
                }
                // Ids that come from the catalogue are checked before they are used in addresses
                // and file names. A bad pair is reported as a failure of that corner alone.
                if (IsCatalogueId(corner.siteId) && IsCatalogueId(corner.cornerSiteId)) {
                    addCorner(corner);
                } else {
                    fail(corner.title, QStringLiteral("its series id \"%1\" and corner id \"%2\" are not ids")
                                           .arg(corner.siteId, corner.cornerSiteId));
                }
            }
        } catch (const Error& e) {
            if (!Stopping()) {  // a fetch a signal ended failed for no fault of its own
                fail(QStringLiteral("catalogue"), e.Message());
            }
        }
    }
    // Only the ids are known here; title, station and thumbnail come later from the series
    // document.
    for (const CornerRef& ref : options.seriesList) {
        CornerRecord corner;
        corner.siteId = ref.SiteId;
        corner.cornerSiteId = ref.CornerSiteId;
        addCorner(corner);
    }

    // Their episodes still in the catalogue, less those in the archive, those leaving the catalogue soonest
    // first.
    std::vector<Job> jobs;
    std::set<QString> seenEpisodes;
    std::set<QString> takenNames;
    const QDir outputDir(options.outputDir);
    OutputFolders folders(options.outputDir, runStart);
    // One moment for all episodes, so whether one has left the catalogue does not depend on how
    // long the fetches took.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const CornerRecord& known : corners) {
        if (Stopping()) {
            break;
        }
        SeriesRecord series;
        try {
            series = Series(catalogue, CornerRef{known.siteId, known.cornerSiteId}, options.retries, warn);
        } catch (const Error& e) {
            if (!Stopping()) {
                fail(known.title.isEmpty() ? known.siteId + u'/' + known.cornerSiteId : known.title,
                     e.Message());
            }
            continue;
        }
        // Starts from the series' own data and lets the non-empty fields of the known corner
        // replace it. A corner named by its ids has none of them, so it keeps everything from the
        // series.
        CornerRecord corner = series.corner;
        for (QString CornerRecord::*field : {&CornerRecord::title, &CornerRecord::cornerName,
                                             &CornerRecord::station, &CornerRecord::thumbnailUrl}) {
            if (!(known.*field).isEmpty()) {
                corner.*field = known.*field;  // the corner's own (its thumbnail rather than the series')
            }
        }
        for (EpisodeRecord& episode : series.episodes) {
            // An episode listed under two corners is recorded once. The key is its contents id, or
            // its stream address when it has none.
            const QString key = episode.contentsId.isEmpty() ? episode.streamUrl : episode.contentsId;
            if (!seenEpisodes.insert(key).second) {
                continue;
            }
            // An episode without a contents id is not looked up, so it does not count as already
            // recorded.
            if (!episode.contentsId.isEmpty() && archive.Contains(episode.contentsId)) {
                board.Result(
                    QStringLiteral("skipped   %1 (in the archive)").arg(PrintableText(episode.programTitle)),
                    false);
                continue;
            }
            // An episode whose closing time is unknown is kept and tried.
            if (episode.closedAt && episode.closedAt->instantMs <= now) {
                board.Result(QStringLiteral("skipped   %1 (left the catalogue %2)")
                                 .arg(PrintableText(episode.programTitle), ClosingText(episode)),
                             false);
                continue;
            }
            // The episode is moved from here on: read job.episode, not `episode`. The name is
            // chosen after the skips above, so passed-over episodes do not claim one.
            Job job{std::move(episode), corner, {}, {}, {}};
            job.shownPath = outputDir.filePath(UniqueName(options, job, takenNames));
            job.path = QDir::cleanPath(QFileInfo(job.shownPath).absoluteFilePath());
            // A template or a title may lead upwards with "..". cleanPath has resolved that in the
            // text, so the comparison sees where the file would really go; links are checked
            // later, by Prepare.
            if (!folders.Holds(job.path)) {
                fail(
                    job.episode.programTitle,
                    QStringLiteral("its file \"%1\" would lie outside the output folder").arg(job.shownPath));
                continue;
            }
            jobs.push_back(std::move(job));
        }
    }
    // Known closing times come first, the earliest at the front; unknown ones follow in the order
    // they were found. Closings of 18:00, none and 12:00 end up as 12:00, 18:00, none. Two unknown
    // ones compare as equal, which the sort requires.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        if (!a.episode.closedAt || !b.episode.closedAt) {
            return a.episode.closedAt.has_value() && !b.episode.closedAt.has_value();
        }
        return a.episode.closedAt->instantMs < b.episode.closedAt->instantMs;
    });

    if (options.dryRun) {
        for (const Job& job : jobs) {
            const QString closing = ClosingText(job.episode);
            board.Result(
                QStringLiteral("would record  %1%2")
                    .arg(PrintableText(job.shownPath),
                         closing.isEmpty()
                             ? QString()
                             : QStringLiteral("  (leaves the catalogue %1)").arg(PrintableText(closing))),
                false);
        }
    }

    // Cover art, fetched once per corner by this thread's client before the recordings start.
    QTemporaryDir coverDir;
    std::map<std::pair<QString, QString>, QString> covers;
    if (!options.dryRun) {
        for (Job& job : jobs) {
            const std::pair<QString, QString> key{job.corner.siteId, job.corner.cornerSiteId};
            auto found = covers.find(key);
            // A failed fetch is stored as an empty path, so a corner's art is tried, and warned
            // about, once and not for each of its episodes. After a stop signal nothing more is
            // fetched.
            if (found == covers.end() && !Stopping()) {
                found = covers
                            .emplace(key, FetchCover(catalogue, job.corner, coverDir.path(),
                                                     int(covers.size()), board))
                            .first;
            }
            job.coverPath = found == covers.end() ? QString() : found->second;
        }
    }

    // Each worker takes the next index in one atomic step, so no job is handed out twice and the
    // earliest to close are started first. The list itself must not change while workers run.
    std::atomic<size_t> next{0};
    std::mutex resultMutex;
    auto worker = [&](size_t slot) {
        // Each worker has its own connection state; only the stop flag is shared between the
        // clients.
        TlsTransport tls;
        tls.SetCaFile(setup.caFile);
        TrafficLog log;
        HttpClient http(&tls, &log);
        http.SetStopFlag(&stopSignal);
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const Job& job = jobs[i];
            // After a signal the workers still run through the rest of the list, so each job left
            // gets its "not started" line.
            const JobResult result = Stopping() ? JobResult{JobEnd::NotStarted, QString()}
                                                : RecordJob(job, setup, slot, http, board, archive, folders);
            std::lock_guard lock(resultMutex);
            switch (result.end) {
                case JobEnd::Recorded:
                    board.Result(QStringLiteral("recorded  %1").arg(PrintableText(job.shownPath)), false);
                    break;
                case JobEnd::NotStarted:
                    board.Result(
                        QStringLiteral("not started  %1").arg(PrintableText(job.episode.programTitle)), true);
                    break;
                case JobEnd::Failed:
                    fail(job.episode.programTitle, result.reason);  // "stopped" for those a signal ended
                    break;
            }
        }
    };
    std::vector<std::thread> workers;
    // No more threads than jobs, and none in a dry run. The thread's number is also its slot in
    // runningPids, so options.jobs must not exceed kMaxJobs.
    const size_t count = options.dryRun ? 0 : std::min(jobs.size(), size_t(options.jobs));
    for (size_t slot = 0; slot < count; ++slot) {
        workers.emplace_back(worker, slot);
    }
    // The lambda refers to this function's local variables, so the threads have to end before it
    // returns.
    for (std::thread& thread : workers) {
        thread.join();
    }
    board.Close();
    // Works from the inside out: first the folders made for recordings, then the output folder,
    // which is empty only when they are gone.
    folders.RemoveEmptyMade();
    if (madeOutputFolder) {
        ::rmdir(QFile::encodeName(options.outputDir).constData());  // only when nothing was kept in it
    }
    // A signal takes precedence over failures, since jobs it cut short are counted as failed too.
    if (const int signalNumber = stopSignal.load()) {
        return 128 + signalNumber;
    }
    return anyFailed ? 1 : 0;
}

// Stops bad settings from the environment before a client is built with them. The host may hold
// letters, digits, dots and dashes and a port, as in "localhost:8080"; a slash, a space or an
// empty text is refused, so it cannot bring a path into the addresses. An empty CA file name is
// accepted as none given.
void CheckSettings(const MachineSettings& settings) {
    static const QRegularExpression kHostPattern(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    if (!kHostPattern.match(settings.apiHost).hasMatch()) {
        throw UsageError(
            QStringLiteral("KANORIVE_API_HOST must be a host name with an optional port, not \"%1\"")
                .arg(settings.apiHost));
    }
    if (!settings.caFile.isEmpty() && !QFileInfo(settings.caFile).isReadable()) {
        throw UsageError(
            QStringLiteral("KANORIVE_CA_FILE names \"%1\", which cannot be read").arg(settings.caFile));
    }
}

}  // namespace

// The one place where exceptions become exit statuses: 2 for a usage error, 1 for other failures,
// otherwise what the command answers. Help and version are answered before the settings are read,
// so they work even when those are wrong.
int RunRecorder(const QStringList& arguments) {
    try {
        const RecorderOptions options = ParseCommandLine(arguments);
        if (options.command == RecorderCommand::Help) {
            PrintText(stdout, UsageText());
            return 0;
        }
        if (options.command == RecorderCommand::Version) {
            PrintText(stdout, QStringLiteral("kanorive-rec " KANORIVE_VERSION "\n"));
            return 0;
        }
        const MachineSettings settings = ReadMachineSettings();
        CheckSettings(settings);
        Catalogue catalogue(settings);
        switch (options.command) {
            case RecorderCommand::Search:
                return SearchCommand(options, catalogue);
            case RecorderCommand::Episodes:
                return EpisodesCommand(options, catalogue);
            case RecorderCommand::Check:
                return CheckCommand(catalogue.http, catalogue.UrlState());
            // Recording is what remains, as help and version have returned above.
            default:
                return RecordCommand(options, catalogue);
        }
    } catch (const UsageError& e) {
        PrintText(stderr, QStringLiteral("kanorive-rec: ") + e.Message() + u'\n');
        return 2;
    } catch (const std::exception& e) {
        PrintText(stderr, QStringLiteral("kanorive-rec: ") + QString::fromUtf8(e.what()) + u'\n');
        return 1;
    }
}

}  // namespace kanorive
