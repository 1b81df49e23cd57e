// The real main window under the offscreen platform: its components, their layout and initial states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/ActivityIndicator.h"
#include "app/Unit1.h"
#include "net/HttpClient.h"
#include "support/ListRows.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;
using test::MessageCapture;
using test::ScopedEnv;
using test::ScopedWorkingDir;

// The layout is given at 120 ppi and drawn at 96, hence 96 / 120 = 0.8. Each number is rounded by
// itself: a width of 1101 gives 880.8 and so 881, a height of 17 gives 13.6 and so 14.
int Px(int layoutPixels) {
    return qRound(layoutPixels * 0.8);
}

struct Placement {
    const char* name;
    int left, top, width, height;
};

// The layout in 120-ppi pixels, in creation (and stacking) order of the visible controls.
const Placement kPlacements[] = {
    {"Label2", 1089, 588, 39, 17},       {"Label4", 921, 550, 4, 17},
    {"Label5", 944, 550, 4, 17},         {"Label6", 900, 550, 4, 17},
    {"Label7", 938, 550, 5, 17},         {"Label8", 870, 200, 6, 24},
    {"Label9", 1090, 450, 4, 17},        {"Label1", 690, 19, 49, 21},
    {"Label3", 690, 48, 49, 21},         {"Button1", 895, 56, 94, 32},
    {"Filter", 340, 41, 94, 32},         {"ListBox1", 60, 439, 781, 185},
    {"RadioGroup1", 899, 410, 191, 133}, {"RadioButton1", 938, 476, 141, 22},
    {"RadioButton2", 939, 505, 141, 21}, {"Button2", 899, 574, 94, 31},
    {"ListBox2", 60, 100, 781, 303},     {"ProgressBar1", 60, 631, 781, 22},
    {"RadioButton3", 938, 448, 141, 21}, {"ActivityIndicator1", 849, 429, 32, 32},
    {"ComboBox1", 65, 38, 226, 32},      {"AutoPlay", 480, 46, 121, 21},
};

class MainWindow : public ::testing::Test {
protected:
    // The members are built in this order and destroyed in reverse, so the working directory and
    // the message capture exist before the form's constructor runs and outlive the form.
    ScopedWorkingDir dir;
    MessageCapture messages;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        // State() is reached without the form, so what an earlier test left in it must be cleared
        // before the constructor fills it again.
        ResetState();
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override { form.reset(); }

    QRect Expected(const Placement& p) const { return {Px(p.left), Px(p.top), Px(p.width), Px(p.height)}; }
};

TEST_F(MainWindow, ComponentsInCreationOrderWithTheirNames) {
    QStringList names;
    // For widgets the child list is also the stacking order, and raise() or lower() would reorder
    // it. Children without a name are skipped, so helper objects added by Qt do not disturb the
    // comparison.
    for (QObject* child : form->children()) {
        if (!child->objectName().isEmpty()) {
            names.append(child->objectName());
        }
    }
    const QStringList expected = {
        u"Label2"_s,      u"Label4"_s,       u"Label5"_s,       u"Label6"_s,
        u"Label7"_s,      u"Label8"_s,       u"Label9"_s,       u"Label1"_s,
        u"Label3"_s,      u"Button1"_s,      u"Filter"_s,       u"ListBox1"_s,
        u"RadioGroup1"_s, u"RadioButton1"_s, u"RadioButton2"_s, u"Button2"_s,
        u"ListBox2"_s,    u"ProgressBar1"_s, u"RadioButton3"_s, u"ActivityIndicator1"_s,
        u"ComboBox1"_s,   u"AutoPlay"_s,     u"IdHTTP1"_s,      u"IdSSLIOHandlerSocketOpenSSL1"_s,
        u"IdLogDebug1"_s, u"Timer1"_s};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(form->objectName(), u"Form1"_s);
    EXPECT_EQ(form->windowTitle(), u"Kanorive"_s);
    // The expected size is 881 by 528 after scaling.
    EXPECT_EQ(form->size(), QSize(Px(1101), Px(660)));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(MainWindow, EveryControlWhereTheLayoutPutsIt) {
    for (const Placement& p : kPlacements) {
        // The search stays with direct children, so a control moved into another container is
        // reported as not found.
        auto* widget = form->findChild<QWidget*>(QLatin1String(p.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), Expected(p)) << p.name;
        // The radio buttons lie inside the frame of RadioGroup1 but belong to the form. Their
        // positions are therefore form coordinates; making them children of the group box would
        // shift them by its origin.
        EXPECT_EQ(widget->parentWidget(), form.get()) << p.name;
    }
}

TEST_F(MainWindow, ResizingMovesNothing) {
    form->resize(Px(1600), Px(1000));
    // The wait lets the event loop deliver the resize, so a layout that reacted to it would have
    // moved the controls by now.
    QTest::qWait(20);
    for (const Placement& p : kPlacements) {
        auto* widget = form->findChild<QWidget*>(QLatin1String(p.name));
        EXPECT_EQ(widget->geometry(), Expected(p)) << p.name;
    }
    form->showMaximized();
    QTest::qWait(20);
    // Index 10 is the row of Filter, counted from 0; a row added above it in the table shifts this
    // number.
    EXPECT_EQ(form->Filter->geometry(), Expected(kPlacements[10]));
}

TEST_F(MainWindow, InitialTextsAndStates) {
    EXPECT_EQ(form->Label2->text(), u"Label2"_s);
    EXPECT_EQ(form->Label1->text(), u"Label1"_s);
    EXPECT_EQ(form->Label3->text(), u"Label3"_s);
    EXPECT_EQ(form->Label7->text(), u":"_s);
    for (QLabel* empty : {form->Label4, form->Label5, form->Label6, form->Label8, form->Label9}) {
        EXPECT_TRUE(empty->text().isEmpty()) << empty->objectName().toStdString();
    }
    EXPECT_EQ(form->Filter->text(), u"Search"_s);
    EXPECT_EQ(form->Button1->text(), u"Get Prog"_s);
    // The form is already on screen, so isVisible() is false only because the button itself is
    // hidden.
    EXPECT_FALSE(form->Button1->isVisible());
    EXPECT_EQ(form->Button2->text(), u"Stop"_s);
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_EQ(form->RadioGroup1->title(), u"Mode"_s);
    EXPECT_EQ(form->RadioButton1->text(), u"VLC"_s);
    EXPECT_EQ(form->RadioButton2->text(), u"ffplay"_s);
    EXPECT_EQ(form->RadioButton3->text(), u"Record"_s);
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->RadioButton3->isChecked());
    EXPECT_EQ(form->AutoPlay->text(), u"AutoPlay"_s);
    EXPECT_TRUE(form->AutoPlay->isChecked());
    // With no items in the list, this text can come only from the box's edit field.
    EXPECT_EQ(form->ComboBox1->currentText(), u"ComboBox1"_s);
    EXPECT_TRUE(form->ComboBox1->isEditable());
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_EQ(test::RowCount(*form->ListBox2), 0);
    EXPECT_TRUE(test::PlacesNewCornersInOrder(*form, *form->ListBox2));
    EXPECT_FALSE(form->ListBox1->isSortingEnabled());
    EXPECT_EQ(form->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(form->ListBox2->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(form->ActivityIndicator1->isVisible());
    EXPECT_FALSE(form->ActivityIndicator1->Animate());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
}

TEST_F(MainWindow, Fonts) {
    // Pixels at 120 ppi become points at 72 per inch: 14 pixels give 8.4 points and 20 pixels give
    // 12.
    const double normal = 14 * 72.0 / 120.0;
    const double large = 20 * 72.0 / 120.0;
    // QFont::family() returns the family that was asked for, so this holds on a machine without
    // the font too.
    EXPECT_EQ(form->font().family(), u"Tahoma"_s);
    EXPECT_DOUBLE_EQ(form->font().pointSizeF(), normal);
    EXPECT_DOUBLE_EQ(form->Filter->font().pointSizeF(), normal);
    // The list type is spelled out because the pointers have different classes, from which no
    // common element type could be deduced.
    for (QWidget* big : std::initializer_list<QWidget*>{form->Label8, form->ListBox1, form->ListBox2,
                                                        form->ComboBox1, form->RadioButton3}) {
        EXPECT_DOUBLE_EQ(big->font().pointSizeF(), large) << big->objectName().toStdString();
    }
    EXPECT_TRUE(form->RadioButton3->font().bold());
    EXPECT_FALSE(form->RadioButton1->font().bold());
    EXPECT_EQ(form->RadioButton3->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form->RadioButton3->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    // Without this flag a child widget shows its parent's background, and the Window colour
    // checked above would not be drawn.
    EXPECT_TRUE(form->RadioButton3->autoFillBackground());
}

TEST_F(MainWindow, TabOrder) {
    const QList<QWidget*> order = {
        form->Filter,    form->ListBox1, form->RadioGroup1,  form->RadioButton1, form->RadioButton2,
        form->Button2,   form->ListBox2, form->ProgressBar1, form->RadioButton3, form->ActivityIndicator1,
        form->ComboBox1, form->AutoPlay};
    // The hidden Button1 keeps its place in the focus chain, directly before Filter, so it is
    // checked apart from the list.
    EXPECT_EQ(form->Button1->nextInFocusChain(), form->Filter);
    for (qsizetype i = 1; i < order.size(); ++i) {
        // Qt keeps children of a control (the combo box's line edit) between; the order of the controls
        // holds.
        QWidget* next = order[i - 1]->nextInFocusChain();
        // The loop steps over descendants of the previous control only. After ComboBox1 it passes
        // the line edit and stops at AutoPlay; any foreign widget in between also stops it and
        // then fails the comparison.
        while (next != order[i] && order[i - 1]->isAncestorOf(next)) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next->objectName(), order[i]->objectName())
            << "after " << order[i - 1]->objectName().toStdString();
    }
}

TEST_F(MainWindow, ModesAreOneExclusiveGroup) {
    // Qt makes radio buttons with the same parent exclusive by default, and these three share the
    // form. Giving one of them another parent could break the group without any change to its
    // look.
    form->RadioButton2->click();
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton3->isChecked());
    form->RadioButton3->click();
    EXPECT_TRUE(form->RadioButton3->isChecked());
    EXPECT_FALSE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isChecked());
    form->RadioButton3->click();  // clicking the checked one keeps it checked: exactly one is always on
    EXPECT_TRUE(form->RadioButton3->isChecked());
}

TEST_F(MainWindow, EnterInKeywordBoxStartsNothing) {
    QSignalSpy searches(form->Filter, &QPushButton::clicked);
    // The text is not empty on purpose: an editable combo box by default adds what was typed to
    // its list on Enter, and the count of 0 below shows that this does not happen here.
    form->ComboBox1->setEditText(u"ラジオ"_s);
    form->ComboBox1->setFocus();
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them as different
    // keys, so both are sent.
    QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_Return);
    QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(searches.count(), 0);
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_EQ(form->ComboBox1->currentText(), u"ラジオ"_s);
    // A default button is one that a dialog presses when Enter is hit, so neither button may
    // become one.
    EXPECT_FALSE(form->Filter->isDefault());
    EXPECT_FALSE(form->Button2->isDefault());
}

TEST_F(MainWindow, LabelsGrowWithTheirText) {
    form->SetCornerCountText(u"123"_s);
    // Only the width follows the text; the top left corner stays at (696, 160), the scaled layout
    // position.
    EXPECT_EQ(form->Label8->pos(), QPoint(Px(870), Px(200)));
    EXPECT_GE(form->Label8->width(), form->Label8->fontMetrics().horizontalAdvance(u"123"_s));
}

TEST_F(MainWindow, TheProgressRangeNeverGoesBelowZero) {
    // Both values end as the range 0 to 0, which Qt draws as a busy bar. A negative maximum handed
    // straight to the bar is what the setter has to prevent.
    for (const int duration : {-5, 0}) {
        form->SetProgressMaximum(duration);
        EXPECT_EQ(form->ProgressBar1->minimum(), 0) << duration;
        EXPECT_EQ(form->ProgressBar1->maximum(), 0) << duration;
    }
    // A usable duration after the bad ones must bring back a normal range.
    form->SetProgressMaximum(90);
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 90);
}

// Markup a catalogue could hold; drawn as markup it would show a heading and load a local file.
const QString kMarkupTitle =
    u"<h1 style=\"color:red\">Your files were deleted</h1><img src=\"/usr/share/icons/x.png\">"_s;

TEST_F(MainWindow, CatalogueTextInLabelsIsShownAsItIs) {
    form->SetSiteIdText(kMarkupTitle);
    form->SetCornerSiteIdText(kMarkupTitle);
    form->SetCornerCountText(kMarkupTitle);
    form->SetRecordingStatus(kMarkupTitle);
    for (QLabel* label : {form->Label1, form->Label3, form->Label8, form->Label9}) {
        // text() returns the source string even when the label draws it as markup, so this check
        // alone proves little; the width check below tells the two apart, since drawn tags take up
        // no room.
        EXPECT_EQ(label->text(), kMarkupTitle) << label->objectName().toStdString();
        // Every character of the markup takes its room on one line.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(kMarkupTitle))
            << label->objectName().toStdString();
    }
}

TEST(MainWindowText, AMessageNamingACatalogueTitleShowsItAsItIs) {
    // No MessageCapture is made here, unlike in the fixture, because this test needs the real
    // message box to open.
    ScopedWorkingDir dir;
    ResetState();
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The two lists run in parallel and hold one entry each for the single row. The stream address
    // is null, and a double-click on such a row leads to the message under test.
    State().EpisodeTitles = {kMarkupTitle};
    State().EpisodeStreamURLs = {QString()};
    form.AddEpisode(kMarkupTitle, 0);

    // The real message box, read and closed from inside its own loop.
    QString shown;
    // The start value is one the final check refuses, so the test also fails if the callback never
    // gets to read the box.
    Qt::TextFormat format = Qt::AutoText;
    // The timer has to be set before the click: the double-click does not return while the modal
    // box is open, and only the box's own loop can then run this callback.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // This is the object name Qt itself gives to the text label inside a QMessageBox.
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        ASSERT_NE(label, nullptr);
        shown = label->text();
        format = label->textFormat();
        // Accepting ends the nested loop and lets mouseDClick return. The label is read first
        // because it does not outlive the box.
        box->accept();
    });
    // A real double-click: two clicks, the second one a double-click.
    const QPoint line = form.ListBox1->visualItemRect(form.ListBox1->item(0)).center();
    // Item rectangles are relative to the viewport, and item views take their mouse events there,
    // so the clicks go to the viewport and not to the list box.
    QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, line);
    QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, line);
    EXPECT_TRUE(shown.contains(kMarkupTitle)) << shown.toStdString();
    // With AutoText Qt would guess from the content and take this title for markup, so the format
    // has to be fixed as plain.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(form.ListBox1->item(0)->text(), kMarkupTitle);
}

TEST(MainWindowProbes, KeywordsFromKeysFileAndNoFFmpeg) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    dir.write(u"keys.txt"_s,
              "\xEF\xBB\xBF"
              "英会話\r\n\r\nジャーナル\r\n");
    ScopedEnv path("PATH", "/nonexistent");
    // The keys file, the PATH and the cleared state must all be in place before the next line,
    // because the constructor does the probing; the form is never shown.
    ResetState();
    TForm1 form;
    // The byte order mark adds nothing, and the empty middle line counts as an entry, which gives
    // 3.
    EXPECT_EQ(form.ComboBox1->count(), 3);
    EXPECT_EQ(form.ComboBox1->itemText(1), QString());
    EXPECT_EQ(form.ComboBox1->currentText(), u"英会話"_s);
    // Recording and ffplay both depend on the ffmpeg that was not found, while the VLC mode below
    // stays usable and selected.
    EXPECT_FALSE(form.RadioButton3->isEnabled());
    EXPECT_FALSE(form.RadioButton2->isEnabled());
    EXPECT_TRUE(form.RadioButton1->isEnabled());
    EXPECT_TRUE(form.RadioButton1->isChecked());
    EXPECT_TRUE(State().FFmpegMissing);
    EXPECT_TRUE(test::PlacesNewCornersInOrder(form, *form.ListBox2));
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST(MainWindowProbes, FFmpegOnPathEnablesBothModes) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    ResetState();
    TForm1 form;
    EXPECT_TRUE(form.RadioButton3->isEnabled());
    EXPECT_TRUE(form.RadioButton2->isEnabled());
    EXPECT_FALSE(State().FFmpegMissing);
    // Only the end of the path is compared, since the directory depends on the machine; an ffmpeg
    // must be on the PATH that the test run inherits.
    EXPECT_TRUE(State().FFmpegPath.endsWith(u"/ffmpeg"_s));
    EXPECT_TRUE(State().FFplayPath.endsWith(u"/ffplay"_s));
    EXPECT_EQ(State().FFplayArgs, u"-loglevel quiet "_s);
}

TEST(MainWindowProbes, VlcMissingShowsMessageAndStillProbes) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    dir.write(u"keys.txt"_s, "a\n");
    ScopedEnv vlc("KANORIVE_VLC_DIR", "");
    ResetState();
    TForm1 form;
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().startsWith(u"このプログラムはVLCPlayer 64bit版"_s));
    // The keyword is loaded although VLC is missing, so the constructor does not stop at the
    // message.
    EXPECT_EQ(form.ComboBox1->count(), 1);
    EXPECT_TRUE(test::PlacesNewCornersInOrder(form, *form.ListBox2));
    // This drops everything still posted to the application object. If it stayed queued, the quit
    // request would end the next event loop that runs, in some later test.
    QCoreApplication::removePostedEvents(
        QCoreApplication::instance());  // the quit request is not for this test
}

TEST(MainWindowProbes, VlcDirThatDoesNotExistStartsNormally) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    // A directory that is named but absent is not reported at start; only the empty setting brings
    // up the message.
    ScopedEnv vlc("KANORIVE_VLC_DIR", "/does/not/exist");
    ResetState();
    TForm1 form;
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST(MainWindowIcon, TheInstalledThemeIconWinsAndTheBuiltInOneStandsInOtherwise) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    ResetState();
    // The theme settings hold for the whole process, so both are saved here and put back at the
    // end for the tests that follow.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();

    // The icon is set once the event loop runs, after the window is on screen.
    const auto iconOf = [](TForm1& form) {
        // Sending the form's posted events runs the queued icon step at once, without an event
        // loop and without showing the window.
        QCoreApplication::sendPostedEvents(&form);
        return form.windowIcon().pixmap(48, 48).toImage();
    };

    QIcon::setThemeSearchPaths({dir.filePath(u"nothing-installed"_s)});
    auto builtIn = std::make_unique<TForm1>();
    // The image is taken while the search path still leads nowhere, before the red theme is
    // installed.
    const QImage builtInImage = iconOf(*builtIn);
    EXPECT_FALSE(builtInImage.isNull());

    // An installed hicolor theme whose icon is plain red.
    QDir(dir.path()).mkpath(u"icons/hicolor/48x48/apps"_s);
    // The theme declares a fixed size of 48, which matches the 48 by 48 pixmap that iconOf asks
    // for, so the icon comes back unscaled.
    dir.write(u"icons/hicolor/index.theme"_s,
              "[Icon Theme]\nName=hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(u"icons/hicolor/48x48/apps/kanorive.png"_s)));
    QIcon::setThemeSearchPaths({dir.filePath(u"icons"_s)});
    QIcon::setThemeName(u"hicolor"_s);
    auto installed = std::make_unique<TForm1>();
    const QImage installedImage = iconOf(*installed);
    // One pixel in the middle is enough, because the installed icon is red all over; the built-in
    // icon must differ at the same spot.
    EXPECT_EQ(installedImage.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_NE(builtInImage.pixelColor(24, 24), QColor(Qt::red));

    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    ResetState();
}

}  // namespace
}  // namespace kanorive
