// Whole stories through the real window against the demo catalogue, with real ffmpeg, ffplay and libvlc.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/ActivityIndicator.h"
#include "app/Unit1.h"
#include "support/DemoServer.h"
#include "support/FakeCatalogueView.h"
#include "support/Hls.h"
#include "support/LaunchEnder.h"
#include "support/ListRows.h"
#include "support/LoopbackServer.h"
#include "support/NullAudioHome.h"
#include "support/ShellFixture.h"
#include "support/TestCa.h"
#include "window/Dispatch.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;
using test::DemoServer;
using test::MessageCapture;
using test::RequestRecord;
using test::ScopedEnv;
using test::ScopedWorkingDir;

// One demo catalogue for every story: making its audio takes a while.
DemoServer& Demo() {
    // A function-local static is built on the first call, so a run that never asks for it, such as
    // ServiceStory alone, does not wait for the audio to be made.
    static DemoServer server;
    return server;
}

// gtest makes a new object of this class for each story, so the directory, the captured messages
// and the window are never shared between stories; the demo server and State() are, and State() is
// therefore cleared at both ends.
class Story : public ::testing::Test {
protected:
    // Declared first and so destroyed last: what the other members keep in this directory stays in
    // place until they are gone.
    ScopedWorkingDir dir;
    MessageCapture messages;
    std::unique_ptr<test::NullAudioHome> home;
    // Pointers, because the values come from Demo() and are set in SetUp rather than when the
    // fixture is constructed.
    std::unique_ptr<ScopedEnv> apiHost, caFile;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        home = std::make_unique<test::NullAudioHome>(dir.path());
        // Both variables are set here, before StartWindow builds the form, so whenever the program
        // reads them it finds the demo's host and certificate file.
        apiHost = std::make_unique<ScopedEnv>("KANORIVE_API_HOST", Demo().apiHost().toUtf8());
        caFile = std::make_unique<ScopedEnv>("KANORIVE_CA_FILE", Demo().caFile().toUtf8());
    }

    // Kept apart from SetUp so that a story can first put files such as keys.txt in the working
    // directory. It returns void because ASSERT_TRUE needs that.
    void StartWindow() {
        // State() outlives any one window. It is cleared before the form is built, since clearing
        // it afterwards could wipe what the constructor has put there.
        ResetState();
        form = std::make_unique<TForm1>();
        form->show();
        // show() only asks for the window. The stories click at positions inside its lists, so
        // they wait until it is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The order matters: playback is stopped, running recordings are waited for, and only then
    // does the window go, followed by the state. form is null when the story ended before
    // StartWindow.
    void TearDown() override {
        if (form) {
            form->Button2->click();
            EXPECT_TRUE(WaitForRecordings(std::chrono::seconds(60)));
            form.reset();
        }
        ResetState();
    }

    // The stories check the lists straight after this returns, without waiting, so they rely on
    // the search being finished inside the click's handler.
    void Search(const QString& keyword) {
        form->ComboBox1->setEditText(keyword);
        QTest::mouseClick(form->Filter, Qt::LeftButton);
    }

    // A real double-click on the row: two clicks, the second one a double-click.
    void DoubleClick(QAbstractItemView* list, int row) {
        const QPoint cell = test::RowCenter(*list, row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        // Confirms that the clicks landed on the row meant, since otherwise the story would go on
        // with another corner or episode. A failed ASSERT leaves only this helper, not the story
        // that called it.
        ASSERT_EQ(list->currentIndex().row(), row);
    }

    // How long the demo's audio at `streamUrl` lasts, by ffprobe.
    static double ServedSeconds(const QString& streamUrl) {
        // ffprobe fetches the stream from the same server, so a story must first finish waiting
        // for the player's own request; a probe made earlier would satisfy that wait in the
        // player's place. A failed probe is noted with EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        const test::ProbeResult probe = test::Probe(streamUrl);
        EXPECT_TRUE(probe.ok) << probe.errorText.toStdString();
        return probe.durationSeconds;
    }

    static bool IsStreamOf(const RequestRecord& request, const QString& streamUrl) {
        // Split at each slash, an address ending in /a/b.m3u8 has the scheme as field 0, an empty
        // field 1, the host and port as field 2 and "a" as field 3. Taking everything from field 3
        // gives a/b.m3u8, and the comparison puts the leading slash back.
        const QString path = streamUrl.section(u'/', 3);  // after "http://host:port/"
        return request.path == u'/' + path;
    }
};

TEST_F(Story, KeysFileKeywordFindsOneCornerWhichOpensAndPlaysInVlcUntilStop) {
    // Written before StartWindow, because the box is expected to show the first of the two
    // keywords as soon as the window is up.
    dir.write(u"keys.txt"_s, "ジャーナル\n英会話\n");
    StartWindow();
    EXPECT_EQ(form->ComboBox1->currentText(), u"ジャーナル"_s);

    QTest::mouseClick(form->Filter, Qt::LeftButton);
    ASSERT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    // A single match opens by itself: the labels and the episode list are filled, and playback
    // starts, with no further click.
    ASSERT_EQ(test::RowCount(*form->ListBox2), 1);
    EXPECT_EQ(form->Label8->text(), u"1"_s);
    EXPECT_EQ(form->Label1->text(), u"WRJBT4L1MN"_s);
    EXPECT_EQ(form->Label3->text(), u"01"_s);
    ASSERT_EQ(form->ListBox1->count(), 2);
    EXPECT_EQ(form->ListBox1->currentRow(), 1) << "AutoPlay starts the last line";
    EXPECT_TRUE(form->Timer1->isActive());

    const QString streamUrl = State().CurStreamURL;
    EXPECT_TRUE(streamUrl.startsWith(Demo().streamsBase())) << streamUrl.toStdString();
    // The active timer only shows that the window believes it is playing. A request for this
    // stream at the server shows that VLC really went for it.
    EXPECT_TRUE(
        Demo().waitForStreamRequest([&](const RequestRecord& r) { return IsStreamOf(r, streamUrl); }, 20000))
        << "VLC did not fetch " << streamUrl.toStdString();
    // The demo's content ids last as long as its audio: a few seconds.
    const int length = form->ProgressBar1->maximum();
    // The bar counts whole seconds while ffprobe gives fractions, hence the tolerance of one
    // second.
    EXPECT_NEAR(length, ServedSeconds(streamUrl), 1.0);
    // The countdown check below waits for length - 2, so at least 3 is needed for it to be caught
    // at 1 or more, before the audio is over.
    ASSERT_GE(length, 3);

    // The macro runs the event loop while it waits, which lets Timer1 tick. With a length of 5 it
    // waits for 3, two seconds into the playback, when the bar stands at 2. The checks that follow
    // do not run the loop, so no further tick comes between them.
    QTRY_COMPARE_WITH_TIMEOUT(form->Label2->text(), QString::number(length - 2), 5000);
    EXPECT_TRUE(form->Label4->text().isEmpty()) << "no minutes under a minute";
    EXPECT_EQ(form->Label5->text(), QString::number(length - 2));
    EXPECT_EQ(form->ProgressBar1->value(), 2);

    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_FALSE(form->Timer1->isActive());
    // The Player object itself stays after Stop and only the MediaPlayer inside it is gone; the
    // ASSERT guards the dereference on the next line.
    ASSERT_NE(State().Player, nullptr);
    EXPECT_EQ(State().Player->MediaPlayer, nullptr) << "Stop releases the player";
    const QString shown = form->Label2->text();
    // Longer than the one second between two counts, so a timer that was still running would have
    // changed the text by now.
    QTest::qWait(1200);
    EXPECT_EQ(form->Label2->text(), shown) << "the countdown stopped";
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(Story, SeveralCornersOpenOneAndRecordAnEpisode) {
    StartWindow();
    // Chosen before the episode is double-clicked, because this button makes that double-click
    // record instead of play.
    form->RadioButton3->click();
    Search(u"ラジオ"_s);
    ASSERT_EQ(test::RowCount(*form->ListBox2), 2);
    EXPECT_EQ(form->ListBox1->count(), 0) << "two corners open nothing by themselves";
    const QStringList corners = test::RowTexts(*form->ListBox2);
    // The row is looked up by its text, so the order of the corners does not matter. Exactly one
    // match also means that indexOf below cannot give -1.
    ASSERT_EQ(corners.count(u"ラジオ英会話"_s), 1);
    DoubleClick(form->ListBox2, int(corners.indexOf(u"ラジオ英会話"_s)));
    ASSERT_EQ(form->ListBox1->count(), 5);

    DoubleClick(form->ListBox1, 2);
    // The double-click returns while the recording is still going on, so "Start" and the moving
    // indicator can be seen here; both must be gone once WaitForRecordings has returned.
    EXPECT_EQ(form->Label9->text(), u"Start"_s);
    EXPECT_TRUE(form->ActivityIndicator1->Animate());
    ASSERT_TRUE(WaitForRecordings(std::chrono::seconds(60)));
    EXPECT_TRUE(form->Label9->text().isEmpty());
    EXPECT_FALSE(form->ActivityIndicator1->Animate());
    EXPECT_FALSE(form->ActivityIndicator1->isVisible());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();

    // The recording goes to the working directory, named after the corner and the episode; the
    // title tag checked below is the same text without the extension.
    const QString file = dir.filePath(u"ラジオ英会話 Lesson 163.m4a"_s);
    ASSERT_TRUE(QFile::exists(file)) << QDir(dir.path()).entryList().join(u' ').toStdString();
    const test::ProbeResult probe = test::Probe(file);
    ASSERT_TRUE(probe.ok) << probe.errorText.toStdString();
    EXPECT_EQ(probe.title, u"ラジオ英会話 Lesson 163"_s);
    EXPECT_GT(probe.durationSeconds, 2.0);
}

TEST_F(Story, FFplayPlaysAndTheWindowWaitsUntilItEnds) {
    StartWindow();
    form->RadioButton2->click();
    // Must come before the search. The one corner found opens by itself, and with AutoPlay on it
    // would start ffplay inside that click, before there is an ender to end it.
    form->AutoPlay->setChecked(false);
    Search(u"深夜便"_s);
    ASSERT_EQ(test::RowCount(*form->ListBox2), 1);
    ASSERT_EQ(form->ListBox1->count(), 2);
    EXPECT_TRUE(State().CurStreamURL.isEmpty()) << "without AutoPlay nothing starts by itself";

    // The window waits for ffplay on this thread, so ffplay is ended from another once it has fetched.
    const QString streamUrl = State().EpisodeStreamURLs.at(0);
    // Made before the double-click, which does not return until ffplay has ended; nothing after
    // that line could end it.
    test::LaunchEnder ender(
        [&] {
            // A time-out of 0 makes this a single look at the requests so far; the waiting is left
            // to the ender, whose limit is 60 seconds.
            return Demo().waitForStreamRequest(
                [&](const RequestRecord& r) { return IsStreamOf(r, streamUrl); }, 0);
        },
        std::chrono::seconds(60));
    DoubleClick(form->ListBox1, 0);
    ender.Finish();
    EXPECT_TRUE(ender.readySeen()) << "ffplay did not fetch " << streamUrl.toStdString();
    EXPECT_FALSE(ender.launches().empty()) << "ffplay was not started";
    // After ffplay has ended, Label2 still shows about the full length: with this player nothing
    // counts it down, which is also why Timer1 must be idle.
    EXPECT_NEAR(form->Label2->text().toInt(), ServedSeconds(streamUrl), 1.0);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(Story, EveryCornerOfTheDemoCatalogueOpensAndListsEpisodesWhoseAudioIsServed) {
    StartWindow();
    form->AutoPlay->setChecked(false);
    Search(u"."_s);
    // The loop covers only the rows that are listed, so a search that found fewer corners would
    // pass unnoticed without this count.
    ASSERT_EQ(test::RowCount(*form->ListBox2), 21);
    // The folder the demo serves its streams from. It has no slash at its end because what is left
    // of an address after streamsBase() is appended to it as it stands.
    const QString streams = QStringLiteral(KANORIVE_BINARY_DIR "/demo-e2e/streams");
    for (int row = 0; row < test::RowCount(*form->ListBox2); ++row) {
        const QString corner = test::RowText(*form->ListBox2, row);
        DoubleClick(form->ListBox2, row);
        EXPECT_TRUE(messages.messages().isEmpty())
            << corner.toStdString() << ": " << messages.messages().join(u'\n').toStdString();
        // Cleared after each corner, so that a message is reported against the corner that caused
        // it and not again for all that follow.
        messages.clear();
        EXPECT_GE(form->ListBox1->count(), 1) << corner.toStdString();
        for (int line = 0; line < form->ListBox1->count(); ++line) {
            // A line of the list is not used as an index directly; EpisodeNumberOfLine gives the
            // episode that it shows.
            const QString url = State().EpisodeStreamURLs.at(size_t(form->EpisodeNumberOfLine(line)));
            ASSERT_TRUE(url.startsWith(Demo().streamsBase())) << url.toStdString();
            // Cuts the base off the address and looks for the rest under the streams folder, which
            // shows that there is a file behind each episode without playing it.
            EXPECT_TRUE(QFile::exists(streams + url.mid(Demo().streamsBase().size())))
                << corner.toStdString() << ": no audio for " << url.toStdString();
        }
    }
}

// kanorive-rec run against the demo catalogue, as the README's recorder section has a user try it.
class RecorderStory : public ::testing::Test {
protected:
    // Each test records into its own directory, so the numbers of files compared below count that
    // test's recordings alone.
    ScopedWorkingDir dir;

    // Its standard output against `demo`; fails the test unless it exits with 0.
    QString Run(const QStringList& arguments, const DemoServer& demo = Demo()) {
        QProcess recorder;
        // The child gets a copy of this process's environment with two values set, so it keeps
        // PATH and the rest while the test's own environment stays as it was.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"KANORIVE_API_HOST"_s, demo.apiHost());
        environment.insert(u"KANORIVE_CA_FILE"_s, demo.caFile());
        recorder.setProcessEnvironment(environment);
        recorder.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
        // False both when the program could not be started and when it is still running after two
        // minutes; in the latter case the QProcess destructor kills it.
        EXPECT_TRUE(recorder.waitForFinished(120000));
        const QString out = QString::fromUtf8(recorder.readAllStandardOutput());
        EXPECT_EQ(recorder.exitCode(), 0)
            << out.toStdString() << recorder.readAllStandardError().toStdString();
        return out;
    }

    // The recordings in `folder` under the working directory, each checked for its cover art and length.
    QStringList Recordings(const QString& folder, double leastSeconds) {
        // A folder that was never made gives an empty list, so a recorder that wrote nothing is
        // caught by the count in the calling test.
        const QStringList files = QDir(dir.filePath(folder)).entryList({u"*.m4a"_s}, QDir::Files);
        for (const QString& file : files) {
            const QJsonObject probe = test::ProbeJson(dir.filePath(folder + u'/' + file));
            // ffprobe lists cover art as a stream of its own, marked attached_pic = 1 in its
            // disposition, beside the audio stream.
            const QJsonArray streams = probe.value(u"streams"_s).toArray();
            EXPECT_TRUE(std::any_of(streams.begin(), streams.end(),
                                    [](const QJsonValue& stream) {
                                        return stream[u"disposition"_s][u"attached_pic"_s].toInt() == 1;
                                    }))
                << file.toStdString() << " has no cover art";
            // ffprobe writes the duration as a JSON string, so it is read as text and then
            // converted. A missing value becomes 0 and fails against the positive minimum.
            EXPECT_GE(probe.value(u"format"_s)[u"duration"_s].toString().toDouble(), leastSeconds)
                << file.toStdString();
        }
        return files;
    }
};

TEST_F(RecorderStory, RecordsEveryEpisodeOfADemoCornerWhole) {
    // Without --newest the whole corner is recorded: five episodes, as many as the window lists
    // for it in the story above.
    Run({u"record"_s, u"ラジオ英会話"_s, u"-o"_s, dir.path(), u"--no-archive"_s});
    EXPECT_EQ(Recordings(u"ラジオ英会話"_s, 2.0).size(), 5);
}

// A second demo server, as the README has a user start one in another shell, keeps its routes to itself: the
// first still hands out its own addresses, and records, once the second has stopped.
TEST_F(RecorderStory, ASecondDemoServerThatStoppedLeavesTheFirstOneRecording) {
    // Makes sure the first server is up before the second one starts, even when this test runs
    // alone.
    const DemoServer& first = Demo();
    {
        // Lives only to the end of this block, so it has stopped before the first server is asked
        // to record.
        const DemoServer second;
        EXPECT_NE(second.apiHost(), first.apiHost());
        EXPECT_NE(second.streamsBase(), first.streamsBase());
        EXPECT_NE(second.logsDir(), first.logsDir());
        EXPECT_TRUE(QFile::exists(second.logsDir() + u"/routes.json"_s)) << second.logsDir().toStdString();
        Run({u"search"_s, u"ラジオ英会話"_s}, second);
    }
    Run({u"record"_s, u"ラジオ英会話"_s, u"--newest"_s, u"1"_s, u"-o"_s, dir.path(), u"--no-archive"_s},
        first);
    EXPECT_EQ(Recordings(u"ラジオ英会話"_s, 2.0).size(), 1);
}

TEST_F(RecorderStory, ListsTheDemosLiveStationsAndRecordsOne) {
    // The output ends with a line break, so without SkipEmptyParts three stations would split into
    // four parts.
    const QStringList stations = Run({u"live"_s}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(stations.size(), 3);
    EXPECT_TRUE(stations[1].startsWith(u"R2\t"_s) && stations[1].contains(u"ラジオ英会話\tPMMJ59J6N2"_s))
        << stations[1].toStdString();
    // The station is asked for by its id, but the recording is looked for in a folder named after
    // the corner that is on air there. Three seconds are asked for and 2.5 accepted, which leaves
    // room for where the cut falls.
    Run({u"live"_s, u"record"_s, u"R2"_s, u"--for"_s, u"3s"_s, u"-o"_s, dir.path(), u"--no-archive"_s});
    EXPECT_EQ(Recordings(u"ラジオ英会話"_s, 2.5).size(), 1);
}

TEST(ServiceStory, A503IsReportedAndTheNextSearchListsTheCorners) {
    ScopedWorkingDir dir;
    MessageCapture messages;
    test::LoopbackServer server;
    test::Answer unavailable = test::Served("<html><body>Service Unavailable</body></html>", 503);
    unavailable.headers.insert(u"Content-Type"_s, u"text/html"_s);
    // The first request gets the 503 and the second the real list. A retry inside the first click
    // would use up the good answer and no message would be seen.
    server.setRouteSequence(test::CatalogueRig::kNewArrivalsPath,
                            {unavailable, test::Served(test::CatalogueRig::Fixture(u"new_arrivals.json"_s))});
    ScopedEnv apiHost("KANORIVE_API_HOST", server.hostAndPort().toUtf8());
    ScopedEnv caFile("KANORIVE_CA_FILE", test::TestCertificates().caFile.toUtf8());
    ResetState();
    TForm1 form;
    form.show();
    form.ComboBox1->setEditText(u"まいにち"_s);

    QTest::mouseClick(form.Filter, Qt::LeftButton);
    // The message gives the status and the host without its port, and nothing of the HTML body.
    EXPECT_EQ(messages.messages(),
              QStringList{u"HTTP 503\nlocalhost has a problem of its own. Try again later."_s});
    EXPECT_EQ(test::RowCount(*form.ListBox2), 0);
    EXPECT_TRUE(form.Label8->text().isEmpty());

    // The keyword is still in the box after the failure, so a second click is all that a user
    // needs.
    QTest::mouseClick(form.Filter, Qt::LeftButton);
    // Still the one message from the first click: the search that worked added none.
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(test::RowCount(*form.ListBox2), 3);
    EXPECT_EQ(form.Label8->text(), u"3"_s);
    // One request for each click, which shows that the window did not try again by itself.
    EXPECT_EQ(server.requests().size(), 2);
    ResetState();
}

}  // namespace
}  // namespace kanorive
