/*
 * Runs the recorder program as a child process against a local HTTPS server whose catalogue JSON
 * is built from the `episodes` list. Streams and cover image are generated once per suite and
 * shared through root_, while each test gets its own server, work folder and episodes. A test that
 * edits `episodes` must call ServeCatalogue again, because the served documents are a snapshot.
 * Start launches the recorder inside the work folder, and the last helpers read back what it left
 * there.
 */
#include "support/RecorderRun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "support/Hls.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive::test {

// Adding nine hours to UTC makes date() give Japan's calendar day whatever the machine's time
// zone: at 20:00 UTC on 1 March it is already 2 March there, so closesInDays 7 gives 9 March.
QDate ClosingDate(const ServedEpisode& e) {
    return QDateTime::currentDateTimeUtc().addSecs(9 * 3600).date().addDays(e.closesInDays);
}

// The fixed 06:15 must agree with the time in the closed_at text that ServeCatalogue writes.
QString PrintedClosing(const ServedEpisode& e) {
    return ClosingDate(e).toString(u"yyyy-MM-dd"_s) + u" 06:15+09:00"_s;
}

// The broadcast starts at 06:00 and `end` counts seconds from midnight: 4 seconds give 21604,
// printed as 06:00:04, and 3700 give 25300, printed as 07:01:40. %3 stands in both dates, so the
// programme must end on the day it starts.
QString ContentsId(const ServedEpisode& e) {
    const int end = 6 * 3600 + e.seconds;
    return u"[radio]vod;%1;r2,130;%2;2026-12-%3T06:00:00+09:00_2026-12-%3T%4:%5:%6+09:00"_s.arg(e.title, e.id)
        .arg(e.day)
        .arg(end / 3600, 2, 10, QLatin1Char('0'))
        .arg(end / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(end % 60, 2, 10, QLatin1Char('0'));
}

// Starts from the caller's environment, so that PATH and the like still reach the recorder, then
// overrides single entries. For a state folder /tmp/x/state the configuration folder is
// /tmp/x/config.
QProcessEnvironment RecorderEnvironment(const LoopbackServer& server, const QString& stateDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
    env.insert(u"KANORIVE_CA_FILE"_s, TestCertificates().caFile);
    env.insert(u"XDG_STATE_HOME"_s, stateDir);
    // Beside the state: a run reads no configuration file of the machine's user.
    env.insert(u"XDG_CONFIG_HOME"_s, QFileInfo(stateDir).path() + u"/config"_s);
    return env;
}

void RecorderRun::SetUpTestSuite() {
    root_ = new QTemporaryDir;
    for (const char* name : {"a", "b", "c", "slow"}) {
        MakeHlsAudio(QDir(root_->path()).filePath(QLatin1String(name)), kStreamSeconds, 1.0);
    }
    // The exit status is not looked at here; SetUp fails each test if thumb.jpg is absent.
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=blue:s=64x64:d=1"_s,
                  u"-frames:v"_s, u"1"_s, QDir(root_->path()).filePath(u"thumb.jpg"_s)});
    ffmpeg.waitForFinished(30000);
}

void RecorderRun::TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
}

// The third episode is broadcast last but closes first (6 days against 7 and 8), so broadcast
// order and closing order differ. The server must exist before ServeCatalogue, which builds URLs
// from its base address.
void RecorderRun::SetUp() {
    ASSERT_TRUE(QFile::exists(QDir(root_->path()).filePath(u"thumb.jpg"_s)));
    ASSERT_TRUE(work.isValid());
    ServerOptions options;
    options.rootDir = root_->path();
    server = std::make_unique<LoopbackServer>(options);
    episodes = {{u"101"_s, u"まいにちフランス語 入門編 第1回"_s, u"/a/index.m3u8"_s, 14, 7},
                {u"102"_s, u"まいにちフランス語 入門編 第2回"_s, u"/b/index.m3u8"_s, 15, 8},
                {u"103"_s, u"まいにちフランス語 入門編 第3回"_s, u"/c/index.m3u8"_s, 16, 6}};
    ServeCatalogue();
}

void RecorderRun::ServeCatalogue(const Spoiler& spoil) {
    QJsonArray list;
    for (const ServedEpisode& e : episodes) {
        // The flag decides, not the number, since toInt also answers 0 on failure: "101" is served
        // as the JSON number 101, an id with letters as a string.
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
    const QJsonObject other{{u"title"_s, u"ラジオ英会話"_s},
                            {u"corner_name"_s, QString()},
                            {u"series_site_id"_s, u"X"_s},
                            {u"corner_site_id"_s, u"01"_s}};
    // The corner under test stands second, so a reader that simply takes the first entry gets the
    // other programme.
    QJsonObject newArrivals{{u"corners"_s, QJsonArray{other, corner}}};
    // Runs on the finished documents just before they are serialised. Both are built anew on each
    // call, so a change does not carry over to the next one.
    if (spoil) {
        spoil(newArrivals, series);
    }
    server->setRoute(kSeriesPath, Served(QJsonDocument(series).toJson()));
    server->setRoute(kNewArrivalsPath, Served(QJsonDocument(newArrivals).toJson()));
}

// `path` starts with a slash and is appended to the root folder as it is. The file on disk, shared
// by the whole suite, stays untouched; the delay belongs to this test's server. A failed ASSERT
// leaves only this method, and its caller goes on.
void RecorderRun::DelaySegment(const QString& path, double seconds) const {
    QFile segment(root_->path() + path);
    ASSERT_TRUE(segment.open(QIODevice::ReadOnly)) << path.toStdString();
    Answer late = Served(segment.readAll(), 200, {{u"Content-Type"_s, u"video/mp2t"_s}});
    late.stallSeconds = seconds;
    server->setRoute(path, late);
}

// The order matters: the catalogue must name the slow stream and the delay must be in place before
// the recorder starts, or it could fetch the segment without waiting. The caller owns `process`,
// which is still running on return.
void RecorderRun::StartSlowRecording(QProcess& process, double delaySeconds, const QStringList& more) {
    episodes[0].stream = u"/slow/index.m3u8"_s;
    episodes.resize(1);
    ServeCatalogue();
    DelaySegment(u"/slow/segment002.ts"_s, delaySeconds);
    Start(process, RecordSeries(more));
    ASSERT_TRUE(server->waitForRequest(
        [](const RequestRecord& r) { return r.path == u"/slow/segment002.ts"_s; }, 60000));
}

QProcessEnvironment RecorderRun::Environment() const {
    QProcessEnvironment env = RecorderEnvironment(*server, StateDir());
    // Inserted last, so a test can also replace the values RecorderEnvironment sets.
    for (auto it = moreEnvironment.begin(); it != moreEnvironment.end(); ++it) {
        env.insert(it.key(), it.value());
    }
    return env;
}

void RecorderRun::Start(QProcess& process, const QStringList& arguments) const {
    process.setProcessEnvironment(Environment());
    // RecordSeries passes the relative folder "out", which resolves against this directory; Target
    // and FilesLeft look for it there.
    process.setWorkingDirectory(work.path());
    process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
    ASSERT_TRUE(process.waitForStarted());
}

RunOutput RecorderRun::RunRec(const QStringList& arguments) const {
    QProcess process;
    Start(process, arguments);
    EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs)) << arguments.join(u' ').toStdString();
    RunOutput run;
    // After a crash exitCode() has no meaning, so -1 stands for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString RecorderRun::Target(const ServedEpisode& e) const {
    return work.filePath(u"out/%1/2026-12-%2 %3.m4a"_s.arg(kSeriesTitle).arg(e.day).arg(e.title));
}

// A missing archive and an empty one both give an empty list. Skipping empty parts drops the piece
// after the final newline, so "a\nb\n" gives two lines.
QStringList RecorderRun::ArchiveLines() const {
    QFile file(ArchivePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Walks the "out" folder alone, so the recorder's state does not show up, and includes hidden
// files. Paths are relative to the work folder and begin with "out/"; they are sorted because the
// iterator promises no order.
QStringList RecorderRun::FilesLeft() const {
    QStringList files;
    QDirIterator it(work.filePath(u"out"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(work.path()).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}
}  // namespace kanorive::test
