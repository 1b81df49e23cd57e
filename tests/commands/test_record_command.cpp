// kanorive-rec record as a user runs it: what it records and tags, what it skips, and what it tells of each
// episode. The real program against the loopback HTTPS catalogue and generated HLS, with ffprobe reading
// what it wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/RecorderRun.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::ContentsId;
using test::kNewArrivalsPath;
using test::kRunTimeoutMs;
using test::kSeriesPath;
using test::kSeriesTitle;
using test::kStreamSeconds;
using test::PrintedClosing;
using test::PrintTo;
using test::RecorderRun;
using test::RunOutput;
using test::ServedEpisode;

using ::testing::HasSubstr;

// The same command runs twice on one archive: the first run has to record everything, and the
// second has to find it all there and fetch no stream again.
TEST_F(RecorderRun, RecordsAWholeSeriesWithTagsAndCoverArtAndOnlyOnce) {
    const RunOutput first = RunRec(RecordSeries());
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    // Not a terminal: no live lines, only one line per episode.
    EXPECT_FALSE(first.out.contains(u'\x1b'));
    EXPECT_EQ(first.out.count(u"recorded  "_s), 3) << first.out.toStdString();

    // Gathers the paths relative to the working directory, so that the comparison with FilesLeft
    // also shows up any file left beside the recordings.
    QStringList expected;
    for (const ServedEpisode& e : episodes) {
        expected << QDir(work.path()).relativeFilePath(Target(e));
        const QJsonObject probe = test::ProbeJson(Target(e));
        const QJsonObject format = probe[u"format"_s].toObject();
        EXPECT_NEAR(format[u"duration"_s].toString().toDouble(), kStreamSeconds, 0.5);
        const QJsonObject tags = format[u"tags"_s].toObject();
        EXPECT_EQ(tags[u"title"_s].toString(), e.title);
        EXPECT_EQ(tags[u"album"_s].toString(), kSeriesTitle + u" 入門編"_s);
        EXPECT_EQ(tags[u"artist"_s].toString(), u"NHK R2"_s);
        EXPECT_EQ(tags[u"album_artist"_s].toString(), u"NHK R2"_s);
        EXPECT_EQ(tags[u"date"_s].toString(), u"2026-12-%1"_s.arg(e.day));
        EXPECT_EQ(tags[u"comment"_s].toString(), u"講師 田中"_s);
        EXPECT_EQ(tags[u"genre"_s].toString(), u"Radio"_s);

        QStringList codecs;
        bool coverArt = false;
        for (const QJsonValue& stream : probe[u"streams"_s].toArray()) {
            const QJsonObject s = stream.toObject();
            codecs << s[u"codec_name"_s].toString();
            // The cover is stored as a video stream, and only the attached_pic flag marks it as a
            // picture and not a film. One flagged stream is enough.
            coverArt |= s[u"disposition"_s].toObject()[u"attached_pic"_s].toInt() == 1;
        }
        EXPECT_THAT(codecs, ::testing::UnorderedElementsAre(u"aac"_s, u"mjpeg"_s)) << e.title.toStdString();
        EXPECT_TRUE(coverArt) << e.title.toStdString();
    }
    expected.sort();
    EXPECT_EQ(FilesLeft(), expected);

    const QStringList archive = ArchiveLines();
    ASSERT_EQ(archive.size(), 3);
    for (const ServedEpisode& e : episodes) {
        // Looks for the episode in any line, so the order in which the recordings were entered
        // does not matter.
        const bool listed = std::any_of(archive.begin(), archive.end(), [&](const QString& line) {
            // The broadcast follows the first three fields, for the runs that look for reruns.
            const QStringList fields = line.split(u'\t');
            // The size is compared first, as the indexes after it rely on there being six fields.
            // The second field, a time that differs from run to run, is not checked.
            return fields.size() == 6 && fields[0] == ContentsId(e) && fields[2] == Target(e) &&
                   fields[3] == kSeriesTitle + u" 入門編"_s &&
                   fields[4] == u"2026-12-%1T06:00:00+09:00"_s.arg(e.day) && fields[5] == e.title;
        });
        EXPECT_TRUE(listed) << e.title.toStdString();
    }

    // Counted before the second run, because the first has already fetched this playlist; only an
    // unchanged count shows that a skipped episode's stream is left alone.
    const int playlistsBefore = server->requestsOf(u"/a/index.m3u8"_s);
    const RunOutput second = RunRec(RecordSeries());
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_EQ(second.out.count(u"(in the archive)"_s), 3) << second.out.toStdString();
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s), playlistsBefore);
    // The same lines as before: skipping an episode neither adds a second line for it nor rewrites
    // the first.
    EXPECT_EQ(ArchiveLines(), archive);
}

// With --skip-reruns a title the archive holds for the series in the half-year is not recorded again, whether
// the archive's line tells the broadcast or only the file's tags do (a line of an older version), nor one
// recorded earlier in the same run; every recording is numbered in broadcast order within the school year.
TEST_F(RecorderRun, SkipsRerunsAndNumbersTheTracksInBroadcastOrder) {
    episodes.resize(2);
    ServeCatalogue();
    const RunOutput first = RunRec(RecordSeries());
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    for (const ServedEpisode& e : episodes) {
        const QJsonObject tags = test::ProbeJson(Target(e))[u"format"_s].toObject()[u"tags"_s].toObject();
        // The broadcasts begin on the 14th, so day 14 gives track 1 and day 15 gives track 2.
        EXPECT_EQ(tags[u"track"_s].toString(), QString::number(e.day - 13)) << e.title.toStdString();
    }
    // The second episode's line as an older version wrote it: its first three fields.
    QStringList lines = ArchiveLines();
    ASSERT_EQ(lines.size(), 2);
    for (QString& line : lines) {
        if (line.startsWith(ContentsId(episodes[1]))) {
            // Keeps fields 0 to 2 and drops the series, broadcast time and title, so the next run
            // can learn these only from the tags of the file that the third field names.
            line = line.section(u'\t', 0, 2);
        }
    }
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The last line needs its newline too, or an entry appended by the next run would be joined to
    // it.
    archive.write((lines.join(u'\n') + u'\n').toUtf8());
    archive.close();

    // A copy, since `episodes` is replaced next while the titles of the first two are still needed
    // for their reruns and for the expected messages.
    const std::vector<ServedEpisode> recorded = episodes;
    // Episode 103 is new. 201 and 202 repeat the two recorded titles under new ids, so an id alone
    // cannot give them away, and 203 repeats the title of 103 within this same run.
    episodes = {{u"103"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 16, 6},
                {u"201"_s, recorded[0].title, u"/a/index.m3u8"_s, 19, 9},
                {u"202"_s, recorded[1].title, u"/b/index.m3u8"_s, 20, 10},
                {u"203"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 21, 11}};
    ServeCatalogue();
    // Three ways to find a rerun are tried at once: 201 by the six fields of its archive line, 202
    // by the tags of the recorded file because its line was cut short, and 203 by the recording of
    // 103 made moments before.
    const RunOutput second = RunRec(RecordSeries({u"--skip-reruns"_s}));
    ASSERT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_THAT(second.out.toStdString(),
                HasSubstr(u"skipped   %1: a rerun of the broadcast of 2026-12-14 06:00 (in the archive)"_s
                              .arg(recorded[0].title)
                              .toStdString()));
    EXPECT_THAT(second.out.toStdString(),
                HasSubstr(u"skipped   %1: a rerun of the broadcast of 2026-12-15 06:00 (in the archive)"_s
                              .arg(recorded[1].title)
                              .toStdString()));
    EXPECT_THAT(
        second.out.toStdString(),
        HasSubstr(u"skipped   %1: a rerun of the broadcast of 2026-12-16 06:00 (recorded in this run)"_s
                      .arg(episodes[0].title)
                      .toStdString()));
    EXPECT_EQ(second.out.count(u"recorded  "_s), 1) << second.out.toStdString();
    // The reruns are served from the same playlists as the first broadcasts, so recording one by
    // mistake would raise this sum above the one request for each from the first run.
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s) + server->requestsOf(u"/b/index.m3u8"_s), 2)
        << "only the first run fetched the first two lessons";
    const QJsonObject tags =
        test::ProbeJson(Target(episodes[0]))[u"format"_s].toObject()[u"tags"_s].toObject();
    // The 16th comes after the broadcasts of the 14th and 15th, which were recorded in an earlier
    // run, so numbering must go on from those and not start again at 1.
    EXPECT_EQ(tags[u"track"_s].toString(), u"3"_s);
    EXPECT_FALSE(QFile::exists(Target(episodes[3])));
    // Two lines from the first run and one for episode 103; the skipped reruns add none.
    EXPECT_EQ(ArchiveLines().size(), 3);

    // Without the option a rerun is recorded, numbered after the broadcasts before it.
    const RunOutput third = RunRec(RecordSeries());
    ASSERT_EQ(third.exitCode, 0) << third.out.toStdString() << third.err.toStdString();
    // Episode 103 is in the archive under its own id and stays skipped, which leaves 201, 202 and
    // 203 to be recorded.
    EXPECT_EQ(third.out.count(u"recorded  "_s), 3) << third.out.toStdString();
    for (size_t i = 1; i < episodes.size(); ++i) {
        const QJsonObject rerun =
            test::ProbeJson(Target(episodes[i]))[u"format"_s].toObject()[u"tags"_s].toObject();
        // Three broadcasts come before them, so i = 1, 2 and 3 give the tracks 4, 5 and 6 for the
        // 19th, 20th and 21st.
        EXPECT_EQ(rerun[u"track"_s].toString(), QString::number(3 + i)) << episodes[i].title.toStdString();
    }
}

TEST_F(RecorderRun, DryRunListsWhatWouldBeRecordedSoonestLeavingFirstAndRecordsNothing) {
    // Found through the keywords file: its last line matches the corner name; empty lines are passed over.
    // One that left the catalogue yesterday is not offered.
    episodes.push_back({u"104"_s, u"まいにちフランス語 入門編 第4回"_s, u"/a/index.m3u8"_s, 13, -1});
    ServeCatalogue();
    QFile keywords(work.filePath(u"keywords.txt"_s));
    ASSERT_TRUE(keywords.open(QIODevice::WriteOnly));
    // The first pattern matches no name here, so the episodes can only have been found by reading
    // on past it and the empty line.
    keywords.write(u"^nothing$\n\n入門\n"_s.toUtf8());
    keywords.close();
    // The slash in the name pattern makes a directory of the corner name, and the time 06:00
    // appears as 0600 in the file name.
    const RunOutput run = RunRec({u"record"_s, u"--keywords-file"_s, u"keywords.txt"_s, u"-o"_s, u"out"_s,
                                  u"--dry-run"_s, u"--name"_s, u"{corner}/{date} {time} {id}"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole output is compared, so the order counts: first the episode that is gone, then 103,
    // 101 and 102 by the day they leave, not by broadcast. All five texts go in with one arg()
    // call, so a percent sign within one would not be taken for a marker.
    EXPECT_EQ(run.out,
              u"skipped   %1 (left the catalogue %2)\n"
              u"would record  out/入門編/2026-12-16 0600 103.m4a  (leaves the catalogue %3)\n"
              u"would record  out/入門編/2026-12-14 0600 101.m4a  (leaves the catalogue %4)\n"
              u"would record  out/入門編/2026-12-15 0600 102.m4a  (leaves the catalogue %5)\n"_s.arg(
                  episodes[3].title, PrintedClosing(episodes[3]), PrintedClosing(episodes[2]),
                  PrintedClosing(episodes[0]), PrintedClosing(episodes[1])));
    // A dry run may leave no trace: no output directory, no playlist request and no archive, which
    // would make a later real run skip these episodes.
    EXPECT_FALSE(QDir(work.filePath(u"out"_s)).exists());
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s), 0);
    EXPECT_FALSE(QFile::exists(ArchivePath()));
}

// --since and --newest pick among each corner's episodes by their broadcast.
struct ChoiceCase {
    const char* name;
    // Put after --dry-run on the command line, as separate arguments, just as a shell would pass
    // them.
    QStringList options;
    // To be given in ascending order, because the test sorts the days it finds before comparing.
    std::vector<int> days;  // of those that would be recorded, in December
};

class ChosenEpisodes : public RecorderRun, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChosenEpisodes, AreTheOnlyOnesThatWouldBeRecorded) {
    const RunOutput run = RunRec(RecordSeries(QStringList{u"--dry-run"_s} + GetParam().options));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<int> days;
    // Reads the day from the start of the file name, after the last slash. Only "would record"
    // lines match, so episodes reported in another way are not counted.
    static const QRegularExpression kDay(u"^would record  .*/2026-12-(\\d\\d) "_s,
                                         QRegularExpression::MultilineOption);
    for (auto match = kDay.globalMatch(run.out); match.hasNext();) {
        days.push_back(match.next().captured(1).toInt());
    }
    // The dry run lists the episodes by when they leave the catalogue, so the days do not come in
    // order of broadcast.
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, GetParam().days) << run.out.toStdString();
}

// With broadcasts on the 14th, 15th and 16th, --newest 9 takes all three, and --since the 17th
// leaves none, which still has to exit with 0. In the last case --since keeps all three and
// --newest 1 then leaves the 16th; it also tries the spelling with an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenEpisodes,
    ::testing::Values(ChoiceCase{"NewestTwo", {u"--newest"_s, u"2"_s}, {15, 16}},
                      ChoiceCase{"NewestMoreThanThereAre", {u"--newest"_s, u"9"_s}, {14, 15, 16}},
                      ChoiceCase{"SinceADay", {u"--since"_s, u"2026-12-15"_s}, {15, 16}},
                      ChoiceCase{"SinceAfterTheLast", {u"--since"_s, u"2026-12-17"_s}, {}},
                      ChoiceCase{"SinceThenNewest", {u"--since=2026-12-14"_s, u"--newest"_s, u"1"_s}, {16}}),
    test::CaseName());

// For scripts: one object a line, each as its episode ends, whatever became of it.
TEST_F(RecorderRun, JsonTellsOfEachEpisodeRecordedSkippedOrFailed) {
    // QFile creates a file but not its directories, and no run of the program has come before to
    // make them.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ArchivePath()).absolutePath()));
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // Marks the first episode as recorded by its id alone. The line has only three fields, and the
    // episode must be skipped all the same.
    archive.write((ContentsId(episodes[0]) + u"\t2026-12-14T00:00:00Z\t/music/old.m4a\n"_s).toUtf8());
    archive.close();
    // Has to come before ServeCatalogue, which puts the episodes into the catalogue. No playlist
    // is served at this address, so the third episode fails with a 404.
    episodes[2].stream = u"/gone/index.m3u8"_s;
    ServeCatalogue();

    const RunOutput run = RunRec(RecordSeries({u"--json"_s, u"--retries"_s, u"0"_s}));
    // One failed episode makes the exit code 1, although another was recorded and the run went
    // through all of them.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // Keyed by episode id, so the test does not depend on the order in which the episodes end.
    std::map<QString, QJsonObject> byId;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        // Every line has to be valid JSON by itself, so a progress or status line mixed into the
        // output would fail here.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        byId[object[u"id"_s].toString()] = object;
    }
    ASSERT_EQ(byId.size(), 3) << run.out.toStdString();
    EXPECT_EQ(byId[u"101"_s][u"status"_s], u"skipped"_s);
    EXPECT_EQ(byId[u"101"_s][u"reason"_s], u"in the archive"_s);
    EXPECT_EQ(byId[u"101"_s][u"contents_id"_s], ContentsId(episodes[0]));
    EXPECT_EQ(byId[u"102"_s][u"status"_s], u"recorded"_s);
    // The path is given in absolute form, so a script can use it from whichever directory it runs
    // in.
    EXPECT_EQ(byId[u"102"_s][u"path"_s], QFileInfo(Target(episodes[1])).absoluteFilePath());
    EXPECT_EQ(byId[u"102"_s][u"title"_s], episodes[1].title);
    EXPECT_EQ(byId[u"103"_s][u"status"_s], u"failed"_s);
    EXPECT_THAT(byId[u"103"_s][u"reason"_s].toString().toStdString(), HasSubstr("HTTP 404"));
}

// Asks for a corner number that the series does not have, so the failure concerns the series as a
// whole and comes before any episode is chosen.
TEST_F(RecorderRun, JsonGivesTheAdviceOfAFailureBesideItsReason) {
    const RunOutput run = RunRec({u"record"_s, u"--series"_s, u"PMMJ59J6N2/99"_s, u"--dry-run"_s, u"--json"_s,
                                  u"--retries"_s, u"0"_s});
    EXPECT_EQ(run.exitCode, 1);
    // The output is parsed whole: a second object or any other text beside the first would make
    // the document null, and the status below would be empty.
    const QJsonObject failed = QJsonDocument::fromJson(run.out.trimmed().toUtf8()).object();
    EXPECT_EQ(failed[u"status"_s].toString(), u"failed"_s) << run.out.toStdString();
    EXPECT_THAT(failed[u"advice"_s].toString().toStdString(), HasSubstr("has no such series"));
}

// What it fetches and runs, for finding out why a recording fails.
TEST_F(RecorderRun, VerboseTellsTheAddressesFetchedAndFfmpegsCommandLine) {
    episodes.resize(1);
    ServeCatalogue();
    // Without the archive the run depends on no earlier recording and has to go through every
    // fetch that is looked for below.
    const RunOutput run = RunRec(RecordSeries({u"--no-archive"_s, u"-v"_s}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    // The series document is addressed from the root of the host, while the picture and the
    // playlist lie under the server's base URL, hence the two prefixes.
    const QString origin = u"https://"_s + server->hostAndPort();
    EXPECT_THAT(err, HasSubstr(u"kanorive-rec: fetching %1%2\n"_s.arg(origin, kSeriesPath).toStdString()));
    EXPECT_THAT(err,
                HasSubstr(u"kanorive-rec: fetching %1/thumb.jpg\n"_s.arg(server->baseUrl()).toStdString()));
    // Ends in a space and not a newline, unlike the two above: on this line more text follows the
    // address.
    EXPECT_THAT(err,
                HasSubstr(u"kanorive-rec: fetching %1/a/index.m3u8 "_s.arg(server->baseUrl()).toStdString()));
    // ffmpeg has to be shown with its full path. The title is in quotes because it contains
    // spaces, and the quote at the end is optional, as the output path is quoted only if it needs
    // to be.
    static const QRegularExpression kCommand(
        u"^kanorive-rec: running /\\S*ffmpeg .* -acodec copy .*"
        u"'title=まいにちフランス語 入門編 第1回' .*\\.m4a'?$"_s,
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(kCommand.match(run.err).hasMatch()) << err;
}

// A segment that ffmpeg could not fetch is something only ffmpeg tells of.
TEST_F(RecorderRun, AVerboseRunShowsFfmpegsWarningsAndAnOrdinaryRunDoesNot) {
    episodes.resize(1);
    ServeCatalogue();
    // Only one segment is refused, while the playlist still names it, so the trouble begins in the
    // middle of the stream and not at its start.
    server->setRoute(u"/a/segment002.ts"_s, test::Served("gone", 404));
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "no --verbose");
        // --segments-at-once 0 leaves the segments to ffmpeg, whose own warning is wanted here.
        // Whether the recording succeeds is not checked, only what the run prints.
        QStringList options{u"--no-archive"_s, u"--retries"_s, u"0"_s, u"--segments-at-once"_s, u"0"_s};
        if (verbose) {
            options << u"-v"_s;
        }
        const RunOutput run = RunRec(RecordSeries(options));
        // The result must equal `verbose`: the segment's name and the 404 both appear with -v, and
        // without it at least one of them is absent.
        EXPECT_EQ(run.err.contains(u"segment002.ts"_s) && run.err.contains(u"404"_s), verbose)
            << run.err.toStdString();
    }
}

// The fetcher follows no redirection; ffmpeg does, so such a stream is left to it, and --verbose says so.
TEST_F(RecorderRun, AStreamTheFetcherLeavesToFfmpegIsStillRecorded) {
    episodes.resize(1);
    episodes[0].stream = u"/moved/index.m3u8"_s;
    ServeCatalogue();
    // Answers with an empty body and the full address of the real playlist, so only a client that
    // follows the redirection reaches any sound.
    server->setRoute(u"/moved/index.m3u8"_s,
                     test::Served({}, 302, {{u"Location"_s, server->baseUrl() + u"/a/index.m3u8"_s}}));
    const RunOutput run = RunRec(RecordSeries({u"--verbose"_s}));
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr("ffmpeg fetches the stream itself: the playlist is redirected"));
    EXPECT_EQ(test::ProbeJson(Target(episodes[0]))[u"streams"_s].toArray().size(),
              2);  // the sound and the art
    // The change from the fetcher to ffmpeg must leave nothing but the finished recording behind.
    EXPECT_EQ(FilesLeft().size(), 1) << FilesLeft().join(u' ').toStdString();
}

TEST_F(RecorderRun, AThumbnailThatCannotBeFetchedLeavesARecordingWithoutArtAndAWarning) {
    episodes.resize(1);
    ServeCatalogue();
    // Set after ServeCatalogue, so that no route set there can take the place of this one.
    server->setRoute(u"/thumb.jpg"_s, test::Served("gone", 404));

    const RunOutput run = RunRec(RecordSeries());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("cover art of まいにちフランス語 not fetched (HTTP 404)"));
    const QJsonArray streams = test::ProbeJson(Target(episodes[0]))[u"streams"_s].toArray();
    // Must stop the test if it fails, as the next line reads the first stream. One stream means
    // the sound alone, without an empty picture stream.
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject()[u"codec_name"_s].toString(), u"aac"_s);
    // A recording without its art still counts as done and is entered, so a later run will not
    // fetch the episode again for the picture.
    EXPECT_EQ(ArchiveLines().size(), 1);
}

TEST_F(RecorderRun, OnATerminalShowsALiveLinePerRecordingThenOneLinePerEpisode) {
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    if (script.isEmpty()) {
        GTEST_SKIP() << "script (bsdutils) is not installed";
    }
    episodes.resize(1);
    ServeCatalogue();
    QProcess process;
    // The program is started through script and not RunRec, so the environment and the working
    // directory of the fixture have to be set by hand.
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(work.path());
    // script gives the program a terminal of its own and copies what it writes there to our pipe.
    process.start(script, {u"-qec"_s,
                           QStringLiteral(KANORIVE_REC_EXECUTABLE) +
                               u" record --series PMMJ59J6N2/01 -o out --no-archive"_s,
                           u"/dev/null"_s});
    ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
    // The terminal turns the program's newline into a carriage return and a newline, which is why
    // the text expected at the end has both.
    const QString screen = QString::fromUtf8(process.readAllStandardOutput());
    // A live line goes back to the left edge, clears the line and prints a padded percentage
    // before the title. The title is escaped so that no character in it acts as part of the
    // pattern.
    const QRegularExpression live(u"\\r\\x1b\\[2K +\\d+%  "_s +
                                  QRegularExpression::escape(episodes[0].title));
    EXPECT_TRUE(live.match(screen).hasMatch()) << screen.toStdString();
    // The live lines are cleared before the result, which comes last.
    EXPECT_TRUE(screen.endsWith(u"\x1b[Jrecorded  out/"_s + kSeriesTitle + u"/2026-12-14 "_s +
                                episodes[0].title + u".m4a\r\n"_s))
        << screen.toStdString();
}

TEST_F(RecorderRun, FollowedRecordsAFollowedCornerTheNewArrivalsDoNotListButNotABroadcastRecordedLive) {
    for (size_t i = 0; i < episodes.size(); ++i) {
        // Gives 2026121400001 to 2026121400003. The event id in the archive below,
        // r2-130-2026121400002, ends in the second of these, and that is the only link between the
        // two.
        episodes[i].id = u"202612140000%1"_s.arg(i + 1);  // the date ids a broadcast event id holds too
    }
    // With its list of corners emptied, the new arrivals document cannot lead to the series, so
    // any recording must come from the follow file.
    ServeCatalogue([](QJsonObject& newArrivals, QJsonObject&) { newArrivals[u"corners"_s] = QJsonArray{}; });
    const QString config = QFileInfo(StateDir()).path() + u"/config/kanorive"_s;
    ASSERT_TRUE(QDir().mkpath(config));
    QFile follow(config + u"/follow.txt"_s);
    ASSERT_TRUE(follow.open(QIODevice::WriteOnly));
    // An entry is an id followed by free text, and a line starting with # is a comment. The entry
    // that is on air only has no part in what is recorded here and must not make the run fail.
    follow.write("# what I follow\nPMMJ59J6N2/01 まいにちフランス語\nFLW0000001 on air only\n");
    follow.close();
    // The second episode's broadcast was recorded live before, under its broadcast event id.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ArchivePath()).path()));
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("r2-130-2026121400002\t2026-12-15T06:20:00+09:00\tout/live.m4a\n");
    archive.close();

    // As the daily unit runs it, for a listener who follows series and made no keywords file.
    const RunOutput run = RunRec({u"record"_s, u"--followed"_s, u"--keywords-file"_s,
                                  work.filePath(u"no-keywords.txt"_s), u"-o"_s, u"out"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(Target(episodes[0]))) << run.out.toStdString();
    EXPECT_FALSE(QFile::exists(Target(episodes[1])));
    EXPECT_TRUE(QFile::exists(Target(episodes[2])));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("skipped   " + episodes[1].title.toStdString() +
                                                 " (its broadcast was recorded before)"));
    // The line written above and one for each of the two recordings; skipping the live broadcast
    // adds no line of its own.
    EXPECT_EQ(ArchiveLines().size(), 3);
    // Nothing asked of the new arrivals: the corner is reached through its series document.
    for (const test::RequestRecord& request : server->requests()) {
        EXPECT_NE(request.path, kNewArrivalsPath);
    }
}

// The programme's detail of each broadcast recorded, its cast, music and genre in the file's tags; a
// broadcast without one (404) is recorded as ever.
TEST_F(RecorderRun, EachRecordingGetsItsProgrammesCastMusicAndGenreWhereTheServiceHasThem) {
    episodes.resize(2);
    for (size_t i = 0; i < episodes.size(); ++i) {
        // The ids need this form because the detail's address below is made of "r2-130-" and the
        // episode's id.
        episodes[i].id = u"202612140000%1"_s.arg(i + 1);
    }
    ServeCatalogue();
    server->setRoute(u"/radio/config/config_web.xml"_s,
                     test::Served(test::ReadFixture(u"live/config_web.xml"_s)));
    // Only the first broadcast has a detail. The second, 2026121400002, has no route and gets a
    // 404, so one run covers both cases.
    server->setRoute(u"/r7/t/broadcastevent/be/r2-130-2026121400001.json"_s,
                     test::Served(test::ReadFixture(u"finding/programme_detail.json"_s)));

    const RunOutput run = RunRec(RecordSeries());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Nothing at all on the error output: a broadcast without a detail is an ordinary case and
    // gets no warning, unlike cover art that cannot be fetched.
    EXPECT_EQ(run.err, QString());
    const QJsonObject tags =
        test::ProbeJson(Target(episodes[0]))[u"format"_s].toObject()[u"tags"_s].toObject();
    // The newline shows that the catalogue's own text stays first in the comment, with the cast
    // added after it and not in its place.
    EXPECT_THAT(tags[u"comment"_s].toString().toStdString(), HasSubstr("講師 田中\n"));
    EXPECT_THAT(tags[u"comment"_s].toString().toStdString(), HasSubstr("山田花子"));
    EXPECT_THAT(tags[u"description"_s].toString().toStdString(), HasSubstr("「冬のうた」"));
    EXPECT_THAT(tags[u"description"_s].toString().toStdString(), HasSubstr("架空作曲家"));
    EXPECT_THAT(tags[u"lyrics"_s].toString().toStdString(), HasSubstr("「冬のうた」"));
    // The programme's genre takes the place of "Radio", the value an episode gets when no detail
    // is served.
    EXPECT_EQ(tags[u"genre"_s].toString(), u"音楽／クラシック・オペラ"_s);
    const QJsonObject plain =
        test::ProbeJson(Target(episodes[1]))[u"format"_s].toObject()[u"tags"_s].toObject();
    EXPECT_EQ(plain[u"comment"_s].toString(), u"講師 田中"_s);
    // The tag is left out altogether when there is nothing to put in it, not written empty.
    EXPECT_FALSE(plain.contains(u"description"_s));
    EXPECT_EQ(ArchiveLines().size(), 2);
}

}  // namespace
}  // namespace kanorive
