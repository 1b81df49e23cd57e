// kanorive-rec as a user runs it: the real program against the loopback HTTPS catalogue and generated HLS,
// with ffprobe reading what it wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/Processes.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

using ::testing::HasSubstr;
using ::testing::Not;

// A bound for a run that hangs, not a length that a run is expected to have; the tests that care
// about time measure it themselves.
constexpr int kRunTimeoutMs = 120000;
// Both the generated streams and the default programme length of ServedEpisode use this value, so
// an episode counts as completely recorded unless a test changes one of the two.
constexpr int kStreamSeconds = 4;

const QString kSeriesTitle = u"まいにちフランス語"_s;
// ServeCatalogue sets a route for this one corner. The advice tests ask for PMMJ59J6N2/99 instead,
// which has no route and is answered with HTTP 404.
const QString kSeriesPath = u"/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id=01"_s;
// Kept as plain characters because FetchCase holds its stalled path as a const char pointer; the
// QString after it is made from the same text.
constexpr const char* kNewArrivalsPathText = "/radio-api/app/v1/web/ondemand/corners/new_arrivals";
const QString kNewArrivalsPath = QString::fromUtf8(kNewArrivalsPathText);

struct RunOutput {
    // Minus one stands for a run that a signal ended. A program that catches SIGTERM and exits by
    // itself has a code of its own, which the signal tests read from the process directly.
    int exitCode = -1;
    QString out;
    QString err;
};

// The served documents and the expected results are both worked out from these values, by
// ContentsId, ClosingDate, PrintedClosing and Target. A test that changes an episode has to call
// ServeCatalogue again, or the server goes on telling of the old one.
struct ServedEpisode {
    QString id;
    QString title;
    QString stream;                // path on the server
    // Put into dates without padding, as in "2026-12-%1", so it must have two digits; a 9 would
    // give 2026-12-9, which is not the form the program prints.
    int day;                       // of December 2026, the broadcast
    // Counted from the present day so that the episodes are still on offer whenever the tests run,
    // although their broadcast dates are fixed.
    int closesInDays;              // from today in Japan; negative: it has left the catalogue
    int seconds = kStreamSeconds;  // the programme's length as its content id gives it
};

// The day it leaves the catalogue, at 06:15 in Japan.
QDate ClosingDate(const ServedEpisode& e) {
    // Nine hours added to UTC give the calendar day in Japan whatever the time zone of the
    // machine: at 20:00 UTC it is already 05:00 of the next day there. Using the local date would
    // put the expected closing a day off for part of the day.
    return QDateTime::currentDateTimeUtc().addSecs(9 * 3600).date().addDays(e.closesInDays);
}

// As the recorder prints it.
QString PrintedClosing(const ServedEpisode& e) {
    // The 06:15 is the hour ServeCatalogue writes into closed_at, so the two have to change
    // together.
    return ClosingDate(e).toString(u"yyyy-MM-dd"_s) + u" 06:15+09:00"_s;
}

// Builds the id from which the program learns when a broadcast began and ended. The first arg()
// call fills the title and the id in one pass; each later call fills the lowest number left, so
// the day goes into both places marked %3.
QString ContentsId(const ServedEpisode& e) {
    // Seconds since midnight, the start being fixed at 06:00:00. A programme of 4 s ends at 21604,
    // which the divisions below turn into 06:00:04; one of 11 s ends at 06:00:11.
    const int end = 6 * 3600 + e.seconds;
    return u"[radio]vod;%1;r2,130;%2;2026-12-%3T06:00:00+09:00_2026-12-%3T%4:%5:%6+09:00"_s.arg(e.title, e.id)
        .arg(e.day)
        .arg(end / 3600, 2, 10, QLatin1Char('0'))
        .arg(end / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(end % 60, 2, 10, QLatin1Char('0'));
}

// A free function and not a member of the fixture, because the usage tests, which have a fixture
// of their own without any streams, need the same surroundings.
QProcessEnvironment RecorderEnvironment(const test::LoopbackServer& server, const QString& stateDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
    // The loopback server speaks HTTPS with certificates made for the tests, so the program has to
    // be told which authority to accept for them.
    env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
    env.insert(u"XDG_STATE_HOME"_s, stateDir);
    // Beside the state: a run reads no configuration file of the machine's user.
    env.insert(u"XDG_CONFIG_HOME"_s, QFileInfo(stateDir).path() + u"/config"_s);
    return env;
}

using Spoiler = std::function<void(QJsonObject& newArrivals, QJsonObject& series)>;

// The streams are generated once for a suite and shared; the server, the work folder and the
// episodes are new for each test. A test usually changes the episodes, calls ServeCatalogue, sets
// routes that spoil something, runs the program, and then compares the output, the files left, the
// archive and the requests the server counted.
class RecorderRun : public ::testing::Test {
protected:
    // GoogleTest calls this once for each suite, those of the derived fixtures included, so each
    // suite generates its own streams. One suite is torn down before the next is set up, which
    // lets them share the static pointer.
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        for (const char* name : {"a", "b", "c", "slow"}) {
            test::MakeHlsAudio(QDir(root_->path()).filePath(QLatin1String(name)), kStreamSeconds, 1.0);
        }
        // Makes a single blue frame as the cover art. The outcome is not checked here; SetUp looks
        // for the file, so a failing ffmpeg shows as a failure of each test that needs it.
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"color=c=blue:s=64x64:d=1"_s, u"-frames:v"_s, u"1"_s,
                                   QDir(root_->path()).filePath(u"thumb.jpg"_s)});
        ffmpeg.waitForFinished(30000);
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the folder with the streams, so this has to wait
        // until the last test of the suite has ended.
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(QFile::exists(QDir(root_->path()).filePath(u"thumb.jpg"_s)));
        ASSERT_TRUE(work.isValid());
        test::ServerOptions options;
        // Files under this folder are served at their own paths without a route. A route set for
        // the same path takes precedence, which is how tests delay a segment or take the thumbnail
        // away.
        options.rootDir = root_->path();
        // A new server for each test starts without requests, so the counts compared later come
        // from this test's own runs.
        server = std::make_unique<test::LoopbackServer>(options);
        // The last number is the closing day, and its order differs on purpose from that of the
        // broadcasts: the third episode leaves first, in 6 days, then the first in 7 and the
        // second in 8. A listing sorted by the wrong date is thereby noticed.
        episodes = {{u"101"_s, u"まいにちフランス語 入門編 第1回"_s, u"/a/index.m3u8"_s, 14, 7},
                    {u"102"_s, u"まいにちフランス語 入門編 第2回"_s, u"/b/index.m3u8"_s, 15, 8},
                    {u"103"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 16, 6}};
        ServeCatalogue();
    }

    // `spoil`, when given, changes the documents before they are served.
    void ServeCatalogue(const Spoiler& spoil = {}) {
        QJsonArray list;
        for (const ServedEpisode& e : episodes) {
            // An id is served as a JSON number when it fits an int and as text otherwise. "101"
            // becomes the number 101, while "2026121400001" overflows an int, fails the conversion
            // and stays text, so both forms reach the program.
            bool numeric = false;
            const int number = e.id.toInt(&numeric);
            list.append(QJsonObject{
                {u"id"_s, numeric ? QJsonValue(number) : QJsonValue(e.id)},
                {u"program_title"_s, e.title},
                {u"onair_date"_s, u"12月%1日放送"_s.arg(e.day)},
                {u"closed_at"_s, u"%1年%2月%3日(月)午前6:15配信終了"_s.arg(ClosingDate(e).year())
                                     .arg(ClosingDate(e).month())
                                     .arg(ClosingDate(e).day())},
                {u"stream_url"_s, QString(server->baseUrl() + e.stream)},
                {u"aa_contents_id"_s, ContentsId(e)},
                {u"program_sub_title"_s, u"講師 田中"_s},
            });
        }
        QJsonObject series{{u"id"_s, 7},
                           {u"title"_s, kSeriesTitle},
                           {u"radio_broadcast"_s, u"R2"_s},
                           {u"corner_name"_s, u"入門編"_s},
                           {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)},
                           {u"episodes"_s, list}};
        const QJsonObject corner{{u"id"_s, 7},
                                 {u"title"_s, kSeriesTitle},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"onair_date"_s, u"2026年12月16日(水)放送"_s},
                                 {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)},
                                 {u"series_site_id"_s, u"PMMJ59J6N2"_s},
                                 {u"corner_site_id"_s, u"01"_s},
                                 {u"started_at"_s, u"2026-12-16T06:00:00+09:00"_s}};
        // A second corner with few members, to be told apart from the wanted one. It comes first
        // in the list, so it is corners[0] in the warning that the spoilt catalogue test expects.
        const QJsonObject other{{u"title"_s, u"ラジオ英会話"_s},
                                {u"corner_name"_s, QString()},
                                {u"series_site_id"_s, u"X"_s},
                                {u"corner_site_id"_s, u"01"_s}};
        QJsonObject newArrivals{{u"corners"_s, QJsonArray{other, corner}}};
        // An empty std::function is false, so the default argument leaves the documents as they
        // are. The change has to come before the two routes are set, since they serve the finished
        // text.
        if (spoil) {
            spoil(newArrivals, series);
        }
        server->setRoute(kSeriesPath, test::Served(QJsonDocument(series).toJson()));
        server->setRoute(kNewArrivalsPath, test::Served(QJsonDocument(newArrivals).toJson()));
    }

    // The segment at `path` (under the generated streams) served `seconds` late.
    void DelaySegment(const QString& path, double seconds) const {
        QFile segment(root_->path() + path);
        ASSERT_TRUE(segment.open(QIODevice::ReadOnly)) << path.toStdString();
        test::Answer late = test::Served(segment.readAll(), 200, {{u"Content-Type"_s, u"video/mp2t"_s}});
        late.stallSeconds = seconds;
        server->setRoute(path, late);
    }

    // One episode recorded from a stream whose third segment comes `delaySeconds` late; answers once the
    // recorder or its ffmpeg waits for it.
    void StartSlowRecording(QProcess& process, double delaySeconds, const QStringList& more = {}) {
        episodes[0].stream = u"/slow/index.m3u8"_s;
        episodes.resize(1);
        ServeCatalogue();
        DelaySegment(u"/slow/segment002.ts"_s, delaySeconds);
        Start(process, RecordSeries(more));
        ASSERT_TRUE(server->waitForRequest(
            [](const test::RequestRecord& r) { return r.path == u"/slow/segment002.ts"_s; }, 60000));
    }

    // The test's own variables go in last and so win over the common ones; that is how a case
    // points KANORIVE_API_HOST at an address where nothing answers.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = RecorderEnvironment(*server, StateDir());
        for (auto it = moreEnvironment.begin(); it != moreEnvironment.end(); ++it) {
            env.insert(it.key(), it.value());
        }
        return env;
    }

    // Returns as soon as the program runs; the caller keeps the process and has to wait for its
    // end. The working directory is the test's folder, so the relative "out" in the arguments
    // means the same folder that Target and FilesLeft look in.
    void Start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The blocking form of Start, for tests that need only the result. The wait is an EXPECT
    // because an ASSERT cannot stand in a function that returns a value.
    RunOutput RunRec(const QStringList& arguments) const {
        QProcess process;
        Start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs)) << arguments.join(u' ').toStdString();
        RunOutput run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The command most tests start from. Further options follow the common ones, and "out" is
    // relative to the working directory that Start sets.
    QStringList RecordSeries(const QStringList& more = {}) const {
        return QStringList{u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s} + more;
    }

    QString StateDir() const { return work.filePath(u"state"_s); }
    QString ArchivePath() const { return StateDir() + u"/kanorive/recorded.tsv"_s; }
    // The path under the default name pattern: a folder named after the series, then the date and
    // the title. It holds for titles the program can use unchanged as file names, so the test with
    // overlong and clashing names finds its files by other means.
    QString Target(const ServedEpisode& e) const {
        return work.filePath(u"out/%1/2026-12-%2 %3.m4a"_s.arg(kSeriesTitle).arg(e.day).arg(e.title));
    }

    // An archive that does not exist reads as one without lines, so a check for emptiness passes
    // both when the program made no archive and when it wrote nothing into it.
    QStringList ArchiveLines() const {
        QFile file(ArchivePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Every file under the work folder but the archive.
    QStringList FilesLeft() const {
        QStringList files;
        // Only the output folder is walked. Hidden files are included because unfinished
        // recordings have names beginning with ".kanorive-", and without the flag a leftover would
        // go unnoticed. If the folder was never made, the list is empty.
        QDirIterator it(work.filePath(u"out"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(work.path()).relativeFilePath(it.next());
        }
        // A directory is read in no fixed order, so the list is sorted before tests compare it
        // with an expected one.
        files.sort();
        return files;
    }

    static inline QTemporaryDir* root_ = nullptr;
    QTemporaryDir work;
    std::unique_ptr<test::LoopbackServer> server;
    std::vector<ServedEpisode> episodes;
    // Filled before the program is started; Environment reads it at each start, so an entry stays
    // in force for later runs of the same test.
    QMap<QString, QString> moreEnvironment;  // for the recorder's runs, beside RecorderEnvironment's
};

// Two runs of the same command. The first has to leave complete, tagged files and one archive line
// for each episode; the second has to find those lines and fetch no stream.
TEST_F(RecorderRun, RecordsAWholeSeriesWithTagsAndCoverArtAndOnlyOnce) {
    const RunOutput first = RunRec(RecordSeries());
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    // Not a terminal: no live lines, only one line per episode.
    EXPECT_FALSE(first.out.contains(u'\x1b'));
    // The two blanks belong to the status column, so the count takes whole result lines and not
    // the same word inside a sentence.
    EXPECT_EQ(first.out.count(u"recorded  "_s), 3) << first.out.toStdString();

    QStringList expected;
    for (const ServedEpisode& e : episodes) {
        expected << QDir(work.path()).relativeFilePath(Target(e));
        const QJsonObject probe = test::ProbeJson(Target(e));
        const QJsonObject format = probe[u"format"_s].toObject();
        // Half a second of tolerance, since the length of a file cut from audio frames and
        // segments need not be exactly that of the programme.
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
            coverArt |= s[u"disposition"_s].toObject()[u"attached_pic"_s].toInt() == 1;
        }
        // Exactly two streams, the sound and the picture, in either order; a further stream would
        // fail the check too.
        EXPECT_THAT(codecs, ::testing::UnorderedElementsAre(u"aac"_s, u"mjpeg"_s)) << e.title.toStdString();
        EXPECT_TRUE(coverArt) << e.title.toStdString();
    }
    expected.sort();
    // Comparing the whole list, and not just looking for the three files, also shows that no
    // temporary file or separate picture stayed behind.
    EXPECT_EQ(FilesLeft(), expected);

    const QStringList archive = ArchiveLines();
    ASSERT_EQ(archive.size(), 3);
    for (const ServedEpisode& e : episodes) {
        // Each episode is looked for among the lines, so the test does not depend on the order in
        // which the recordings ended.
        const bool listed = std::any_of(archive.begin(), archive.end(), [&](const QString& line) {
            // The broadcast follows the first three fields, for the runs that look for reruns.
            const QStringList fields = line.split(u'\t');
            return fields.size() == 6 && fields[0] == ContentsId(e) && fields[2] == Target(e) &&
                   fields[3] == kSeriesTitle + u" 入門編"_s &&
                   fields[4] == u"2026-12-%1T06:00:00+09:00"_s.arg(e.day) && fields[5] == e.title;
        });
        EXPECT_TRUE(listed) << e.title.toStdString();
    }

    // The count is taken after the first run, so an unchanged number after the second proves that
    // the archived episode's playlist was not asked for again.
    const int playlistsBefore = server->requestsOf(u"/a/index.m3u8"_s);
    const RunOutput second = RunRec(RecordSeries());
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_EQ(second.out.count(u"(in the archive)"_s), 3) << second.out.toStdString();
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s), playlistsBefore);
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
        // Without an earlier broadcast the tracks start at 1: the one of the 14th gets 14 - 13 = 1
        // and the one of the 15th gets 2.
        EXPECT_EQ(tags[u"track"_s].toString(), QString::number(e.day - 13)) << e.title.toStdString();
    }
    // The second episode's line as an older version wrote it: its first three fields.
    QStringList lines = ArchiveLines();
    ASSERT_EQ(lines.size(), 2);
    for (QString& line : lines) {
        if (line.startsWith(ContentsId(episodes[1]))) {
            // Keeps fields 0 to 2, which are the id, the time and the path, and drops the series,
            // the start and the title. The program can then learn what this line recorded only
            // from the tags of the file it names.
            line = line.section(u'\t', 0, 2);
        }
    }
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The line end after the last line matters, because the next run appends its own lines to this
    // file.
    archive.write((lines.join(u'\n') + u'\n').toUtf8());
    archive.close();

    // A copy, since the episodes are replaced next and the old titles are still needed to build
    // the reruns.
    const std::vector<ServedEpisode> recorded = episodes;
    // Four cases in one catalogue: 103 is new, 201 repeats the title whose archive line is whole,
    // 202 the one whose line was shortened, and 203 repeats 103, which the archive learns of only
    // during this run. All three reruns have ids of their own, so the id alone would not give them
    // away.
    episodes = {{u"103"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 16, 6},
                {u"201"_s, recorded[0].title, u"/a/index.m3u8"_s, 19, 9},
                {u"202"_s, recorded[1].title, u"/b/index.m3u8"_s, 20, 10},
                {u"203"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 21, 11}};
    ServeCatalogue();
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
    // The reruns 201 and 202 point at the same two playlists as the first lessons, so any attempt
    // to record them would raise this sum above 2.
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s) + server->requestsOf(u"/b/index.m3u8"_s), 2)
        << "only the first run fetched the first two lessons";
    const QJsonObject tags =
        test::ProbeJson(Target(episodes[0]))[u"format"_s].toObject()[u"tags"_s].toObject();
    EXPECT_EQ(tags[u"track"_s].toString(), u"3"_s);
    EXPECT_FALSE(QFile::exists(Target(episodes[3])));
    // Two lines from the first run and one for the new episode; a skipped rerun adds none.
    EXPECT_EQ(ArchiveLines().size(), 3);

    // Without the option a rerun is recorded, numbered after the broadcasts before it.
    const RunOutput third = RunRec(RecordSeries());
    ASSERT_EQ(third.exitCode, 0) << third.out.toStdString() << third.err.toStdString();
    EXPECT_EQ(third.out.count(u"recorded  "_s), 3) << third.out.toStdString();
    // Starts at 1 because episode 0 was recorded in the second run and is in the archive by now.
    // The broadcasts of the 19th, 20th and 21st follow three earlier ones, so they get 3 + 1 = 4,
    // then 5 and 6.
    for (size_t i = 1; i < episodes.size(); ++i) {
        const QJsonObject rerun =
            test::ProbeJson(Target(episodes[i]))[u"format"_s].toObject()[u"tags"_s].toObject();
        EXPECT_EQ(rerun[u"track"_s].toString(), QString::number(3 + i)) << episodes[i].title.toStdString();
    }
}

// A failed stream is tried again only when the cause may pass; the other episodes complete meanwhile.
struct RetryCase {
    const char* name;
    int status;            // the playlist's answer
    // With --retries 1 a cause that may pass gives two requests, the first try and its repetition;
    // a cause that stays gives one.
    int playlistRequests;  // with one retry allowed: one per try
    const char* reason;
    const char* advice;  // the line after it
};

class FailedStream : public RecorderRun, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(FailedStream, IsTriedAgainOnlyWhenTheCauseMayPass) {
    const RetryCase& c = GetParam();
    // The episode in the middle fails, so the check that the first and the third exist shows that
    // a failure stops neither what came before nor what comes after.
    episodes[1].stream = u"/gone/index.m3u8"_s;
    ServeCatalogue();
    server->setRoute(u"/gone/index.m3u8"_s, test::Served("not here", c.status));

    const RunOutput run = RunRec(RecordSeries({u"--retries"_s, u"1"_s}));
    EXPECT_EQ(run.exitCode, 1);
    // The advice is expected directly after the line end of the reason. Where a case has no
    // advice, the text only demands that the line ends with the reason.
    EXPECT_THAT(run.out.toStdString(), HasSubstr(std::string("failed    まいにちフランス語 入門編 第2回: ") +
                                                 c.reason + "\n" + c.advice));
    EXPECT_EQ(server->requestsOf(u"/gone/index.m3u8"_s), c.playlistRequests);
    EXPECT_TRUE(QFile::exists(Target(episodes[0])));
    EXPECT_TRUE(QFile::exists(Target(episodes[2])));
    // Two files for three episodes: the failed one leaves neither a partial recording nor a
    // temporary file.
    EXPECT_EQ(FilesLeft().size(), 2) << FilesLeft().join(u' ').toStdString();
    const QStringList archive = ArchiveLines();
    EXPECT_EQ(archive.size(), 2);
    EXPECT_THAT(archive.join(u'\n').toStdString(), Not(HasSubstr("第2回")));
}

// A 503 may pass, so it is worth a second request. A 404 and a 403 would be answered in the same
// way again and end the episode after one.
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

// The stream stays 9 s long while the programme changes: 9 of 10 s is 90% and counts as complete,
// 9 of 11 s is about 82% and is refused as truncated.
TEST_P(CompleteRecording, LastsAtLeastNinetyPercentOfTheProgramme) {
    const LengthCase& c = GetParam();
    const QString nine = QDir(root_->path()).filePath(u"nine"_s);
    // Both cases of the suite use the same generated stream, which lies in the shared folder, so
    // only the first of them has to make it.
    if (!QFile::exists(nine + u"/index.m3u8"_s)) {
        test::MakeHlsAudio(nine, 9, 1.0);
    }
    episodes.resize(1);
    episodes[0].stream = u"/nine/index.m3u8"_s;
    // Changes the end time in the content id only, from which the program takes the programme's
    // length; the served stream is not touched.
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
        // A truncated recording is removed and not archived, so a later run is free to try the
        // episode again.
        EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
        EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompleteRecording,
                         ::testing::Values(LengthCase{"NineOfTenSecondsIsComplete", 10, true},
                                           LengthCase{"NineOfElevenSecondsIsTruncated", 11, false}),
                         test::CaseName());

// A segment that ffmpeg could not fetch is something only ffmpeg tells of.
TEST_F(RecorderRun, AVerboseRunShowsFfmpegsWarningsAndAnOrdinaryRunDoesNot) {
    episodes.resize(1);
    ServeCatalogue();
    server->setRoute(u"/a/segment002.ts"_s, test::Served("gone", 404));
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "no --verbose");
        // Zero segments at once leaves the fetching to ffmpeg, whose warnings are the subject
        // here. Without an archive the second pass cannot be skipped because of what the first one
        // recorded, and without retries the messages come from a single try.
        QStringList options{u"--no-archive"_s, u"--retries"_s, u"0"_s, u"--segments-at-once"_s, u"0"_s};
        if (verbose) {
            options << u"-v"_s;
        }
        const RunOutput run = RunRec(RecordSeries(options));
        // Compared with the flag itself, so one line checks both directions: the warning has to
        // appear with -v and has to be absent without it.
        EXPECT_EQ(run.err.contains(u"segment002.ts"_s) && run.err.contains(u"404"_s), verbose)
            << run.err.toStdString();
    }
}

// The fetcher follows no redirection; ffmpeg does, so such a stream is left to it, and --verbose says so.
TEST_F(RecorderRun, AStreamTheFetcherLeavesToFfmpegIsStillRecorded) {
    episodes.resize(1);
    episodes[0].stream = u"/moved/index.m3u8"_s;
    ServeCatalogue();
    // The address of the playlist answers with a redirection to the ordinary stream of "a", so the
    // recording succeeds only if something follows it.
    server->setRoute(u"/moved/index.m3u8"_s,
                     test::Served({}, 302, {{u"Location"_s, server->baseUrl() + u"/a/index.m3u8"_s}}));
    const RunOutput run = RunRec(RecordSeries({u"--verbose"_s}));
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr("ffmpeg fetches the stream itself: the playlist is redirected"));
    EXPECT_EQ(test::ProbeJson(Target(episodes[0]))[u"streams"_s].toArray().size(),
              2);  // the sound and the art
    EXPECT_EQ(FilesLeft().size(), 1) << FilesLeft().join(u' ').toStdString();
}

TEST_F(RecorderRun, AThumbnailThatCannotBeFetchedLeavesARecordingWithoutArtAndAWarning) {
    episodes.resize(1);
    ServeCatalogue();
    // The route takes the place of the thumbnail file that exists in the shared folder, so this
    // test sees a 404 while other tests keep their picture.
    server->setRoute(u"/thumb.jpg"_s, test::Served("gone", 404));

    const RunOutput run = RunRec(RecordSeries());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("cover art of まいにちフランス語 not fetched (HTTP 404)"));
    const QJsonArray streams = test::ProbeJson(Target(episodes[0]))[u"streams"_s].toArray();
    // One stream, the sound: a picture that cannot be had costs a warning but neither the
    // recording, nor its archive line, nor the exit code 0.
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject()[u"codec_name"_s].toString(), u"aac"_s);
    EXPECT_EQ(ArchiveLines().size(), 1);
}

// The tests pass the path of their own output folder, which lies in a temporary folder of unique
// name, so processes of other tests running at the same time are not counted.
bool AnyProcessMentions(const QString& text) {
    return !test::ProcessesMentioning(text).isEmpty();
}

// Writes the streams that do not end where their programme does into the served folder `root`, once:
// "open/" without #EXT-X-ENDLIST, and "many/" and "tiny/" listing "a/"'s first segment 99,999 times, as
// one second each and as a hundred-thousandth of one each.
void WriteUnboundedStreams(const QString& root) {
    // Called by each case, while the streams stay in the shared folder for the suite. Its
    // assertions return from this function only, so the caller has to wrap it to be stopped by
    // them.
    const QDir dir(root);
    // The "tiny" playlist is the last one written, so its presence shows that the other two are
    // there as well.
    if (QFile::exists(dir.filePath(u"tiny/index.m3u8"_s))) {
        return;
    }
    test::MakeHlsAudio(dir.filePath(u"open"_s), kStreamSeconds, 1.0);
    QFile open(dir.filePath(u"open/index.m3u8"_s));
    ASSERT_TRUE(open.open(QIODevice::ReadWrite));
    QByteArray text = open.readAll();
    text.replace("#EXT-X-ENDLIST\n", "");
    // The new text is shorter than the old, so the file has to be emptied first; otherwise the old
    // tail, end mark included, would remain after it.
    ASSERT_TRUE(open.resize(0));
    ASSERT_EQ(open.write(text), text.size());
    open.close();
    // The lengths separate two bounds. "many" claims 99,999 s, far beyond a programme of 6 s, and
    // can be refused by adding up its playlist. "tiny" claims 0.99999 s in total, which no check
    // of the length would object to, although its data is just as long.
    for (const auto& [name, seconds] : {std::pair{"many", "1.0"}, std::pair{"tiny", "0.00001"}}) {
        ASSERT_TRUE(dir.mkpath(QLatin1String(name)));
        QByteArray many = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
        for (int i = 0; i < 99999; ++i) {
            // Each entry names the same existing segment, so the stream is huge to read while the
            // served folder stays small.
            many += "#EXTINF:" + QByteArray(seconds) + ",\n/a/segment000.ts\n";
        }
        many += "#EXT-X-ENDLIST\n";
        QFile file(dir.filePath(QLatin1String(name) + u"/index.m3u8"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(many), many.size());
    }
}

// Zero leaves the stream to ffmpeg. The bound test also compares a case's options with this list
// to know how many reads of the playlist to expect.
const QStringList kByFfmpeg{u"--segments-at-once"_s, u"0"_s};

// A catch-up stream that does not end where its programme does, fetched ahead of ffmpeg or by ffmpeg itself:
// read as it stands, or failed within the programme's bounds, not tried again, leaving nothing.
struct BoundCase {
    const char* name;
    const char* stream;       // the playlist's path
    // Given to the content id through the episode; together with the stream it decides which bound
    // is met first.
    int programmeSeconds;     // as the content id gives it
    QStringList options;      // the fetcher's or ffmpeg's
    const char* drippedPath;  // this segment comes at 100 bytes a second; empty: none
    int wallSeconds;          // the wall-time bound, made short for the test; 0: the real one
    // Compared with the whole output line, so it has to be the complete text and not a part of it.
    const char* reason;       // why the recording fails; empty: it is recorded
    int withinSeconds;        // the run ends this soon
};

class UnboundedStream : public RecorderRun, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(UnboundedStream, EndsWithinTheProgrammesBounds) {
    const BoundCase& c = GetParam();
    // An assertion that fails inside a helper ends only the helper. This wrapper passes the
    // failure on, so the program is not run against streams that were not written.
    ASSERT_NO_FATAL_FAILURE(WriteUnboundedStreams(root_->path()));
    episodes.resize(1);
    episodes[0].stream = QString::fromUtf8(c.stream);
    episodes[0].seconds = c.programmeSeconds;
    ServeCatalogue();
    if (*c.drippedPath != '\0') {
        QFile segment(root_->path() + QString::fromUtf8(c.drippedPath));
        ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
        test::Answer dripped = test::Served(segment.readAll(), 200, {{u"Content-Type"_s, u"video/mp2t"_s}});
        // A transport stream packet has 188 bytes, so at this rate a single one takes nearly two
        // seconds. The connection stays alive and never falls silent, which means a limit on idle
        // time alone would not end the run.
        dripped.dripBytesPerSecond = 100;
        server->setRoute(QString::fromUtf8(c.drippedPath), dripped);
    }
    if (c.wallSeconds > 0) {
        // Shortens the bound on the whole recording, so a stalling case ends in seconds rather
        // than after the time a real programme is granted.
        moreEnvironment.insert(u"KANORIVE_TEST_WALL_SECONDS"_s, QString::number(c.wallSeconds));
    }

    QElapsedTimer timer;
    timer.start();
    // One retry is allowed on purpose: the check below that the playlist was not read for a second
    // try would prove nothing if retries were switched off.
    const RunOutput run = RunRec(RecordSeries(QStringList{u"--retries"_s, u"1"_s} + c.options));
    std::cout << "ended after " << timer.elapsed() << " ms\n";
    // The limit covers the whole run, including the start of the program and the fetching of the
    // catalogue, so it is wider than the shortened bound of the stalling cases, 10 and 12 s
    // against 3.
    EXPECT_LT(timer.elapsed(), c.withinSeconds * 1000);
    EXPECT_FALSE(AnyProcessMentions(work.filePath(u"out"_s))) << "an ffmpeg outlived the recorder";
    if (*c.reason == '\0') {
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_NEAR(test::Probe(Target(episodes[0])).durationSeconds, kStreamSeconds, 0.5);
        EXPECT_EQ(ArchiveLines().size(), 1);
        // A playlist without its end mark must not make the fetcher hand the stream over. The
        // first case runs with --verbose, under which such a handover would be told on this
        // channel.
        EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("ffmpeg fetches the stream itself")));
        return;
    }
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // Before ffmpeg reads the playlist, the recorder reads it once to choose the variant ffmpeg gets.
    const int reads = c.options == kByFfmpeg ? 2 : 1;
    EXPECT_EQ(server->requestsOf(QString::fromUtf8(c.stream)), reads) << "tried again";
    // The whole output is compared and not searched, so any second line, such as one of another
    // try, fails the test.
    EXPECT_EQ(run.out, u"failed    %1: %2\n"_s.arg(episodes[0].title, QString::fromUtf8(c.reason)));
    EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
}

// These two texts tell the causes apart: too much stream, by its length or its size, and too
// little progress within the time allowed.
constexpr const char* kRunsPast = "the stream runs past the programme's length";
constexpr const char* kNotInTime = "the stream did not end in time";

// The same streams are given once to the fetcher and once to ffmpeg where both can meet them,
// because each way of fetching has to keep the bounds. The time limits differ: a playlist that is
// refused before any segment needs less time than one that has to be cut while it runs.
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
    // When this returns, the third segment has been asked for and is held back for 5 s, so the
    // signal below falls in the middle of the recording.
    StartSlowRecording(process, 5, GetParam().options);
    // Makes sure that an unfinished file exists before the signal; otherwise finding none
    // afterwards would say nothing about the cleaning up.
    ASSERT_THAT(FilesLeft().join(u' ').toStdString(), HasSubstr(".kanorive-"));
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    // 143 is 128 plus 15, the number of SIGTERM, in the manner of a shell. The program has to
    // catch the signal, remove its files and then exit by itself with this code.
    EXPECT_EQ(process.exitCode(), 143) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              u"failed    "_s + episodes[0].title + u": stopped\n"_s);
    EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
    // The path of the output folder is in the command line of an ffmpeg that writes there, so one
    // left running would be found by it.
    EXPECT_FALSE(AnyProcessMentions(work.filePath(u"out"_s))) << "an ffmpeg outlived the recorder";
}

INSTANTIATE_TEST_SUITE_P(Cases, SigtermDuringARecording,
                         ::testing::Values(FetcherCase{"WhileItsSegmentsAreFetched", {}},
                                           FetcherCase{"WhileFfmpegFetchesTheStream",
                                                       {u"--segments-at-once"_s, u"0"_s}}),
                         test::CaseName());

TEST_F(RecorderRun, OnATerminalShowsALiveLinePerRecordingThenOneLinePerEpisode) {
    // The test needs a terminal to write to, which a QProcess pipe is not. The tool is not on each
    // machine, and without it the test is skipped and not failed.
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    if (script.isEmpty()) {
        GTEST_SKIP() << "script (bsdutils) is not installed";
    }
    episodes.resize(1);
    ServeCatalogue();
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(work.path());
    // script gives the program a terminal of its own and copies what it writes there to our pipe.
    process.start(script, {u"-qec"_s,
                           QStringLiteral(KANORIVE_REC_EXECUTABLE) +
                               u" record --series PMMJ59J6N2/01 -o out --no-archive"_s,
                           u"/dev/null"_s});
    ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
    const QString screen = QString::fromUtf8(process.readAllStandardOutput());
    // A live line starts with a carriage return and the sequence that erases the line, followed by
    // the padded percentage and the title. The title is escaped so that any character in it is
    // matched as itself.
    const QRegularExpression live(u"\\r\\x1b\\[2K +\\d+%  "_s +
                                  QRegularExpression::escape(episodes[0].title));
    EXPECT_TRUE(live.match(screen).hasMatch()) << screen.toStdString();
    // The live lines are cleared before the result, which comes last.
    EXPECT_TRUE(screen.endsWith(u"\x1b[Jrecorded  out/"_s + kSeriesTitle + u"/2026-12-14 "_s +
                                episodes[0].title + u".m4a\r\n"_s))
        << screen.toStdString();
}

TEST_F(RecorderRun, DryRunListsWhatWouldBeRecordedSoonestLeavingFirstAndRecordsNothing) {
    // Found through the keywords file: its last line matches the corner name; empty lines are passed over.
    // One that left the catalogue yesterday is not offered.
    episodes.push_back({u"104"_s, u"まいにちフランス語 入門編 第4回"_s, u"/a/index.m3u8"_s, 13, -1});
    ServeCatalogue();
    QFile keywords(work.filePath(u"keywords.txt"_s));
    ASSERT_TRUE(keywords.open(QIODevice::WriteOnly));
    // Three things in one file: a pattern that matches nothing, an empty line that must not match
    // everything, and the pattern that matches the corner name but not the series title.
    keywords.write(u"^nothing$\n\n入門\n"_s.toUtf8());
    keywords.close();
    const RunOutput run = RunRec({u"record"_s, u"--keywords-file"_s, u"keywords.txt"_s, u"-o"_s, u"out"_s,
                                  u"--dry-run"_s, u"--name"_s, u"{corner}/{date} {time} {id}"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The order is that of the closing days, 6, 7 and 8 from now, and so 103, 101 and 102, not
    // that of the broadcasts. The name pattern brings the corner, the time and the id into the
    // path.
    EXPECT_EQ(run.out,
              u"skipped   %1 (left the catalogue %2)\n"
              u"would record  out/入門編/2026-12-16 0600 103.m4a  (leaves the catalogue %3)\n"
              u"would record  out/入門編/2026-12-14 0600 101.m4a  (leaves the catalogue %4)\n"
              u"would record  out/入門編/2026-12-15 0600 102.m4a  (leaves the catalogue %5)\n"_s.arg(
                  episodes[3].title, PrintedClosing(episodes[3]), PrintedClosing(episodes[2]),
                  PrintedClosing(episodes[0]), PrintedClosing(episodes[1])));
    // A dry run has no effect at all: it makes no output folder, reads no playlist and creates no
    // archive.
    EXPECT_FALSE(QDir(work.filePath(u"out"_s)).exists());
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s), 0);
    EXPECT_FALSE(QFile::exists(ArchivePath()));
}

// --since and --newest pick among each corner's episodes by their broadcast.
struct ChoiceCase {
    const char* name;
    QStringList options;
    // Given in ascending order, since the test sorts what it finds before comparing. An empty list
    // means that the run succeeds and offers nothing.
    std::vector<int> days;  // of those that would be recorded, in December
};

class ChosenEpisodes : public RecorderRun, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChosenEpisodes, AreTheOnlyOnesThatWouldBeRecorded) {
    const RunOutput run = RunRec(RecordSeries(QStringList{u"--dry-run"_s} + GetParam().options));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<int> days;
    // Takes the day out of the file name on each "would record" line. The multiline option is
    // needed for ^ to match at each line and not only at the start of the output.
    static const QRegularExpression kDay(u"^would record  .*/2026-12-(\\d\\d) "_s,
                                         QRegularExpression::MultilineOption);
    for (auto match = kDay.globalMatch(run.out); match.hasNext();) {
        days.push_back(match.next().captured(1).toInt());
    }
    // The program prints by closing day, here 16, 14 and 15, so the days are sorted before they
    // are compared with the case.
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, GetParam().days) << run.out.toStdString();
}

// The episodes are those of the 14th, 15th and 16th. The last case applies both options, the day
// first and then the number: all three are recent enough and the newest one stays. It also gives
// --since with an equals sign, the other way to write a value.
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
    // The program has not run yet in this test, so the folder of its archive has to be made here
    // before a line can be put into it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ArchivePath()).absolutePath()));
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // The first episode is known by its content id alone; the file named in the line does not
    // exist, and the episode is still expected to be skipped.
    archive.write((ContentsId(episodes[0]) + u"\t2026-12-14T00:00:00Z\t/music/old.m4a\n"_s).toUtf8());
    archive.close();
    episodes[2].stream = u"/gone/index.m3u8"_s;
    ServeCatalogue();

    const RunOutput run = RunRec(RecordSeries({u"--json"_s, u"--retries"_s, u"0"_s}));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // Sorted by id because the episodes may end in any order. An id printed as a number would be
    // read as an empty string here, so this also demands that the program gives ids as text.
    std::map<QString, QJsonObject> byId;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        // Each line has to be a complete document of its own, since a reader of this output takes
        // it line by line.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        byId[object[u"id"_s].toString()] = object;
    }
    ASSERT_EQ(byId.size(), 3) << run.out.toStdString();
    EXPECT_EQ(byId[u"101"_s][u"status"_s], u"skipped"_s);
    EXPECT_EQ(byId[u"101"_s][u"reason"_s], u"in the archive"_s);
    EXPECT_EQ(byId[u"101"_s][u"contents_id"_s], ContentsId(episodes[0]));
    EXPECT_EQ(byId[u"102"_s][u"status"_s], u"recorded"_s);
    // The path is absolute although the output folder was given as "out", so a script can use it
    // from any directory.
    EXPECT_EQ(byId[u"102"_s][u"path"_s], QFileInfo(Target(episodes[1])).absoluteFilePath());
    EXPECT_EQ(byId[u"102"_s][u"title"_s], episodes[1].title);
    EXPECT_EQ(byId[u"103"_s][u"status"_s], u"failed"_s);
    EXPECT_THAT(byId[u"103"_s][u"reason"_s].toString().toStdString(), HasSubstr("HTTP 404"));
}

// The configuration file gives record its defaults, an option typed overrides them, --ignore-config skips it.
TEST_F(RecorderRun, ConfigurationFileGivesDefaultsThatTheCommandLineOverrides) {
    const QString config = work.filePath(u"config/kanorive/kanorive-rec.conf"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(config).path()));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One option a line as it would be typed, with a comment, an empty line and a quoted value
    // containing a blank, which has to stay one value.
    file.write(
        "# what the timer records\n--series PMMJ59J6N2/01\n\n--output-dir \"from config\"\n--newest 1\n"
        "--no-archive\n");
    file.close();
    // Each call is a dry run, so the three runs leave nothing behind that could change the result
    // of the next.
    const auto wouldRecord = [&](const QStringList& arguments) {
        const RunOutput run = RunRec(QStringList{u"record"_s, u"--dry-run"_s} + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out.split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList defaults = wouldRecord({});
    ASSERT_EQ(defaults.size(), 1);
    EXPECT_TRUE(defaults[0].startsWith(u"would record  from config/まいにちフランス語/2026-12-16"_s))
        << defaults[0].toStdString();
    // The typed values win, including --archive over the --no-archive of the file. The series is
    // not typed, so the two results also show that options which are not overridden still apply.
    const QStringList overridden = wouldRecord(
        {u"-o"_s, u"typed"_s, u"--newest"_s, u"2"_s, u"--archive"_s, work.filePath(u"typed.tsv"_s)});
    ASSERT_EQ(overridden.size(), 2);
    EXPECT_TRUE(overridden[0].startsWith(u"would record  typed/"_s)) << overridden[0].toStdString();
    // Without the file the series has to be typed, and the limit of one newest episode is gone, so
    // all three are offered.
    EXPECT_EQ(wouldRecord({u"--ignore-config"_s, u"--series"_s, u"PMMJ59J6N2/01"_s}).size(), 3);
}

// What it fetches and runs, for finding out why a recording fails.
TEST_F(RecorderRun, VerboseTellsTheAddressesFetchedAndFfmpegsCommandLine) {
    episodes.resize(1);
    ServeCatalogue();
    const RunOutput run = RunRec(RecordSeries({u"--no-archive"_s, u"-v"_s}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    const QString origin = u"https://"_s + server->hostAndPort();
    // The series document is fetched from the API host, the thumbnail and the playlist from
    // addresses given inside it, so this one is built from the host and the others from the
    // server's base address.
    EXPECT_THAT(err, HasSubstr(u"kanorive-rec: fetching %1%2\n"_s.arg(origin, kSeriesPath).toStdString()));
    EXPECT_THAT(err,
                HasSubstr(u"kanorive-rec: fetching %1/thumb.jpg\n"_s.arg(server->baseUrl()).toStdString()));
    EXPECT_THAT(err,
                HasSubstr(u"kanorive-rec: fetching %1/a/index.m3u8 "_s.arg(server->baseUrl()).toStdString()));
    // The tag with the title stands in quotes because it contains blanks, so the printed line can
    // be pasted into a shell. The output path comes last and may or may not be quoted, hence the
    // optional quote before the end of the line.
    static const QRegularExpression kCommand(
        u"^kanorive-rec: running /\\S*ffmpeg .* -acodec copy .*"
        u"'title=まいにちフランス語 入門編 第1回' .*\\.m4a'?$"_s,
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(kCommand.match(run.err).hasMatch()) << err;
}

TEST_F(RecorderRun, SearchAndEpisodesPrintJsonArraysWithStableKeys) {
    // The corner name matches where the title does not.
    const RunOutput search = RunRec({u"search"_s, u"入門"_s, u"--json"_s});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray corners = QJsonDocument::fromJson(search.out.toUtf8()).array();
    ASSERT_EQ(corners.size(), 1) << search.out.toStdString();
    // The whole object is compared, so a key that is added, dropped or renamed fails the test;
    // scripts depend on these names.
    EXPECT_EQ(corners[0].toObject(),
              (QJsonObject{{u"title"_s, kSeriesTitle},
                           {u"corner_name"_s, u"入門編"_s},
                           {u"site_id"_s, u"PMMJ59J6N2"_s},
                           {u"corner_id"_s, u"01"_s},
                           {u"last_broadcast"_s, u"2026-12-16"_s},
                           {u"station"_s, u"NHK R2"_s},
                           {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)}}));

    // The two halves of the pattern match different members: the first the title of one corner,
    // the second the corner name of the other. What a corner lacks leaves its column empty, but
    // the tabs stay.
    const RunOutput lines = RunRec({u"search"_s, u"^ラジオ|入門"_s});
    EXPECT_EQ(lines.out,
              u"ラジオ英会話\t\tX/01\t\n" + kSeriesTitle + u"\t入門編\tPMMJ59J6N2/01\t2026-12-16\n"_s);

    const RunOutput list = RunRec({u"episodes"_s, u"PMMJ59J6N2/01"_s, u"--json"_s});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(list.out.toUtf8()).array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first[u"id"_s].toString(), u"101"_s);
    EXPECT_EQ(first[u"title"_s].toString(), episodes[0].title);
    EXPECT_EQ(first[u"sub_title"_s].toString(), u"講師 田中"_s);
    EXPECT_EQ(first[u"start"_s].toString(), u"2026-12-14T06:00:00+09:00"_s);
    // Not a member of the served episode: it comes from the two times in the content id, 06:00:00
    // to 06:00:04.
    EXPECT_EQ(first[u"duration_seconds"_s].toInt(), kStreamSeconds);
    // The catalogue tells the closing time in Japanese words without a time zone; the output has
    // it as an ISO date with the offset of Japan.
    EXPECT_EQ(first[u"closed_at"_s].toString(),
              ClosingDate(episodes[0]).toString(u"yyyy-MM-dd"_s) + u"T06:15:00+09:00"_s);
    EXPECT_EQ(first[u"stream_url"_s].toString(), server->baseUrl() + u"/a/index.m3u8"_s);
    EXPECT_EQ(first[u"contents_id"_s].toString(), ContentsId(episodes[0]));

    // The same corner given as two words, this time in plain form: the start, the length as
    // h:mm:ss, the title and the closing time.
    const RunOutput plain = RunRec({u"episodes"_s, u"PMMJ59J6N2"_s, u"01"_s});
    EXPECT_THAT(plain.out.toStdString(),
                HasSubstr(u"2026-12-14 06:00+09:00\t0:00:04\tまいにちフランス語 入門編 第1回\t%1\n"_s
                              .arg(PrintedClosing(episodes[0]))
                              .toStdString()));
}

struct CornerFormCase {
    const char* name;
    QStringList words;  // as given to episodes; one word is given to --series too
};

class CornerForm : public RecorderRun, public ::testing::WithParamInterface<CornerFormCase> {};

// Each way to write the corner has to lead to the same three episodes, so a form that is read
// wrongly shows as a failed fetch or an empty list.
TEST_P(CornerForm, NamesTheCornerToEpisodesAndToSeries) {
    const CornerFormCase& c = GetParam();
    const RunOutput list = RunRec(QStringList{u"episodes"_s} + c.words + QStringList{u"--json"_s});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.out.toUtf8()).array().size(), 3) << list.out.toStdString();
    // The option --series takes one value, so a corner written as two words can only be given to
    // the episodes command.
    if (c.words.size() == 1) {
        const RunOutput record = RunRec({u"record"_s, u"--series"_s, c.words.first(), u"--dry-run"_s});
        ASSERT_EQ(record.exitCode, 0) << record.err.toStdString();
        EXPECT_THAT(record.out.toStdString(), HasSubstr(episodes[0].title.toStdString()));
    }
}

// The player address has a further part after the corner id, which must be left out; the
// full-width form has to be folded to plain letters, digits and the slash first.
INSTANTIATE_TEST_SUITE_P(
    Cases, CornerForm,
    ::testing::Values(CornerFormCase{"SlashAsSearchPrintsIt", {u"PMMJ59J6N2/01"_s}},
                      CornerFormCase{"TwoWords", {u"PMMJ59J6N2"_s, u"01"_s}},
                      CornerFormCase{"OneWordWithABlank", {u"PMMJ59J6N2 01"_s}},
                      CornerFormCase{"Underscore", {u"PMMJ59J6N2_01"_s}},
                      CornerFormCase{"FullWidthAsAnInputMethodTypesIt", {u"ＰＭＭＪ５９Ｊ６Ｎ２／０１"_s}},
                      CornerFormCase{"CatchUpPageAddress",
                                     {u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s}},
                      CornerFormCase{
                          "PlayerAddress",
                          {u"https://www.nhk.or.jp/radio/player/ondemand.html?p=PMMJ59J6N2_01_4033285"_s}}),
    test::CaseName());

struct AdviceCase {
    const char* name;
    QStringList arguments;
    QString apiHost;   // empty: the loopback server
    QString language;  // LC_ALL of the run; empty: the tests' own
    // The beginning of the line is enough; the test allows any text after it.
    QString failure;   // the failure's line
    QString advice;    // the plain-words line right after it
};

class FailureAdvice : public RecorderRun, public ::testing::WithParamInterface<AdviceCase> {};

TEST_P(FailureAdvice, FollowsTheFailuresNameInPlainWords) {
    const AdviceCase& c = GetParam();
    if (!c.apiHost.isEmpty()) {
        moreEnvironment.insert(u"KANORIVE_API_HOST"_s, c.apiHost);
    }
    if (!c.language.isEmpty()) {
        moreEnvironment.insert(u"LC_ALL"_s, c.language);
    }
    // Without retries a failure is final at once, and the run does not spend time on a second try
    // at an address that cannot answer.
    const RunOutput run = RunRec(c.arguments + QStringList{u"--retries"_s, u"0"_s});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The record command prints its failures on standard output, the others on standard error.
    // Joining both lets one search serve all cases.
    const QString said = run.out + run.err;
    const QStringList lines = said.split(u'\n');
    // This search matches whole lines only, so the expected beginning is escaped and followed by a
    // pattern for the rest.
    const qsizetype at = lines.indexOf(QRegularExpression(QRegularExpression::escape(c.failure) + u".*"_s));
    ASSERT_GE(at, 0) << said.toStdString();
    // The advice has to be a line of its own after the failure; without this check the access
    // below could go past the end.
    ASSERT_LT(at + 1, lines.size());
    EXPECT_THAT(lines[at + 1].toStdString(), HasSubstr(c.advice.toStdString()));
}

// Series 99 has no route and is answered with 404, and nothing is expected to listen on port 1 of
// the loopback address. The Japanese case gives only the program's name as the failure, so it
// takes the first line with that beginning and checks the one after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureAdvice,
    ::testing::Values(
        AdviceCase{"RecordASeriesTheCatalogueLacks",
                   {u"record"_s, u"--series"_s, u"PMMJ59J6N2/99"_s, u"--dry-run"_s},
                   {},
                   {},
                   u"failed    PMMJ59J6N2/99: cannot fetch the series PMMJ59J6N2/99: HTTP 404"_s,
                   u"          The catalogue of localhost has no such series"_s},
        AdviceCase{"ListASeriesTheCatalogueLacksInJapanese",
                   {u"episodes"_s, u"PMMJ59J6N2/99"_s},
                   {},
                   u"ja_JP.UTF-8"_s,
                   u"kanorive-rec: "_s,
                   u"kanorive-rec: localhost の番組情報にそのシリーズはありません"_s},
        AdviceCase{"SearchACatalogueThatCannotBeReached",
                   {u"search"_s, u"x"_s},
                   u"127.0.0.1:1"_s,
                   {},
                   u"kanorive-rec: cannot fetch the new arrivals: CURLE_COULDNT_CONNECT"_s,
                   u"kanorive-rec: 127.0.0.1 could not be reached. Check the network connection"_s},
        AdviceCase{"RecordFromACatalogueThatCannotBeReached",
                   {u"record"_s, u"x"_s, u"--dry-run"_s},
                   u"127.0.0.1:1"_s,
                   {},
                   u"failed    catalogue: cannot fetch the new arrivals: CURLE_COULDNT_CONNECT"_s,
                   u"          127.0.0.1 could not be reached."_s}),
    test::CaseName());

TEST_F(RecorderRun, JsonGivesTheAdviceOfAFailureBesideItsReason) {
    const RunOutput run = RunRec({u"record"_s, u"--series"_s, u"PMMJ59J6N2/99"_s, u"--dry-run"_s, u"--json"_s,
                                  u"--retries"_s, u"0"_s});
    EXPECT_EQ(run.exitCode, 1);
    // Parsing the output as one document works only if it holds a single object, so a second line
    // would leave the members empty and fail the checks.
    const QJsonObject failed = QJsonDocument::fromJson(run.out.trimmed().toUtf8()).object();
    EXPECT_EQ(failed[u"status"_s].toString(), u"failed"_s) << run.out.toStdString();
    EXPECT_THAT(failed[u"advice"_s].toString().toStdString(), HasSubstr("has no such series"));
}

struct NoMatchCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    QStringList told;  // the lines on standard error, each a keyword that matched nothing
    QString language;  // LC_ALL of the run; empty: the tests' own
};

class KeywordThatMatchesNothing : public RecorderRun, public ::testing::WithParamInterface<NoMatchCase> {};

// A keyword without a match is always told, but it makes the run fail only if nothing else was
// found: beside a matching keyword or a named series the exit code stays 0.
TEST_P(KeywordThatMatchesNothing, IsToldOnStandardErrorAndFailsTheRunWhenNoKeywordMatched) {
    const NoMatchCase& c = GetParam();
    QFile keys(work.filePath(u"keys.txt"_s));
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
    keys.write("ドイツ語\n\nフランス語\nドイツ語\n");
    keys.close();
    if (!c.language.isEmpty()) {
        moreEnvironment.insert(u"LC_ALL"_s, c.language);
    }
    const RunOutput run = RunRec(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    QStringList told;
    for (const QString& line : run.err.split(u'\n', Qt::SkipEmptyParts)) {
        // Other messages on standard error are let through; only the lines about this keyword are
        // compared, with their number and order.
        if (line.contains(u"ドイツ語"_s)) {
            told << line;
        }
    }
    EXPECT_EQ(told, c.told) << run.err.toStdString();
    // A search without a match prints an empty array and a recording run prints nothing; both read
    // as an empty array here.
    if (c.arguments.contains(u"--json"_s)) {
        EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array(), QJsonArray()) << run.out.toStdString();
    }
}

const QString kNoCorner = u"kanorive-rec: no corner of the catalogue matches \"ドイツ語\""_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordThatMatchesNothing,
    ::testing::Values(
        NoMatchCase{"SearchForIt", {u"search"_s, u"ドイツ語"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{"SearchForItInJson", {u"search"_s, u"ドイツ語"_s, u"--json"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{"SearchForItInJapanese",
                    {u"search"_s, u"ドイツ語"_s},
                    1,
                    {u"kanorive-rec: 「ドイツ語」に一致するコーナーはカタログにありません"_s},
                    u"ja_JP.UTF-8"_s},
        NoMatchCase{"RecordIt", {u"record"_s, u"ドイツ語"_s, u"--dry-run"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{
            "RecordItInJson", {u"record"_s, u"ドイツ語"_s, u"--dry-run"_s, u"--json"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{"RecordItBesideOneThatMatches",
                    {u"record"_s, u"ドイツ語"_s, u"フランス語"_s, u"--dry-run"_s},
                    0,
                    {kNoCorner},
                    {}},
        NoMatchCase{"RecordItBesideANamedSeries",
                    {u"record"_s, u"ドイツ語"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"--dry-run"_s},
                    0,
                    {kNoCorner},
                    {}},
        NoMatchCase{"RecordItFromTheKeywordsFile",
                    {u"record"_s, u"--keywords-file"_s, u"keys.txt"_s, u"--dry-run"_s, u"-q"_s},
                    0,
                    {u"kanorive-rec: keys.txt:1: no corner of the catalogue matches \"ドイツ語\""_s,
                     u"kanorive-rec: keys.txt:4: no corner of the catalogue matches \"ドイツ語\""_s},
                    {}}),
    test::CaseName());

TEST_F(RecorderRun, FollowedRecordsAFollowedCornerTheNewArrivalsDoNotListButNotABroadcastRecordedLive) {
    for (size_t i = 0; i < episodes.size(); ++i) {
        episodes[i].id = u"202612140000%1"_s.arg(i + 1);  // the date ids a broadcast event id holds too
    }
    // The corner is taken out of the new arrivals, so the run can find the episodes only through
    // the series named in the follow list.
    ServeCatalogue([](QJsonObject& newArrivals, QJsonObject&) { newArrivals[u"corners"_s] = QJsonArray{}; });
    const QString config = QFileInfo(StateDir()).path() + u"/config/kanorive"_s;
    ASSERT_TRUE(QDir().mkpath(config));
    QFile follow(config + u"/follow.txt"_s);
    ASSERT_TRUE(follow.open(QIODevice::WriteOnly));
    // The second entry has no corner id, so it stands for a series that is followed on air and has
    // no episodes to fetch here. It must not make the run fail.
    follow.write("# what I follow\nPMMJ59J6N2/01 まいにちフランス語\nFLW0000001 on air only\n");
    follow.close();
    // The second episode's broadcast was recorded live before, under its broadcast event id.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ArchivePath()).path()));
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // The event id is made of the station and area of the content id, "r2,130", and the episode's
    // own id: r2-130-2026121400002 is the broadcast of the second episode, though no line holds
    // its content id.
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
    // One line was there before and two episodes were recorded; the skipped one adds none.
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
        // Ids of this form make up the broadcast event id from which the address of the
        // programme's detail is built. The short ids of the other tests do not.
        episodes[i].id = u"202612140000%1"_s.arg(i + 1);
    }
    ServeCatalogue();
    server->setRoute(u"/radio/config/config_web.xml"_s,
                     test::Served(test::ReadFixture(u"live/config_web.xml"_s)));
    // Only the first broadcast, whose id ends in 1, has a detail. The request for the second finds
    // no route and gets a 404.
    server->setRoute(u"/r7/t/broadcastevent/be/r2-130-2026121400001.json"_s,
                     test::Served(test::ReadFixture(u"finding/programme_detail.json"_s)));

    const RunOutput run = RunRec(RecordSeries());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The detail that is not there must not even cause a warning, because a broadcast without one
    // is an ordinary case.
    EXPECT_EQ(run.err, QString());
    const QJsonObject tags =
        test::ProbeJson(Target(episodes[0]))[u"format"_s].toObject()[u"tags"_s].toObject();
    // The line end after the subtitle shows that the cast is added to the comment and does not
    // replace it.
    EXPECT_THAT(tags[u"comment"_s].toString().toStdString(), HasSubstr("講師 田中\n"));
    EXPECT_THAT(tags[u"comment"_s].toString().toStdString(), HasSubstr("山田花子"));
    EXPECT_THAT(tags[u"description"_s].toString().toStdString(), HasSubstr("「冬のうた」"));
    EXPECT_THAT(tags[u"description"_s].toString().toStdString(), HasSubstr("架空作曲家"));
    EXPECT_THAT(tags[u"lyrics"_s].toString().toStdString(), HasSubstr("「冬のうた」"));
    // The genre of the detail takes the place of the general "Radio" that recordings without one
    // get.
    EXPECT_EQ(tags[u"genre"_s].toString(), u"音楽／クラシック・オペラ"_s);
    const QJsonObject plain =
        test::ProbeJson(Target(episodes[1]))[u"format"_s].toObject()[u"tags"_s].toObject();
    EXPECT_EQ(plain[u"comment"_s].toString(), u"講師 田中"_s);
    EXPECT_FALSE(plain.contains(u"description"_s));
    EXPECT_EQ(ArchiveLines().size(), 2);
}

TEST_F(RecorderRun, NamesThatClashOrRunLongStayInsideTheOutputFolderAndFitTheFileSystem) {
    const QString longTitle = u"長"_s.repeated(100);      // 300 bytes of UTF-8: cut to fit
    const QString hugeTitle = u"あ"_s.repeated(3500000);  // 10 MB: too long for one argument, as a tag too
    episodes[0].title = longTitle;
    // Its name clashes with the first's, and its id would climb out of the output folder.
    episodes[1].id = u"/../../../../../../elsewhere/pwn"_s;
    episodes[1].title = longTitle;
    // Same day and same title give the same file name, so the program has to add something to tell
    // the two apart.
    episodes[1].day = episodes[0].day;
    episodes[2].title = hugeTitle;
    ServeCatalogue();

    const RunOutput run = RunRec(RecordSeries());
    // The output contains a title of ten megabytes, so only its beginning is printed if the test
    // fails.
    ASSERT_EQ(run.exitCode, 0) << run.out.left(2000).toStdString() << run.err.left(2000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(u"/elsewhere"_s));
    const QString series = u"out/"_s + kSeriesTitle + u'/';
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    for (const QString& file : files) {
        ASSERT_TRUE(file.startsWith(series)) << file.toStdString();
        // 255 bytes is the usual limit for one name on Linux file systems. It counts bytes and not
        // characters: a hundred characters of three bytes each are already 300.
        EXPECT_LE(file.mid(series.size()).toUtf8().size(), 255) << file.toStdString();
    }
    // The id in brackets settles the clash. Each slash has become an underscore, so what would
    // have been a path is now part of one name.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& file) {
        return file.endsWith(u" (_.._.._.._.._.._.._elsewhere_pwn).m4a"_s);
    })) << files.join(u'\n').toStdString();
    for (const QString& line : ArchiveLines()) {
        EXPECT_TRUE(line.section(u'\t', 2).startsWith(work.filePath(series))) << line.left(300).toStdString();
    }
    const QString huge = *std::find_if(files.begin(), files.end(),
                                       [](const QString& file) { return file.contains(u"2026-12-16 あ"_s); });
    // The full title cannot be handed to ffmpeg in one argument, so the tag has to be shortened.
    // The bounds ask for a useful length that is well below the limit, and the comparison shows
    // that it is the beginning of the title and not cut through a character.
    const QString tag = test::ProbeJson(work.filePath(huge))[u"format"_s][u"tags"_s][u"title"_s].toString();
    EXPECT_GE(tag.size(), 1000);
    EXPECT_LT(tag.size(), 100000);
    EXPECT_TRUE(hugeTitle.startsWith(tag));
}

TEST_F(RecorderRun, AFolderLinkedOutOfTheOutputFolderIsNotWrittenThrough) {
    episodes.resize(1);
    ServeCatalogue();
    ASSERT_TRUE(QDir().mkpath(work.filePath(u"out"_s)));
    ASSERT_TRUE(QDir().mkpath(work.filePath(u"elsewhere"_s)));
    // The folder the series would be written to exists already, but as a link to a folder beside
    // the output folder. Making the folder succeeds in that case, so the program has to look at
    // where it really leads.
    ASSERT_TRUE(QFile::link(work.filePath(u"elsewhere"_s), work.filePath(u"out/"_s + kSeriesTitle)));

    const RunOutput run = RunRec(RecordSeries());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out.toStdString(), HasSubstr("leads outside the output folder"));
    // Hidden entries are listed too, so an unfinished file written through the link would be
    // found.
    EXPECT_THAT(
        QDir(work.filePath(u"elsewhere"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        ::testing::IsEmpty());
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
}

TEST_F(RecorderRun, TwoRunsAtOnceRecordEachEpisodeOnceAndOneThatMayNotWaitGivesUp) {
    // A late segment keeps the run that holds the archive recording while the others start.
    DelaySegment(u"/a/segment001.ts"_s, 3);
    // Either of these two may take the lock first, so the checks after them look at both outputs
    // together and not at each on its own.
    QProcess first;
    QProcess second;
    Start(first, RecordSeries());
    Start(second, RecordSeries());
    // When a segment is asked for, one of the runs holds the archive and is busy, so the run
    // started next is sure to find it taken.
    ASSERT_TRUE(server->waitForRequest(
        [](const test::RequestRecord& r) { return r.path == u"/a/segment001.ts"_s; }, 60000));

    const RunOutput impatient = RunRec(RecordSeries({u"--no-wait"_s}));
    EXPECT_EQ(impatient.exitCode, 75);
    EXPECT_THAT(impatient.err.toStdString(), HasSubstr("another kanorive-rec run is recording"));
    // The refusal is told on standard error alone, so a script reading the results gets none.
    EXPECT_EQ(impatient.out, QString());
    // A run that keeps no archive takes no lock.
    const RunOutput unarchived =
        RunRec({u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"elsewhere"_s, u"--no-archive"_s});
    EXPECT_EQ(unarchived.exitCode, 0) << unarchived.out.toStdString();
    EXPECT_EQ(unarchived.out.count(u"recorded  "_s), 3);

    ASSERT_TRUE(first.waitForFinished(kRunTimeoutMs));
    ASSERT_TRUE(second.waitForFinished(kRunTimeoutMs));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    const QString out = QString::fromUtf8(first.readAllStandardOutput() + second.readAllStandardOutput());
    const QString err = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
    // Three recordings in the two runs together, and three episodes skipped by the one that
    // waited: it has to read the archive after it got the lock, or it would record them again.
    EXPECT_EQ(out.count(u"recorded  "_s), 3) << out.toStdString();
    EXPECT_EQ(out.count(u"(in the archive)"_s), 3) << out.toStdString();
    EXPECT_THAT(err.toStdString(), HasSubstr("waiting for it to end"));
    QStringList ids;
    for (const QString& line : ArchiveLines()) {
        ids << line.section(u'\t', 0, 0);
    }
    ids.sort();
    // The ids differ first in the lesson number of the title, so the order of the episodes is also
    // the sorted order.
    EXPECT_EQ(ids, (QStringList{ContentsId(episodes[0]), ContentsId(episodes[1]), ContentsId(episodes[2])}));
}

TEST_F(RecorderRun, AnArchiveWhoseLastLineHasNoEndKeepsThatLineWhole) {
    episodes.resize(1);
    ServeCatalogue();
    const QString older =
        u"[radio]vod;older;r2,130;1;2026-12-01T06:00:00+09:00_2026-12-01T06:15:00+09:00\t"
        u"2026-12-01T00:00:00Z\t/music/older.m4a"_s;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ArchivePath()).absolutePath()));
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // If the program simply appended, its first line would continue this one and both entries
    // would be lost. It has to end the old line first.
    archive.write(older.toUtf8());  // no line end
    archive.close();

    EXPECT_EQ(RunRec(RecordSeries()).exitCode, 0);
    const QStringList lines = ArchiveLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], older);
    EXPECT_TRUE(lines[1].startsWith(ContentsId(episodes[0]) + u'\t'));
    // A second run finds the episode, which shows that the new line can be read back and not only
    // that it is there.
    EXPECT_THAT(RunRec(RecordSeries()).out.toStdString(), HasSubstr("(in the archive)"));
}

TEST_F(RecorderRun, AKilledRunTakesItsFfmpegAlongAndTheNextRunRemovesWhatItLeft) {
    QProcess killed;
    // Thirty seconds keep ffmpeg waiting for its segment while the recorder is killed, so an
    // ffmpeg that outlived it would still be there when the test looks. The options make ffmpeg
    // itself fetch the stream.
    StartSlowRecording(killed, 30, {u"--segments-at-once"_s, u"0"_s});
    // Taken down before the kill, so the test knows the exact name that the next run has to
    // remove.
    const QStringList during = FilesLeft();
    ASSERT_EQ(during.size(), 1);
    ASSERT_THAT(during[0].toStdString(), HasSubstr("/.kanorive-"));
    ::kill(pid_t(killed.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the recorder has no chance to remove its file or stop its
    // child; both have to be taken care of in other ways.
    ASSERT_TRUE(killed.waitForFinished(10000));

    QElapsedTimer waited;
    waited.start();
    // The end of the child follows that of the recorder with some delay, so the test looks
    // repeatedly for up to five seconds before it judges.
    while (AnyProcessMentions(work.filePath(u"out"_s)) && waited.elapsed() < 5000) {
        QThread::msleep(50);
    }
    EXPECT_FALSE(AnyProcessMentions(work.filePath(u"out"_s))) << "an ffmpeg outlived the killed recorder";

    // A file that only looks like a leftover is not the program's to remove.
    const QString lookalike = work.filePath(u"out/"_s + kSeriesTitle + u"/.kanorive-notours.m4a"_s);
    QFile lookalikeFile(lookalike);
    ASSERT_TRUE(lookalikeFile.open(QIODevice::WriteOnly));
    lookalikeFile.close();
    // Replaces the slow answer with a prompt one; otherwise the next run would also wait for half
    // a minute.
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

// The signal is sent while a fetch hangs, where a program that waits for the transfer would react
// only after the answer or a timeout.
TEST_P(SignalDuringAFetch, EndsTheRunWithinASecondAndLeavesNoFolderBehind) {
    const FetchCase& c = GetParam();
    const QString path = QString::fromUtf8(c.stalledPath);
    test::Answer stalled = test::Served("{}");
    // Far longer than the test allows, so the run can end in time only by giving up the transfer.
    stalled.stallSeconds = 60;
    server->setRoute(path, stalled);
    QProcess process;
    // A keyword makes the program ask for the new arrivals first, which the case stalling the
    // catalogue needs; a series given by name would not fetch them.
    Start(process, {u"record"_s, u"入門"_s, u"-o"_s, u"out"_s});
    ASSERT_TRUE(server->waitForRequest([&](const test::RequestRecord& r) { return r.path == path; }, 60000));
    QThread::msleep(300);  // well into the transfer

    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    const qint64 elapsed = ending.elapsed();
    std::cout << "ended " << elapsed << " ms after SIGTERM\n";
    // Half a second more than the second in the name, to allow for the ending of the process and a
    // busy machine.
    EXPECT_LT(elapsed, 1500);
    EXPECT_EQ(process.exitCode(), 143);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_FALSE(out.contains(u"failed "_s)) << out.toStdString();
    // While the cover art is fetched the three episodes are known and are reported as not started.
    // While the catalogue is fetched there is nothing yet to report. None of them counts as
    // failed.
    EXPECT_EQ(out.count(u"not started  "_s), c.episodesListed ? 3 : 0) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work.filePath(u"out"_s)));
    EXPECT_THAT(ArchiveLines(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringAFetch,
                         ::testing::Values(FetchCase{"OfTheCatalogue", kNewArrivalsPathText, false},
                                           FetchCase{"OfTheCoverArt", "/thumb.jpg", true}),
                         test::CaseName());

// One record the catalogue spoils is passed over with a warning that names it; a list that is not a list
// is a failure.
struct SpoiltCase {
    const char* name;
    Spoiler spoil;
    QStringList arguments;
    int exitCode;
    const char* out;  // expected in the standard output
    // An empty text is found in any output, so a case that leaves it empty makes no demand on that
    // channel.
    const char* err;  // expected in the error output
};

class SpoiltCatalogue : public RecorderRun, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(SpoiltCatalogue, LosesOnlyTheRecordItSpoils) {
    const SpoiltCase& c = GetParam();
    ServeCatalogue(c.spoil);
    const RunOutput run = RunRec(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr(c.out));
    EXPECT_THAT(run.err.toStdString(), HasSubstr(c.err));
}

// Replaces member `key` of element `index` of the array `list` in `document`.
void SetElementMember(QJsonObject& document, const QString& list, int index, const QString& key,
                      const QJsonValue& value) {
    // These objects and arrays are values, and reading one gives a copy. The changed element has
    // to go back into the array and the array into the document, or the change is lost.
    QJsonArray array = document[list].toArray();
    QJsonObject element = array[index].toObject();
    element[key] = value;
    array[index] = element;
    document[list] = array;
}

// The first three cases spoil one member of one record, and the run still succeeds with the rest.
// The last two replace the whole list, which leaves nothing to go on with, and the run ends with
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltCatalogue,
    ::testing::Values(
        SpoiltCase{
            "ACornerTitleThatIsAnArray",
            [](QJsonObject& newArrivals, QJsonObject&) {
                // Element 0 is the other corner, so the one the test looks for is untouched and
                // has to appear in the output.
                SetElementMember(newArrivals, u"corners"_s, 0, u"title"_s, QJsonArray{1, 2});
            },
            {u"search"_s, u"."_s},
            0,
            "まいにちフランス語\t入門編\tPMMJ59J6N2/01",
            "corners[0] of the catalogue is passed over: \"title\" holds an object or array, not text"},
        SpoiltCase{
            "AnEpisodeClosingTimeThatIsAnObject",
            [](QJsonObject&, QJsonObject& series) {
                SetElementMember(series, u"episodes"_s, 1, u"closed_at"_s, QJsonObject{});
            },
            {u"record"_s, u"入門"_s, u"-o"_s, u"out"_s, u"--dry-run"_s},
            0,
            "would record  out/まいにちフランス語/2026-12-16 まいにちフランス語 入門編 第3回.m4a",
            "episodes[1] \"まいにちフランス語 入門編 第2回\" of the series PMMJ59J6N2/01 is passed over"},
        SpoiltCase{
            "AnEpisodeSubTitleWithALoneSurrogate",  // written as the escape "\ud800", no low one after it
            [](QJsonObject&, QJsonObject& series) {
                // Unlike the closing time, the subtitle is not needed to record, so this episode
                // is not passed over: the text with half a character pair is accepted and the file
                // is made.
                SetElementMember(series, u"episodes"_s, 1, u"program_sub_title"_s,
                                 QString(u"講師 "_s + QChar(0xD800) + u" 田中"_s));
            },
            {u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s},
            0,
            "recorded  out/まいにちフランス語/2026-12-15 まいにちフランス語 入門編 第2回.m4a",
            ""},
        SpoiltCase{"CornersThatAreNoList",
                   [](QJsonObject& newArrivals, QJsonObject&) { newArrivals[u"corners"_s] = QJsonObject{}; },
                   {u"record"_s, u"入門"_s, u"-o"_s, u"out"_s, u"--dry-run"_s},
                   1,
                   "failed    catalogue: the catalogue has no corner list",
                   ""},
        SpoiltCase{"EpisodesThatAreNoList",
                   [](QJsonObject&, QJsonObject& series) { series[u"episodes"_s] = u"none"_s; },
                   {u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s},
                   1,
                   "the series PMMJ59J6N2/01 has no episode list",
                   ""}),
    test::CaseName());

// What a full or read-only disk does, on a small file system of its own in a private mount namespace.
struct DiskCase {
    const char* name;
    const char* mountOn;  // under the work folder
    const char* size;     // of the tmpfs
    // Runs under "set -e", so a command that is meant to fail has to be followed by one that
    // succeeds.
    const char* prepare;  // shell commands run in that folder once it is mounted
    int exitCode;
    const char* message;   // in the output, "%1" for the work folder
    bool recordingKept;    // the recording is in place afterwards
    // A full or read-only disk is not a cause that passes. One request means that no retry was
    // made although two were allowed, and 0 that the run ended before it fetched any stream.
    int playlistRequests;  // with two retries allowed: one per try
};

class SmallDisk : public RecorderRun, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(SmallDisk, EndsAsTheDiskAllowsWithTheRealReason) {
    const DiskCase& c = GetParam();
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    QStringList namespaceArguments{u"--mount"_s, u"--propagation"_s, u"private"_s};
    // Mounting needs root. Another user is mapped to root inside a user namespace of its own,
    // which unshare makes along with the mount namespace.
    if (::geteuid() != 0) {
        namespaceArguments.prepend(u"--map-root-user"_s);
    }
    // Tries the same call with a command that does nothing, because a system or container may
    // forbid such namespaces even where the tool is installed. The test is skipped there.
    if (unshare.isEmpty() || QProcess::execute(unshare, namespaceArguments + QStringList{u"true"_s}) != 0) {
        GTEST_SKIP() << "no private mount namespace can be made here";
    }
    episodes.resize(1);
    ServeCatalogue();
    const QString mounted = work.filePath(QString::fromUtf8(c.mountOn));
    const QString snapshot = work.filePath(u"snapshot"_s);
    ASSERT_TRUE(QDir().mkpath(mounted));
    ASSERT_TRUE(QDir().mkpath(snapshot));
    // After the run, what the small disk holds is copied out, since it goes with the namespace.
    const QString script =
        u"set -e; mount -t tmpfs -o size=%1 kanorive-test \"$MOUNTED\"; (cd \"$MOUNTED\"; %2); "
        u"set +e; \"$@\"; status=$?; cp -a \"$MOUNTED/.\" \"$SNAPSHOT/\"; exit $status"_s.arg(
            QString::fromUtf8(c.size), QString::fromUtf8(c.prepare));
    QProcess process;
    QProcessEnvironment env = Environment();
    env.insert(u"MOUNTED"_s, mounted);
    env.insert(u"SNAPSHOT"_s, snapshot);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work.path());
    // With sh -c the word after the script becomes $0, so the second "sh" only fills that place
    // and the program with its arguments becomes "$@".
    process.start(
        unshare, namespaceArguments +
                     QStringList{u"sh"_s, u"-c"_s, script, u"sh"_s, QStringLiteral(KANORIVE_REC_EXECUTABLE)} +
                     RecordSeries({u"--retries"_s, u"2"_s}));
    ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
    // The message may be on either channel depending on the case, so both are searched as one
    // text.
    const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), c.exitCode) << out.toStdString();
    EXPECT_THAT(out.toStdString(), HasSubstr(QString::fromUtf8(c.message).arg(work.path()).toStdString()));
    EXPECT_EQ(QFile::exists(Target(episodes[0])), c.recordingKept);
    EXPECT_EQ(server->requestsOf(u"/a/index.m3u8"_s), c.playlistRequests);
    // Nothing unfinished is left on the small disk.
    QDirIterator left(snapshot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (left.hasNext()) {
        EXPECT_FALSE(left.next().contains(u".kanorive-"_s));
    }
    // The archive is as long as before the run: no half line.
    if (QFile::exists(snapshot + u"/recorded.tsv"_s)) {
        QFile archive(snapshot + u"/recorded.tsv"_s);
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        // The file was prepared with 4076 characters and a line end, 4077 bytes in all. Equality
        // shows that a line which did not fit was taken back completely.
        EXPECT_EQ(archive.readAll(), QByteArray(4076, 'x') + '\n');
    }
}

// In the second case the 8k disk has two pages of 4096 bytes. The archive fills 4077 bytes of one
// and the filler takes the other, so 19 bytes are left, enough for the beginning of a line but not
// for all of it. The recording itself lies on the ordinary disk and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmallDisk,
    ::testing::Values(
        DiskCase{"FullDuringARecording", "out", "16k", "true", 1,
                 "failed    まいにちフランス語 入門編 第1回: no space left on %1/out/まいにちフランス語",
                 false, 1},
        // The archive's one page has room for the first bytes of the line only.
        DiskCase{"FullWhenTheArchiveLineIsWritten", "state/kanorive", "8k",
                 "printf '%04076d\\n' 0 | tr 0 x > recorded.tsv; "
                 "cat /dev/zero > filler 2>/dev/null || true",
                 1, "recorded, but not kept in the archive: Cannot write to the archive", true, 1},
        DiskCase{"ReadOnlyArchive", "state/kanorive", "64k",
                 "printf '%04076d\\n' 0 | tr 0 x > recorded.tsv; "
                 "mount -o remount,ro \"$MOUNTED\"",
                 2, "Read-only file system", false, 0},
        DiskCase{"ReadOnlyOutputFolder", "out", "64k", "mount -o remount,ro \"$MOUNTED\"", 2,
                 "Cannot write to the output folder", false, 0}),
    test::CaseName());

struct UsageCase {
    const char* name;
    QStringList arguments;
    QString apiHost;  // empty: the loopback server
    const char* message;
    // A plain function pointer, which a lambda without captures converts to; the folder is passed
    // in because it exists only once the test runs.
    void (*prepare)(const QString& work) = nullptr;  // puts things in the work folder first
};

// A recording run's archive and output folder of the wrong kinds, run against "record x -o out".
QStringList RecordInto(const QString& archive) {
    return {u"record"_s, u"x"_s, u"-o"_s, u"out"_s, u"--archive"_s, archive};
}

// Built without the streams and the catalogue of RecorderRun, since these runs have to end before
// they fetch anything.
class UsageErrors : public ::testing::TestWithParam<UsageCase> {
protected:
    QTemporaryDir work;
    test::LoopbackServer server;
};

TEST_P(UsageErrors, ExitWithTwoAndOneClearLine) {
    const UsageCase& c = GetParam();
    QProcess process;
    QProcessEnvironment env = RecorderEnvironment(server, work.filePath(u"state"_s));
    if (!c.apiHost.isEmpty()) {
        env.insert(u"KANORIVE_API_HOST"_s, c.apiHost);
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work.path());
    // Comes before the start, because the program looks at the archive, the folders and the files
    // named as soon as it runs.
    if (c.prepare) {
        c.prepare(work.path());
    }
    process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), c.arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // One line end means one line: the message stands alone, without a usage text or a second
    // error after it.
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_THAT(err.toStdString(), HasSubstr(c.message));
    // A wrong command line is refused before the first request, also where the fault lies in a
    // file or folder and not in an option.
    EXPECT_TRUE(server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand",
                  {},
                  {},
                  "No command given; the commands are search, series, episodes, record, check, live, serve, "
                  "follow, unfollow, following (see --help)"},
        // Never waited on: a FIFO would hold the run until something wrote to it.
        UsageCase{"ArchiveThatIsAFifo",
                  RecordInto(u"fifo.tsv"_s),
                  {},
                  "fifo.tsv\" is not a regular file",
                  [](const QString& work) {
                      // The mode lets its owner read and write, so the refusal comes from the kind
                      // of file and not from a lack of permission.
                      ASSERT_EQ(::mkfifo(QFile::encodeName(work + u"/fifo.tsv"_s).constData(), 0600), 0);
                  }},
        UsageCase{
            "ArchiveThatIsADevice", RecordInto(u"/dev/null"_s), {}, "\"/dev/null\" is not a regular file"},
        UsageCase{"ArchiveThatIsAFolder",
                  RecordInto(u"folder.tsv"_s),
                  {},
                  "folder.tsv\": Is a directory",
                  [](const QString& work) { ASSERT_TRUE(QDir(work).mkdir(u"folder.tsv"_s)); }},
        UsageCase{
            "ArchiveWhoseFolderCannotBeMade",
            RecordInto(u"file/recorded.tsv"_s),
            {},
            "Cannot make the archive's folder",
            [](const QString& work) { ASSERT_TRUE(QFile(work + u"/file"_s).open(QIODevice::WriteOnly)); }},
        UsageCase{
            "OutputFolderThatIsAFile",
            RecordInto(u"recorded.tsv"_s),
            {},
            "\"out\" is not a folder",
            [](const QString& work) { ASSERT_TRUE(QFile(work + u"/out"_s).open(QIODevice::WriteOnly)); }},
        UsageCase{"UnknownOption", {u"record"_s, u"x"_s, u"--fast"_s}, {}, "Unknown option \"--fast\""},
        UsageCase{"FeedItemsForRecord",
                  {u"record"_s, u"x"_s, u"--feed-items"_s, u"5"_s},
                  {},
                  "--feed-items is an option of serve"},
        UsageCase{"NoFeedItems", {u"serve"_s, u"--feed-items"_s, u"0"_s}, {}, "--feed-items"},
        UsageCase{"QuietAndVerbose",
                  {u"record"_s, u"x"_s, u"-q"_s, u"--verbose"_s},
                  {},
                  "--quiet and --verbose exclude each other"},
        UsageCase{"BadRegex", {u"record"_s, u"("_s}, {}, "not a usable regular expression"},
        UsageCase{
            "SeriesWithoutCorner",
            {u"record"_s, u"--series"_s, u"PMMJ59J6N2"_s},
            {},
            "--series \"PMMJ59J6N2\" lacks the corner id: give SITE_ID/CORNER_ID, such as PMMJ59J6N2/01\n"},
        UsageCase{"EpisodesOfNoCorner",
                  {u"episodes"_s, u"フランス語"_s},
                  {},
                  "\"フランス語\" names no corner: give SITE/CORNER"},
        UsageCase{
            "EpisodesOfThreeWords", {u"episodes"_s, u"A"_s, u"B"_s, u"C"_s}, {}, "episodes SITE/CORNER"},
        UsageCase{"SeriesOfAnotherSite",
                  {u"record"_s, u"--series"_s, u"https://example.com/detail.html?p=PMMJ59J6N2_01"_s},
                  {},
                  "--series: \"https://example.com/detail.html?p=PMMJ59J6N2_01\" is not the address of one"},
        UsageCase{
            "OutputFolderThatCannotBeMade",
            {u"record"_s, u"x"_s, u"-o"_s, u"file/out"_s, u"--no-archive"_s},
            {},
            "Cannot make the output folder \"file/out\": Not a directory",
            [](const QString& work) { ASSERT_TRUE(QFile(work + u"/file"_s).open(QIODevice::WriteOnly)); }},
        UsageCase{"BadPatternInTheKeywordsFile",
                  {u"record"_s, u"--keywords-file"_s, u"keys.txt"_s},
                  {},
                  "keys.txt:3: \"(\" is not a usable regular expression",
                  [](const QString& work) {
                      QFile keys(work + u"/keys.txt"_s);
                      ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
                      keys.write("ラジオ\n\n(\n");
                  }},
        UsageCase{"BadLineInTheConfigurationFile",
                  {u"record"_s, u"x"_s},
                  {},
                  "config/kanorive/kanorive-rec.conf:2: --jobs takes a whole number from 1 to 16, not \"99\"",
                  [](const QString& work) {
                      ASSERT_TRUE(QDir(work).mkpath(u"config/kanorive"_s));
                      QFile config(work + u"/config/kanorive/kanorive-rec.conf"_s);
                      ASSERT_TRUE(config.open(QIODevice::WriteOnly));
                      config.write("# defaults\n--jobs 99\n");
                  }},
        UsageCase{"NoJobs", {u"record"_s, u"x"_s, u"-j"_s, u"0"_s}, {}, "takes a whole number from 1 to 16"},
        UsageCase{"TemplateClimbingOut", {u"record"_s, u"x"_s, u"--name"_s, u"../{title}"_s}, {}, "\"..\""},
        UsageCase{"MissingKeywordsFile",
                  {u"record"_s, u"--keywords-file"_s, u"nowhere.txt"_s},
                  {},
                  "keywords file"},
        UsageCase{"HostWithAPath", {u"search"_s, u"x"_s}, u"evil.example/path?"_s, "KANORIVE_API_HOST"},
        UsageCase{"FollowedBeyondRecordAndWatch",
                  {u"live"_s, u"record"_s, u"r1"_s, u"--for"_s, u"1m"_s, u"--followed"_s},
                  {},
                  "--followed is an option of record and live watch"},
        UsageCase{"PreferCatchupBeyondTheWatch",
                  {u"record"_s, u"--followed"_s, u"--prefer-catchup"_s},
                  {},
                  "--prefer-catchup is an option of live watch"},
        UsageCase{"SkipRerunsBeyondRecord",
                  {u"live"_s, u"watch"_s, u"x"_s, u"--skip-reruns"_s},
                  {},
                  "--skip-reruns is an option of record"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
