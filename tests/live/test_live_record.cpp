// `kanorive-rec live record` against a live HLS stream that ffmpeg makes in real time (a sliding playlist
// without an end), served with the configuration and the guide by a loopback HTTPS server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <memory>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/Processes.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;
using test::RunOutput;

QString Iso(const QDateTime& time) {
    return time.toOffsetFromUtc(9 * 3600).toString(Qt::ISODate);
}

// Each test has a server of its own and two folders: `root`, which the server hands out and the
// ffmpeg producer writes its stream into, and `work`, where the runs keep their output, archive
// and follow list. A test that records starts the producer first, then serves its guide, then runs
// the program, because the guides' times are counted from the moment they are made.
class LiveRecording : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root.path()).mkpath(u"live"_s));
        QProcess cover;
        cover.start(u"ffmpeg"_s,
                    {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=red:s=64x64:d=1"_s,
                     u"-frames:v"_s, u"1"_s, root.filePath(u"eye.jpg"_s)});
        cover.waitForFinished(30000);
        test::ServerOptions options;
        options.rootDir = root.path();
        server = std::make_unique<test::LoopbackServer>(options);
        // The guide templates name api.nhk.jp, and KANORIVE_API_HOST turns those requests to the
        // loopback server. The stream addresses have to name that server themselves, which is what
        // %1 is for. R1 and FM share one stream, and this area has no R2.
        const QString config =
            u"<radiru_config><stream_url><data><areajp>東京</areajp><area>tokyo</area><areakey>130</areakey>"
            u"<r1hls><![CDATA[%1/live/index.m3u8]]></r1hls><fmhls><![CDATA[%1/live/index.m3u8]]></fmhls>"
            u"</data></stream_url>"
            u"<url_program_noa><![CDATA[//api.nhk.jp/r7/pg/now/radio/{area}/now.json]]></url_program_noa>"
            u"<url_program_day><![CDATA[//api.nhk.jp/r7/pg/date/{service}/{area}/[YYYY-MM-DD].json]]>"
            u"</url_program_day></radiru_config>"_s.arg(server->baseUrl());
        server->setRoute(u"/radio/config/config_web.xml"_s, test::Served(config.toUtf8()));
        // On air for ten more minutes, longer than the runs here need. A test that needs another
        // end serves the guide again at the same address.
        ServeGuide(QDateTime::currentDateTimeUtc().addSecs(600));
    }

    // Runs after a failed assertion too, so ffmpeg is not left writing into `root` while that
    // folder is removed.
    void TearDown() override {
        if (producer.state() != QProcess::NotRunning) {
            producer.kill();
            producer.waitForFinished(5000);
        }
    }

    // Each text comes back in a different place of the recording: `name` as title and file name,
    // `radioSeriesName` as album and folder, `description` as comment, the name in `publishedOn`
    // together with the area's Japanese name as artist, and the eyecatch as attached picture. The
    // programme began ten minutes ago, so it is on air until `end`.
    void ServeGuide(const QDateTime& end) {
        const QJsonObject eyecatch{
            {u"medium"_s, QJsonObject{{u"url"_s, QString(server->baseUrl() + u"/eye.jpg"_s)}}}};
        const QJsonObject about{{u"partOfSeries"_s, QJsonObject{{u"eyecatch"_s, eyecatch}}}};
        const QJsonObject ids{{u"broadcastEventId"_s, u"r1-130-1"_s},
                              {u"radioSeriesName"_s, u"深夜便"_s},
                              {u"radioSeriesId"_s, u"ABC"_s}};
        const QJsonObject present{{u"id"_s, u"r1-130-1"_s},
                                  {u"name"_s, u"ラジオ深夜便"_s},
                                  {u"description"_s, u"夜のひととき"_s},
                                  {u"startDate"_s, Iso(QDateTime::currentDateTimeUtc().addSecs(-600))},
                                  {u"endDate"_s, Iso(end)},
                                  {u"identifierGroup"_s, ids},
                                  {u"about"_s, about}};
        const QJsonObject now{
            {u"r1"_s, QJsonObject{{u"present"_s, present},
                                  {u"publishedOn"_s, QJsonObject{{u"name"_s, u"NHKラジオ第1放送"_s}}}}}};
        server->setRoute(u"/r7/pg/now/radio/130/now.json"_s, test::Served(QJsonDocument(now).toJson()));
    }

    // The now-on-air guide in its older shape, with R1's programme on air from `start` to `end`.
    void ServeOnAir(const QString& start, const QString& end) {
        // Start and end go into the guide as text, unchecked, so a test can serve years such as
        // 1900 or 9999. There is no eyecatch and no series id here.
        const QJsonObject ids{{u"broadcastEventId"_s, u"r1-130-1"_s}, {u"radioSeriesName"_s, u"深夜便"_s}};
        const QJsonObject present{{u"id"_s, u"r1-130-1"_s},
                                  {u"name"_s, u"ラジオ深夜便"_s},
                                  {u"startDate"_s, start},
                                  {u"endDate"_s, end},
                                  {u"identifierGroup"_s, ids}};
        const QJsonObject now{{u"r1"_s, QJsonObject{{u"present"_s, present}}}};
        server->setRoute(u"/r7/pg/now/radio/130/now.json"_s, test::Served(QJsonDocument(now).toJson()));
    }

    // The now-on-air guide in its newer shape: R1's list as given, every other station off air.
    void ServeNewerGuide(const QJsonArray& r1) {
        // In this shape `publication` is a plain list, and the program works out from the times
        // what is on air; a station off air is one with empty lists.
        const QJsonArray publisher{QJsonObject{{u"name"_s, u"NHK AM放送"_s}}};
        const QJsonObject offAir{{u"publishedOn"_s, QJsonArray{}}, {u"publication"_s, QJsonArray{}}};
        const QJsonObject now{{u"r1"_s, QJsonObject{{u"publishedOn"_s, publisher}, {u"publication"_s, r1}}},
                              {u"r2"_s, offAir},
                              {u"r3"_s, offAir}};
        server->setRoute(u"/r7/pg/now/radio/130/now.json"_s, test::Served(QJsonDocument(now).toJson()));
    }

    // A programme of the day guides, `from` to `to` seconds from now.
    static QJsonObject Programme(const QString& id, const QString& name, int from, int to) {
        // The clock is read once per call, so the programme lasts exactly `to` minus `from`
        // seconds. The series name differs from the name, as in 天気 and 天気の時間, which lets a test
        // tell the output folder, named after the series, from the title.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return {{u"id"_s, id},
                {u"name"_s, name},
                {u"startDate"_s, Iso(now.addSecs(from))},
                {u"endDate"_s, Iso(now.addSecs(to))},
                {u"identifierGroup"_s, QJsonObject{{u"radioSeriesName"_s, QString(name + u"の時間"_s)}}}};
    }

    // Today's guide of `service` ("r1", "r3"), or that of `days` after today; others are not served.
    void ServeDay(const QString& service, const QJsonArray& programmes, int days = 0) {
        // The date is Japan's, which is already the next one from 15:00 UTC on: at 2026-03-09
        // 20:00 UTC the guide served is that of 2026-03-10. With the UTC date, the address would
        // be a day behind during those hours.
        const QString date =
            QDateTime::currentDateTimeUtc().toOffsetFromUtc(9 * 3600).date().addDays(days).toString(
                Qt::ISODate);
        const QJsonObject day{{service, QJsonObject{{u"publication"_s, programmes}}}};
        server->setRoute(u"/r7/pg/date/%1/130/%2.json"_s.arg(service, date),
                         test::Served(QJsonDocument(day).toJson()));
    }

    // A missing archive gives an empty list, the same as an archive without lines. A line begins
    // with the broadcast's id, and a tab ends that id.
    QStringList ArchiveLines() const {
        QFile archive(work.filePath(u"state/kanorive/recorded.tsv"_s));
        if (!archive.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(archive.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // ffmpeg making the live stream in real time; answers once its playlist lists a few segments.
    void StartProducer(int seconds) {
        producer.start(u"ffmpeg"_s, test::LiveHlsArguments(root.filePath(u"live/index.m3u8"_s), seconds));
        ASSERT_TRUE(producer.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            QFile playlist(root.filePath(u"live/index.m3u8"_s));
            // The playlist is opened afresh on each round because ffmpeg keeps rewriting it. Three
            // entries are waited for, for up to 15 s, so that the program under test finds a
            // stream already running.
            if (playlist.open(QIODevice::ReadOnly) && playlist.readAll().count("#EXTINF") >= 3) {
                return;
            }
            QThread::msleep(100);
        }
        FAIL() << "the live stream did not start";
    }

    // State and configuration are moved into `work`: the runs neither see nor change the archive
    // and the follow list of whoever runs the tests, and two runs in one test share theirs.
    // KANORIVE_AREA is removed so that the area is the default, tokyo, the only one in the
    // configuration served.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server->hostAndPort());
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        env.insert(u"XDG_STATE_HOME"_s, work.filePath(u"state"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, work.filePath(u"config"_s));  // the follow list
        env.remove(u"KANORIVE_AREA"_s);
        if (!language.isEmpty()) {
            env.insert(u"LC_ALL"_s, language);
        }
        return env;
    }

    // Builds, for example, `live record r1 -o out --for 6s`. `out` is relative and so falls into
    // `work`. The caller owns the process and can signal it while it runs; Finish() has to follow
    // to collect what it printed.
    void Start(QProcess& process, const QStringList& arguments,
               const QStringList& command = {u"record"_s, u"r1"_s}) const {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE),
                      QStringList{u"live"_s} + command + QStringList{u"-o"_s, u"out"_s} + arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // An exit code means nothing after a death by signal, so that is reported as -1. When a test
    // sends SIGTERM and expects 143, it therefore asks that the program caught the signal and
    // exited by itself.
    RunOutput Finish(QProcess& process) const {
        EXPECT_TRUE(process.waitForFinished(90000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    RunOutput RunRecord(const QStringList& arguments) const {
        QProcess process;
        Start(process, arguments);
        return Finish(process);
    }

    // Hidden files count too, so a temporary file left behind under a dot name also shows. A
    // folder `out` that was never made gives an empty list.
    QStringList FilesLeft() const {
        QStringList files;
        QDirIterator it(work.filePath(u"out"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(work.path()).relativeFilePath(it.next());
        }
        return files;
    }

    // Declared before the server and the producer, and therefore removed after both are gone.
    QTemporaryDir root;
    QTemporaryDir work;
    std::unique_ptr<test::LoopbackServer> server;
    QProcess producer;
    QString language;  // LC_ALL of the runs; empty: the tests' own
};

// With a margin of 1 s, a programme from 4 to 9 s from now is recorded from 3 to 10 s, about 7 s
// long. No delay and no retries keep the runs short.
const QStringList kQuickTiming{u"--delay"_s, u"0"_s, u"--margin"_s, u"1"_s, u"--retries"_s, u"0"_s};

TEST_F(LiveRecording, ForATimeGivesATaggedFileWithArtAsLongAsAsked) {
    StartProducer(60);
    const RunOutput run = RunRecord({u"--for"_s, u"6s"_s});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_THAT(files[0].toStdString(), HasSubstr("out/深夜便/"));
    EXPECT_THAT(files[0].toStdString(), HasSubstr(" ラジオ深夜便.m4a"));
    const QJsonObject probe = test::ProbeJson(work.filePath(files[0]));
    const QJsonObject format = probe[u"format"_s].toObject();
    // It starts at the newest segment (a second long here), not a few segments back.
    EXPECT_GE(format[u"duration"_s].toString().toDouble(), 5.4);
    EXPECT_LE(format[u"duration"_s].toString().toDouble(), 7.5);
    const QJsonObject tags = format[u"tags"_s].toObject();
    EXPECT_EQ(tags[u"title"_s].toString(), u"ラジオ深夜便"_s);
    EXPECT_EQ(tags[u"album"_s].toString(), u"深夜便"_s);
    EXPECT_EQ(tags[u"artist"_s].toString(), u"NHKラジオ第1放送 東京"_s);
    EXPECT_EQ(tags[u"comment"_s].toString(), u"夜のひととき"_s);
    bool art = false;
    for (const QJsonValue& stream : probe[u"streams"_s].toArray()) {
        art |= stream.toObject()[u"disposition"_s].toObject()[u"attached_pic"_s].toInt() == 1;
    }
    EXPECT_TRUE(art);
}

TEST_F(LiveRecording, ToTheEndOfTheProgrammeKeepsItsEventOnceOnly) {
    StartProducer(60);
    // Served after StartProducer(), which can take several seconds: counted from before it, an end
    // 2 s ahead might be over when the program starts.
    ServeGuide(QDateTime::currentDateTimeUtc().addSecs(2));
    const QStringList timing{u"--until-end"_s, u"--delay"_s, u"2"_s, u"--margin"_s, u"1"_s};
    const RunOutput first = RunRecord(timing);
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_THAT(first.out.toStdString(), HasSubstr("recorded  out/深夜便/"));
    QFile archive(work.filePath(u"state/kanorive/recorded.tsv"_s));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archive.readAll().startsWith("r1-130-1\t"));
    // The same event is still in the guide, and the archive line checked above is what stops the
    // second run. Being recorded before is no failure, hence exit code 0.
    const RunOutput second = RunRecord(timing);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_THAT(second.out.toStdString(), HasSubstr("skipped   ラジオ深夜便: recorded before"));
    EXPECT_EQ(FilesLeft().size(), 1);
}

TEST_F(LiveRecording, TheNewerGuideShapeRecordsTheProgrammeOnAirByTheClockToItsEnd) {
    StartProducer(60);
    // The three times meet: one programme ended a second ago, one ends in 2 s and the next begins
    // then. The folder, the archive id and the single file must all belong to the middle one.
    ServeNewerGuide({Programme(u"r1-130-50"_s, u"前の番組"_s, -600, -1),
                     Programme(u"r1-130-51"_s, u"いまの番組"_s, -1, 2),
                     Programme(u"r1-130-52"_s, u"次の番組"_s, 2, 600)});
    const RunOutput run = RunRecord({u"--until-end"_s, u"--delay"_s, u"2"_s, u"--margin"_s, u"1"_s});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/いまの番組の時間/"));
    ASSERT_EQ(ArchiveLines().size(), 1);
    EXPECT_TRUE(ArchiveLines()[0].startsWith(u"r1-130-51\t"_s));
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(test::ProbeJson(work.filePath(files[0]))[u"format"_s][u"tags"_s][u"artist"_s].toString(),
              u"NHK AM放送 東京"_s);
}

TEST_F(LiveRecording, OnTheNewerGuideShapeAStationOffAirHasNothingToRecordToTheEnd) {
    ServeNewerGuide({});
    const RunOutput run = RunRecord({u"--until-end"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr("the guide does not say when the programme on air on R1 ends"));
}

// A time is either fixed text or, where that is empty, a number of seconds from the moment the
// test runs.
struct TimesCase {
    const char* name;
    qint64 startFromNowS;  // used when start is empty
    const char* start;
    qint64 endFromNowS;
    const char* end;
    const char* reason;
    bool over = false;  // ended by its end: --programme finds nothing of the rest of today
};

class LiveRecordingOfOddTimes : public LiveRecording, public ::testing::WithParamInterface<TimesCase> {};

// No stream is served: a programme refused is refused at once, and one that was not would fail.
TEST_P(LiveRecordingOfOddTimes, IsRefusedAtOnceWithTheReason) {
    const TimesCase& c = GetParam();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ServeOnAir(*c.start ? QString::fromUtf8(c.start) : Iso(now.addSecs(c.startFromNowS)),
               *c.end ? QString::fromUtf8(c.end) : Iso(now.addSecs(c.endFromNowS)));
    // Both ways to a programme are tried against one guide: the one on air, and a search by name.
    // They word the refusal differently but must give the same reason, except that a search leaves
    // out a programme that is over and says that nothing matches.
    for (const QStringList& timing :
         {QStringList{u"--until-end"_s}, QStringList{u"--programme"_s, u"深夜"_s, u"--retries"_s, u"0"_s}}) {
        QElapsedTimer took;
        took.start();
        const RunOutput run = RunRecord(timing);
        // A run that set out to wait for 2099 or to record for 30 days would fail here.
        EXPECT_LT(took.elapsed(), 15000) << timing.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
        if (timing[0] == u"--until-end"_s) {
            EXPECT_THAT(run.err.toStdString(),
                        HasSubstr("the programme on air on R1, ラジオ深夜便, is not recorded: "));
        } else if (c.over) {
            EXPECT_THAT(run.err.toStdString(),
                        HasSubstr("no programme on R1 matches \"深夜\" for the rest of today"));
            continue;
        } else {
            EXPECT_THAT(run.err.toStdString(), HasSubstr(" ラジオ深夜便 is passed over: "));
        }
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.reason)) << timing.join(u' ').toStdString();
        EXPECT_EQ(FilesLeft(), QStringList());
    }
}

// LastingThirtyDays runs from 600 s ago to 30 * 86400 = 2592000 s ahead, against a limit of 24
// hours. The rows with `true` have an end in the past. EndingBeforeItStarts has times that depend
// on the clock, so only the words between them are matched.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveRecordingOfOddTimes,
    ::testing::Values(
        TimesCase{"Of1900", 0, "1900-01-01T20:00:00+09:00", 0, "1900-01-01T21:00:00+09:00",
                  "it ended at 1900-01-01T21:00:00+09:00", true},
        TimesCase{"EndingIn9999", -600, "", 0, "9999-12-31T23:59:00+09:00",
                  "longer than the 24 hours a recording may last"},
        TimesCase{"LastingThirtyDays", -600, "", 30 * 86400, "",
                  "longer than the 24 hours a recording may last"},
        TimesCase{"StartingIn2099", 0, "2099-04-01T20:00:00+09:00", 0, "2099-04-01T21:00:00+09:00",
                  "it starts at 2099-04-01T20:00:00+09:00, too far ahead for the guide to be trusted"},
        TimesCase{"EndingBeforeItStarts", 600, "", -600, "", ") before it starts (", true}),
    test::CaseName());

TEST_F(LiveRecording, WatchBooksOnlyWhatPassesAndDatesBothEndsOfAProgrammeOverMidnight) {
    const QDate today = QDateTime::currentDateTimeUtc().toOffsetFromUtc(9 * 3600).date();
    const auto at = [](const QDate& date, const char* clock) -> QString {
        return date.toString(Qt::ISODate) + u'T' + QString::fromUtf8(clock) + u":00+09:00"_s;
    };
    const auto programme = [](const QString& id, const QString& name, const QString& start,
                              const QString& end) {
        return QJsonObject{{u"id"_s, id}, {u"name"_s, name}, {u"startDate"_s, start}, {u"endDate"_s, end}};
    };
    const QDate tomorrow = today.addDays(1);
    ServeNewerGuide({});
    // Today's guide holds only programmes that must not be booked: one of 30 days, one in 2099 and
    // one in 1900. The first two are told of on standard error with a reason, the third is passed
    // over in silence.
    ServeDay(u"r1"_s,
             {programme(u"r1-130-60"_s, u"番組 長すぎ"_s, Iso(QDateTime::currentDateTimeUtc().addSecs(60)),
                        Iso(QDateTime::currentDateTimeUtc().addDays(30))),
              programme(u"r1-130-61"_s, u"番組 遠すぎ"_s, u"2099-04-01T20:00:00+09:00"_s,
                        u"2099-04-01T21:00:00+09:00"_s),
              programme(u"r1-130-62"_s, u"番組 昔"_s, u"1900-01-01T20:00:00+09:00"_s,
                        u"1900-01-01T21:00:00+09:00"_s)});
    ServeDay(
        u"r1"_s,
        {programme(u"r1-130-63"_s, u"番組 深夜"_s, at(tomorrow, "23:50"), at(tomorrow.addDays(1), "00:10")),
         programme(u"r1-130-64"_s, u"番組 朝"_s, at(tomorrow, "10:00"), at(tomorrow, "10:30"))},
        1);
    QProcess process;
    Start(process, QStringList{u"番組"_s} + kQuickTiming, {u"watch"_s});
    QString out;
    QElapsedTimer waited;
    waited.start();
    // A watch goes on until it is stopped, so the output is gathered until both bookings are
    // there, or for 30 s at most, and SIGTERM then ends it. What is read here is gone from the
    // process, and Finish() returns only the rest, which is why the two are joined.
    while (out.count(u"booked    "_s) < 2 && waited.elapsed() < 30000) {
        process.waitForReadyRead(100);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    const RunOutput run = Finish(process);
    out += run.out;
    const QString day = tomorrow.toString(Qt::ISODate);
    // The programme from 23:50 to 00:10 is printed with a date at each end; the one from 10:00 to
    // 10:30 has its date once.
    EXPECT_THAT(out.toStdString(), HasSubstr(u"booked    R1 %1 23:50-%2 00:10 番組 深夜"_s
                                                 .arg(day, tomorrow.addDays(1).toString(Qt::ISODate))
                                                 .toStdString()));
    EXPECT_THAT(out.toStdString(),
                HasSubstr(u"booked    R1 %1 10:00-10:30 番組 朝"_s.arg(day).toStdString()));
    EXPECT_EQ(out.count(u"booked    "_s), 2) << out.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("not booked  R1 "));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("番組 長すぎ: the guide has it last from "));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("番組 遠すぎ: it starts at 2099-04-01T20:00:00+09:00"));
    EXPECT_THAT(run.err.toStdString(), ::testing::Not(HasSubstr("番組 昔")));  // over long ago: not even told
}

TEST_F(LiveRecording, AStreamThatBreaksOffIsOpenedAgainIntoTheSameFile) {
    StartProducer(60);
    QProcess process;
    Start(process, {u"--for"_s, u"8s"_s, u"--verbose"_s});
    // The recorder's ffmpeg is the one that writes into this test's folder (tests run side by side).
    QElapsedTimer waited;
    waited.start();
    QStringList readers;
    while (readers.isEmpty() && waited.elapsed() < 15000) {
        readers = test::ProcessesMentioning(work.path());
        QThread::msleep(100);
    }
    ASSERT_FALSE(readers.isEmpty());
    QThread::msleep(2500);
    ::kill(pid_t(readers.first().toInt()), SIGKILL);
    const RunOutput run = Finish(process);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("broke off")) << run.out.toStdString();
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    // Of the 8 s asked for, less than a second may be lost between the two parts.
    EXPECT_GE(
        test::ProbeJson(work.filePath(files[0]))[u"format"_s].toObject()[u"duration"_s].toString().toDouble(),
        7.2);
}

TEST_F(LiveRecording, AStreamThatStopsMidProgrammeFailsAsTruncated) {
    StartProducer(60);
    QProcess process;
    Start(process, {u"--for"_s, u"12s"_s});
    // Two seconds pass before the stream stops growing. Since the playlist has no end mark, the
    // program can only notice that no new segments come, and what it has by then is thrown away.
    QThread::msleep(2000);
    producer.kill();  // no end is written: the playlist just stops growing
    const RunOutput run = Finish(process);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out.toStdString(), HasSubstr("truncated:"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("of 12 s"));
    EXPECT_EQ(FilesLeft(), QStringList());
}

struct RefusedStreamCase {
    const char* name;
    int status;        // what the live stream's address answers
    QString language;  // LC_ALL of the run; empty: the tests' own
    QString failed;    // how the failure line begins
    QString advice;    // what the line after it says
};

class LiveStreamThatFails : public LiveRecording, public ::testing::WithParamInterface<RefusedStreamCase> {};

TEST_P(LiveStreamThatFails, IsExplainedInPlainWordsAfterTheFailure) {
    const RefusedStreamCase& c = GetParam();
    server->setRoute(u"/live/index.m3u8"_s, test::Served("no", c.status));
    language = c.language;
    const RunOutput run = RunRecord(QStringList{u"--for"_s, u"5s"_s} + kQuickTiming);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n');
    const auto failed = std::find_if(lines.begin(), lines.end(),
                                     [&](const QString& line) { return line.startsWith(c.failed); });
    ASSERT_NE(failed, lines.end()) << run.out.toStdString();
    ASSERT_NE(failed + 1, lines.end()) << run.out.toStdString();
    // Ten spaces are the width of the label column, as in `failed` with its four spaces, so the
    // advice stands under the programme's name.
    EXPECT_EQ(failed[1], u"          "_s + c.advice) << run.out.toStdString();
    EXPECT_EQ(FilesLeft(), QStringList());
}

const QString kNoSuchLiveStream =
    u"localhost has no such live stream: the service may have moved its streams. Run kanorive-rec check to "
    u"see "
    u"where it serves them now."_s;

// The status picks the advice: 404 means the stream is not there, 403 that it is refused. The
// third row repeats the 403 under LC_ALL=ja_JP.UTF-8, where the label is padded to the same width
// on screen: two wide characters and six spaces make ten columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveStreamThatFails,
    ::testing::Values(RefusedStreamCase{"Missing", 404, {}, u"failed    ラジオ深夜便: "_s, kNoSuchLiveStream},
                      RefusedStreamCase{"RefusedOutsideJapan",
                                        403,
                                        {},
                                        u"failed    ラジオ深夜便: "_s,
                                        u"NHK serves its streams only to addresses in Japan"_s},
                      RefusedStreamCase{"RefusedOutsideJapanInJapanese", 403, u"ja_JP.UTF-8"_s,
                                        u"失敗      ラジオ深夜便: "_s,
                                        u"NHK は日本国内のアドレスにのみストリームを配信しています"_s}),
    test::CaseName());

TEST_F(LiveRecording, SigtermEndsItSayingHowMuchWasRecordedAndKeepsNothing) {
    StartProducer(60);
    QProcess process;
    Start(process, {u"--for"_s, u"30s"_s});
    QThread::msleep(3000);
    ::kill(pid_t(process.processId()), SIGTERM);
    QElapsedTimer took;
    took.start();
    const RunOutput run = Finish(process);
    EXPECT_LT(took.elapsed(), 5000);
    // 143 is 128 plus 15, the number of SIGTERM.
    EXPECT_EQ(run.exitCode, 143);
    EXPECT_THAT(run.out.toStdString(), HasSubstr("ラジオ深夜便: stopped after "));
    EXPECT_THAT(run.out.toStdString(), HasSubstr(" of 30 s"));
    EXPECT_EQ(FilesLeft(), QStringList());
    // No child of the program may go on writing into the folder after it has ended.
    EXPECT_TRUE(test::ProcessesMentioning(work.filePath(u"out"_s)).isEmpty());
}

TEST_F(LiveRecording, SigtermWithKeepPartialKeepsWhatWasRecordedTaggedUnderAPartialName) {
    StartProducer(60);
    QProcess process;
    Start(process, {u"--for"_s, u"30s"_s, u"--keep-partial"_s});
    QThread::msleep(4000);
    ::kill(pid_t(process.processId()), SIGTERM);
    const RunOutput run = Finish(process);
    // Keeping the part does not turn the run into a success: the exit code is the same as without
    // `--keep-partial`.
    EXPECT_EQ(run.exitCode, 143) << run.out.toStdString() << run.err.toStdString();
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString() << run.err.toStdString();
    EXPECT_THAT(files[0].toStdString(), HasSubstr(" ラジオ深夜便 (partial).m4a"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/深夜便/"));
    const QJsonObject format = test::ProbeJson(work.filePath(files[0]))[u"format"_s].toObject();
    EXPECT_GE(format[u"duration"_s].toString().toDouble(), 2.0);
    EXPECT_LT(format[u"duration"_s].toString().toDouble(), 10.0);
    EXPECT_EQ(format[u"tags"_s].toObject()[u"title"_s].toString(), u"ラジオ深夜便"_s);
}

TEST_F(LiveRecording, TheNextMatchingProgrammeIsWaitedForAndRecordedWhole) {
    StartProducer(60);
    // The news programme comes first but does not match and must be let go by. The match starts 4
    // s ahead, which gives the program time to find it and to say that it is waiting.
    ServeDay(u"r1"_s, {Programme(u"r1-130-8"_s, u"ニュース"_s, 1, 3),
                       Programme(u"r1-130-9"_s, u"英語で読む"_s, 4, 9)});
    const RunOutput run = RunRecord(QStringList{u"--programme"_s, u"英語"_s} + kQuickTiming);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("waiting   R1 "));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/英語で読むの時間/"));
    const QStringList files = FilesLeft();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    // From a second before the start to a second after the end.
    EXPECT_GE(
        test::ProbeJson(work.filePath(files[0]))[u"format"_s].toObject()[u"duration"_s].toString().toDouble(),
        6.3);
    ASSERT_EQ(ArchiveLines().size(), 1);
    EXPECT_TRUE(ArchiveLines()[0].startsWith(u"r1-130-9\t"_s));
}

TEST_F(LiveRecording, WithoutADayGuideTheNowOnAirGuideStandsInAndSaysSo) {
    // No day guide is served in this test, so the request for it gets the 404 that the message
    // names. The now-on-air guide from SetUp() stands in, and nothing in it matches this name.
    const RunOutput run = RunRecord(QStringList{u"--programme"_s, u"ない番組"_s} + kQuickTiming);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("cannot fetch the day guide of R1 for "));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("HTTP 404; going by what is on air now and next"));
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr("no programme on R1 matches \"ない番組\" for the rest of today"));
    // The programme on air (from the now-on-air guide) is found all the same; with no stream it fails once
    // its few seconds are over (enough of them to be found on a busy machine).
    ServeGuide(QDateTime::currentDateTimeUtc().addSecs(5));
    // A failure is the proof wanted here: only a programme that was found can fail for want of a
    // stream.
    const RunOutput onAir = RunRecord(
        QStringList{u"--programme"_s, u"深夜"_s, u"--no-archive"_s, u"--name"_s, u"x.m4a"_s} + kQuickTiming);
    EXPECT_THAT(onAir.out.toStdString(), HasSubstr("failed    ラジオ深夜便: ")) << onAir.err.toStdString();
}

// Runs each `live watch` until they have told of `ended` programmes between them (recorded, failed or
// skipped), or a time limit, then stops them.
std::vector<RunOutput> WatchUntil(const std::vector<QProcess*>& watches, int ended) {
    std::vector<RunOutput> runs(watches.size());
    // The labels are counted with the spaces that pad them to ten characters, so the same words
    // inside a message do not count.
    const auto told = [&] {
        int count = 0;
        for (const RunOutput& run : runs) {
            count += int(run.out.count(u"recorded  "_s) + run.out.count(u"failed    "_s) +
                         run.out.count(u"skipped   "_s));
        }
        return count;
    };
    QElapsedTimer waited;
    waited.start();
    while (told() < ended && waited.elapsed() < 60000) {
        for (size_t i = 0; i < watches.size(); ++i) {
            // Each watch is polled for at most 100 ms in turn, so that one which is silent does
            // not hold up the reading of the other.
            watches[i]->waitForReadyRead(100);
            runs[i].out += QString::fromUtf8(watches[i]->readAllStandardOutput());
        }
    }
    // Whatever is still being recorded at this point is broken off, so `ended` has to cover every
    // programme a test wants whole. The read after the wait picks up lines printed since the last
    // round.
    for (size_t i = 0; i < watches.size(); ++i) {
        ::kill(pid_t(watches[i]->processId()), SIGTERM);
        EXPECT_TRUE(watches[i]->waitForFinished(15000));
        runs[i].exitCode = watches[i]->exitStatus() == QProcess::NormalExit ? watches[i]->exitCode() : -1;
        runs[i].out += QString::fromUtf8(watches[i]->readAllStandardOutput());
        runs[i].err = QString::fromUtf8(watches[i]->readAllStandardError());
    }
    return runs;
}

TEST_F(LiveRecording, WatchRecordsWhatMatchesOnEveryStationAsItAirsAndOnlyThat) {
    StartProducer(60);
    // The two matching programmes overlap, 2 to 7 s and 3 to 8 s from now, on different stations,
    // so the watch has to record both at once. 天気 airs at the same time as the first and matches
    // neither pattern.
    ServeDay(u"r1"_s, {Programme(u"r1-130-20"_s, u"まいにち中国語"_s, 2, 7),
                       Programme(u"r1-130-21"_s, u"天気"_s, 2, 7)});
    ServeDay(u"r3"_s, {Programme(u"r3-130-30"_s, u"クラシック音楽"_s, 3, 8)});
    QProcess process;
    Start(process, QStringList{u"中国語"_s, u"^クラシック"_s} + kQuickTiming, {u"watch"_s});
    const RunOutput run = WatchUntil({&process}, 2)[0];
    EXPECT_EQ(run.exitCode, 143) << run.err.toStdString();
    EXPECT_EQ(run.out.count(u"recorded  "_s), 2) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/まいにち中国語の時間/"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/クラシック音楽の時間/"));
    EXPECT_THAT(run.out.toStdString(), ::testing::Not(HasSubstr("天気")));
    EXPECT_EQ(FilesLeft().size(), 2) << FilesLeft().join(u' ').toStdString();
    QStringList ids;
    for (const QString& line : ArchiveLines()) {
        ids << line.section(u'\t', 0, 0);
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{u"r1-130-20"_s, u"r3-130-30"_s}));
}

TEST_F(LiveRecording, TwoWatchesAtOnceRecordABroadcastOnce) {
    StartProducer(60);
    ServeDay(u"r1"_s, {Programme(u"r1-130-40"_s, u"ラジオ英会話"_s, 3, 7)});
    QProcess first;
    QProcess second;
    // Both runs get the same state folder, and with it the same archive, from Environment(), and
    // the same `out` from Start().
    Start(first, QStringList{u"英会話"_s} + kQuickTiming, {u"watch"_s});
    Start(second, QStringList{u"英会話"_s} + kQuickTiming, {u"watch"_s});
    const std::vector<RunOutput> runs = WatchUntil({&first, &second}, 2);
    const RunOutput& one = runs[0];
    const RunOutput& other = runs[1];
    // Which of the two records is left open, so their outputs are judged together.
    const QString both = one.out + other.out;
    EXPECT_EQ(both.count(u"recorded  "_s), 1)
        << both.toStdString() << one.err.toStdString() << other.err.toStdString();
    EXPECT_EQ(both.count(u"skipped   ラジオ英会話: "_s), 1);
    EXPECT_EQ(FilesLeft().size(), 1) << FilesLeft().join(u' ').toStdString();
    EXPECT_EQ(ArchiveLines().size(), 1);
}

// A programme of a series on air, as the day guides give it: by its series id.
QJsonObject SeriesProgramme(const QString& id, const QString& name, int from, int to) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Here the series name is the programme's own name, so each lands in a folder under its own
    // title, while all share one series id. That id is what the follow list holds.
    return {{u"id"_s, id},
            {u"name"_s, name},
            {u"startDate"_s, Iso(now.addSecs(from))},
            {u"endDate"_s, Iso(now.addSecs(to))},
            {u"identifierGroup"_s,
             QJsonObject{{u"radioSeriesName"_s, name}, {u"radioSeriesId"_s, u"FLW0000001"_s}}}};
}

void WriteFile(const QString& path, const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The follow list names the series by id, and the programmes carry other names than the list does.
// The archive is seeded with a line in the catch-up's form: its `r3,130` and `2026121400003` are
// the parts of the live id `r3-130-2026121400003`, and that programme must be skipped although the
// line does not begin with a live id.
TEST_F(LiveRecording, WatchFollowedBooksTheSeriesByItsIdOnAnyStationUnderAnyNameOnceOnly) {
    StartProducer(60);
    WriteFile(work.filePath(u"config/kanorive/follow.txt"_s), "FLW0000001 まいにちの講座\n");
    // Its first broadcast of the day was recorded from the catch-up before.
    WriteFile(work.filePath(u"state/kanorive/recorded.tsv"_s),
              "[radio]vod;講座 第1回;r3,130;2026121400003;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00"
              "\t2026-12-15T06:20:00+09:00\tout/講座 第1回.m4a\n");
    QJsonObject withNotes = SeriesProgramme(u"r1-130-2026121400001"_s, u"講座 第2回"_s, 2, 7);
    withNotes.insert(u"misc"_s,
                     QJsonObject{{u"actList"_s, QJsonArray{QJsonObject{{u"role"_s, u"講師"_s},
                                                                       {u"name"_s, u"田中花子"_s}}}}});
    ServeDay(u"r1"_s, {withNotes, Programme(u"r1-130-2026121400002"_s, u"天気"_s, 2, 7)});
    ServeDay(u"r3"_s, {SeriesProgramme(u"r3-130-2026121400003"_s, u"講座 第1回"_s, 2, 7),
                       SeriesProgramme(u"r3-130-2026121400004"_s, u"新しい名前の語学番組"_s, 3, 8)});
    QProcess process;
    Start(process, QStringList{u"--followed"_s} + kQuickTiming, {u"watch"_s});
    const RunOutput run = WatchUntil({&process}, 3)[0];
    EXPECT_EQ(run.exitCode, 143) << run.err.toStdString();
    EXPECT_EQ(run.out.count(u"recorded  "_s), 2) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("skipped   講座 第1回: recorded before"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/講座 第2回/"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/新しい名前の語学番組/"));
    EXPECT_THAT(run.out.toStdString(), ::testing::Not(HasSubstr("天気")));
    // The seeded line and two new ones; the skipped programme adds none.
    EXPECT_EQ(ArchiveLines().size(), 3);
    // The guide's notes of the programme go into its file's tags.
    const QStringList files = FilesLeft().filter(u"講座 第2回"_s);
    ASSERT_EQ(files.size(), 1) << FilesLeft().join(u' ').toStdString();
    EXPECT_THAT(test::ProbeJson(work.filePath(files[0]))[u"format"_s][u"tags"_s][u"comment"_s]
                    .toString()
                    .toStdString(),
                HasSubstr("田中花子"));
}

TEST_F(LiveRecording, WatchPreferringTheCatchupLeavesItABroadcastWhoseCatchupTheGuideAnnounces) {
    StartProducer(60);
    // Both programmes belong to one series and air at the same time. They differ in the audio
    // entry: a `notyet` announces a catch-up to come, so the first is left to it, while the second
    // has none and is recorded live.
    QJsonObject announced = SeriesProgramme(u"r1-130-2026121400005"_s, u"講座 第3回"_s, 2, 7);
    announced.insert(u"about"_s,
                     QJsonObject{{u"audio"_s, QJsonArray{QJsonObject{{u"contentStatus"_s, u"notyet"_s}}}}});
    ServeDay(u"r1"_s, {announced, SeriesProgramme(u"r1-130-2026121400006"_s, u"講座 第4回"_s, 2, 7)});
    QProcess process;
    Start(process, QStringList{u"講座"_s, u"--prefer-catchup"_s} + kQuickTiming, {u"watch"_s});
    const RunOutput run = WatchUntil({&process}, 1)[0];
    EXPECT_EQ(run.out.count(u"recorded  "_s), 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("講座 第3回: the catch-up will carry it"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("recorded  out/講座 第4回/"));
}

TEST_F(LiveRecording, PlayOpensTheStationsStreamInFfplayUntilStopped) {
    StartProducer(60);
    QProcess process;
    // Start() is not used, because it would add `-o out`, which is for recordings. The dummy SDL
    // drivers let ffplay run on a machine without sound or display.
    QProcessEnvironment env = Environment();
    env.insert(u"SDL_AUDIODRIVER"_s, u"dummy"_s);
    env.insert(u"SDL_VIDEODRIVER"_s, u"dummy"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), {u"live"_s, u"play"_s, u"FM"_s});
    ASSERT_TRUE(process.waitForStarted());
    // ffplay reads the playlist and then its segments.
    EXPECT_TRUE(server->waitForRequest(
        [](const test::RequestRecord& request) { return request.path.endsWith(u".ts"_s); }, 20000));
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 143) << process.readAllStandardError().toStdString();
    // The player is given the stream's address, so one left running after the program has ended
    // would be found here.
    EXPECT_TRUE(test::ProcessesMentioning(server->baseUrl() + u"/live/"_s).isEmpty());
}

}  // namespace
}  // namespace kanorive
