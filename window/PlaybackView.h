#pragma once

#include <functional>

#include <QString>

class QObject;

namespace kanorive {

// What playback needs of the window. The window implements it; tests can drive playback through it without
// one.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;

    virtual void ShowMessage(const QString& text) = 0;

    // The selected line of the episode list, -1 when none, and the episode number the line was added for.
    virtual int SelectedEpisodeLine() const = 0;
    virtual int EpisodeNumberOfLine(int line) const = 0;

    virtual bool RecordChecked() const = 0;  // "Record"
    virtual bool FFplayChecked() const = 0;  // "ffplay"

    // The countdown's state is the text of the remaining-seconds label.
    virtual QString RemainingText() const = 0;
    virtual void SetRemainingText(const QString& text) = 0;
    virtual void SetHoursText(const QString& text) = 0;
    virtual void SetMinutesText(const QString& text) = 0;
    virtual void SetSecondsText(const QString& text) = 0;

    virtual int ProgressMaximum() const = 0;
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;

    virtual void SetRecordingStatus(const QString& text) = 0;
    // The busy indicator: animating and shown, or stopped and hidden.
    virtual void SetBusy(bool busy) = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    virtual void SetTimerEnabled(bool enabled) = 0;

    // A desktop notification, for the end of a recording; without a desktop, none.
    virtual void NotifyDesktop(const QString& /*summary*/, const QString& /*body*/) {}

    // Runs `wait`, which returns when an outside program has ended. The window keeps painting meanwhile and
    // takes no input; without a window it simply runs here.
    virtual void WaitForProgram(const std::function<void()>& wait) { wait(); }

    // Lives on the user-interface thread; recording threads hand back their results through queued calls.
    virtual QObject* UiContext() = 0;
};

}  // namespace kanorive
