/*
 * Keeps the countdown in the displayed text itself: a tick parses the remaining seconds from the
 * view, takes one off and writes the result back for the next tick to read. Stopping halts the
 * timer and leaves that text alone.
 */
#include "window/Countdown.h"

#include <algorithm>

#include "window/PlaybackState.h"
#include "window/PlaybackView.h"

namespace kanorive {

CountdownFace CountdownStep(int32_t shown, int32_t maximum) {
    CountdownFace face;
    // With 3725 shown, 3724 are left: 1 hour, 3724 / 60 % 60 = 2 minutes and 4 seconds. Both 1 and
    // 0 shown give 0, which finishes.
    const int32_t secs = shown > 0 ? shown - 1 : 0;
    face.remaining = secs;
    if (secs >= 3600) {
        face.hours = QString::number(secs / 3600);
    }
    if (secs >= 60) {
        face.minutes = QString::number(secs / 60 % 60);
    }
    face.seconds = QString::number(secs % 60);
    // 64 bits: a negative maximum minus a large remainder would overflow 32.
    const int64_t played = int64_t{maximum} - secs;
    // std::clamp needs a lower bound no greater than the upper, so a negative maximum is raised to
    // 0 and the position is then 0.
    face.position = static_cast<int32_t>(std::clamp<int64_t>(played, 0, std::max<int32_t>(maximum, 0)));
    face.finished = secs == 0;
    return face;
}

void CountdownTick(PlaybackView& view) {
    bool ok = false;
    const int32_t shown = view.RemainingText().toInt(&ok);
    if (!ok) {
        // Only the application writes the text; should it ever hold something else, the countdown is over.
        view.SetTimerEnabled(false);
        return;
    }
    const CountdownFace face = CountdownStep(shown, view.ProgressMaximum());
    view.SetProgressPosition(face.position);
    view.SetHoursText(face.hours);
    view.SetMinutesText(face.minutes);
    view.SetSecondsText(face.seconds);
    if (face.finished) {
        view.SetTimerEnabled(false);
    }
    view.SetRemainingText(QString::number(face.remaining));
}

void StopPlayback(PlaybackState& state, PlaybackView& view) {
    if (state.Player) {
        StopVlcMedia(*state.Player);
    }
    view.SetTimerEnabled(false);
}

}  // namespace kanorive
