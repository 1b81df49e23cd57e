// Recording with the real ffmpeg from an HLS stream served over https by the loopback server.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "playback/Commands.h"
#include "playback/Launch.h"
#include "playback/Recording.h"
#include "support/CaseName.h"
#include "support/FakeView.h"
#include "support/Hls.h"
#include "support/LaunchEnder.h"
#include "support/LoopbackServer.h"
#include "support/PackedAudioHls.h"
#include "support/ShellFixture.h"
#include "support/TestCa.h"
#include "window/Dispatch.h"
#include "window/PlaybackState.h"

namespace kanorive {
namespace {

using test::PrintTo;

using namespace std::chrono_literals;

// Shorter than the 120 s for which the stalling tests let the server hang, so a recording that
// merely sat out the stall would fail the wait instead of passing late.
constexpr auto kRecordingDeadline = 90s;

// Gives each test its own empty working directory, which is where the recordings land, together
// with a fresh state and view. The streams are shared by the whole suite, because they are read
// and never changed.
class RecordingTest : public ::testing::Test {
protected:
    // Runs once per suite. The parameterized fixtures derived from this one are suites of their
    // own, so the streams are made anew for each of them. The packed stream is 4 s long in
    // segments of 2 s.
    static void SetUpTestSuite() {
        streams_ = new QTemporaryDir;
        stream_ = test::MakeHlsAudio(QDir(streams_->path()).filePath(QStringLiteral("hls")), 3.0, 1.0);
        test::PackedAudioOptions options;
        options.seconds = 4;
        options.segmentSeconds = 2;
        packed_ =
            test::MakePackedAudioHls(QDir(streams_->path()).filePath(QStringLiteral("packed")), options);
    }
    // Deleting the QTemporaryDir also removes the generated streams from disk, so no server may
    // still be serving from them.
    static void TearDownTestSuite() {
        delete streams_;
        streams_ = nullptr;
    }

    // A fatal failure in here makes googletest skip the test body, so a machine without ffmpeg
    // fails at this point and not with a puzzling recording error later. The CA file is what lets
    // ffmpeg accept the loopback server's certificate.
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        state.FFmpegPath = test::FindProgram(QStringLiteral("ffmpeg"));
        ASSERT_FALSE(state.FFmpegPath.isEmpty());
        state.CaFile = test::TestCertificates().caFile;
        view.mode = test::FakeView::Mode::Record;
    }

    // Runs after a failed assertion too. The wait comes first, so that no recording is still
    // running when the view, the state and the working directory are destroyed. The observer and
    // the stall limit are set through free functions and would otherwise carry over into the next
    // test.
    void TearDown() override {
        EXPECT_TRUE(WaitForRecordings(kRecordingDeadline));
        SetLaunchObserver({});
        SetStreamStallLimitForTests(std::chrono::milliseconds(0));
    }

    // Returns a copy, so a test can change the options before it starts its server, as the fault
    // tests do with the certificate. The root holds both streams, which makes their paths /hls/...
    // and /packed/....
    static test::ServerOptions Serving() {
        test::ServerOptions options;
        options.rootDir = streams_->path();
        return options;
    }

    // Dispatches the episodes on the given lines, each a list line of its own.
    void Record(const std::vector<QString>& titles, const std::vector<QString>& urls,
                int32_t durationSec = 180) {
        // Line i stands for episode i: three titles give lineEpisodes {0, 1, 2}. Both vectors need
        // the same length. The call returns while the recordings still run, so a test has to wait
        // before it looks at files or messages.
        view.lineEpisodes.clear();
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
            view.lineEpisodes << i;
        }
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
            // DispatchEpisode takes no index; it learns the episode from the view's selected line.
            // After the loop the state describes the last title alone.
            view.selectedLine = i;
            DispatchEpisode(state, titles, urls, durationSec, view);
        }
    }

    // A file that cannot be opened reads as empty, just like an empty one. Tests that go on to use
    // the bytes therefore check first that they are not empty.
    QByteArray ReadWork(const QString& name) const {
        QFile file(QDir(work.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hidden entries and directories are listed as well, so a forgotten temporary file, or a
    // directory made from a slash in a title, shows up in the comparison.
    QStringList FilesInWork() const {
        return QDir(work.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // A pointer, because a QTemporaryDir creates its directory as soon as it is constructed; this
    // way that happens in SetUpTestSuite and not at program start.
    static inline QTemporaryDir* streams_ = nullptr;
    static inline test::HlsStream stream_;
    static inline test::PackedAudioStream packed_;  // its master lists 24k first

    // Must stay above cwd, which is built from its path. Members are destroyed in reverse order,
    // so cwd goes first and the directory is removed after it.
    QTemporaryDir work;
    test::ScopedWorkingDir cwd{work.path()};
    PlaybackState state;
    test::FakeView view;
};

// A title as the episode list gives it and the file name expected for it, both in UTF-8. The title
// tag has to keep the title unchanged even where the file name differs.
struct TitleCase {
    const char* name;
    const char* title;
    const char* fileName;
};

class RecordingTitleTest : public RecordingTest, public ::testing::WithParamInterface<TitleCase> {};

// Checks in three stages: what the dispatch does before it returns, what the end of the recording
// does to the view, and what is in the file and in the server's request log. The first stage
// cannot race with the end, which is handled through this thread's events.
TEST_P(RecordingTitleTest, WritesTheStreamIntoAnM4aNamedAfterTheTitle) {
    const QString title = QString::fromUtf8(GetParam().title);
    const QString fileName = QString::fromUtf8(GetParam().fileName);
    const test::LoopbackServer server(Serving());
    const QString url = server.baseUrl() + QStringLiteral("/hls/index.m3u8");

    // The duration differs from the default of 180, so the checks below show that the given value
    // reached the view.
    Record({title}, {url}, 1234);
    // At once, on this thread: the countdown's duration and the recording indicators.
    EXPECT_EQ(view.remaining, QStringLiteral("1234"));
    EXPECT_EQ(view.progressMaximum, 1234);
    EXPECT_EQ(view.status, QStringLiteral("Start"));
    EXPECT_TRUE(view.busy);
    EXPECT_EQ(state.CurTitle, title);
    EXPECT_EQ(state.CurStreamURL, url);
    // The state names the final target. The path ffmpeg is really started with is a different one,
    // as the test with two recordings of one title shows.
    EXPECT_EQ(state.FFmpegArgs.last(), QDir(work.path()).absoluteFilePath(fileName));

    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    EXPECT_EQ(view.status, QString());
    EXPECT_FALSE(view.busy);
    // Comparing the whole listing also proves that no temporary file stayed behind.
    EXPECT_EQ(FilesInWork(), QStringList{fileName});

    const test::ProbeResult probe = test::Probe(QDir(work.path()).filePath(fileName));
    ASSERT_TRUE(probe.ok) << probe.errorText.toStdString();
    EXPECT_EQ(probe.title, title);
    EXPECT_EQ(probe.codec, QStringLiteral("aac"));
    // AAC is stored in whole frames, so the length need not match the source exactly.
    EXPECT_NEAR(probe.durationSeconds, stream_.seconds, 0.3);
    // ffmpeg fetched every segment over TLS.
    for (const QString& segment : stream_.segments) {
        // The timeout can be 0, since ffmpeg has ended by now and its requests have been made.
        EXPECT_TRUE(server.waitForRequest(
            [&](const test::RequestRecord& r) { return r.path == QStringLiteral("/hls/") + segment; }, 0))
            << segment.toStdString();
    }
}

// Slashes become underscores, so "AC/DC ../live" cannot leave the directory, while the inner dots
// stay. A leading dash or dot gets an underscore in front: "-y -i x" gives "_-y -i x.m4a".
// "pipe:1" may stay as it is, because ffmpeg gets an absolute path, which starts with a slash and
// so is not read as a protocol.
INSTANTIATE_TEST_SUITE_P(
    Titles, RecordingTitleTest,
    ::testing::Values(TitleCase{"PlainWords", "News at 7", "News at 7.m4a"},
                      TitleCase{"Quotes", "say \"hi\" 'there'", "say \"hi\" 'there'.m4a"},
                      TitleCase{"SlashAndParentDirectory", "AC/DC ../live", "AC_DC .._live.m4a"},
                      TitleCase{"OptionLike", "-y -i x", "_-y -i x.m4a"},
                      TitleCase{"LeadingDot", ".profile", "_.profile.m4a"},
                      TitleCase{"ProtocolLikePrefix", "pipe:1", "pipe:1.m4a"},
                      TitleCase{"Japanese", "ラジオ深夜便　「明日へのことば」",
                                "ラジオ深夜便　「明日へのことば」.m4a"}),
    test::CaseName{});

// The choice has to be made before ffmpeg gets the address, so the test looks at the recorded
// audio and at what was requested.
TEST_F(RecordingTest, RecordsTheRichestVariantOfAMasterPlaylistWhereFfmpegAloneWouldTakeTheFirst) {
    const test::LoopbackServer server(Serving());
    Record({QStringLiteral("Best")}, {server.baseUrl() + QStringLiteral("/packed/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    // Hashing the audio packets leaves the container out of the comparison. Equal hashes mean that
    // the file holds the 48 variant's audio complete and not encoded again.
    EXPECT_EQ(test::AudioPacketsHash(QDir(work.path()).filePath(QStringLiteral("Best.m4a"))),
              test::AudioPacketsHash(packed_.wholeAudio.at(48)));
    // The smaller variant may not even be probed: no request for it is allowed, not just no audio
    // from it.
    for (const test::RequestRecord& r : server.requests()) {
        EXPECT_FALSE(r.path.contains(QStringLiteral("24k"))) << r.path.toStdString();
    }
    EXPECT_EQ(FilesInWork(), QStringList{QStringLiteral("Best.m4a")});
}

TEST_F(RecordingTest, OverwritesAnEarlierFileOfTheSameName) {
    const test::LoopbackServer server(Serving());
    QFile old(QDir(work.path()).filePath(QStringLiteral("Again.m4a")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // These bytes are no MP4, so the successful probe below can only come from the new recording.
    old.write("not a recording");
    old.close();
    Record({QStringLiteral("Again")}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty());
    const test::ProbeResult probe = test::Probe(old.fileName());
    ASSERT_TRUE(probe.ok) << probe.errorText.toStdString();
    EXPECT_EQ(probe.title, QStringLiteral("Again"));
}

TEST_F(RecordingTest, SeveralRecordingsRunAtOnce) {
    const test::LoopbackServer server(Serving());
    const QString url = server.baseUrl() + QStringLiteral("/hls/index.m3u8");
    const std::vector<QString> titles{QStringLiteral("First"), QStringLiteral("Second"),
                                      QStringLiteral("Third")};
    // All three use the same stream and differ in title, which keeps their targets apart.
    Record(titles, {url, url, url});
    // No end can have been handled yet: ends come through this thread's events.
    EXPECT_EQ(RunningRecordings(), 3);
    EXPECT_EQ(state.FFmpegArgs.last(), QDir(work.path()).absoluteFilePath(QStringLiteral("Third.m4a")));
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    // The indicators stay on while any of them runs: only the last end turns them off.
    EXPECT_EQ(view.log.count(QStringLiteral("busy:0")), 1);
    EXPECT_EQ(view.log.count(QStringLiteral("status:")), 1);
    EXPECT_FALSE(view.busy);
    for (const QString& title : titles) {
        const test::ProbeResult probe =
            test::Probe(QDir(work.path()).filePath(title + QStringLiteral(".m4a")));
        ASSERT_TRUE(probe.ok) << title.toStdString() << ": " << probe.errorText.toStdString();
        EXPECT_EQ(probe.title, title);
        EXPECT_NEAR(probe.durationSeconds, stream_.seconds, 0.3);
    }
}

// The first run makes a good file, the second is broken off on purpose. Comparing the bytes before
// and after shows that an unfinished run never touches the target.
TEST_F(RecordingTest, AFailedRecordingLeavesNoFileAndTheEarlierRecordingSurvives) {
    test::LoopbackServer server(Serving());
    const QString title = QStringLiteral("Kept");
    Record({title}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    const QByteArray good = ReadWork(QStringLiteral("Kept.m4a"));
    ASSERT_FALSE(good.isEmpty());

    // The second run is ended while it waits for the last segment, when ffmpeg has opened its output.
    const QString last = QStringLiteral("/hls/") + stream_.segments.last();
    // The stall outlasts the deadline of the wait below, so the second run can end in time only by
    // being ended.
    test::Answer stalled = test::Served("");
    stalled.stallSeconds = 120;
    server.setRoute(last, stalled);
    // Set up before the second recording starts, so that it is already watching when ffmpeg is
    // launched.
    test::LaunchEnder ender(
        [&] {
            const QList<test::RequestRecord> requests = server.requests();
            // The good run asked for the last segment once, so the count stands at 1 beforehand; 2
            // means that the second run has now asked for it too.
            return std::count_if(requests.begin(), requests.end(),
                                 [&](const test::RequestRecord& r) { return r.path == last; }) == 2;
        },
        std::chrono::milliseconds(60000));
    Record({title}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    ender.Finish();
    EXPECT_TRUE(ender.readySeen());
    ASSERT_EQ(view.messages.size(), 1) << view.messages.join(u'\n').toStdString();
    // Just the beginning is compared; what follows depends on how ffmpeg ended.
    EXPECT_TRUE(view.messages.first().startsWith(QStringLiteral("Recording \"Kept\" failed: ")));
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not the bytes of two
    // audio files.
    EXPECT_TRUE(ReadWork(QStringLiteral("Kept.m4a")) == good) << "the earlier recording changed";
    EXPECT_EQ(FilesInWork(), QStringList{QStringLiteral("Kept.m4a")});
}

TEST_F(RecordingTest, TwoRecordingsOfOneTitleAtOnceEachWriteTheirOwnFile) {
    std::mutex mutex;
    QStringList outputs;
    // The observer may be called from the recordings' own threads, hence the lock. It sees the
    // arguments a program is really started with, unlike state.FFmpegArgs.
    SetLaunchObserver([&](const LaunchRecord& record) {
        std::lock_guard lock(mutex);
        outputs << record.arguments.last();
    });
    const test::LoopbackServer server(Serving());
    const QString url = server.baseUrl() + QStringLiteral("/hls/index.m3u8");
    Record({QStringLiteral("Same"), QStringLiteral("Same")}, {url, url});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();

    ASSERT_EQ(outputs.size(), 2);
    EXPECT_NE(outputs.at(0), outputs.at(1));
    const QString target = QDir(work.path()).filePath(QStringLiteral("Same.m4a"));
    for (const QString& output : outputs) {
        // The temporary file has to be in the target's directory: a rename replaces a file in one
        // step only within one file system.
        EXPECT_EQ(QFileInfo(output).absolutePath(), QFileInfo(target).absolutePath());
        // Writing straight to the target would let the two runs overwrite each other and would
        // destroy an earlier recording on failure.
        EXPECT_NE(QFileInfo(output).fileName(), QStringLiteral("Same.m4a"));
    }
    // Both renamed over the target in turn; the one left is a whole recording.
    EXPECT_EQ(FilesInWork(), QStringList{QStringLiteral("Same.m4a")});
    const test::ProbeResult probe = test::Probe(target);
    ASSERT_TRUE(probe.ok) << probe.errorText.toStdString();
    EXPECT_NEAR(probe.durationSeconds, stream_.seconds, 0.3);
}

// Opening the target for writing would follow the link and overwrite the file it points to. A
// rename replaces the link itself, so the other file keeps its content and the target becomes a
// regular file.
TEST_F(RecordingTest, ALinkPlantedAtTheTargetIsReplacedNotWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath(QStringLiteral("precious.txt"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    const QString target = QDir(work.path()).filePath(QStringLiteral("Linked.m4a"));
    ASSERT_TRUE(QFile::link(victim, target));

    const test::LoopbackServer server(Serving());
    Record({QStringLiteral("Linked")}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_TRUE(test::Probe(target).ok);
}

TEST_F(RecordingTest, TheRecordingGetsThePermissionsTheUmaskAllows) {
    // The umask belongs to the whole process and is inherited by ffmpeg, so it is set before the
    // recording starts and put back afterwards.
    const mode_t previous = ::umask(022);
    const test::LoopbackServer server(Serving());
    Record({QStringLiteral("Shared")}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(work.path()).filePath(QStringLiteral("Shared.m4a"))).constData(),
                     &info),
              0);
    // The mask drops the file type bits. With umask 022 the usual 0666 becomes 0644; a temporary
    // file created as 0600 and renamed as it is would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(RecordingTest, ANulInTheTitleKeepsTheRestOfTheTitleTag) {
    const test::LoopbackServer server(Serving());
    // A program argument ends at its first NUL, so passing this title on unchanged would cut the
    // tag to "Before". The file name gets an underscore in its place and the tag gets U+FFFD.
    const QString title = QStringLiteral("Before") + QChar(u'\0') + QStringLiteral("After");
    Record({title}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join(u'\n').toStdString();
    EXPECT_EQ(FilesInWork(), QStringList{QStringLiteral("Before_After.m4a")});
    const test::ProbeResult probe =
        test::Probe(QDir(work.path()).filePath(QStringLiteral("Before_After.m4a")));
    ASSERT_TRUE(probe.ok) << probe.errorText.toStdString();
    EXPECT_EQ(probe.title, QStringLiteral("Before\uFFFDAfter"));
}

TEST_F(RecordingTest, AStalledStreamFailsOnceNothingArrivesForTheStallLimit) {
    // The server stays silent for 120 s and the limit is 2 s, so an end within the 30 s checked
    // below can only come from the limit.
    SetStreamStallLimitForTests(std::chrono::seconds(2));
    test::LoopbackServer server(Serving());
    test::Answer stalled = test::Served("#EXTM3U\n");
    stalled.stallSeconds = 120;
    server.setRoute(QStringLiteral("/hls/index.m3u8"), stalled);
    QElapsedTimer timer;
    timer.start();
    Record({QStringLiteral("Stalled")}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    EXPECT_LT(timer.elapsed(), 30000);
    ASSERT_EQ(view.messages.size(), 1) << view.messages.join(u'\n').toStdString();
    EXPECT_TRUE(
        view.messages.first().startsWith(QStringLiteral("Recording \"Stalled\" failed: ffmpeg ended")))
        << view.messages.first().toStdString();
    // A run that failed on a stall must leave nothing behind, not even a hidden temporary file.
    EXPECT_TRUE(FilesInWork().isEmpty()) << FilesInWork().join(u' ').toStdString();
}

TEST_F(RecordingTest, OnlyAWholeMp4PassesAsARecording) {
    const test::LoopbackServer server(Serving());
    Record({QStringLiteral("Whole")}, {server.baseUrl() + QStringLiteral("/hls/index.m3u8")});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    const QByteArray whole = ReadWork(QStringLiteral("Whole.m4a"));
    ASSERT_FALSE(whole.isEmpty());
    // An empty string means that the file is whole; otherwise the result says what is wrong.
    EXPECT_EQ(IncompleteMp4Failure(QDir(work.path()).filePath(QStringLiteral("Whole.m4a"))), QString());

    // What a full disk leaves: the index cut short, or never written.
    const auto failureOf = [&](const QByteArray& bytes) {
        // Truncating lets one file serve all cases, and closing it writes out the bytes before the
        // check reads them.
        QFile cut(QDir(work.path()).filePath(QStringLiteral("cut.m4a")));
        EXPECT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cut.write(bytes);
        cut.close();
        return IncompleteMp4Failure(cut.fileName());
    };
    // An MP4 box starts with a 4-byte size followed by its 4-byte type, so the box begins 4 bytes
    // before "moov". If the type is not found, indexOf gives -1, the result is -5 and the next
    // assertion stops the test.
    const qsizetype index = whole.indexOf("moov") - 4;
    ASSERT_GT(index, 0);
    // From the mildest damage to the worst: one byte short, the index cut 100 bytes in, no index
    // at all though the file ends cleanly where it would begin, an empty file, and text that is no
    // MP4.
    EXPECT_FALSE(failureOf(whole.left(whole.size() - 1)).isEmpty());
    EXPECT_FALSE(failureOf(whole.left(index + 100)).isEmpty());
    EXPECT_FALSE(failureOf(whole.left(index)).isEmpty());
    EXPECT_FALSE(failureOf(QByteArray()).isEmpty());
    EXPECT_FALSE(failureOf(QByteArray("not a recording")).isEmpty());
}

// A file system that fills up while ffmpeg writes the index: ffmpeg 5.1 still exits with 0.
TEST_F(RecordingTest, ADiskThatFillsWhileTheIndexIsWrittenFailsTheRecording) {
    // A private mount namespace, so the small file system is seen by this process and its children only.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // Unsharing and mounting need privileges that an ordinary user lacks, so the test is
        // skipped there and does not fail.
        GTEST_SKIP() << "needs to mount a file system (root)";
    }
    const test::LoopbackServer server(Serving());
    const QString url = server.baseUrl() + QStringLiteral("/hls/index.m3u8");
    // A long title makes an index of several pages, so the audio fits and the index does not.
    const QString title(6000, QLatin1Char('x'));
    // A first run on the normal disk measures where the index begins; the same title and stream
    // are then recorded on the small file system.
    Record({title}, {url});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    ASSERT_EQ(FilesInWork().size(), 1);
    // The name is taken from the directory, since 6000 characters do not fit into a file name.
    const QByteArray whole = ReadWork(FilesInWork().first());
    const qsizetype indexAt = whole.indexOf("moov") - 4;
    ASSERT_GT(indexAt, 0);
    constexpr qsizetype kPage = 4096;
    // tmpfs hands out whole pages, so the room is rounded up: an index at 50000 gives 13 pages, or
    // 53248 bytes. That adds at most 4095 bytes, less than the title alone takes up in the index,
    // so the index still does not fit.
    const qsizetype room = (indexAt + kPage - 1) / kPage * kPage;
    ASSERT_LT(room, whole.size());

    const QString small = QDir(work.path()).filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    const QByteArray options = "size=" + QByteArray::number(room);
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, options.constData()), 0);
    {
        // The inner scope moves the working directory out of the small file system before it is
        // unmounted; a file system that is some process's working directory is busy and cannot be
        // unmounted.
        const test::ScopedWorkingDir inSmall(small);
        view.messages.clear();
        Record({title}, {url});
        ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
        // The unfinished file has to be gone, although the message depends on the space that was
        // left while it was still there.
        EXPECT_TRUE(QDir(small).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    ::umount(QFile::encodeName(small).constData());
    ASSERT_EQ(view.messages.size(), 1);
    // Told by the free space left while the unfinished file still took it.
    EXPECT_TRUE(view.messages.first().contains(QStringLiteral("failed: no space left on ") + small))
        << view.messages.first().toStdString();
}

// The first two break the TLS handshake; the third gets past it and fails on the HTTP answer.
enum class Fault { UntrustedCertificate, CertificateForAnotherHost, MissingPlaylist };

// Serves as the test name suffix as well as the printed value, so it may contain only characters
// that googletest allows in names.
std::string FaultName(Fault fault) {
    switch (fault) {
        case Fault::UntrustedCertificate:
            return "UntrustedCertificate";
        case Fault::CertificateForAnotherHost:
            return "CertificateForAnotherHost";
        case Fault::MissingPlaylist:
            return "MissingPlaylist";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new fault is not handled above.
    return "UnknownFault";
}

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Fault.
void PrintTo(Fault fault, std::ostream* out) {
    *out << FaultName(fault);
}

class RecordingFaultTest : public RecordingTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(RecordingFaultTest, AFailedRunIsReportedAndTheIndicatorsReset) {
    const test::TestCa& ca = test::TestCertificates();
    test::ServerOptions options = Serving();
    QString path = QStringLiteral("/hls/index.m3u8");
    switch (GetParam()) {
        case Fault::UntrustedCertificate:
            options.certFile = ca.untrustedCert;
            options.keyFile = ca.untrustedKey;
            break;
        case Fault::CertificateForAnotherHost:
            options.certFile = ca.wrongHostCert;
            options.keyFile = ca.wrongHostKey;
            break;
        case Fault::MissingPlaylist:
            // The certificate stays valid here, so it is the missing playlist alone that makes
            // ffmpeg fail.
            path = QStringLiteral("/hls/gone.m3u8");
            break;
    }
    const test::LoopbackServer server(options);
    const QString title = QStringLiteral("Lost episode");
    Record({title}, {server.baseUrl() + path});
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));

    ASSERT_EQ(view.messages.size(), 1) << view.messages.join(u'\n').toStdString();
    EXPECT_TRUE(view.messages.first().contains(QStringLiteral("\"Lost episode\"")))
        << view.messages.first().toStdString();
    // The first two entries, the countdown's duration and maximum, are skipped. The order of the
    // rest matters: the failure is reported before the indicators are reset.
    EXPECT_EQ(view.log.mid(2), (QStringList{QStringLiteral("status:Start"), QStringLiteral("busy:1"),
                                            QStringLiteral("message:") + view.messages.first(),
                                            QStringLiteral("status:"), QStringLiteral("busy:0")}));
    EXPECT_TRUE(FilesInWork().isEmpty()) << FilesInWork().join(u' ').toStdString();
    if (GetParam() != Fault::MissingPlaylist) {
        // The handshake failed: not one request got through.
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordingFaultTest,
                         ::testing::Values(Fault::UntrustedCertificate, Fault::CertificateForAnotherHost,
                                           Fault::MissingPlaylist),
                         [](const ::testing::TestParamInfo<Fault>& row) { return FaultName(row.param); });

TEST_F(RecordingTest, AMissingFfmpegIsAnExecErrorAndResetsTheIndicators) {
    state.FFmpegPath = QDir(work.path()).filePath(QStringLiteral("no-ffmpeg-here"));
    // The address is never contacted, because the program that would open it cannot start.
    Record({QStringLiteral("Nowhere")}, {QStringLiteral("https://localhost:1/x.m3u8")}, 60);
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    // Two messages, where a run that started and then failed gives one: first the general error,
    // then the one that names the episode.
    ASSERT_EQ(view.messages.size(), 2);
    EXPECT_EQ(view.messages.at(0), QStringLiteral("exec error"));
    EXPECT_TRUE(view.messages.at(1).contains(QStringLiteral("\"Nowhere\"")));
    // The whole log is compared, which shows that the indicators were turned on before the failed
    // start was noticed and turned off after both messages.
    EXPECT_EQ(view.log, (QStringList{QStringLiteral("remaining:60"), QStringLiteral("maximum:60"),
                                     QStringLiteral("status:Start"), QStringLiteral("busy:1"),
                                     QStringLiteral("message:exec error"),
                                     QStringLiteral("message:") + view.messages.at(1),
                                     QStringLiteral("status:"), QStringLiteral("busy:0")}));
    EXPECT_TRUE(FilesInWork().isEmpty());
}

TEST_F(RecordingTest, AnEndAfterTheWindowIsGoneTouchesNothing) {
    const test::LoopbackServer server(Serving());
    // Allocated separately, so that it can be destroyed while the recording runs; the fixture's
    // own view lives until after TearDown.
    auto gone = std::make_unique<test::FakeView>();
    gone->mode = test::FakeView::Mode::Record;
    gone->lineEpisodes = {0};
    gone->selectedLine = 0;
    const std::vector<QString> titles{QStringLiteral("Orphan")};
    const std::vector<QString> urls{server.baseUrl() + QStringLiteral("/hls/index.m3u8")};
    DispatchEpisode(state, titles, urls, 10, *gone);
    // The end cannot have been handled yet, since it comes through this thread's events, which run
    // during the wait below. By then the view is gone, and the wait must still finish.
    gone.reset();
    ASSERT_TRUE(WaitForRecordings(kRecordingDeadline));
    // ffmpeg still made the recording; only the report had nobody to go to.
    const test::ProbeResult probe = test::Probe(QDir(work.path()).filePath(QStringLiteral("Orphan.m4a")));
    ASSERT_TRUE(probe.ok) << probe.errorText.toStdString();
    EXPECT_EQ(probe.title, QStringLiteral("Orphan"));
}

}  // namespace
}  // namespace kanorive
