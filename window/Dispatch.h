#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include <QString>

namespace kanorive {

class PlaybackView;
struct PlaybackState;

// The episode list's double-click: starts the episode on the selected line in the chosen mode. Nothing
// happens without a selected line or when its episode number has no entry in the tables. In every mode the
// countdown is reset to `durationSec`; then the episode is recorded by ffmpeg on a thread of its own, played
// by ffplay (waiting on this thread until it ends) or played in process by VLC with the countdown started.
void DispatchEpisode(PlaybackState& state, std::span<const QString> episodeTitles,
                     std::span<const QString> episodeStreamURLs, int32_t durationSec, PlaybackView& view);

// The three modes, for the episode in state.CurStreamURL and state.CurTitle.
void StartRecording(PlaybackState& state, PlaybackView& view);
void PlayWithFFplay(const PlaybackState& state, PlaybackView& view);
void PlayWithVlc(PlaybackState& state, PlaybackView& view);

// Recordings started and not yet ended, counting one until its end has been shown (or dropped because its
// window is gone).
int RunningRecordings();

// While one lives, no recording goes on: each running ffmpeg is sent one SIGTERM, so that its recording fails
// and removes its unfinished file, and a recording started meanwhile starts no ffmpeg. Made when the program
// ends, before it waits for the recordings.
class RecordingsEnd {
public:
    RecordingsEnd();
    ~RecordingsEnd();
    RecordingsEnd(const RecordingsEnd&) = delete;
    RecordingsEnd& operator=(const RecordingsEnd&) = delete;
};

// Runs the calling thread's events until every recording has ended and its end has been shown; false when
// `timeout` passed first. Call it on the thread of the views' UiContext.
bool WaitForRecordings(std::chrono::milliseconds timeout);

}  // namespace kanorive
