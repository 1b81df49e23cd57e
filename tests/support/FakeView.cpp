/*
 * Stands in for the playback window: setters keep the value in a field, and getters return what
 * the test or an earlier setter put there. Messages, the remaining text, the maximum, the status
 * and the busy, stop and timer switches also go to one shared log, which shows their order. The
 * clock texts and the progress position are kept without a log entry.
 */
#include "FakeView.h"

namespace kanorive::test {

FakeView::FakeView() = default;
FakeView::~FakeView() = default;

void FakeView::ShowMessage(const QString& text) {
    messages << text;
    log << QStringLiteral("message:") + text;
}

int FakeView::SelectedEpisodeLine() const {
    return selectedLine;
}

int FakeView::EpisodeNumberOfLine(int line) const {
    // A line outside the list gives -1, and so does the -1 that stands for no selection.
    return lineEpisodes.value(line, -1);
}

bool FakeView::RecordChecked() const {
    // Both checks read the one mode, so they are never true together; with Mode::Vlc both are
    // false.
    return mode == Mode::Record;
}

bool FakeView::FFplayChecked() const {
    return mode == Mode::FFplay;
}

QString FakeView::RemainingText() const {
    return remaining;
}

void FakeView::SetRemainingText(const QString& text) {
    remaining = text;
    log << QStringLiteral("remaining:") + text;
}

void FakeView::SetHoursText(const QString& text) {
    hours = text;
}

void FakeView::SetMinutesText(const QString& text) {
    minutes = text;
}

void FakeView::SetSecondsText(const QString& text) {
    seconds = text;
}

int FakeView::ProgressMaximum() const {
    return progressMaximum;
}

void FakeView::SetProgressMaximum(int maximum) {
    progressMaximum = maximum;
    log << QStringLiteral("maximum:%1").arg(maximum);
}

void FakeView::SetProgressPosition(int position) {
    progressPosition = position;
}

void FakeView::SetRecordingStatus(const QString& text) {
    status = text;
    log << QStringLiteral("status:") + text;
}

void FakeView::SetBusy(bool on) {
    busy = on;
    log << QStringLiteral("busy:%1").arg(on ? 1 : 0);
}

void FakeView::SetStopEnabled(bool enabled) {
    stopEnabled = enabled;
    log << QStringLiteral("stop:%1").arg(enabled ? 1 : 0);
}

void FakeView::SetTimerEnabled(bool enabled) {
    timerEnabled = enabled;
    log << QStringLiteral("timer:%1").arg(enabled ? 1 : 0);
}

QObject* FakeView::UiContext() {
    // Owned by the view and living on the thread that made it: calls queued to it run when that
    // thread processes events, and are dropped once the view is destroyed.
    return &context_;
}

}  // namespace kanorive::test
