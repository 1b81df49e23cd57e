#include "window/Dispatch.h"

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include "core/Translation.h"
#include "hls/Variant.h"
#include "playback/Commands.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "playback/StreamAddress.h"
#include "playback/VlcPlayer.h"
#include "window/HandlerWait.h"
#include "window/PlaybackState.h"
#include "window/PlaybackView.h"

namespace kanorive {
namespace {

// Counts recordings from their start until their end has been handled. Never destroyed: a recording thread
// can outlive everything else when the application exits while ffmpeg runs.
struct RecordingCount {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int ends = 0;  // RecordingsEnd objects alive
    // Each ffmpeg from its start until it has ended (and before its pid is released), with its recording's
    // flag that it was stopped. Signalled under the mutex, so never after its pid could name another process.
    std::map<pid_t, std::shared_ptr<std::atomic<bool>>> ffmpegs;
};

RecordingCount& Recordings() {
    static auto* count = new RecordingCount;
    return *count;
}

// Held by a recording until its end has been shown or thrown away with the window it was meant for.
class RecordingTicket {
public:
    RecordingTicket() {
        std::lock_guard lock(Recordings().mutex);
        ++Recordings().running;
    }
    ~RecordingTicket() {
        {
            std::lock_guard lock(Recordings().mutex);
            --Recordings().running;
        }
        Recordings().changed.notify_all();
    }
    RecordingTicket(const RecordingTicket&) = delete;
    RecordingTicket& operator=(const RecordingTicket&) = delete;
};

bool Ending() {
    std::lock_guard lock(Recordings().mutex);
    return Recordings().ends > 0;
}

// Follows one recording's ffmpeg so that RecordingsEnd can stop it; one that starts while the program ends
// is stopped at once. Either way it gets exactly one SIGTERM.
void FollowFFmpeg(LaunchHooks& hooks, const std::shared_ptr<std::atomic<bool>>& stopped) {
    hooks.onStarted = [stopped](pid_t pid) {
        std::lock_guard lock(Recordings().mutex);
        if (Recordings().ends > 0) {
            stopped->store(true);
            ::kill(pid, SIGTERM);
        } else {
            Recordings().ffmpegs.emplace(pid, stopped);
        }
    };
    hooks.onEnded = [](pid_t pid) {
        std::lock_guard lock(Recordings().mutex);
        Recordings().ffmpegs.erase(pid);
    };
}

// The way back to the user-interface thread. A recording thread may end after the window is gone, so it posts
// only while the window's context object still lives, and the check and the post are one step under the lock
// that the context's destruction takes too.
struct UiLink {
    std::mutex mutex;
    QObject* context = nullptr;
    bool alive = false;
    QMetaObject::Connection watch;
};

std::shared_ptr<UiLink> LinkTo(QObject* context) {
    auto link = std::make_shared<UiLink>();
    if (context == nullptr) {
        return link;
    }
    link->context = context;
    link->alive = true;
    link->watch = QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr<UiLink>(link)] {
        if (const auto l = weak.lock()) {
            std::lock_guard lock(l->mutex);
            l->alive = false;
        }
    });
    return link;
}

void NotifyRecordingEnd(PlaybackView& view, const RecordingOutcome& outcome, const QString& title) {
    if (outcome.kept) {
        view.NotifyDesktop(Text::tr("Recorded: %1").arg(title), QFileInfo(outcome.path).absoluteFilePath());
    } else if (!outcome.refused && !outcome.launch.started) {
        view.NotifyDesktop(Text::tr("Not recorded: %1").arg(title), Text::tr("ffmpeg could not be started."));
    } else {
        view.NotifyDesktop(Text::tr("Recording failed: %1").arg(title), outcome.failure.Reason());
    }
}

void ShowRecordingEnd(PlaybackView& view, const RecordingOutcome& outcome, const QString& title) {
    NotifyRecordingEnd(view, outcome, title);
    if (!outcome.refused && !outcome.launch.started) {
        // Fixed text: "exec error" is the message users know for a program that could not start.
        view.ShowMessage(QStringLiteral("exec error"));
        view.ShowMessage(Text::tr("Recording \"%1\" was not made: ffmpeg could not be started.").arg(title));
    } else if (!outcome.kept) {
        view.ShowMessage(Text::tr("Recording \"%1\" failed: %2.").arg(title, outcome.failure.Reason()));
    }
    // Other recordings keep the indicators on; this one counts as running until its end has been shown.
    if (RunningRecordings() > 1) {
        return;
    }
    view.SetRecordingStatus(QString());
    view.SetBusy(false);
}

// Shows why nothing starts for an address that may not reach the players; true when it did.
bool RefusedUnplayable(const QString& url, const QString& title, PlaybackView& view) {
    if (IsPlayableStreamAddress(url)) {
        return false;
    }
    view.ShowMessage(NoPlayableStreamMessage(title));
    return true;
}

RecordingRequest RecordingOf(const PlaybackState& state) {
    RecordingRequest request;
    request.ffmpegPath = state.FFmpegPath;
    request.url = state.CurStreamURL;
    request.caFile = state.CaFile;
    // In the working directory, whatever the title holds.
    request.targetPath = QStringLiteral("./") + RecordingFileName(state.CurTitle);
    request.metadata = QStringList{QStringLiteral("title=") + state.CurTitle};
    return request;
}

// Records on the calling thread. ffmpeg would take the first of equal audio streams, the poorest variant
// where it is listed first: it reads the variant the recorder takes instead.
RecordingOutcome RecordChosenVariant(RecordingRequest request) {
    const StreamForFfmpeg stream =
        ChooseStreamForFfmpeg(request.url, MachineSettings{{}, false, request.caFile, {}}, nullptr);
    if (!stream.failure.isEmpty()) {
        RecordingOutcome outcome;
        outcome.failure = Failure::Lasting(stream.failure);
        return outcome;
    }
    request.url = stream.url;
    return RecordStream(request);
}

}  // namespace

void DispatchEpisode(PlaybackState& state, std::span<const QString> episodeTitles,
                     std::span<const QString> episodeStreamURLs, int32_t durationSec, PlaybackView& view) {
    const int line = view.SelectedEpisodeLine();
    if (line < 0) {
        return;
    }
    const int episode = view.EpisodeNumberOfLine(line);
    if (episode < 0 || static_cast<size_t>(episode) >= episodeTitles.size()) {
        return;
    }
    const auto index = static_cast<size_t>(episode);
    // A listed episode without an address, also one beyond the table of addresses, starts nothing.
    const QString url = index < episodeStreamURLs.size() ? episodeStreamURLs[index] : QString();
    if (RefusedUnplayable(url, episodeTitles[index], view)) {
        return;
    }
    state.CurStreamURL = url;
    state.CurTitle = episodeTitles[index];
    view.SetRemainingText(QString::number(durationSec));
    view.SetProgressMaximum(durationSec);

    if (view.RecordChecked()) {
        StartRecording(state, view);
    } else if (view.FFplayChecked()) {
        PlayWithFFplay(state, view);
    } else {
        PlayWithVlc(state, view);
    }
}

void StartRecording(PlaybackState& state, PlaybackView& view) {
    if (RefusedUnplayable(state.CurStreamURL, state.CurTitle, view)) {
        return;
    }
    // The program is ending: nothing more is recorded, and there is nobody left to tell.
    if (Ending()) {
        return;
    }
    RecordingRequest request = RecordingOf(state);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    FollowFFmpeg(request.hooks, stopped);
    // However ffmpeg ended after its SIGTERM, what it wrote is not the whole programme.
    request.verify = [stopped](const QString&) {
        return stopped->load() ? Text::tr("the recording was stopped as Kanorive ended") : QString();
    };
    // ffmpeg writes a temporary file beside the target first; its name is only known on the thread.
    state.FFmpegArgs = RecordingArguments(request, request.targetPath);
    view.SetRecordingStatus(Text::tr("Start"));
    view.SetBusy(true);

    auto ticket = std::make_shared<RecordingTicket>();
    std::thread([request = std::move(request), title = state.CurTitle, link = LinkTo(view.UiContext()),
                 view = &view, ticket]() mutable {
        RecordingOutcome result;
        if (Ending()) {
            // Asked for just before the program began to end; the rest is refused when ffmpeg starts.
            result.refused = true;
            result.failure = Failure::Lasting(Text::tr("Kanorive is ending"));
        } else {
            result = RecordChosenVariant(std::move(request));
        }
        {
            std::lock_guard lock(link->mutex);
            if (link->alive) {
                // The view lives as long as its context; a call still queued when the context goes is
                // dropped.
                QMetaObject::invokeMethod(
                    link->context,
                    [view, result, title = std::move(title), link, ticket] {
                        QObject::disconnect(link->watch);
                        // Not in the middle of a handler that waits for a request or ffplay.
                        RunBetweenHandlers(link->context, [view, result, title, ticket] {
                            ShowRecordingEnd(*view, result, title);
                        });
                    },
                    Qt::QueuedConnection);
            }
        }
        ticket.reset();
    }).detach();
}

void PlayWithFFplay(const PlaybackState& state, PlaybackView& view) {
    if (RefusedUnplayable(state.CurStreamURL, state.CurTitle, view)) {
        return;
    }
    const QStringList arguments = FFplayArguments(state.FFplayArgs, state.CurStreamURL, state.CaFile);
    LaunchResult result;
    view.WaitForProgram([&] { result = RunAndWait(state.FFplayPath, arguments); });
    if (!result.started) {
        view.ShowMessage(QStringLiteral("exec error"));
    }
}

void PlayWithVlc(PlaybackState& state, PlaybackView& view) {
    // libvlc 3 takes any location, and stopping a player made for an empty or relative one crashes it.
    if (RefusedUnplayable(state.CurStreamURL, state.CurTitle, view)) {
        return;
    }
    view.SetStopEnabled(true);
    // Two programmes never play at once, and no player is left where Stop cannot reach it.
    if (state.Player) {
        StopVlcMedia(*state.Player);
        state.Player.reset();
    }
    auto player = std::make_unique<VlcPlayer>();
    OpenVlcMedia(*player, state.CurStreamURL.toStdString(),
                 [&view](const QString& text) { view.ShowMessage(text); });
    state.Player = std::move(player);
    PlayVlcMedia(*state.Player);
    // Without a player nothing plays, so nothing is counted down.
    if (state.Player->MediaPlayer != nullptr) {
        view.SetTimerEnabled(true);
    }
}

RecordingsEnd::RecordingsEnd() {
    std::lock_guard lock(Recordings().mutex);
    ++Recordings().ends;
    for (const auto& [pid, stopped] : Recordings().ffmpegs) {
        stopped->store(true);
        ::kill(pid, SIGTERM);
    }
    Recordings().ffmpegs.clear();
}

RecordingsEnd::~RecordingsEnd() {
    std::lock_guard lock(Recordings().mutex);
    --Recordings().ends;
}

int RunningRecordings() {
    std::lock_guard lock(Recordings().mutex);
    return Recordings().running;
}

bool WaitForRecordings(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    RecordingCount& count = Recordings();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        std::unique_lock lock(count.mutex);
        if (count.running == 0) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        // Woken when a recording's end is handled or thrown away; the short bound lets its queued end run.
        count.changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                         deadline - now, std::chrono::milliseconds(20)));
    }
}

}  // namespace kanorive
