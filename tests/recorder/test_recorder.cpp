// kanorive-rec as a user runs it: the real program against the loopback HTTPS catalogue and generated HLS,
// with ffprobe reading what it wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kRunTimeoutMs = 120000;
constexpr int kStreamSeconds = 4;

const QString kSeriesTitle = u"まいにちフランス語"_s;
const QString kSeriesPath = u"/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id=01"_s;
const QString kNewArrivalsPath = u"/radio-api/app/v1/web/ondemand/corners/new_arrivals"_s;

struct RunOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

struct ServedEpisode {
    QString id;
    QString title;
    QString stream;  // path on the server
    int day;         // of December 2026, the broadcast
    int closesDay;
    int seconds = kStreamSeconds;  // the programme's length as its content id gives it
};

QString ContentsId(const ServedEpisode& e) {
    const int end = 6 * 3600 + e.seconds;
    return u"[radio]vod;%1;r2,130;%2;2026-12-%3T06:00:00+09:00_2026-12-%3T%4:%5:%6+09:00"_s.arg(e.title, e.id)
        .arg(e.day)
        .arg(end / 3600, 2, 10, QLatin1Char('0'))
        .arg(end / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(end % 60, 2, 10, QLatin1Char('0'));
}

// ffprobe's whole view of a file: format (with its tags) and streams.
QJsonObject ProbeJson(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-print_format"_s, u"json"_s, u"-show_format"_s,
                                 u"-show_streams"_s, file});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

QProcessEnvironment RecorderEnvironment(const test::LoopbackServer& server, const QString& stateDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
    env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
    env.insert(u"XDG_STATE_HOME"_s, stateDir);
    return env;
}

class RecorderRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        for (const char* name : {"a", "b", "c", "slow"}) {
            test::MakeHlsAudio(QDir(root_->path()).filePath(QLatin1String(name)), kStreamSeconds, 1.0);
        }
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"color=c=blue:s=64x64:d=1"_s, u"-frames:v"_s, u"1"_s,
                                   QDir(root_->path()).filePath(u"thumb.jpg"_s)});
        ffmpeg.waitForFinished(30000);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(QFile::exists(QDir(root_->path()).filePath(u"thumb.jpg"_s)));
        ASSERT_TRUE(work.isValid());
        test::ServerOptions options;
        options.rootDir = root_->path();
        server = std::make_unique<test::LoopbackServer>(options);
        episodes = {{u"101"_s, u"まいにちフランス語 入門編 第1回"_s, u"/a/index.m3u8"_s, 14, 21},
                    {u"102"_s, u"まいにちフランス語 入門編 第2回"_s, u"/b/index.m3u8"_s, 15, 22},
                    {u"103"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 16, 20}};
        ServeCatalogue();
    }

    void ServeCatalogue() {
        QJsonArray list;
        for (const ServedEpisode& e : episodes) {
            list.append(QJsonObject{
                {u"id"_s, e.id.toInt()},
                {u"program_title"_s, e.title},
                {u"onair_date"_s, u"12月%1日放送"_s.arg(e.day)},
                {u"closed_at"_s, u"2026年12月%1日(月)午前6:15配信終了"_s.arg(e.closesDay)},
                {u"stream_url"_s, QString(server->baseUrl() + e.stream)},
                {u"aa_contents_id"_s, ContentsId(e)},
                {u"program_sub_title"_s, u"講師 田中"_s},
            });
        }
        const QJsonObject series{{u"id"_s, 7},
                                 {u"title"_s, kSeriesTitle},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)},
                                 {u"episodes"_s, list}};
        server->setRoute(kSeriesPath, test::Served(QJsonDocument(series).toJson()));
        const QJsonObject corner{{u"id"_s, 7},
                                 {u"title"_s, kSeriesTitle},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"onair_date"_s, u"2026年12月16日(水)放送"_s},
                                 {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)},
                                 {u"series_site_id"_s, u"PMMJ59J6N2"_s},
                                 {u"corner_site_id"_s, u"01"_s},
                                 {u"started_at"_s, u"2026-12-16T06:00:00+09:00"_s}};
        const QJsonObject other{{u"title"_s, u"ラジオ英会話"_s},
                                {u"corner_name"_s, QString()},
                                {u"series_site_id"_s, u"X"_s},
                                {u"corner_site_id"_s, u"01"_s}};
        server->setRoute(
            kNewArrivalsPath,
            test::Served(QJsonDocument(QJsonObject{{u"corners"_s, QJsonArray{other, corner}}}).toJson()));
    }

    QProcessEnvironment Environment() const { return RecorderEnvironment(*server, StateDir()); }

    void Start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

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

    QStringList RecordSeries(const QStringList& more = {}) const {
        return QStringList{u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s} + more;
    }

    QString StateDir() const { return work.filePath(u"state"_s); }
    QString ArchivePath() const { return StateDir() + u"/kanorive/recorded.tsv"_s; }
    QString Target(const ServedEpisode& e) const {
        return work.filePath(u"out/%1/2026-12-%2 %3.m4a"_s.arg(kSeriesTitle).arg(e.day).arg(e.title));
    }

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
        QDirIterator it(work.filePath(u"out"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(work.path()).relativeFilePath(it.next());
        }
        files.sort();
        return files;
    }

    int StreamRequests(const QString& path) const {
        int count = 0;
        for (const test::RequestRecord& request : server->requests()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    static inline QTemporaryDir* root_ = nullptr;
    QTemporaryDir work;
    std::unique_ptr<test::LoopbackServer> server;
    std::vector<ServedEpisode> episodes;
};

TEST_F(RecorderRun, RecordsAWholeSeriesWithTagsAndCoverArtAndOnlyOnce) {
    const RunOutput first = RunRec(RecordSeries());
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    // Not a terminal: no live lines, only one line per episode.
    EXPECT_FALSE(first.out.contains(u'\x1b'));
    EXPECT_EQ(first.out.count(u"recorded  "_s), 3) << first.out.toStdString();

    QStringList expected;
    for (const ServedEpisode& e : episodes) {
        expected << QDir(work.path()).relativeFilePath(Target(e));
        const QJsonObject probe = ProbeJson(Target(e));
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
        const bool listed = std::any_of(archive.begin(), archive.end(), [&](const QString& line) {
            const QStringList fields = line.split(u'\t');
            return fields.size() == 3 && fields[0] == ContentsId(e) && fields[2] == Target(e);
        });
        EXPECT_TRUE(listed) << e.title.toStdString();
    }

    const int playlistsBefore = StreamRequests(u"/a/index.m3u8"_s);
    const RunOutput second = RunRec(RecordSeries());
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_EQ(second.out.count(u"(in the archive)"_s), 3) << second.out.toStdString();
    EXPECT_EQ(StreamRequests(u"/a/index.m3u8"_s), playlistsBefore);
    EXPECT_EQ(ArchiveLines(), archive);
}

TEST_F(RecorderRun, AnEpisodeWhosePlaylistIsMissingFailsAfterItsRetriesWhileTheOthersComplete) {
    episodes[1].stream = u"/gone/index.m3u8"_s;
    ServeCatalogue();
    server->setRoute(u"/gone/index.m3u8"_s, test::Served("not here", 404));

    const RunOutput run = RunRec(RecordSeries({u"--retries"_s, u"1"_s}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out.toStdString(),
                HasSubstr("failed    まいにちフランス語 入門編 第2回: stream: HTTP 404"));
    // One try and one more: ffmpeg asked for the playlist twice.
    int ffmpegAsked = 0;
    for (const test::RequestRecord& request : server->requests()) {
        ffmpegAsked += request.path == u"/gone/index.m3u8"_s &&
                       request.headers.value(u"user-agent"_s).startsWith(u"Lavf"_s);
    }
    EXPECT_EQ(ffmpegAsked, 2);
    EXPECT_TRUE(QFile::exists(Target(episodes[0])));
    EXPECT_TRUE(QFile::exists(Target(episodes[2])));
    EXPECT_EQ(FilesLeft().size(), 2) << FilesLeft().join(u' ').toStdString();
    const QStringList archive = ArchiveLines();
    EXPECT_EQ(archive.size(), 2);
    EXPECT_THAT(archive.join(u'\n').toStdString(), Not(HasSubstr("第2回")));
}

// A nine-second stream against programmes on either side of the 90% line.
struct LengthCase {
    const char* name;
    int programmeSeconds;
    bool complete;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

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

    const RunOutput run = RunRec(RecordSeries({u"--retries"_s, u"0"_s}));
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

TEST_F(RecorderRun, AStreamServerRefusalSaysStreamsAreServedOnlyInJapan) {
    episodes.resize(1);
    ServeCatalogue();
    server->setRoute(u"/a/index.m3u8"_s, test::Served("Forbidden", 403));

    const RunOutput run = RunRec(RecordSeries({u"--retries"_s, u"0"_s}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out.toStdString(),
                HasSubstr("HTTP 403 from the stream server: NHK serves its streams only to "
                          "addresses in Japan"));
    EXPECT_EQ(FilesLeft().join(u' ').toStdString(), "");
}

TEST_F(RecorderRun, AThumbnailThatCannotBeFetchedLeavesARecordingWithoutArtAndAWarning) {
    episodes.resize(1);
    ServeCatalogue();
    server->setRoute(u"/thumb.jpg"_s, test::Served("gone", 404));

    const RunOutput run = RunRec(RecordSeries());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("cover art of まいにちフランス語 not fetched (HTTP 404)"));
    const QJsonArray streams = ProbeJson(Target(episodes[0]))[u"streams"_s].toArray();
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject()[u"codec_name"_s].toString(), u"aac"_s);
    EXPECT_EQ(ArchiveLines().size(), 1);
}

bool AnyProcessMentions(const QString& text) {
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8())) {
            return true;
        }
    }
    return false;
}

TEST_F(RecorderRun, SigtermDuringARecordingLeavesNoTemporaryFileAndNoArchiveLine) {
    episodes[0].stream = u"/slow/index.m3u8"_s;
    episodes.resize(1);
    ServeCatalogue();
    // ffmpeg notices the signal at its next packet, so the segment it waits for comes a little late rather
    // than never.
    QFile segment(QDir(root_->path()).filePath(u"slow/segment002.ts"_s));
    ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
    test::Answer stalled = test::Served(segment.readAll(), 200, {{u"Content-Type"_s, u"video/mp2t"_s}});
    stalled.stallSeconds = 5;
    server->setRoute(u"/slow/segment002.ts"_s, stalled);

    QProcess process;
    Start(process, RecordSeries());
    ASSERT_TRUE(server->waitForRequest(
        [](const test::RequestRecord& r) { return r.path == u"/slow/segment002.ts"_s; }, 60000));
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

TEST_F(RecorderRun, OnATerminalShowsALiveLinePerRecordingThenOneLinePerEpisode) {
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
    QFile keywords(work.filePath(u"keywords.txt"_s));
    ASSERT_TRUE(keywords.open(QIODevice::WriteOnly));
    keywords.write(u"^nothing$\n\n入門\n"_s.toUtf8());
    keywords.close();
    const RunOutput run = RunRec({u"record"_s, u"--keywords-file"_s, u"keywords.txt"_s, u"-o"_s, u"out"_s,
                                  u"--dry-run"_s, u"--name"_s, u"{corner}/{date} {time} {id}"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(
        run.out,
        u"would record  out/入門編/2026-12-16 0600 103.m4a  (leaves the catalogue 2026-12-20 06:15)\n"
        u"would record  out/入門編/2026-12-14 0600 101.m4a  (leaves the catalogue 2026-12-21 06:15)\n"
        u"would record  out/入門編/2026-12-15 0600 102.m4a  (leaves the catalogue 2026-12-22 06:15)\n"_s);
    EXPECT_FALSE(QDir(work.filePath(u"out"_s)).exists());
    EXPECT_EQ(StreamRequests(u"/a/index.m3u8"_s), 0);
    EXPECT_FALSE(QFile::exists(ArchivePath()));
}

TEST_F(RecorderRun, SearchAndEpisodesPrintJsonArraysWithStableKeys) {
    // The corner name matches where the title does not.
    const RunOutput search = RunRec({u"search"_s, u"入門"_s, u"--json"_s});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray corners = QJsonDocument::fromJson(search.out.toUtf8()).array();
    ASSERT_EQ(corners.size(), 1) << search.out.toStdString();
    EXPECT_EQ(corners[0].toObject(),
              (QJsonObject{{u"title"_s, kSeriesTitle},
                           {u"corner_name"_s, u"入門編"_s},
                           {u"site_id"_s, u"PMMJ59J6N2"_s},
                           {u"corner_id"_s, u"01"_s},
                           {u"last_broadcast"_s, u"2026-12-16"_s},
                           {u"station"_s, u"NHK R2"_s},
                           {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)}}));

    const RunOutput lines = RunRec({u"search"_s, u"^ラジオ|入門"_s});
    EXPECT_EQ(lines.out,
              u"ラジオ英会話\t\tX\t01\t\n" + kSeriesTitle + u"\t入門編\tPMMJ59J6N2\t01\t2026-12-16\n"_s);

    const RunOutput list = RunRec({u"episodes"_s, u"PMMJ59J6N2"_s, u"01"_s, u"--json"_s});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(list.out.toUtf8()).array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first[u"id"_s].toString(), u"101"_s);
    EXPECT_EQ(first[u"title"_s].toString(), episodes[0].title);
    EXPECT_EQ(first[u"sub_title"_s].toString(), u"講師 田中"_s);
    EXPECT_EQ(first[u"start"_s].toString(), u"2026-12-14T06:00:00+09:00"_s);
    EXPECT_EQ(first[u"duration_seconds"_s].toInt(), kStreamSeconds);
    EXPECT_EQ(first[u"closed_at"_s].toString(), u"2026-12-21T06:15:00+09:00"_s);
    EXPECT_EQ(first[u"stream_url"_s].toString(), server->baseUrl() + u"/a/index.m3u8"_s);
    EXPECT_EQ(first[u"contents_id"_s].toString(), ContentsId(episodes[0]));

    const RunOutput plain = RunRec({u"episodes"_s, u"PMMJ59J6N2"_s, u"01"_s});
    EXPECT_THAT(plain.out.toStdString(),
                HasSubstr("2026-12-14 06:00\t0:00:04\tまいにちフランス語 入門編 第1回\t2026-12-21 06:15\n"));
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    QString apiHost;  // empty: the loopback server
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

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
    process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), c.arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_THAT(err.toStdString(), HasSubstr(c.message));
    EXPECT_TRUE(server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand", {}, {}, "No command"},
        UsageCase{"UnknownOption", {u"record"_s, u"x"_s, u"--fast"_s}, {}, "Unknown option \"--fast\""},
        UsageCase{"BadRegex", {u"record"_s, u"("_s}, {}, "not a usable regular expression"},
        UsageCase{"SeriesWithoutCorner", {u"record"_s, u"--series"_s, u"PMMJ59J6N2"_s}, {}, "series id"},
        UsageCase{"NoJobs", {u"record"_s, u"x"_s, u"-j"_s, u"0"_s}, {}, "takes a whole number from 1 to 16"},
        UsageCase{"TemplateClimbingOut", {u"record"_s, u"x"_s, u"--name"_s, u"../{title}"_s}, {}, "\"..\""},
        UsageCase{"MissingKeywordsFile",
                  {u"record"_s, u"--keywords-file"_s, u"nowhere.txt"_s},
                  {},
                  "keywords file"},
        UsageCase{"HostWithAPath", {u"search"_s, u"x"_s}, u"evil.example/path?"_s, "KANORIVE_API_HOST"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
