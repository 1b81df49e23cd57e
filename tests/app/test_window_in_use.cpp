// The real window in use under the offscreen platform: waiting for a stalled request, the corner list, the
// recording indicators.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ActivityIndicator.h"
#include "app/Unit1.h"
#include "support/CaseName.h"
#include "support/FakeCatalogueView.h"
#include "support/Hls.h"
#include "support/LaunchEnder.h"
#include "support/ListRows.h"
#include "support/LoopbackServer.h"
#include "support/NullAudioHome.h"
#include "support/PrivateSessionBus.h"
#include "support/ShellFixture.h"
#include "support/TestCa.h"
#include "window/Dispatch.h"

namespace kanorive {
namespace {

using test::PrintTo;

using namespace Qt::StringLiterals;
using test::CatalogueRig;
using test::Served;

// Counts the paint events of a widget and its children.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Qt passes a filter the events of the objects it is installed on, so a counter installed on
    // the form sees the paint events sent to the form itself. Returning false lets each event go
    // on to its target.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

test::ServerOptions ServingFrom(const QString& dir) {
    test::ServerOptions options;
    options.rootDir = dir;
    return options;
}

// Member order is part of the setup: the server must exist before apiHost, whose initializer asks
// for its address, and both environment variables are set before SetUp builds the form.
class WindowInUse : public ::testing::Test {
protected:
    test::ScopedWorkingDir dir;
    test::MessageCapture messages;
    test::LoopbackServer server;
    test::ScopedEnv apiHost{"KANORIVE_API_HOST", server.hostAndPort().toUtf8()};
    test::ScopedEnv caFile{"KANORIVE_CA_FILE", test::TestCertificates().caFile.toUtf8()};
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        server.setRoute(CatalogueRig::kNewArrivalsPath,
                        Served(CatalogueRig::Fixture(u"new_arrivals.json"_s)));
        // State() is shared by the whole process, so what an earlier test left there is cleared
        // before the form is built.
        ResetState();
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        // The form goes first, while the state its rows refer to is still there.
        form.reset();
        ResetState();
    }

    // Sorting separates a corner's row from its place in CornerRefs, so the lookup goes from the
    // row through CornerRefOf to the entry. Gives -1 when no row shows the corner.
    int RowOfCorner(const QString& cornerSiteId) const {
        for (int row = 0; row < test::RowCount(*form->ListBox2); ++row) {
            if (State().CornerRefs.at(size_t(form->CornerRefOf(row))).CornerSiteId == cornerSiteId) {
                return row;
            }
        }
        return -1;
    }
    QPoint CellOf(int row) const { return test::RowCenter(*form->ListBox2, row); }
    // The episode list as a listing leaves it: each title with its stream address.
    void ListEpisodes(const std::vector<QString>& titles, const std::vector<QString>& streamUrls) {
        // The two lists are parallel: the index given to AddEpisode stands for both the title and
        // the address, so they must have the same length.
        State().EpisodeTitles = titles;
        State().EpisodeStreamURLs = streamUrls;
        for (size_t episode = 0; episode < titles.size(); ++episode) {
            form->AddEpisode(titles[episode], int(episode));
        }
    }
    // What the user does to play or record an episode in the chosen mode.
    void DoubleClickEpisode(int row) {
        // The handler is called directly, without a mouse event, so the row has to be made current
        // first. The call returns when the handler does.
        form->ListBox1->setCurrentRow(row);
        form->ListBox1DblClick(form->ListBox1);
    }
    int SeriesRequests(const QString& cornerSiteId) const {
        int count = 0;
        for (const test::RequestRecord& r : server.requests()) {
            count += r.path == CatalogueRig::SeriesPath(u"J8792PY43V"_s, cornerSiteId) ? 1 : 0;
        }
        return count;
    }
};

// The double-click on the stalled corner waits inside its handler while events still run, and a
// timer on the same thread uses that time to resize the window and send input. The window must
// repaint, but the input must have no effect, neither then nor afterwards.
TEST_F(WindowInUse, StalledRequestLeavesTheWindowPaintingAndDropsTheInputMadeMeanwhile) {
    test::Answer stalled = Served(CatalogueRig::Fixture(u"series_J8792PY43V_20.json"_s));
    stalled.stallSeconds = 2.5;
    server.setRoute(CatalogueRig::SeriesPath(u"J8792PY43V"_s, u"20"_s), stalled);
    server.setRoute(CatalogueRig::SeriesPath(u"J8792PY43V"_s, u"13"_s),
                    Served(CatalogueRig::Fixture(u"series_J8792PY43V_13.json"_s)));
    form->ComboBox1->setEditText(u"マイあさ"_s);
    QTest::mouseClick(form->Filter, Qt::LeftButton);
    ASSERT_EQ(test::RowCount(*form->ListBox2), 2);
    const int stalledRow = RowOfCorner(u"20"_s);
    const int otherRow = RowOfCorner(u"13"_s);
    ASSERT_GE(stalledRow, 0);
    ASSERT_GE(otherRow, 0);

    PaintCounter counter;
    form->installEventFilter(&counter);
    // Stops the watcher from sending input once the handler is done, when a click would rightly be
    // carried out and spoil the request counts.
    bool handlerReturned = false;
    bool requestSeenWaiting = false;
    Qt::CursorShape cursorDuringWait = Qt::ArrowCursor;
    int paintsAfterResize = -1;
    const QSize enlarged = form->size() + QSize(120, 80);

    // Runs on this thread while the handler waits for the stalled answer.
    QTimer watcher;
    watcher.setInterval(20);
    int step = 0;
    // Takes at most one step per tick: step 0 waits until the server has the request, then resizes
    // the window; step 1 waits for a paint, then sends the input; at step 2 nothing more is done.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (handlerReturned) {
            return;
        }
        if (step == 0 && SeriesRequests(u"20"_s) == 1) {
            requestSeenWaiting = true;
            if (const QCursor* cursor = QGuiApplication::overrideCursor()) {
                cursorDuringWait = cursor->shape();
            }
            counter.paints = 0;
            form->resize(enlarged);
            step = 1;
        } else if (step == 1 && counter.paints > 0) {
            paintsAfterResize = counter.paints;
            // A double-click on the other corner, a key that would move the selection, a click on "Search".
            const QPoint other = CellOf(otherRow);
            QTest::mouseClick(form->ListBox2->viewport(), Qt::LeftButton, {}, other);
            QTest::mouseDClick(form->ListBox2->viewport(), Qt::LeftButton, {}, other);
            QTest::keyClick(form->ListBox2, Qt::Key_Down);
            QTest::mouseClick(form->Filter, Qt::LeftButton);
            step = 2;
        }
    });
    watcher.start();

    const QPoint cell = CellOf(stalledRow);
    QTest::mouseClick(form->ListBox2->viewport(), Qt::LeftButton, {}, cell);
    // The double-click runs the handler synchronously, so this call returns after the stalled
    // answer has come, and handlerReturned is set right after it.
    QTest::mouseDClick(form->ListBox2->viewport(), Qt::LeftButton, {}, cell);
    handlerReturned = true;
    QTest::qWait(300);  // anything replayed would run now

    EXPECT_TRUE(requestSeenWaiting) << "the window ran no events during the request";
    EXPECT_EQ(cursorDuringWait, Qt::WaitCursor);
    EXPECT_GT(paintsAfterResize, 0) << "no repaint after the resize during the request";
    // Without this check, those below could pass simply because no input was ever sent.
    EXPECT_EQ(step, 2) << "the input was not sent during the wait";
    EXPECT_EQ(form->size(), enlarged);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    EXPECT_EQ(SeriesRequests(u"20"_s), 1);
    EXPECT_EQ(SeriesRequests(u"13"_s), 0) << "the double-click made during the wait was replayed";
    EXPECT_EQ(form->Label3->text(), u"20"_s);
    EXPECT_EQ(form->ListBox2->currentIndex().row(), stalledRow)
        << "the key made during the wait was replayed";
    EXPECT_EQ(form->ListBox1->count(), 1);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The recording started first ends while the corner's handler still waits for its answer. Its end
// must not touch the window until that handler returns, so the status is sampled during the wait
// and checked again after it.
TEST_F(WindowInUse, RecordingThatEndsDuringAStalledRequestShowsItsEndOnlyAfterTheHandler) {
    const std::unique_ptr<QTemporaryDir> streams = test::MakeTwoHlsStreams();
    test::LoopbackServer streamServer(ServingFrom(streams->path()));
    test::Answer stalled = Served(CatalogueRig::Fixture(u"series_J8792PY43V_13.json"_s));
    stalled.stallSeconds = 6;
    server.setRoute(CatalogueRig::SeriesPath(u"J8792PY43V"_s, u"13"_s), stalled);
    form->ComboBox1->setEditText(u"マイあさ"_s);
    QTest::mouseClick(form->Filter, Qt::LeftButton);
    ASSERT_EQ(test::RowCount(*form->ListBox2), 2);

    ListEpisodes({u"Quick"_s}, {streamServer.baseUrl() + u"/b/index.m3u8"_s});
    form->RadioButton3->click();
    DoubleClickEpisode(0);
    ASSERT_EQ(form->Label9->text(), u"Start"_s);

    // Samples the status once the recording has ended and its end has had time to come back.
    bool handlerReturned = false;
    // Null means not sampled yet. If the recording outlasts the wait this stays null and the
    // comparison with "Start" fails, so a run that proved nothing does not pass.
    QString statusAfterTheRecording;
    QElapsedTimer sinceRecorded;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (handlerReturned || !statusAfterTheRecording.isNull()) {
            return;
        }
        // The file appearing under its final name is taken as the end of the recording; the timer,
        // invalid until started, remembers that it was seen.
        if (!sinceRecorded.isValid() && QFile::exists(dir.filePath(u"Quick.m4a"_s))) {
            sinceRecorded.start();
        } else if (sinceRecorded.isValid() && sinceRecorded.elapsed() > 500) {
            statusAfterTheRecording = form->Label9->text();
        }
    });
    watcher.start();
    const QPoint cell = CellOf(RowOfCorner(u"13"_s));
    QTest::mouseClick(form->ListBox2->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(form->ListBox2->viewport(), Qt::LeftButton, {}, cell);
    handlerReturned = true;

    EXPECT_EQ(statusAfterTheRecording, u"Start"_s) << "the recording's end ran in the middle of the handler";
    EXPECT_EQ(form->ListBox1->count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(form->Label9->text().isEmpty(), 5000);
    EXPECT_FALSE(form->ActivityIndicator1->Animate());
    EXPECT_TRUE(WaitForRecordings(std::chrono::seconds(10)));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// DoubleClickEpisode returns when ffplay has ended, so the ender and the delayed Stop click are
// set up before it and act during the wait. The countdown must stand at 300 for that whole time
// and go on to 299 afterwards.
TEST_F(WindowInUse, WhileFFplayPlaysTheCountdownHoldsAndAStopClickIsDropped) {
    ASSERT_TRUE(form->RadioButton2->isEnabled()) << "ffplay was not found";
    const test::NullAudioHome home(dir.path());
    const std::unique_ptr<QTemporaryDir> streams = test::MakeTwoHlsStreams();
    test::LoopbackServer streamServer(ServingFrom(streams->path()));
    ListEpisodes({u"Tone"_s}, {streamServer.baseUrl() + u"/a/index.m3u8"_s});
    State().DurationSec = 300;
    form->RadioButton2->click();
    form->Timer1->start();  // a countdown already running

    // ffplay is ended once it has fetched a segment and two ticks would have come and gone.
    QElapsedTimer playing;
    playing.start();
    // Both conditions are needed: the time alone could run out before ffplay has fetched any
    // audio, and a segment alone could arrive before a tick was due.
    test::LaunchEnder ender(
        [&] {
            return playing.elapsed() > 2500 &&
                   streamServer.waitForRequest(
                       [](const test::RequestRecord& r) { return r.path.contains(u"seg"); }, 0);
        },
        std::chrono::seconds(60));
    // One second in, the click falls well before the earliest end at 2.5 seconds, so it is made
    // while ffplay plays.
    QTimer::singleShot(1000, form.get(), [&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    DoubleClickEpisode(0);
    const bool endedByUs = ender.ending();
    ender.Finish();

    EXPECT_TRUE(endedByUs) << "the dispatch returned before ffplay ended";
    EXPECT_GE(playing.elapsed(), 2500);
    EXPECT_EQ(form->Label2->text(), u"300"_s) << "the countdown advanced while ffplay played";
    EXPECT_TRUE(form->Timer1->isActive()) << "the click on Stop made during the wait was carried out";
    QTRY_COMPARE_WITH_TIMEOUT(form->Label2->text(), u"299"_s, 3000);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A title held by two of the corners found gets the corner name in brackets; one held by a single
// corner stays bare. The pattern's three alternatives find five corners: two pairs and one alone.
TEST_F(WindowInUse, CornersSharingATitleShowTheirCornerNamesAndOpenTheirOwnSeries) {
    server.setRoute(CatalogueRig::SeriesPath(u"J8792PY43V"_s, u"13"_s),
                    Served(CatalogueRig::Fixture(u"series_J8792PY43V_13.json"_s)));
    form->ComboBox1->setEditText(u"フランス語|マイあさ|深夜便"_s);
    QTest::mouseClick(form->Filter, Qt::LeftButton);

    QStringList lines;
    for (int row = 0; row < test::RowCount(*form->ListBox2); ++row) {
        lines << test::RowText(*form->ListBox2, row);
    }
    EXPECT_EQ(lines, (QStringList{u"まいにちフランス語 (入門編)"_s, u"まいにちフランス語 (応用編)"_s,
                                  u"マイあさ！ (ワールドリポート)"_s, u"マイあさ！ (健康ライフ)"_s,
                                  u"ラジオ深夜便"_s}));
    EXPECT_EQ(form->Label8->text(), u"5"_s);

    const int row = lines.indexOf(u"マイあさ！ (健康ライフ)"_s);
    ASSERT_GE(row, 0);
    const QPoint cell = CellOf(row);
    QTest::mouseClick(form->ListBox2->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(form->ListBox2->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(form->Label3->text(), u"13"_s);
    ASSERT_EQ(form->ListBox1->count(), 1);
    EXPECT_TRUE(form->ListBox1->item(0)->text().contains(u"健康ライフ"_s));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A new-arrivals document of corners given as (title, corner name); each one's site id is "S<its place>".
QByteArray NewArrivals(const std::vector<std::pair<QString, QString>>& corners) {
    QJsonArray records;
    for (size_t i = 0; i < corners.size(); ++i) {
        records.append(QJsonObject{{u"title"_s, corners[i].first},
                                   {u"corner_name"_s, corners[i].second},
                                   {u"series_site_id"_s, u"S%1"_s.arg(i)},
                                   {u"corner_site_id"_s, u"01"_s}});
    }
    return QJsonDocument(QJsonObject{{u"corners"_s, records}}).toJson(QJsonDocument::Compact);
}

// Equal lines stand last placed first. S0 and S2 have no corner name and both stay "B", so S2
// leads. S4 arrives as "a (x)" after S3 has turned S1 into "a (x)", so S4 leads S1. S5 is "c (z)"
// from the start, but S7 relabels S6 to "c (z)" later, so S6 leads S5.
TEST_F(WindowInUse, TheCornerListStandsInTheControlsOrderWithTheLastPlacedOfEqualLinesFirst) {
    // Replaces the route SetUp gave although the form is already built; this is in time because
    // the list is fetched when the search is clicked.
    server.setRoute(CatalogueRig::kNewArrivalsPath,
                    Served(NewArrivals({{u"B"_s, u""_s},
                                        {u"a"_s, u"x"_s},
                                        {u"B"_s, u""_s},
                                        {u"a"_s, u"y"_s},  // relabels S1 "a (x)"
                                        {u"a (x)"_s, u""_s},
                                        {u"c (z)"_s, u""_s},
                                        {u"c"_s, u"z"_s},
                                        {u"c"_s, u"w"_s},  // relabels S6 "c (z)", after S5 was placed
                                        {u"\U0001F600"_s, u""_s},
                                        {u"\uFF21"_s, u""_s}})));
    form->ComboBox1->setEditText(u"."_s);
    QTest::mouseClick(form->Filter, Qt::LeftButton);

    // Each line carries its series number, since equal lines could not be told apart otherwise:
    // "S4" loses its first letter and gives "a (x) S4". The order is by UTF-16 units: 'B' (0x42)
    // before 'a' (0x61), and the emoji's first unit 0xD83D before 0xFF21, though its code point is
    // higher.
    QStringList shown;
    for (int row = 0; row < test::RowCount(*form->ListBox2); ++row) {
        shown << test::RowText(*form->ListBox2, row) + u" S"_s +
                     State().CornerRefs.at(size_t(form->CornerRefOf(row))).SiteId.mid(1);
    }
    // Compared as UTF-16: the emoji's surrogates come before the full-width letter.
    EXPECT_EQ(shown,
              (QStringList{u"B S2"_s, u"B S0"_s, u"a (x) S4"_s, u"a (x) S1"_s, u"a (y) S3"_s, u"c (w) S7"_s,
                           u"c (z) S6"_s, u"c (z) S5"_s, u"\U0001F600 S8"_s, u"\uFF21 S9"_s}));
    EXPECT_EQ(form->Label8->text(), u"10"_s);
    EXPECT_TRUE(test::PlacesNewCornersInOrder(*form, *form->ListBox2));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The fourth title is a number where a string is wanted, so the search fails after c, a and b were
// placed. Those three must still stand as a, b, c, with one message shown.
TEST_F(WindowInUse, ASearchThatFailsPartWayLeavesWhatItListedSorted) {
    server.setRoute(CatalogueRig::kNewArrivalsPath,
                    Served(R"({"corners":[{"title":"c"},{"title":"a"},{"title":"b"},{"title":5}]})"));
    form->ComboBox1->setEditText(u"."_s);
    QTest::mouseClick(form->Filter, Qt::LeftButton);

    QStringList shown;
    for (int row = 0; row < test::RowCount(*form->ListBox2); ++row) {
        shown << test::RowText(*form->ListBox2, row);
    }
    EXPECT_EQ(shown, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(test::PlacesNewCornersInOrder(*form, *form->ListBox2));
}

// Three recordings run at once: one late, one quick and one whose playlist does not exist. The
// indicators belong to all of them together and may go off only at the last end, while each end
// sends its own notification.
TEST_F(WindowInUse, IndicatorsStayOnUntilTheLastOfTwoRecordingsEndsAndEachEndIsNotified) {
    test::PrivateSessionBus bus(true);
    test::ScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    ASSERT_TRUE(form->RadioButton3->isEnabled()) << "ffmpeg was not found";
    const std::unique_ptr<QTemporaryDir> streams = test::MakeTwoHlsStreams();
    test::LoopbackServer streamServer(ServingFrom(streams->path()));
    // The first stream's playlist comes late, so its recording outlasts the second one.
    QFile playlist(QDir(streams->path()).filePath(u"a/index.m3u8"_s));
    ASSERT_TRUE(playlist.open(QIODevice::ReadOnly));
    test::Answer late = Served(playlist.readAll());
    late.stallSeconds = 8;
    streamServer.setRoute(u"/a/index.m3u8"_s, late);

    ListEpisodes({u"Slow & <b>steady</b>"_s, u"Quick"_s, u"Missing"_s},
                 {streamServer.baseUrl() + u"/a/index.m3u8"_s, streamServer.baseUrl() + u"/b/index.m3u8"_s,
                  streamServer.baseUrl() + u"/nothing/index.m3u8"_s});
    form->RadioButton3->click();
    auto summaries = [&] {
        QStringList seen;
        for (const QJsonObject& n : bus.notifications()) {
            seen << n.value(u"summary"_s).toString();
        }
        return seen;
    };
    // Each call returns while its recording goes on, which lets the three overlap.
    DoubleClickEpisode(0);
    DoubleClickEpisode(1);
    DoubleClickEpisode(2);

    // Quick and Missing may end in either order, so the test waits for a count here and later
    // looks the notifications up by summary.
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), 2, 20000);
    EXPECT_EQ(form->Label9->text(), u"Start"_s) << "the first recording still runs";
    EXPECT_TRUE(form->ActivityIndicator1->Animate());
    EXPECT_TRUE(form->ActivityIndicator1->isVisible());

    ASSERT_TRUE(WaitForRecordings(std::chrono::seconds(60)));
    EXPECT_TRUE(form->Label9->text().isEmpty());
    EXPECT_FALSE(form->ActivityIndicator1->Animate());
    EXPECT_FALSE(form->ActivityIndicator1->isVisible());

    // A notification crosses the bus in its own time and may come in after the recording's end was
    // handled, so the count is polled again.
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), 3, 5000);
    QMap<QString, QJsonObject> bySummary;
    for (const QJsonObject& n : bus.notifications()) {
        bySummary.insert(n.value(u"summary"_s).toString(), n);
        EXPECT_EQ(n.value(u"app_name"_s).toString(), u"Kanorive"_s);
    }
    // The late recording is the one whose place in the order is certain. Its summary carries the
    // title as it is, while the body carries the file name: there the slash of the closing tag has
    // become an underscore, and the ampersand and angle brackets are then written as entities.
    EXPECT_EQ(summaries().last(), u"Recorded: Slow & <b>steady</b>"_s);
    // The body is read as markup by this service, so the title's characters come escaped.
    EXPECT_EQ(bySummary.value(u"Recorded: Slow & <b>steady</b>"_s).value(u"body"_s).toString(),
              QDir(dir.path()).filePath(u"Slow &amp; &lt;b&gt;steady&lt;_b&gt;.m4a"_s));
    EXPECT_EQ(bySummary.value(u"Recorded: Quick"_s).value(u"body"_s).toString(),
              dir.filePath(u"Quick.m4a"_s));
    ASSERT_TRUE(bySummary.contains(u"Recording failed: Missing"_s)) << summaries().join(u'|').toStdString();
    EXPECT_FALSE(bySummary.value(u"Recording failed: Missing"_s).value(u"body"_s).toString().isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath(u"Quick.m4a"_s)));
    EXPECT_EQ(messages.messages().size(), 1) << messages.messages().join(u'\n').toStdString();
}

struct QuietCase {
    const char* name;
    bool busRuns;
};

class QuietRecordingEnd : public WindowInUse, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietRecordingEnd, WithoutANotificationServiceARecordingEndsQuietly) {
    std::optional<test::PrivateSessionBus> bus;
    if (GetParam().busRuns) {
        bus.emplace(false);
    }
    // Without this override the recording would look for the session bus of whoever runs the
    // tests. When no private bus was started, the path given leads to none at all.
    test::ScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS",
                               bus ? bus->address().toUtf8() : QByteArray("unix:path=/nonexistent/bus"));
    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda may
    // capture nothing and still has to reach the list. It outlives a single case, hence the
    // clear().
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { printed << text; });
    const std::unique_ptr<QTemporaryDir> streams = test::MakeTwoHlsStreams();
    test::LoopbackServer streamServer(ServingFrom(streams->path()));
    ListEpisodes({u"Quick"_s}, {streamServer.baseUrl() + u"/b/index.m3u8"_s});
    form->RadioButton3->click();
    DoubleClickEpisode(0);

    // EXPECT rather than ASSERT: an early return here would leave the message handler installed
    // for the tests that follow.
    EXPECT_TRUE(WaitForRecordings(std::chrono::seconds(60)));
    QTest::qWait(500);  // the service's answer, were there one
    qInstallMessageHandler(previous);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"Quick.m4a"_s)));
    EXPECT_TRUE(form->Label9->text().isEmpty());
    EXPECT_TRUE(printed.isEmpty()) << printed.join(u'\n').toStdString();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuietRecordingEnd,
                         ::testing::Values(QuietCase{"BusWithoutService", true}, QuietCase{"NoBus", false}),
                         test::CaseName{});

}  // namespace
}  // namespace kanorive
