// `kanorive-rec live record`: a live station recorded now, for a time or to the end of the programme on air.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Errors.h"
#include "playback/Commands.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "recorder/Archive.h"
#include "recorder/Commands.h"
#include "recorder/CoverArt.h"
#include "recorder/LiveGuide.h"
#include "recorder/NameTemplate.h"
#include "recorder/Output.h"
#include "recorder/Progress.h"
#include "recorder/StopSignals.h"
#include "recorder/UsageError.h"

namespace kanorive {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// With less than this left of the plan, a stream that broke off is not opened again.
constexpr auto kShortestReopen = 2s;
constexpr double kCompleteShare = 0.9;
constexpr int32_t kJapanOffsetSeconds = 9 * 3600;

// What is to be recorded, from when to when.
struct LivePlan {
    const LiveArea* area = nullptr;
    const LiveStation* station = nullptr;
    std::optional<LiveEvent> event;  // the programme on air, when the guide says
    QString stationName;             // as the guide names it, else "NHK <station>"
    LocalTime start;                 // now, in Japan's time
    Clock::time_point end;
    int seconds = 0;
};

// Ends ffmpeg once `at` has passed, or once a stop signal came, unless it ended first. ffmpeg acts on its
// first SIGTERM only at the stream's next packet; while it waits for one that does not come, a second SIGTERM
// ends the wait, and a SIGKILL whatever is left. The launcher calls Ended before it reaps ffmpeg, so the pid
// names no other process while this may still signal it.
class Deadline {
public:
    explicit Deadline(Clock::time_point at) : at_(at) {}
    ~Deadline() { Ended(); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    void Started(pid_t pid) {
        std::lock_guard lock(mutex_);
        pid_ = pid;
        watcher_ = std::thread([this] { Watch(); });
    }
    void Ended() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        if (watcher_.joinable()) {
            watcher_.join();
        }
    }
    // Whether it ran until `at` and was ended for it.
    bool Passed() {
        std::lock_guard lock(mutex_);
        return passed_;
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        std::optional<Clock::time_point> asked;  // when ffmpeg was first asked to end
        int signals = 0;
        while (!ended_) {
            const auto now = Clock::now();
            if (!asked && (now >= at_ || Stopping())) {
                asked = now;
                passed_ = now >= at_;
                if (passed_) {
                    ::kill(pid_, SIGTERM);  // a stop signal has sent its own
                }
                signals = 1;
            } else if (asked && signals == 1 && now - *asked >= 1s) {
                ::kill(pid_, SIGTERM);
                signals = 2;
            } else if (asked && signals == 2 && now - *asked >= 3s) {
                ::kill(pid_, SIGKILL);
                signals = 3;
            }
            changed_.wait_for(lock, 100ms);
        }
    }

    const Clock::time_point at_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread watcher_;
    pid_t pid_ = 0;
    bool ended_ = false;
    bool passed_ = false;
};

// One run of ffmpeg copying the live stream into `partPath` until the plan's end by the clock (a live
// stream's own time runs ahead of it by what ffmpeg reads at once when it opens). A part after the first
// starts at the newest segment, to repeat as little as it can. Every packet goes to the file as it comes, so
// a killed ffmpeg loses nothing. Answers the seconds ffmpeg wrote and whether it ran to the plan's end.
std::pair<double, bool> RecordPart(const LivePlan& plan, const RecorderOptions& options,
                                   const QString& ffmpeg, const QString& caFile, const QString& partPath,
                                   bool reopened) {
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-loglevel"),
                          options.verbose ? QStringLiteral("warning") : QStringLiteral("quiet")};
    arguments << StreamInputOptions(plan.station->streamUrl, caFile);
    if (reopened) {
        arguments << QStringLiteral("-live_start_index") << QStringLiteral("-1");
    }
    arguments << QStringLiteral("-i") << plan.station->streamUrl << QStringLiteral("-vn")
              << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-flush_packets")
              << QStringLiteral("1") << QStringLiteral("-f") << QStringLiteral("mpegts")
              << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats")
              << QFileInfo(partPath).absoluteFilePath();
    Deadline deadline(plan.end);
    qint64 micros = 0;
    LaunchHooks hooks;
    hooks.onStarted = [&](pid_t pid) {
        HoldRunning(0, pid);
        deadline.Started(pid);
    };
    hooks.onEnded = [&](pid_t) {
        deadline.Ended();
        ReleaseRunning(0);
    };
    hooks.onOutputLine = [&](const QByteArray& line) {
        if (const std::optional<qint64> out = ProgressMicros(line)) {
            micros = std::max(micros, *out);
        }
    };
    RunHiddenAndWait(ffmpeg, arguments, hooks);
    return {double(micros) / 1e6, deadline.Passed()};
}

// Appends the file at `from` to `to`; false when that cannot be done.
bool Append(QFile& to, const QString& from) {
    QFile part(from);
    if (!part.open(QIODevice::ReadOnly)) {
        return false;
    }
    while (!part.atEnd()) {
        const QByteArray block = part.read(1 << 20);
        if (block.isEmpty() || to.write(block) != block.size()) {
            return false;
        }
    }
    return to.flush();
}

// The live stream into the MPEG-TS file `path` until the plan's end. A stream that breaks off is opened
// again while time is left, each run into a part of its own that is then appended: one file per programme.
StreamFetch RecordLiveStream(const LivePlan& plan, const RecorderOptions& options, const QString& ffmpeg,
                             const QString& caFile, const QString& path) {
    QFile whole(path);
    if (!whole.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return {StreamFetch::End::Failed, QStringLiteral("cannot write the stream: ") + whole.errorString(),
                false};
    }
    double seconds = 0;
    for (int opened = 0; !Stopping(); ++opened) {
        const auto left = plan.end - Clock::now();
        if (left <= 0s || (opened > 0 && left < kShortestReopen)) {
            break;
        }
        if (opened > 0) {
            if (options.verbose) {
                WarnOnStderr(QStringLiteral("the stream of %1 broke off after %2 s; opening it again")
                                 .arg(plan.station->name)
                                 .arg(qRound(seconds)));
            }
            WaitUnlessStopped(1);
        }
        const TemporaryFile part(QFileInfo(path).absolutePath(), u".ts");
        if (part.path.isEmpty()) {
            return {StreamFetch::End::Failed, QStringLiteral("cannot make a file beside the recording"),
                    false};
        }
        const auto [written, toTheEnd] = RecordPart(plan, options, ffmpeg, caFile, part.path, opened > 0);
        seconds += written;
        if (!Append(whole, part.path)) {
            return {StreamFetch::End::Failed,
                    QStringLiteral("cannot write the stream: ") + whole.errorString(), true};
        }
        if (toTheEnd) {
            break;  // as planned, or the stream stopped coming: what there is is judged by its length
        }
    }
    if (Stopping()) {
        return {StreamFetch::End::Failed,
                QStringLiteral("stopped after %1 s of %2 s").arg(qRound(seconds)).arg(plan.seconds), false};
    }
    if (whole.size() == 0) {
        return {StreamFetch::End::Failed, QStringLiteral("nothing came from the stream"), false};
    }
    return {StreamFetch::End::Fetched, {}, false};
}

// The station, the programme on air and the times, from the command line and the guide.
LivePlan Plan(const RecorderOptions& options, Catalogue& catalogue, const LiveConfig& config) {
    LivePlan plan;
    plan.area = &ChosenArea(config, options, catalogue.settings);
    QStringList names;
    for (const LiveStation& station : plan.area->stations) {
        names << station.name;
        if (station.name.compare(options.station, Qt::CaseInsensitive) == 0) {
            plan.station = &station;
        }
    }
    if (!plan.station) {
        throw UsageError(QStringLiteral("%1 has no live station \"%2\"; its stations are %3")
                             .arg(plan.area->area, options.station, names.join(QStringLiteral(", "))));
    }
    const std::map<QString, StationNow> now = FetchNowOnAir(catalogue, config, *plan.area, options.retries);
    if (const auto found = now.find(plan.station->service); found != now.end()) {
        plan.event = found->second.present;
        plan.stationName = found->second.stationName;
    }
    if (plan.stationName.isEmpty()) {
        plan.stationName = QStringLiteral("NHK ") + plan.station->name;
    }
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    plan.start = LocalTime{nowMs, kJapanOffsetSeconds};
    if (options.forSeconds > 0) {
        plan.seconds = options.forSeconds;
    } else {
        if (!plan.event || !plan.event->end) {
            throw Error(
                QStringLiteral("the guide does not say when the programme on air on %1 ends; use --for")
                    .arg(plan.station->name));
        }
        const qint64 endMs =
            plan.event->end->instantMs + (qint64(options.delaySeconds) + options.marginSeconds) * 1000;
        plan.seconds = int((endMs - nowMs) / 1000);  // checked once the archive has had its say
    }
    plan.end = Clock::now() + std::chrono::seconds(plan.seconds);
    return plan;
}

QStringList LiveTags(const LivePlan& plan, const QString& series, const QString& title) {
    const QString artist =
        plan.stationName + u' ' + (plan.area->areaJp.isEmpty() ? plan.area->area : plan.area->areaJp);
    QStringList tags{u"title=" + title,         u"album=" + series,           u"artist=" + artist,
                     u"album_artist=" + artist, u"date=" + plan.start.Date(), QStringLiteral("genre=Radio")};
    if (plan.event && !plan.event->description.isEmpty()) {
        tags << u"comment=" + plan.event->description;
    }
    return tags;
}

// The file-name fields of the recording: the programme on air, or the station when the guide says nothing.
NameFields FieldsOf(const LivePlan& plan) {
    NameFields fields;
    fields.series = plan.event
                        ? (plan.event->seriesName.isEmpty() ? plan.event->name : plan.event->seriesName)
                        : plan.stationName;
    fields.title = plan.event ? plan.event->name : plan.stationName;
    fields.date = plan.start.Date();
    fields.time = plan.start.HourMinute();
    fields.id = plan.event ? plan.event->id : QString();
    fields.site = plan.event ? plan.event->seriesId : QString();
    return fields;
}

// Records the plan into `path` with the cover art at `cover` (may be empty); answers why it failed, or empty.
QString RecordPlan(const LivePlan& plan, const RecorderOptions& options, const NameFields& fields,
                   const QString& ffmpeg, const QString& caFile, const QString& path, const QString& cover) {
    RecordingRequest request;
    request.ffmpegPath = ffmpeg;
    request.url = plan.station->streamUrl;
    request.caFile = caFile;
    request.targetPath = path;
    request.metadata = LiveTags(plan, fields.series, fields.title);
    request.showWarnings = options.verbose;
    request.extraArguments = {QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                              QStringLiteral("-nostats")};
    if (!cover.isEmpty()) {
        request.finish = [&cover](const QString& file) { return EmbedCoverArt(file, cover); };
    }
    // The length written is ffmpeg's own account of the file it copies the parts into.
    qint64 writtenMicros = -1;
    request.hooks.onStarted = [](pid_t pid) { HoldRunning(0, pid); };
    request.hooks.onEnded = [](pid_t) { ReleaseRunning(0); };
    request.hooks.onOutputLine = [&](const QByteArray& line) {
        if (const std::optional<qint64> micros = ProgressMicros(line)) {
            writtenMicros = std::max(writtenMicros, *micros);
        }
    };
    request.fetchStream = [&](const QString& streamPath) {
        return RecordLiveStream(plan, options, ffmpeg, caFile, streamPath);
    };
    request.verify = [&](const QString&) -> QString {
        if (double(writtenMicros) < kCompleteShare * 1e6 * plan.seconds) {
            return QStringLiteral("truncated: %1 s of %2 s")
                .arg(std::max<qint64>(0, writtenMicros) / 1000000)
                .arg(plan.seconds);
        }
        return QString();
    };
    const RecordingOutcome outcome = RecordStream(request);
    return outcome.kept ? QString() : outcome.failure;
}

}  // namespace

int LiveRecordCommand(const RecorderOptions& options, Catalogue& catalogue) {
    const QDateTime runStart = QDateTime::currentDateTimeUtc();
    CatchStopSignals();
    const LiveConfig config = FetchLiveConfig(catalogue, options.retries);
    const LivePlan plan = Plan(options, catalogue, config);
    const QString ffmpeg = FindTool(QStringLiteral("ffmpeg"));
    const bool madeOutputFolder = PrepareOutputFolder(options.outputDir);
    Archive archive(options.noArchive ? QString() : options.archivePath);
    try {
        archive.Open(true);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }

    const QString eventId = plan.event && options.untilEnd ? plan.event->id : QString();
    const NameFields fields = FieldsOf(plan);
    const QString shown = ExpandNameTemplate(options.nameTemplate, fields);
    const QString path = QDir::cleanPath(QDir(options.outputDir).absoluteFilePath(shown));
    ProgressBoard board(false, options.quiet);
    if (!eventId.isEmpty() && archive.Contains(eventId)) {
        board.Result(QStringLiteral("skipped   %1: recorded before").arg(PrintableText(fields.title)), false);
        return 0;
    }
    if (plan.seconds <= 0) {
        throw Error(QStringLiteral("the programme on air on %1 has ended").arg(plan.station->name));
    }

    OutputFolders folders(options.outputDir, runStart);
    QString failure = folders.Prepare(path);
    if (failure.isEmpty()) {
        const QTemporaryDir coverDir;
        const QString cover = plan.event ? FetchCoverArt(catalogue, plan.event->eyecatchUrl, fields.series,
                                                         coverDir.path(), 0, board)
                                         : QString();
        failure = RecordPlan(plan, options, fields, ffmpeg, catalogue.settings.caFile, path, cover);
        if (failure.isEmpty() && !eventId.isEmpty()) {
            try {
                archive.Append(eventId, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), path);
            } catch (const Error& e) {
                failure = QStringLiteral("recorded, but not kept in the archive: ") + e.Message();
            }
        }
    }
    if (failure.isEmpty()) {
        board.Result(
            QStringLiteral("recorded  %1").arg(PrintableText(QDir(options.outputDir).filePath(shown))),
            false);
    } else {
        board.Result(
            QStringLiteral("failed    %1: %2").arg(PrintableText(fields.title), PrintableText(failure)),
            true);
    }
    folders.RemoveEmptyMade();
    if (madeOutputFolder) {
        ::rmdir(QFile::encodeName(options.outputDir).constData());
    }
    if (const int signalNumber = StopSignal()) {
        return 128 + signalNumber;
    }
    return failure.isEmpty() ? 0 : 1;
}

}  // namespace kanorive
