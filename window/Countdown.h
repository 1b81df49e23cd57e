#pragma once

#include <cstdint>

#include <QString>

namespace kanorive {

class PlaybackView;
struct PlaybackState;

// What the window shows after one tick of the countdown.
struct CountdownFace {
    int32_t remaining = 0;  // seconds left, the new remaining-seconds text
    QString hours;          // empty under an hour
    QString minutes;        // 0 to 59, empty under a minute
    QString seconds;        // 0 to 59
    int32_t position = 0;   // progress bar position: the seconds played, within 0 and the maximum
    bool finished = false;  // reached 0: the timer stops
};

// One second off `shown` (the remaining seconds before the tick), never below 0.
CountdownFace CountdownStep(int32_t shown, int32_t maximum);

// The timer's tick: counts the remaining-seconds text down and shows the time left and the progress.
void CountdownTick(PlaybackView& view);

// "Stop": stops and releases the VLC player, if any, and halts the countdown. Everything shown stays.
void StopPlayback(PlaybackState& state, PlaybackView& view);

}  // namespace kanorive
