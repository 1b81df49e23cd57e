// `kanorive-rec live record`: a live station recorded now, for a time or to the end of the programme on air.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "archive/Archive.h"
#include "catalogue/FailureAdvice.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "hls/Variant.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "playback/Commands.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "recording/NameTemplate.h"
#include "recording/Output.h"
#include "recording/Progress.h"
#include "recording/RecordingTry.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long after the plan's end a recording may go on to make up the time its stream took to open or to
// come back after it broke off; past it, what there is is judged by its length.
constexpr auto kLateEndAllowance = 10s;
// How far short of its `-t` ffmpeg may stop: the last packet's length, and then some.
constexpr double kPacketAllowance = 0.25;

// One run of ffmpeg copying `seconds` of the live stream into `partPath`, ended by the clock at the latest
// kLateEndAllowance after the plan's end. Every part starts at the newest segment, so that the recording
// lasts what was asked (and a part after the first repeats as little as it can); it may begin up to one
// segment earlier. It is the stream's own time that is counted, so that the seconds ffmpeg takes to open the
// stream are not lost from the end. Every packet goes to the file as it comes, so a killed ffmpeg loses
// nothing. Answers the seconds ffmpeg wrote and whether it ran to the end of the plan.
std::pair<double, bool> RecordPart(const LivePlan& plan, double seconds, const RunOptions& options,
                                   const QString& ffmpeg, const QString& caFile, const QString& url,
                                   const QString& partPath, size_t slot,
                                   const std::function<void()>& onProgress) {
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-loglevel"),
                          options.verbose ? QStringLiteral("warning") : QStringLiteral("quiet")};
    arguments << StreamInputOptions(url, caFile);
    arguments << QStringLiteral("-live_start_index") << QStringLiteral("-1");
    arguments << QStringLiteral("-i") << url << QStringLiteral("-vn") << QStringLiteral("-c")
              << QStringLiteral("copy") << QStringLiteral("-t") << QString::number(seconds, 'f', 3)
              << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("-f")
              << QStringLiteral("mpegts") << QStringLiteral("-progress") << QStringLiteral("pipe:1")
              << QStringLiteral("-nostats") << QFileInfo(partPath).absoluteFilePath();
    const Clock::time_point latestEnd = plan.end + kLateEndAllowance;
    qint64 micros = 0;
    LaunchHooks hooks;
    hooks.onStarted = [slot](pid_t pid) { HoldRunning(slot, pid); };
    // Before ffmpeg is reaped, so that a stop signal never reaches another process given its pid.
    hooks.onEnded = [slot](pid_t) { ReleaseRunning(slot); };
    hooks.endWhen = [latestEnd]() -> EndRequest {
        if (Clock::now() >= latestEnd) {
            return {EndRequest::Action::End, {}};
        }
        // The stop signal's handler has sent ffmpeg its SIGTERM through the job slot.
        return {Stopping() ? EndRequest::Action::Escalate : EndRequest::Action::None, {}};
    };
    hooks.onOutputLine = [&](const QByteArray& line) {
        if (const std::optional<qint64> out = ProgressMicros(line)) {
            micros = std::max(micros, *out);
            onProgress();
        }
    };
    const LaunchResult result = RunHiddenAndWait(ffmpeg, arguments, hooks);
    const bool endedByTheClock = result.endedBy.action == EndRequest::Action::End;
    const double written = double(micros) / 1e6;
    // ffmpeg stops a packet short of `-t`.
    return {written, endedByTheClock || written >= seconds - kPacketAllowance};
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
// `streamUrl` becomes the address ffmpeg reads.
StreamFetch RecordLiveStream(const LivePlan& plan, const RunOptions& options, const QString& ffmpeg,
                             const QString& caFile, const QString& path, size_t slot, QString& streamUrl) {
    QFile whole(path);
    if (!whole.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return {StreamFetch::End::Failed,
                Failure::Lasting(Text::tr("cannot write the stream: %1").arg(whole.errorString()))};
    }
    // The parts are appended only as each ends, so the whole file is touched meanwhile: another run writing
    // into this folder would otherwise take a long recording's file for a killed run's leftover.
    auto touched = Clock::now();
    const auto touch = [&] {
        if (Clock::now() - touched >= 10s) {
            touched = Clock::now();
            ::futimens(whole.handle(), nullptr);
        }
    };
    // The variant a catch-up recording would take, chosen once for every part.
    const StreamForFfmpeg stream =
        ChooseStreamForFfmpeg(plan.station->streamUrl, MachineSettings{{}, false, caFile, {}}, StopFlag());
    if (!stream.failure.isEmpty()) {
        return {StreamFetch::End::Failed, Failure::Lasting(stream.failure)};
    }
    streamUrl = stream.url;
    double seconds = 0;
    for (int opened = 0; !Stopping(); ++opened) {
        const double left = double(plan.seconds) - seconds;
        if (left <= 0 || Clock::now() >= plan.end + kLateEndAllowance ||
            (opened > 0 && left < double(kShortestReopen.count()))) {
            break;
        }
        if (opened > 0) {
            if (options.verbose) {
                WarnOnStderr(Text::tr("the stream of %1 broke off after %2 s; opening it again")
                                 .arg(plan.station->name)
                                 .arg(qRound(seconds)));
            }
            WaitUnlessStopped(1);
        }
        const TemporaryFile part(QFileInfo(path).absolutePath(), u".ts");
        if (part.path.isEmpty()) {
            return {StreamFetch::End::Failed,
                    Failure::Lasting(Text::tr("cannot make a file beside the recording"))};
        }
        const auto [written, toTheEnd] =
            RecordPart(plan, left, options, ffmpeg, caFile, stream.url, part.path, slot, touch);
        seconds += written;
        if (!Append(whole, part.path)) {
            return {StreamFetch::End::Failed,
                    Failure::Passing(Text::tr("cannot write the stream: %1").arg(whole.errorString()))};
        }
        if (toTheEnd) {
            break;  // as planned, or the stream stopped coming: what there is is judged by its length
        }
    }
    if (Stopping() && !(options.keepPartial && whole.size() > 0)) {
        return {
            StreamFetch::End::Failed,
            Failure::Lasting(Text::tr("stopped after %1 s of %2 s").arg(qRound(seconds)).arg(plan.seconds))};
    }
    if (whole.size() == 0) {
        return {StreamFetch::End::Failed, Failure::Lasting(Text::tr("nothing came from the stream"))};
    }
    return {StreamFetch::End::Fetched};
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
    FillStartFields(fields, plan.start);
    fields.id = plan.event ? plan.event->id : QString();
    fields.site = plan.event ? plan.event->seriesId : QString();
    return fields;
}

// `name` with " (partial)" before its extension.
QString PartialName(const QString& name) {
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return name.left(name.size() - suffix.size()) + QStringLiteral(" (partial)") + suffix;
}

// Renames the recording at `path` (shown as `shown`) to its partial name, unless a file has that name;
// answers the name it is shown by.
QString KeepAsPartial(const QString& path, const QString& shown) {
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(PartialName(path));
    // link(2) never replaces a file of that name, as rename(2) would.
    if (::link(from.constData(), to.constData()) != 0) {
        WarnOnStderr(Text::tr("the stopped recording is kept as \"%1\": %2")
                         .arg(PrintableText(shown), qt_error_string(errno)));
        return shown;
    }
    ::unlink(from.constData());
    return PartialName(shown);
}

// Records the plan into `path` with the cover art at `cover` (may be empty); answers why it failed, or empty.
// `stopped` tells whether a signal ended the stream early (what it recorded is kept with --keep-partial);
// `streamUrl` becomes the address ffmpeg read.
QString RecordPlan(const LivePlan& plan, const RunOptions& options, const NameFields& fields,
                   const QString& ffmpeg, const QString& caFile, const QString& path, const QString& cover,
                   size_t slot, bool& stopped, QString& streamUrl) {
    RecordingTry recording;
    recording.ffmpegPath = ffmpeg;
    recording.url = plan.station->streamUrl;
    recording.caFile = caFile;
    recording.targetPath = path;
    recording.tags = LiveTags(plan, fields.series, fields.title);
    recording.coverPath = cover;
    if (plan.event) {
        recording.notes = plan.event->notes;  // the cast, the music and the genre, as the guide gives them
    }
    recording.verbose = options.verbose;
    recording.slot = slot;
    recording.seconds = plan.seconds;  // ffmpeg's length is its account of the file it copies the parts into
    // With --keep-partial the copy into the file is not ended by a signal: it is what is kept.
    recording.endsOnStop = !options.keepPartial;
    stopped = false;
    recording.keptShort = [&] { return stopped; };
    recording.fetchStream = [&](const QString& streamPath) {
        StreamFetch fetch = RecordLiveStream(plan, options, ffmpeg, caFile, streamPath, slot, streamUrl);
        stopped = Stopping();
        return fetch;
    };
    const RecordingOutcome outcome = RunRecordingTry(recording);
    return outcome.kept ? QString() : outcome.failure.Reason();
}

// The plain words for a failed try: the stream's address asked once, its failure explained; empty when it
// answers.
QString StreamAdvice(HttpClient& http, const QString& url) {
    const HttpFailure failure = AskStreamAddress(http, url);
    return failure ? FailureAdviceFor(failure, url.toStdString(), Fetched::LiveStream) : QString();
}

}  // namespace

LiveWindow WindowOf(const LiveEvent& event, const RunOptions& options) {
    const qint64 delayMs = qint64(options.delaySeconds) * 1000;
    const qint64 marginMs = qint64(options.marginSeconds) * 1000;
    return {event.start ? event.start->instantMs + delayMs - marginMs : 0,
            event.end ? event.end->instantMs + delayMs + marginMs : 0};
}

QString ProgrammeRefusal(const LiveEvent& event, const RunOptions& options, qint64 nowMs,
                         qint64 latestStartMs) {
    if (!event.start || !event.end) {
        return Text::tr("the guide gives it no start or no end");
    }
    const qint64 start = event.start->instantMs;
    const qint64 end = event.end->instantMs;
    if (end <= start) {
        return Text::tr("the guide has it end (%1) before it starts (%2)")
            .arg(event.end->Iso(), event.start->Iso());
    }
    if (end - start > kLongestProgrammeMs) {
        return Text::tr("the guide has it last from %1 to %2, longer than the 24 hours a recording may last")
            .arg(event.start->Iso(), event.end->Iso());
    }
    if (WindowOf(event, options).toMs <= nowMs) {
        return Text::tr("it ended at %1").arg(event.end->Iso());
    }
    if (start > latestStartMs) {
        return Text::tr("it starts at %1, too far ahead for the guide to be trusted").arg(event.start->Iso());
    }
    return {};
}

QString DatedSlotText(const LiveEvent& event) {
    if (!event.start || !event.end) {
        return SlotText(event);
    }
    const QString from = event.start->DateHourMinute();
    const QString to = event.end->DateHourMinute();
    return from + u'-' + (to.left(10) == from.left(10) ? to.mid(11) : to) + u' ' + event.name;
}

QString StationNameOr(const QString& guideName, const LiveStation& station) {
    return guideName.isEmpty() ? QStringLiteral("NHK ") + station.name : guideName;
}

LivePlan PlanForEvent(const LiveArea& area, const LiveStation& station, const QString& stationName,
                      const LiveEvent& event, const RunOptions& options) {
    LivePlan plan;
    plan.area = &area;
    plan.station = &station;
    plan.event = event;
    plan.stationName = StationNameOr(stationName, station);
    const LocalTime now = JapanNow();
    plan.start = event.start ? LocalTime{event.start->instantMs, kJapanOffsetSeconds} : now;
    // In whole seconds rounded up: a second cut off the window would be cut off the programme's end.
    const qint64 leftMs = WindowOf(event, options).toMs - now.instantMs;
    plan.seconds = leftMs > 0 ? (leftMs + 999) / 1000 : 0;
    plan.end = Clock::now() + std::chrono::seconds(std::max<qint64>(0, plan.seconds));
    return plan;
}

const LiveStation& StationNamed(const LiveArea& area, const QString& name) {
    QStringList names;
    for (const LiveStation& station : area.stations) {
        if (station.name.compare(name, Qt::CaseInsensitive) == 0) {
            return station;
        }
        names << station.name;
    }
    throw UsageError(Text::tr("%1 has no live station \"%2\"; its stations are %3")
                         .arg(area.area, name, names.join(QStringLiteral(", "))));
}

void OpenForRecording(Archive& archive) {
    try {
        archive.Open(true);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
}

void WaitUntilOrStopped(qint64 epochMs) {
    while (!Stopping() && QDateTime::currentMSecsSinceEpoch() < epochMs) {
        const qint64 left = epochMs - QDateTime::currentMSecsSinceEpoch();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<qint64>(left, 1, 200)));
    }
}

bool RecordLive(const LivePlan& plan, const RunOptions& options, Catalogue& catalogue, OutputFolders& folders,
                Archive& archive, ProgressBoard& board, size_t slot, bool keepEvent) {
    const QString eventId = plan.event && keepEvent ? plan.event->id : QString();
    const NameFields fields = FieldsOf(plan);
    QString shown = ExpandNameTemplate(options.nameTemplate, fields);
    const QString path = QDir::cleanPath(QDir(options.outputDir).absoluteFilePath(shown));
    QString failure = folders.Prepare(path);
    QString advice;  // the failure in plain words
    if (failure.isEmpty()) {
        const QTemporaryDir coverDir;
        const QString cover = plan.event ? FetchCoverArt(catalogue, plan.event->eyecatchUrl, fields.series,
                                                         coverDir.path(), int(slot), board)
                                         : QString();
        bool stopped = false;
        QString streamUrl = plan.station->streamUrl;
        failure = RecordPlan(plan, options, fields, FindTool(QStringLiteral("ffmpeg")),
                             catalogue.settings.caFile, path, cover, slot, stopped, streamUrl);
        if (!failure.isEmpty() && !stopped && !Stopping()) {
            advice = StreamAdvice(*catalogue.http, streamUrl);
        }
        if (failure.isEmpty() && stopped) {
            shown = KeepAsPartial(path, shown);
        } else if (failure.isEmpty() && !eventId.isEmpty()) {
            failure =
                KeepInArchive(archive,
                              ArchiveEntry{eventId, {}, path, fields.series, plan.start.Iso(), fields.title})
                    .Reason();
        }
    }
    if (failure.isEmpty()) {
        board.Result(Text::tr("recorded  %1").arg(PrintableText(QDir(options.outputDir).filePath(shown))),
                     false);
    } else {
        board.Failed(fields.title, failure, advice);
    }
    return failure.isEmpty();
}

}  // namespace kanorive
