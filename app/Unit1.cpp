/*
 * Builds the main window and connects it to the search, listing, playback and countdown functions.
 * A user event enters through a guarded handler, which passes the shared ProgramState, usually the
 * HTTP client, and the window itself to one of those functions. The function then reads the user's
 * choices and shows its results through the window's small getters and setters. Long work runs on
 * another thread while the handler waits, so handlers can be written as straight sequences.
 */
#include "app/Unit1.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/ActivityIndicator.h"
#include "app/CornerList.h"
#include "app/Messages.h"
#include "app/Startup.h"
#include "app/WaitOffThread.h"
#include "core/Errors.h"
#include "core/MachineSettings.h"
#include "core/Translation.h"
#include "net/HttpClient.h"
#include "playback/VlcInstallDir.h"
#include "window/CornerSearch.h"
#include "window/Countdown.h"
#include "window/DesktopNotification.h"
#include "window/Dispatch.h"
#include "window/EpisodeListing.h"

namespace kanorive {
namespace {

// Layout pixels are at 120 pixels per inch; Qt's device-independent pixels are at 96.
int Px(int layoutPixels) {
    // The factor is 96/120: a window width of 1101 becomes 880.8 and rounds to 881.
    return qRound(layoutPixels * 0.8);
}

// Position and size are rounded separately, so an edge can land a pixel away from its own rounded
// position. For top 41 and height 32 the bottom is 33 + 26 = 59, while Px(73) is 58.
QRect LayoutRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

// Tahoma at a character height given in layout pixels (14 pixels is 8.4 points at 120 pixels per inch).
QFont LayoutFont(int heightPixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    // A height of 20 gives 12 points, which is 16 pixels at 96 per inch, the same 0.8 scale as Px.
    font.setPointSizeF(heightPixels * 72.0 / 120.0);
    font.setBold(bold);
    return font;
}

// The installed theme's icon, as the desktop entry names it; the built-in copy where none is installed.
QIcon ProgramIcon() {
    QIcon builtInIcon;
    for (const int size : {48, 128, 256}) {
        builtInIcon.addFile(QStringLiteral(":/icons/kanorive-%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("kanorive"), builtInIcon);
}

constexpr int kListItemHeight = 24;

// Labels size themselves to their text, keeping their top-left corner.
void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    // Without this a longer text would be cut off at the old width; several labels start only 3
    // pixels wide.
    label->adjustSize();
}

std::unique_ptr<ProgramState>& StateHolder() {
    // Created at the first call and kept until the process ends, or until ResetState replaces it.
    static std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    return state;
}

}  // namespace

ProgramState& State() {
    return *StateHolder();
}

// References obtained from State() earlier dangle after this call. The host, CA file and ffmpeg
// paths go back to their defaults too, since only building a TForm1 fills them in.
void ResetState() {
    StateHolder() = std::make_unique<ProgramState>();
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kanorive"));
    // Decoding the icon's images and looking up the theme take longer than building the rest of the window:
    // the icon follows as soon as the event loop runs, once the window is on screen.
    QMetaObject::invokeMethod(
        this, [this] { setWindowIcon(ProgramIcon()); }, Qt::QueuedConnection);
    // Child widgets inherit this font unless they are given their own, as the lists and the
    // keyword box are.
    setFont(LayoutFont(14));
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
    setPalette(windowPalette);
    setAutoFillBackground(true);
    resize(Px(1101), Px(660));

    // The order matters: WireHandlers connects widgets that must already exist, and ProbeMachine
    // fills the keyword box and disables mode buttons.
    CreateComponents();
    WireHandlers();
    ProbeMachine();
}

// The widgets, timer, corner model and HTTP objects have this window as parent, so Qt deletes them
// with it.
TForm1::~TForm1() = default;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    auto* label = new QLabel(parent);
    // Catalogue text is shown as it is, never read as markup that could load a file.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

template <typename List>
List* MakeList(List* list, const char* name, QRect geometry) {
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setFont(LayoutFont(20));
    // SelectedCorner and SelectedEpisodeLine rely on this when they take the first selected entry
    // as the only one.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one item and uses its size for the whole list, which keeps long lists
    // quick but requires lines of equal height.
    list->setUniformItemSizes(true);
    return list;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    radio->setGeometry(geometry);
    return radio;
}

}  // namespace

void TForm1::CreateComponents() {
    // Settings that differ per machine come from the environment, read once here.
    const MachineSettings settings = ReadMachineSettings();
    State().ApiHost = settings.apiHost;
    State().CaFile = settings.caFile;

    CreateLabels();
    CreateControls();
    CreateHttpClient(settings);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here, one second; the timer stays stopped until
    // SetTimerEnabled(true).
    Timer1->setInterval(1000);

    // Keyboard order of the layout; the busy indicator and the labels take no focus.
    ActivityIndicator1->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget*> tabOrder = {
        Button1,  Filter,       ListBox1,     RadioGroup1,        RadioButton1, RadioButton2, Button2,
        ListBox2, ProgressBar1, RadioButton3, ActivityIndicator1, ComboBox1,    AutoPlay};
    // Each call links a widget to its predecessor, hence the start at 1: 13 widgets make 12 links.
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void TForm1::CreateLabels() {
    Label2 = MakeLabel(this, "Label2", LayoutRect(1089, 588, 39, 17), QStringLiteral("Label2"));
    // The time reads from left to right as Label6 (hours), Label4 (minutes), the colon in Label7
    // and Label5 (seconds), so the label numbers do not follow the order on screen.
    Label4 = MakeLabel(this, "Label4", LayoutRect(921, 550, 4, 17), QString());
    Label5 = MakeLabel(this, "Label5", LayoutRect(944, 550, 4, 17), QString());
    Label6 = MakeLabel(this, "Label6", LayoutRect(900, 550, 4, 17), QString());
    Label7 = MakeLabel(this, "Label7", LayoutRect(938, 550, 5, 17), QStringLiteral(":"));
    Label8 = MakeLabel(this, "Label8", LayoutRect(870, 200, 6, 24), QString());
    Label8->setFont(LayoutFont(20));
    Label9 = MakeLabel(this, "Label9", LayoutRect(1090, 450, 4, 17), QString());
    Label1 = MakeLabel(this, "Label1", LayoutRect(690, 19, 49, 21), QStringLiteral("Label1"));
    Label3 = MakeLabel(this, "Label3", LayoutRect(690, 48, 49, 21), QStringLiteral("Label3"));
}

void TForm1::CreateControls() {
    Button1 = MakeButton(this, "Button1", LayoutRect(895, 56, 94, 32), QStringLiteral("Get Prog"));
    Button1->setVisible(false);
    Filter = MakeButton(this, "Filter", LayoutRect(340, 41, 94, 32), Text::tr("Search"));
    ListBox1 = MakeList(new QListWidget(this), "ListBox1", LayoutRect(60, 439, 781, 185));

    // The box is only a frame. The mode buttons are its siblings, placed over it in window
    // coordinates, and must be created after it to be stacked above it and receive the clicks.
    RadioGroup1 = new QGroupBox(Text::tr("Mode"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(LayoutRect(899, 410, 191, 133));

    // The three modes share the window as parent, which makes them one exclusive group.
    RadioButton1 = MakeRadio(this, "RadioButton1", LayoutRect(938, 476, 141, 22), QStringLiteral("VLC"));
    RadioButton1->setChecked(true);
    RadioButton2 = MakeRadio(this, "RadioButton2", LayoutRect(939, 505, 141, 21), QStringLiteral("ffplay"));
    Button2 = MakeButton(this, "Button2", LayoutRect(899, 574, 94, 31), Text::tr("Stop"));
    // The corner list keeps its lines sorted itself.
    ListBox2 = MakeList(new QListView(this), "ListBox2", LayoutRect(60, 100, 781, 303));
    cornerList_ = new CornerList(Px(kListItemHeight), this);
    // setModel does not take ownership; the model lives as long as the window because the window
    // is its parent.
    ListBox2->setModel(cornerList_);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(LayoutRect(60, 631, 781, 22));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    RadioButton3 = MakeRadio(this, "RadioButton3", LayoutRect(938, 448, 141, 21), Text::tr("Record"));
    RadioButton3->setFont(LayoutFont(20, true));
    QPalette recordPalette = RadioButton3->palette();
    recordPalette.setColor(QPalette::WindowText, Qt::red);
    recordPalette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    RadioButton3->setPalette(recordPalette);
    // Without this the button would not paint its background, and the grey set in the palette
    // would not show.
    RadioButton3->setAutoFillBackground(true);

    ActivityIndicator1 = new ActivityIndicator(this);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->setGeometry(LayoutRect(849, 429, 32, 32));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(LayoutRect(65, 38, 226, 32));
    ComboBox1->setFont(LayoutFont(20));
    ComboBox1->setEditable(true);
    // Enter in the box neither searches nor adds the text to the list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setEditText(QStringLiteral("ComboBox1"));

    AutoPlay = new QCheckBox(Text::tr("AutoPlay"), this);
    AutoPlay->setObjectName(QStringLiteral("AutoPlay"));
    AutoPlay->setGeometry(LayoutRect(480, 46, 121, 21));
    AutoPlay->setChecked(true);
}

void TForm1::CreateHttpClient(const MachineSettings& settings) {
    // The HTTP client joins the window first, its TLS layer and traffic log after it.
    IdHTTP1 = MakeHttpClient(settings).release();
    IdHTTP1->setParent(this);
    IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));
    IdSSLIOHandlerSocketOpenSSL1 = IdHTTP1->Tls();
    IdSSLIOHandlerSocketOpenSSL1->setParent(this);
    IdSSLIOHandlerSocketOpenSSL1->setObjectName(QStringLiteral("IdSSLIOHandlerSocketOpenSSL1"));
    IdLogDebug1 = IdHTTP1->Log();
    IdLogDebug1->setParent(this);
    IdLogDebug1->setObjectName(QStringLiteral("IdLogDebug1"));
    // A request blocks its handler, not the window: it keeps painting, with a wait cursor, and drops input.
    IdHTTP1->SetWaiter([this](const std::function<void()>& request) {
        // The request runs on a worker thread, so it must not touch widgets. Timer1's signals are
        // blocked meanwhile, so its ticks are lost rather than delivered later. An exception from
        // the request is rethrown here, in the waiting handler.
        WaitOffThread(request, WaitCursor::Shown, {Timer1});
    });
}

// RunGuarded keeps exceptions out of Qt's event loop and shows their message instead. The lambdas
// ignore what the signals carry, such as the clicked index, so handlers work from the current
// selection and can also be called directly, as FilterClick does.
void TForm1::WireHandlers() {
    connect(Filter, &QPushButton::clicked, this, [this] { RunGuarded([this] { FilterClick(Filter); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(Button2); }); });
    connect(ListBox2, &QListView::doubleClicked, this,
            [this] { RunGuarded([this] { ListBox2DblClick(ListBox2); }); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { ListBox1DblClick(ListBox1); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(Timer1); }); });
}

void TForm1::ProbeMachine() {
    // VLC: without it the program says so and quits once the loop runs; the other probes still run.
    if (ReadVlcInstallDir().empty()) {
        // The qualifier is needed: inside the class, plain ShowMessage would find the member
        // function.
        kanorive::ShowMessage(VlcRequiredMessage());
        // Queued because quit() has no effect before exec() is running, and RunKanorive builds the
        // window before that.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }

    const QString keysFile = QStringLiteral("keys.txt");
    if (FileExists(keysFile)) {
        ComboBox1->addItems(ReadKeywordFile(keysFile));
        // Puts the first keyword into the edit box in place of its initial text, ready for
        // Keyword().
        ComboBox1->setCurrentIndex(0);
    }

    const FFmpegProbe probe = ProbeFFmpeg(DefaultFFmpegDir(), QStringLiteral("ffmpegdir.txt"));
    State().FFmpegMissing = probe.missing;
    State().FFmpegPath = probe.ffmpegPath;
    State().FFplayPath = probe.ffplayPath;
    // Recording and ffplay depend on these programs; VLC, checked by default, stays available.
    if (probe.missing) {
        RadioButton3->setEnabled(false);
        RadioButton2->setEnabled(false);
    }
}

void TForm1::Button1Click(QObject* /*Sender*/) {
    ListEpisodes(State(), *IdHTTP1, *this);
}

void TForm1::FilterClick(QObject* /*Sender*/) {
    {
        // The inner scope ends the batch before the rows are counted below. Lines are held back
        // while it lives, so rowCount() would not yet include the new ones; they are also shown if
        // the search throws.
        const CornerList::Batch batch(*cornerList_);
        SearchCorners(State(), *IdHTTP1, *this);
    }
    // Still not loaded: the request failed and was reported, and the search ended there.
    if (!State().NewArrivalsLoaded || cornerList_->rowCount() != 1) {
        return;
    }
    // The handler called next opens whatever is selected, so the row has to be selected first.
    // This point is reached only with exactly one corner; none or several leave the choice to the
    // user.
    SelectCorner(0);
    ListBox2DblClick(ListBox2);
    if (AutoPlay->isChecked()) {
        // With five episodes this is row 4. An empty list gives -1, and the error thrown for it
        // reaches RunGuarded, which shows it as a message.
        const int last = ListBox1->count() - 1;
        if (last < 0) {
            throw ListIndexError(Text::tr("List index out of bounds (%1)").arg(last));
        }
        ListBox1->setCurrentRow(last);
        ListBox1DblClick(ListBox1);
    }
}

void TForm1::ListBox2DblClick(QObject* /*Sender*/) {
    OpenSelectedCorner(State(), *IdHTTP1, *this);
}

void TForm1::ListBox1DblClick(QObject* /*Sender*/) {
    ProgramState& state = State();
    DispatchEpisode(state, state.EpisodeTitles, state.EpisodeStreamURLs, state.DurationSec, *this);
}

void TForm1::Timer1Timer(QObject* /*Sender*/) {
    CountdownTick(*this);
}

void TForm1::Button2Click(QObject* /*Sender*/) {
    StopPlayback(State(), *this);
}

void TForm1::NotifyDesktop(const QString& summary, const QString& body) {
    SendDesktopNotification(summary, body);
}

// Returns only when `wait` has finished, and rethrows what it threw. The window keeps painting
// meanwhile, but user input is dropped, clicks on the Stop button included.
void TForm1::WaitForProgram(const std::function<void()>& wait) {
    // The countdown does not advance while ffplay plays.
    WaitOffThread(wait, WaitCursor::Unchanged, {Timer1});
}

void TForm1::ShowMessage(const QString& text) {
    kanorive::ShowMessage(text);
}

// The box is editable, so this is the text as it stands there, whether typed or picked from the
// list.
QString TForm1::Keyword() const {
    return ComboBox1->currentText();
}

void TForm1::ClearCorners() {
    cornerList_->Clear();
}

void TForm1::AddCorner(const QString& title, int cornerRef) {
    cornerList_->Add(title, cornerRef);
}

// Addressed by ref rather than by row, because the list is sorted and a new text can move the
// line.
void TForm1::RelabelCorner(int cornerRef, const QString& text) {
    cornerList_->Relabel(cornerRef, text);
}

// Counts held back lines too, so it is right even during the batch that FilterClick opens;
// rowCount() would cover only the shown ones.
int TForm1::CornerCount() const {
    return cornerList_->Count();
}

// Returns the row in the sorted list, not a corner ref; CornerRefOf translates it. With nothing
// selected it returns -1, for which CornerRefOf throws.
int TForm1::SelectedCorner() const {
    const QModelIndexList selected = ListBox2->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int TForm1::CornerRefOf(int item) const {
    const int cornerRef = cornerList_->RefAt(item);
    if (cornerRef < 0) {
        throw ListIndexError(Text::tr("List index out of bounds (%1)").arg(item));
    }
    return cornerRef;
}

// Moves the current row and the selection together, so SelectedCorner returns this row afterwards.
void TForm1::SelectCorner(int item) {
    ListBox2->selectionModel()->setCurrentIndex(cornerList_->index(item),
                                                QItemSelectionModel::ClearAndSelect);
}

void TForm1::SetCornerCountText(const QString& text) {
    SetLabelText(Label8, text);
}
void TForm1::SetSiteIdText(const QString& text) {
    SetLabelText(Label1, text);
}
void TForm1::SetCornerSiteIdText(const QString& text) {
    SetLabelText(Label3, text);
}

void TForm1::ClearEpisodes() {
    ListBox1->clear();
}

void TForm1::AddEpisode(const QString& line, int episodeNumber) {
    auto* item = new QListWidgetItem(line);
    // The number travels with the line, hidden from the user, and EpisodeNumberOfLine reads it
    // back; it need not equal the line's row.
    item->setData(Qt::UserRole, episodeNumber);
    item->setSizeHint(QSize(-1, Px(kListItemHeight)));
    // The list takes ownership of the item and deletes it in clear().
    ListBox1->addItem(item);
}

int TForm1::SelectedEpisodeLine() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

// QListWidget::item returns null for a row out of range, so the -1 of SelectedEpisodeLine can be
// passed straight in and comes back as -1.
int TForm1::EpisodeNumberOfLine(int line) const {
    const QListWidgetItem* entry = ListBox1->item(line);
    return entry == nullptr ? -1 : entry->data(Qt::UserRole).toInt();
}

// VLC has no getter of its own: it is the chosen mode when both this and FFplayChecked return
// false.
bool TForm1::RecordChecked() const {
    return RadioButton3->isChecked();
}
bool TForm1::FFplayChecked() const {
    return RadioButton2->isChecked();
}

// The label is the only store of this value in the window: it returns what SetRemainingText last
// set, and "Label2" before the first call.
QString TForm1::RemainingText() const {
    return Label2->text();
}
void TForm1::SetRemainingText(const QString& text) {
    SetLabelText(Label2, text);
}
void TForm1::SetHoursText(const QString& text) {
    SetLabelText(Label6, text);
}
void TForm1::SetMinutesText(const QString& text) {
    SetLabelText(Label4, text);
}
void TForm1::SetSecondsText(const QString& text) {
    SetLabelText(Label5, text);
}

int TForm1::ProgressMaximum() const {
    return ProgressBar1->maximum();
}
// A maximum of -5 becomes 0, and QProgressBar draws a range of 0 to 0 as a moving busy bar instead
// of a position.
void TForm1::SetProgressMaximum(int maximum) {
    // setMaximum below the minimum would lower the minimum too, for good.
    ProgressBar1->setRange(0, std::max(0, maximum));
}
// QProgressBar ignores a value outside its range, so the maximum has to be set first: with the
// initial 0 to 100, a position of 1800 would change nothing.
void TForm1::SetProgressPosition(int position) {
    ProgressBar1->setValue(position);
}

void TForm1::SetRecordingStatus(const QString& text) {
    SetLabelText(Label9, text);
}

// Hiding the indicator would not by itself stop its 50 ms frame timer, so both are switched
// together.
void TForm1::SetBusy(bool busy) {
    ActivityIndicator1->SetAnimate(busy);
    ActivityIndicator1->setVisible(busy);
}

void TForm1::SetStopEnabled(bool enabled) {
    Button2->setEnabled(enabled);
}
void TForm1::SetTimerEnabled(bool enabled) {
    if (enabled) {
        // Starting a timer that already runs restarts its interval, so the next tick comes a full
        // second after this call.
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

}  // namespace kanorive
