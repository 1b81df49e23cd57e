/*
 * Ties the main window to the catalogue and playback code. Qt events enter through the handlers,
 * and results come back through the view overrides, which read and change the widgets. Because a
 * search knows just the view interface, the same SearchCorners call also runs against a view that
 * has no widgets.
 */
#pragma once

#include <memory>

#include <QWidget>

#include "window/CatalogueState.h"
#include "window/CatalogueView.h"
#include "window/PlaybackState.h"
#include "window/PlaybackView.h"

// Pointers need no more than these declarations; code that uses a control's members includes that
// widget's own header.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kanorive {

class ActivityIndicator;
class CornerList;
class HttpClient;
struct MachineSettings;
class TlsTransport;
class TrafficLog;

// Everything the program remembers between events; it lives for the whole run.
struct ProgramState : CatalogueState, PlaybackState {};

// The reference also converts to CatalogueState& or PlaybackState&, so code that takes one half
// still writes to this shared object.
ProgramState& State();
// Back to the values before the window is built (for tests).
void ResetState();

// The main window. It holds its components and thin handlers that hand over to the catalogue and playback
// code.
class TForm1 : public QWidget, public CatalogueView, public PlaybackView {
    Q_OBJECT
public:
    // Builds the window and its controls, then probes the machine (VLC, keys.txt, ffmpeg).
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Null until construction creates them. They are public, so a caller can drive the window as a
    // user would: type in ComboBox1, click Filter, count the rows of ListBox2's model.
    QPushButton* Button1 = nullptr;
    // An HttpClient is constructed from pointers to a TlsTransport and a TrafficLog, so those two
    // have to exist before it.
    HttpClient* IdHTTP1 = nullptr;
    TlsTransport* IdSSLIOHandlerSocketOpenSSL1 = nullptr;
    TrafficLog* IdLogDebug1 = nullptr;
    QPushButton* Filter = nullptr;
    QListWidget* ListBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label2 = nullptr;
    QListView* ListBox2 = nullptr;
    QTimer* Timer1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    ActivityIndicator* ActivityIndicator1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* AutoPlay = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;

    // These are not declared as slots, and clicked(bool) or timeout() carries no QObject*, so a
    // connection needs a lambda or similar that supplies Sender.
    void Button1Click(QObject* Sender);
    void FilterClick(QObject* Sender);
    void ListBox1DblClick(QObject* Sender);
    void Button2Click(QObject* Sender);
    void ListBox2DblClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);

    // CatalogueView and PlaybackView
    void ShowMessage(const QString& text) override;
    QString Keyword() const override;
    void ClearCorners() override;
    void AddCorner(const QString& title, int cornerRef) override;
    void RelabelCorner(int cornerRef, const QString& text) override;
    int CornerCount() const override;
    int SelectedCorner() const override;
    // The list is sorted, so an item's position is not its cornerRef: after adding "B" with ref 0
    // and "A" with ref 1, item 0 has ref 1.
    int CornerRefOf(int item) const override;
    void SelectCorner(int item) override;
    void SetCornerCountText(const QString& text) override;
    void SetSiteIdText(const QString& text) override;
    void SetCornerSiteIdText(const QString& text) override;
    void ClearEpisodes() override;
    void AddEpisode(const QString& line, int episodeNumber) override;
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
    // QProgressBar ignores a value outside its range, so raise the maximum before setting a
    // position beyond the old one.
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetRecordingStatus(const QString& text) override;
    void SetBusy(bool busy) override;
    void SetStopEnabled(bool enabled) override;
    void SetTimerEnabled(bool enabled) override;
    void NotifyDesktop(const QString& summary, const QString& body) override;
    void WaitForProgram(const std::function<void()>& wait) override;
    // Calls queued with this object as context run in the window's thread and are dropped once it
    // is destroyed.
    QObject* UiContext() override { return this; }

private:
    void CreateComponents();
    void CreateLabels();
    void CreateControls();
    void CreateHttpClient(const MachineSettings& settings);
    // Belongs after the creating methods: connecting from a null sender fails with just a warning.
    void WireHandlers();
    void ProbeMachine();

    CornerList* cornerList_ = nullptr;  // ListBox2's lines
};

}  // namespace kanorive
