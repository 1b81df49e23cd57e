// kanorive-rec record when a stream fails, does not end where its programme does, or the run is stopped or
// killed: what is tried again, what is left, and how soon the run ends. The real program against the
// loopback HTTPS catalogue and generated HLS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <iostream>
#include <utility>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/Processes.h"
#include "support/RecorderRun.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::kNewArrivalsPathText;
using test::kSeriesTitle;
using test::kStreamSeconds;
using test::PrintTo;
using test::RecorderRun;
using test::RunOutput;

using ::testing::HasSubstr;
using ::testing::Not;

// A failed stream is tried again only when the cause may pass; the other episodes complete meanwhile.
struct RetryCase {
    const char* name;
    int status;            // the playlist's answer
    int playlistRequests;  // with one retry allowed: one per try
    const char* reason;
    const char* advice;  // the line after it
};

class FailedStream : public RecorderRun, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(FailedStream, IsTriedAgainOnlyWhenTheCauseMayPass) {
    const RetryCase& c = GetParam();
    episodes[1].stream = u"/gone/index.m3u8"_s;
    ServeCatalogue();
    server->setRoute(u"/gone/index.m3u8"_s, test::Served("not here", c.status));

    const RunOutput run = RunRec(RecordSeries({u"--retries"_s, u"1"_s}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out.toStdString(), HasSubstr(std::string("failed    まいにちフランス語 入門編 第2回: ") +
                                                 c.reason + "\n" + c.advice));
    EXPECT_EQ(server->requestsOf(u"/gone/index.m3u8"_s), c.playlistRequests);
    EXPECT_TRUE(QFile::exists(Target(episodes[0])));
    EXPECT_TRUE(QFile::exists(Target(episodes[2])));
    EXPECT_EQ(FilesLeft().size(), 2) << FilesLeft().join(u' ').toStdString();
    const QStringList archive = ArchiveLines();
    EXPECT_EQ(archive.size(), 2);
    EXPECT_THAT(archive.join(u'\n').toStdString(), Not(HasSubstr("第2回")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStream,
    ::testing::Values(RetryCase{"AServerErrorIsTriedAgain", 503, 2, "stream: HTTP 503",
                                "          localhost has a problem of its own"},
                      RetryCase{"AMissingPlaylistIsNot", 404, 1, "stream: HTTP 404",
                                "          localhost no longer has this recording"},
                      RetryCase{
                          "ARefusalOutsideJapanIsNot", 403, 1,
                          "HTTP 403 from the stream server: NHK serves its streams only to addresses in "
                          "Japan",
                          ""}),
    test::CaseName());

// A nine-second stream against programmes on either side of the 90% line.
struct LengthCase {
    const char* name;
    int programmeSeconds;
    bool complete;
};

class CompleteRecording : public RecorderRun, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CompleteRecording, LastsAtLeastNinetyPercentOfTheProgramme) {
    const LengthCase& c = GetParam();
    const QString nine = QDir(root_->path()).filePath(u"nine"_s);
    if (!QFile::exists(nine + u"/index.m3u8"_s)) {
        test::MakeHlsAudio(nine, 9, 1.0);
    }
    episodes.resize(1);
    episodes[0].stream = u"/nine/index.m3u8"_s;
    episodes[0].seconds = c.programmeSeconds;
    ServeCatalogue();

    const RunOutput run = RunRec(RecordSeries({u"--retries"_s, u"1"_s}));
    // A stream shorter than the programme stays so: it is not tried again.
    EXPECT_EQ(server->requestsOf(u"/nine/index.m3u8"_s), 1);
    if (c.complete) {
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_TRUE(QFile::exists(Target(episodes[0])));
        EXPECT_EQ(ArchiveLines().size(), 1);
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.out.toStdString(),
                    HasSubstr(u": truncated: 9 s of %1 s"_s.arg(c.programmeSeconds).toStdString()));
        EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
        EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompleteRecording,
                         ::testing::Values(LengthCase{"NineOfTenSecondsIsComplete", 10, true},
                                           LengthCase{"NineOfElevenSecondsIsTruncated", 11, false}),
                         test::CaseName());

bool AnyProcessMentions(const QString& text) {
    return !test::ProcessesMentioning(text).isEmpty();
}

// Writes the streams that do not end where their programme does into the served folder `root`, once:
// "open/" without #EXT-X-ENDLIST, and "many/" and "tiny/" listing "a/"'s first segment 99,999 times, as
// one second each and as a hundred-thousandth of one each.
void WriteUnboundedStreams(const QString& root) {
    const QDir dir(root);
    if (QFile::exists(dir.filePath(u"tiny/index.m3u8"_s))) {
        return;
    }
    test::MakeHlsAudio(dir.filePath(u"open"_s), kStreamSeconds, 1.0);
    QFile open(dir.filePath(u"open/index.m3u8"_s));
    ASSERT_TRUE(open.open(QIODevice::ReadWrite));
    QByteArray text = open.readAll();
    text.replace("#EXT-X-ENDLIST\n", "");
    ASSERT_TRUE(open.resize(0));
    ASSERT_EQ(open.write(text), text.size());
    open.close();
    for (const auto& [name, seconds] : {std::pair{"many", "1.0"}, std::pair{"tiny", "0.00001"}}) {
        ASSERT_TRUE(dir.mkpath(QLatin1String(name)));
        QByteArray many = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
        for (int i = 0; i < 99999; ++i) {
            many += "#EXTINF:" + QByteArray(seconds) + ",\n/a/segment000.ts\n";
        }
        many += "#EXT-X-ENDLIST\n";
        QFile file(dir.filePath(QLatin1String(name) + u"/index.m3u8"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(many), many.size());
    }
}

const QStringList kByFfmpeg{u"--segments-at-once"_s, u"0"_s};

// A catch-up stream that does not end where its programme does, fetched ahead of ffmpeg or by ffmpeg itself:
// read as it stands, or failed within the programme's bounds, not tried again, leaving nothing.
struct BoundCase {
    const char* name;
    const char* stream;       // the playlist's path
    int programmeSeconds;     // as the content id gives it
    QStringList options;      // the fetcher's or ffmpeg's
    const char* drippedPath;  // this segment comes at 100 bytes a second; empty: none
    int wallSeconds;          // the wall-time bound, made short for the test; 0: the real one
    const char* reason;       // why the recording fails; empty: it is recorded
    int withinSeconds;        // the run ends this soon
};

class UnboundedStream : public RecorderRun, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(UnboundedStream, EndsWithinTheProgrammesBounds) {
    const BoundCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(WriteUnboundedStreams(root_->path()));
    episodes.resize(1);
    episodes[0].stream = QString::fromUtf8(c.stream);
    episodes[0].seconds = c.programmeSeconds;
    ServeCatalogue();
    if (*c.drippedPath != '\0') {
        QFile segment(root_->path() + QString::fromUtf8(c.drippedPath));
        ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
        test::Answer dripped = test::Served(segment.readAll(), 200, {{u"Content-Type"_s, u"video/mp2t"_s}});
        dripped.dripBytesPerSecond = 100;
        server->setRoute(QString::fromUtf8(c.drippedPath), dripped);
    }
    if (c.wallSeconds > 0) {
        moreEnvironment.insert(u"KANORIVE_TEST_WALL_SECONDS"_s, QString::number(c.wallSeconds));
    }

    QElapsedTimer timer;
    timer.start();
    const RunOutput run = RunRec(RecordSeries(QStringList{u"--retries"_s, u"1"_s} + c.options));
    std::cout << "ended after " << timer.elapsed() << " ms\n";
    EXPECT_LT(timer.elapsed(), c.withinSeconds * 1000);
    EXPECT_FALSE(AnyProcessMentions(work.filePath(u"out"_s))) << "an ffmpeg outlived the recorder";
    if (*c.reason == '\0') {
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_NEAR(test::Probe(Target(episodes[0])).durationSeconds, kStreamSeconds, 0.5);
        EXPECT_EQ(ArchiveLines().size(), 1);
        EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("ffmpeg fetches the stream itself")));
        return;
    }
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // Before ffmpeg reads the playlist, the recorder reads it once to choose the variant ffmpeg gets.
    const int reads = c.options == kByFfmpeg ? 2 : 1;
    EXPECT_EQ(server->requestsOf(QString::fromUtf8(c.stream)), reads) << "tried again";
    EXPECT_EQ(run.out, u"failed    %1: %2\n"_s.arg(episodes[0].title, QString::fromUtf8(c.reason)));
    EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
}

constexpr const char* kRunsPast = "the stream runs past the programme's length";
constexpr const char* kNotInTime = "the stream did not end in time";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnboundedStream,
    ::testing::Values(
        BoundCase{"WithoutItsEndIsFetchedAsItStands",
                  "/open/index.m3u8",
                  kStreamSeconds,
                  {u"--verbose"_s},
                  "",
                  0,
                  "",
                  30},
        BoundCase{"WithoutItsEndIsReadByFfmpegAsItStands", "/open/index.m3u8", kStreamSeconds, kByFfmpeg, "",
                  0, "", 30},
        BoundCase{"OfNinetyNineThousandSegmentsForSixSecondsIsRefusedByItsPlaylist",
                  "/many/index.m3u8",
                  6,
                  {},
                  "",
                  0,
                  kRunsPast,
                  10},
        BoundCase{"OfNinetyNineThousandSegmentsForSixSecondsIsCutByFfmpeg", "/many/index.m3u8", 6, kByFfmpeg,
                  "", 0, kRunsPast, 20},
        BoundCase{
            "OfSegmentsClaimingNoLengthIsEndedByItsSize", "/tiny/index.m3u8", 6, {}, "", 0, kRunsPast, 30},
        BoundCase{"ThatStallsIsEndedWhileItsSegmentsAreFetched",
                  "/a/index.m3u8",
                  kStreamSeconds,
                  {},
                  "/a/segment001.ts",
                  3,
                  kNotInTime,
                  10},
        BoundCase{"ThatStallsIsEndedWhileFfmpegFetchesIt", "/a/index.m3u8", kStreamSeconds, kByFfmpeg,
                  "/a/segment001.ts", 3, kNotInTime, 12}),
    test::CaseName());

// The stream fetched ahead of ffmpeg, or by ffmpeg itself.
struct FetcherCase {
    const char* name;
    QStringList options;
};

class SigtermDuringARecording : public RecorderRun, public ::testing::WithParamInterface<FetcherCase> {};

TEST_P(SigtermDuringARecording, LeavesNoTemporaryFileAndNoArchiveLine) {
    // ffmpeg notices the signal at its next packet, so the segment it waits for comes a little late rather
    // than never.
    QProcess process;
    StartSlowRecording(process, 5, GetParam().options);
    ASSERT_THAT(FilesLeft().join(u' ').toStdString(), HasSubstr(".kanorive-"));
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 143) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              u"failed    "_s + episodes[0].title + u": stopped\n"_s);
    EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
    EXPECT_FALSE(AnyProcessMentions(work.filePath(u"out"_s))) << "an ffmpeg outlived the recorder";
}

INSTANTIATE_TEST_SUITE_P(Cases, SigtermDuringARecording,
                         ::testing::Values(FetcherCase{"WhileItsSegmentsAreFetched", {}},
                                           FetcherCase{"WhileFfmpegFetchesTheStream",
                                                       {u"--segments-at-once"_s, u"0"_s}}),
                         test::CaseName());

TEST_F(RecorderRun, AKilledRunTakesItsFfmpegAlongAndTheNextRunRemovesWhatItLeft) {
    QProcess killed;
    StartSlowRecording(killed, 30, {u"--segments-at-once"_s, u"0"_s});
    const QStringList during = FilesLeft();
    ASSERT_EQ(during.size(), 1);
    ASSERT_THAT(during[0].toStdString(), HasSubstr("/.kanorive-"));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));

    QElapsedTimer waited;
    waited.start();
    while (AnyProcessMentions(work.filePath(u"out"_s)) && waited.elapsed() < 5000) {
        QThread::msleep(50);
    }
    EXPECT_FALSE(AnyProcessMentions(work.filePath(u"out"_s))) << "an ffmpeg outlived the killed recorder";

    // A file that only looks like a leftover is not the program's to remove.
    const QString lookalike = work.filePath(u"out/"_s + kSeriesTitle + u"/.kanorive-notours.m4a"_s);
    QFile lookalikeFile(lookalike);
    ASSERT_TRUE(lookalikeFile.open(QIODevice::WriteOnly));
    lookalikeFile.close();
    DelaySegment(u"/slow/segment002.ts"_s, 0);
    const RunOutput next = RunRec(RecordSeries());
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
    EXPECT_FALSE(QFile::exists(work.filePath(during[0])));
    EXPECT_TRUE(QFile::exists(lookalike));
    EXPECT_TRUE(QFile::exists(Target(episodes[0])));
}

// A signal while a document or the cover art is being fetched ends the run at once, not when the transfer
// gives up.
struct FetchCase {
    const char* name;
    const char* stalledPath;
    bool episodesListed;  // the episodes were known when the signal came
};

class SignalDuringAFetch : public RecorderRun, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(SignalDuringAFetch, EndsTheRunWithinASecondAndLeavesNoFolderBehind) {
    const FetchCase& c = GetParam();
    const QString path = QString::fromUtf8(c.stalledPath);
    test::Answer stalled = test::Served("{}");
    stalled.stallSeconds = 60;
    server->setRoute(path, stalled);
    QProcess process;
    Start(process, {u"record"_s, u"入門"_s, u"-o"_s, u"out"_s});
    ASSERT_TRUE(server->waitForRequest([&](const test::RequestRecord& r) { return r.path == path; }, 60000));
    QThread::msleep(300);  // well into the transfer

    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    const qint64 elapsed = ending.elapsed();
    std::cout << "ended " << elapsed << " ms after SIGTERM\n";
    EXPECT_LT(elapsed, 1500);
    EXPECT_EQ(process.exitCode(), 143);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_FALSE(out.contains(u"failed "_s)) << out.toStdString();
    EXPECT_EQ(out.count(u"not started  "_s), c.episodesListed ? 3 : 0) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work.filePath(u"out"_s)));
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringAFetch,
                         ::testing::Values(FetchCase{"OfTheCatalogue", kNewArrivalsPathText, false},
                                           FetchCase{"OfTheCoverArt", "/thumb.jpg", true}),
                         test::CaseName());

}  // namespace
}  // namespace kanorive
