#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "window/PlaybackView.h"

namespace kanorive::test {

// A PlaybackView without a window: keeps what the window would show and logs every change in order, e.g.
// "message:exec error", "status:Start", "busy:1", "timer:0". Use it on the thread that runs the test;
// recording ends arrive through its context object like they would through the window.
class FakeView : public PlaybackView {
public:
    FakeView();
    ~FakeView() override;
    FakeView(const FakeView&) = delete;
    FakeView& operator=(const FakeView&) = delete;

    void ShowMessage(const QString& text) override;
    int SelectedEpisodeLine() const override;
    int EpisodeNumberOfLine(int line) const override;
    bool RecordChecked() const override;
    bool FFplayChecked() const override;
    QString RemainingText() const override;
    void SetRemainingText(const QString& text) override;
    void SetHoursText(const QString& text) override;
    void SetMinutesText(const QString& text) override;
    void SetSecondsText(const QString& text) override;
    int ProgressMaximum() const override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetRecordingStatus(const QString& text) override;
    void SetBusy(bool busy) override;
    void SetStopEnabled(bool enabled) override;
    void SetTimerEnabled(bool enabled) override;
    QObject* UiContext() override;

    enum class Mode { Vlc, FFplay, Record };

    // Set by the test: the list's lines and which one is selected.
    QList<int> lineEpisodes;  // the episode number of each line
    int selectedLine = -1;
    Mode mode = Mode::Vlc;

    // What the window shows.
    QStringList messages;
    QString remaining;
    QString hours;
    QString minutes;
    QString seconds;
    int progressMaximum = 0;
    int progressPosition = 0;
    QString status;
    bool busy = false;
    bool stopEnabled = false;
    bool timerEnabled = false;

    QStringList log;

private:
    QObject context_;
};

}  // namespace kanorive::test
