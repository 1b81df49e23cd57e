// kanorive-rec check as a user runs it: the real program against the loopback HTTPS catalogue and a real HLS
// stream, with the catalogue's documents changed one way at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "support/CaseName.h"
#include "support/Fixture.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/PackedAudioHls.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr int kRunTimeoutMs = 60000;

const QString kNewArrivalsPath = u"/radio-api/app/v1/web/ondemand/corners/new_arrivals"_s;
const QString kPlaylistPath = u"/a/index.m3u8"_s;

const QString kOndemand = u"/radio-api/app/v1/web/ondemand/"_s;
const QString kSeriesSearchPath =
    kOndemand + u"series/search?keyword="_s + QString::fromUtf8(QUrl::toPercentEncoding(u"英語"_s));
const QString kGenresPath = kOndemand + u"series/genres"_s;

QDate TodayInJapan() {
    return QDateTime::currentDateTimeUtc().toOffsetFromUtc(9 * 3600).date();
}

QString CornersTodayPath() {
    return kOndemand + u"corners?onair_date="_s + TodayInJapan().toString(u"yyyyMMdd"_s);
}

QString SeriesPath(const QString& cornerId) {
    return u"/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id="_s + cornerId;
}

// The documents served and the answers that replace what they would give.
struct Catalogue {
    QJsonObject newArrivals;
    QJsonObject series;
    QJsonObject seriesSearch;
    QJsonObject cornersToday;
    QJsonObject genres;
    QMap<QString, test::Answer> answers;
};

// Changes the first element of the array `list` of a document.
void EditFirst(QJsonObject& document, const QString& list, const std::function<void(QJsonObject&)>& edit) {
    QJsonArray array = document[list].toArray();
    QJsonObject first = array[0].toObject();
    edit(first);
    array[0] = first;
    document[list] = array;
}

struct RunOutput {
    int exitCode = -1;
    QStringList lines;
    QString err;
};

// The lines that say something differs: all but "<what>: ok" and "<what>: ok (<note>)".
QStringList Differences(const QStringList& lines) {
    QStringList differences;
    for (const QString& line : lines) {
        if (!line.endsWith(u": ok"_s) && !line.contains(u": ok ("_s)) {
            differences << line;
        }
    }
    return differences;
}

std::vector<std::string> Std(const QStringList& lines) {
    std::vector<std::string> out;
    for (const QString& line : lines) {
        out.push_back(line.toStdString());
    }
    return out;
}

struct CheckedStreamCase;

class CatalogueCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        test::MakeHlsAudio(QDir(root_->path()).filePath(u"a"_s), 3, 1.0);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        test::ServerOptions options;
        options.rootDir = root_->path();
        server = std::make_unique<test::LoopbackServer>(options);
        const QString base = server->baseUrl();
        const QJsonObject corner{{u"id"_s, 7},
                                 {u"title"_s, u"まいにちフランス語"_s},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"onair_date"_s, u"2026年12月14日(月)放送"_s},
                                 {u"thumbnail_url"_s, QString(base + u"/thumb.jpg"_s)},
                                 {u"series_site_id"_s, u"PMMJ59J6N2"_s},
                                 {u"corner_site_id"_s, u"01"_s},
                                 {u"started_at"_s, u"2026-12-14T06:00:00+09:00"_s}};
        QJsonObject second = corner;
        second[u"corner_site_id"_s] = u"02"_s;
        second[u"corner_name"_s] = u"応用編"_s;
        catalogue.newArrivals = {{u"corners"_s, QJsonArray{corner, second}}};
        const QJsonObject episode{{u"id"_s, 101},
                                  {u"program_title"_s, u"まいにちフランス語 入門編 第1回"_s},
                                  {u"program_sub_title"_s, u"講師 田中"_s},
                                  {u"onair_date"_s, u"12月14日(月)放送"_s},
                                  {u"closed_at"_s, u"2026年12月21日(月)午前6:15配信終了"_s},
                                  {u"stream_url"_s, QString(base + kPlaylistPath)},
                                  {u"aa_contents_id"_s,
                                   u"[radio]vod;まいにちフランス語 入門編 第1回;r2,130;101;"
                                   "2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00"_s}};
        catalogue.series = {{u"id"_s, 7},
                            {u"title"_s, u"まいにちフランス語"_s},
                            {u"radio_broadcast"_s, u"R2"_s},
                            {u"corner_name"_s, u"入門編"_s},
                            {u"thumbnail_url"_s, QString(base + u"/thumb.jpg"_s)},
                            {u"episodes"_s, QJsonArray{episode}}};
        QJsonObject found = corner;
        for (const QString& name : {u"id"_s, u"onair_date"_s, u"started_at"_s}) {
            found.remove(name);
        }
        catalogue.seriesSearch = {{u"series"_s, QJsonArray{found, second}}};
        catalogue.cornersToday = {{u"onair_date"_s, TodayInJapan().toString(u"yyyyMMdd"_s)},
                                  {u"corners"_s, QJsonArray{corner, second}}};
        catalogue.genres = {
            {u"genres"_s, QJsonArray{QJsonObject{{u"genre"_s, u"1"_s}, {u"name"_s, u"語学"_s}},
                                     QJsonObject{{u"genre"_s, u"2"_s}, {u"name"_s, u"音楽"_s}}}}};
    }

    // The live documents as the service serves them since May 2026, unless a test changed them.
    void ServeLive() {
        const QString config = QString::fromUtf8(test::ReadFixture(u"live/config_web.xml"_s))
                                   .replace(u"//api.nhk.jp/r7/"_s, u"//api.nhk.jp/r8/"_s);
        QMap<QString, test::Answer> live{
            {u"/radio/config/config_web.xml"_s, test::Served(config.toUtf8())},
            {u"/r8/pg/now/radio/130/now.json"_s, test::Served(test::ReadFixture(u"live/now_r8_130.json"_s))},
            {TodaysDayGuidePath(), test::Served(test::ReadFixture(u"live/now_r8_130.json"_s))}};
        live.insert(liveAnswers);
        for (auto answer = live.cbegin(); answer != live.cend(); ++answer) {
            server->setRoute(answer.key(), answer.value());
        }
    }

    static QString TodaysDayGuidePath() {
        return u"/r8/pg/date/r1/130/%1.json"_s.arg(TodayInJapan().toString(Qt::ISODate));
    }

    void Serve() {
        ServeLive();
        server->setRoute(kNewArrivalsPath, test::Served(QJsonDocument(catalogue.newArrivals).toJson()));
        for (const QString& cornerId : {u"01"_s, u"02"_s}) {
            server->setRoute(SeriesPath(cornerId), test::Served(QJsonDocument(catalogue.series).toJson()));
        }
        server->setRoute(kSeriesSearchPath, test::Served(QJsonDocument(catalogue.seriesSearch).toJson()));
        server->setRoute(kGenresPath, test::Served(QJsonDocument(catalogue.genres).toJson()));
        server->setRoute(CornersTodayPath(), test::Served(QJsonDocument(catalogue.cornersToday).toJson()));
        for (auto answer = catalogue.answers.cbegin(); answer != catalogue.answers.cend(); ++answer) {
            server->setRoute(answer.key(), answer.value());
        }
    }

    RunOutput RunRec(const QStringList& arguments) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server->hostAndPort());
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        env.insert(u"XDG_STATE_HOME"_s, work.filePath(u"state"_s));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs)) << arguments.join(u' ').toStdString();
        RunOutput run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static inline QTemporaryDir* root_ = nullptr;
    QTemporaryDir work;
    std::unique_ptr<test::LoopbackServer> server;
    Catalogue catalogue;
    QMap<QString, test::Answer> liveAnswers;  // in place of the live documents' healthy answers
};

struct CheckedStreamCase {
    const char* name;
    std::function<void(Catalogue&, const QString& folder)> spoil;  // the stream's folder
    int exitCode;
    const char* line;  // the stream line, or a part of it
};

TEST_F(CatalogueCheck, AHealthyCatalogueGivesOnlyOkLinesAndAtMostOneSegmentIsFetched) {
    Serve();
    const RunOutput run = RunRec({u"check"_s});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(u'\n').toStdString() << run.err.toStdString();
    EXPECT_THAT(Std(Differences(run.lines)), IsEmpty());
    const std::vector<std::string> lines = Std(run.lines);
    for (const char* line : {"new arrivals: ok", "corners[0].series_site_id: ok", "series PMMJ59J6N2/01: ok",
                             "series title: ok", "episodes[0].aa_contents_id: ok", "stream playlist: ok"}) {
        EXPECT_THAT(lines, Contains(line));
    }
    EXPECT_THAT(lines, Contains("live configuration: ok (3 areas; tokyo: R1, R2, FM; guides "
                                "//api.nhk.jp/r8/pg/now/radio/{area}/now.json)"));
    EXPECT_THAT(lines, Contains("live now-on-air guide 130: ok (publication lists; R1: nothing on air; R2: "
                                "nothing on air; FM: nothing on air)"));
    EXPECT_THAT(lines, Contains(StartsWith("live day guide R1 ")));
    EXPECT_THAT(lines, Contains("series search: ok (2 series; members title, series_site_id, corner_site_id, "
                                "radio_broadcast, corner_name)"));
    EXPECT_THAT(lines, Contains("series genres: ok (2 genres; members genre, name)"));
    EXPECT_THAT(lines, Contains(u"series corners of %1: ok (2 corners; members title, series_site_id, "
                                "corner_site_id, radio_broadcast, corner_name)"_s
                                    .arg(TodayInJapan().toString(Qt::ISODate))
                                    .toStdString()));
    EXPECT_THAT(lines,
                Contains("stream: ok (a media playlist, no master; MPEG-TS; not encrypted; 1 s segments; "
                         "kanorive-rec fetches it itself)"));
    int playlists = 0;
    int segments = 0;
    for (const test::RequestRecord& request : server->requests()) {
        segments += request.path.endsWith(u".ts"_s) ? 1 : 0;
        playlists += request.path == kPlaylistPath ? 1 : 0;
    }
    EXPECT_EQ(segments, 1);
    EXPECT_EQ(playlists, 2);  // its first bytes, then the whole
    const QList<test::RequestRecord> requests = server->requests();
    for (const QString& path : {kSeriesSearchPath, kGenresPath, CornersTodayPath()}) {
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const test::RequestRecord& request) { return request.path == path; }),
                  1)
            << path.toStdString();
    }
}

// The stream as the service serves it and the demo does: a master of two variants, encrypted packed audio.
class ServicesStreamCheck : public CatalogueCheck, public ::testing::WithParamInterface<CheckedStreamCase> {};

TEST_P(ServicesStreamCheck, SaysWhatTheRecorderMeetsFetchingOneKeyAndOneSegment) {
    const CheckedStreamCase& c = GetParam();
    const QString folder = QDir(root_->path()).filePath(u"service"_s);
    if (!QFile::exists(folder + u"/index.m3u8"_s)) {
        test::PackedAudioOptions options;
        options.seconds = 13;
        test::MakePackedAudioHls(folder, options);
    }
    EditFirst(catalogue.series, u"episodes"_s, [&](QJsonObject& episode) {
        episode[u"stream_url"_s] = QString(server->baseUrl() + u"/service/index.m3u8"_s);
    });
    if (c.spoil) {
        c.spoil(catalogue, folder);
    }
    Serve();
    const RunOutput run = RunRec({u"check"_s});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.lines.join(u'\n').toStdString();
    EXPECT_THAT(Std(run.lines), Contains(AllOf(StartsWith("stream: "), HasSubstr(c.line))));
    int keys = 0;
    int segments = 0;
    for (const test::RequestRecord& request : server->requests()) {
        keys += request.path.endsWith(u".key"_s) ? 1 : 0;
        segments += request.path.endsWith(u".aac"_s) ? 1 : 0;
        EXPECT_FALSE(request.path.contains(u"24k"_s)) << request.path.toStdString();
    }
    EXPECT_LE(keys, 1);
    EXPECT_LE(segments, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServicesStreamCheck,
    ::testing::Values(
        CheckedStreamCase{
            "AsServed",
            {},
            0,
            "stream: ok (master of 2 variants, best 48 kb/s; packed audio; AES-128, IV from the "
            "sequence number; 6 s segments; kanorive-rec fetches it itself)"},
        CheckedStreamCase{"WithItsKeyGone",
                          [](Catalogue& c, const QString&) {
                              c.answers[u"/service/serve.key"_s] = test::Served("gone", 404);
                          },
                          1, "HTTP 404"},
        CheckedStreamCase{"WithItsVariantGone",
                          [](Catalogue& c, const QString&) {
                              c.answers[u"/service/index_48k.m3u8"_s] = test::Served("gone", 404);
                          },
                          1, "stream: master of 2 variants, best 48 kb/s; HTTP 404"},
        CheckedStreamCase{"WithSampleAes",
                          [](Catalogue& c, const QString& folder) {
                              QFile variant(folder + u"/index_48k.m3u8"_s);
                              variant.open(QIODevice::ReadOnly);
                              c.answers[u"/service/index_48k.m3u8"_s] = test::Served(
                                  variant.readAll().replace("METHOD=AES-128", "METHOD=SAMPLE-AES"));
                          },
                          0,
                          "stream: ok (master of 2 variants, best 48 kb/s; ffmpeg would fetch it: encrypted "
                          "segments (SAMPLE-AES))"}),
    test::CaseName());

TEST_F(CatalogueCheck, APlaylistThatNeverEndsIsReadOnlyAsFarAsItsStart) {
    test::Answer endless = test::Served("#EXTM3U\n#EXT-X-TARGETDURATION:1\n");
    endless.endless = true;
    catalogue.answers[kPlaylistPath] = endless;
    Serve();
    QElapsedTimer timer;
    timer.start();
    const RunOutput run = RunRec({u"check"_s});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_THAT(Std(run.lines), Contains("stream playlist: ok"));
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(CatalogueCheck, TakesNoArguments) {
    Serve();
    for (const QStringList& arguments :
         {QStringList{u"check"_s, u"PMMJ59J6N2"_s}, QStringList{u"check"_s, u"--json"_s}}) {
        const RunOutput run = RunRec(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_THAT(run.err.toStdString(), StartsWith("kanorive-rec: Usage: kanorive-rec check"));
    }
    EXPECT_THAT(server->requests(), IsEmpty());
}

struct ShapeCase {
    const char* name;
    void (*change)(Catalogue& catalogue);
    const char* lineStart;  // of the one line that differs
    const char* lineEnd = "";
};

class CatalogueCheckOfAChangedShape : public CatalogueCheck,
                                      public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CatalogueCheckOfAChangedShape, GivesItsOneLineOfDifferenceAndExitsWithOne) {
    const ShapeCase& c = GetParam();
    c.change(catalogue);
    Serve();
    const RunOutput run = RunRec({u"check"_s});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_THAT(Std(Differences(run.lines)), ElementsAre(AllOf(StartsWith(c.lineStart), EndsWith(c.lineEnd))))
        << run.lines.join(u'\n').toStdString();
}

struct LiveCase {
    const char* name;
    QString path;  // a live document answered otherwise; empty: today's day guide of R1
    test::Answer answer;
    bool ok;            // every line is ok
    const char* line;   // how the line of that document starts
    const char* holds;  // and what else it holds
};

class LiveDocumentsCheck : public CatalogueCheck, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveDocumentsCheck, SaysWhatTheUsersServiceServes) {
    const LiveCase& c = GetParam();
    liveAnswers[c.path.isEmpty() ? TodaysDayGuidePath() : c.path] = c.answer;
    Serve();
    const RunOutput run = RunRec({u"check"_s});
    const QStringList differences = Differences(run.lines);
    const auto line = AllOf(StartsWith(c.line), ::testing::HasSubstr(c.holds));
    EXPECT_EQ(run.exitCode, c.ok ? 0 : 1) << run.lines.join(u'\n').toStdString();
    if (c.ok) {
        EXPECT_THAT(Std(differences), IsEmpty());
        EXPECT_THAT(Std(run.lines), Contains(line)) << run.lines.join(u'\n').toStdString();
    } else {
        EXPECT_THAT(Std(differences), ElementsAre(line)) << run.lines.join(u'\n').toStdString();
    }
}

const QString kNowPath = u"/r8/pg/now/radio/130/now.json"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveDocumentsCheck,
    ::testing::Values(
        LiveCase{"TheOlderShapeOfTheNowOnAirGuide", kNowPath,
                 test::Served(test::ReadFixture(u"live/now_130.json"_s)), true,
                 "live now-on-air guide 130: ok (present/following objects; ",
                 "R1: 20:05-20:55 野村萬斎のラジオで福袋; R2: nothing on air; FM: 14:00-? クラシックカフェ)"},
        LiveCase{"TheDayGuideOfR1",
                 {},
                 test::Served(test::ReadFixture(u"live/now_r8_130.json"_s)),
                 true,
                 "live day guide R1 ",
                 ": ok (4 programmes, 2026-05-10 07:00 to 2026-05-10 09:00)"},
        LiveCase{"NoConfiguration", u"/radio/config/config_web.xml"_s, test::Served("gone", 404), false,
                 "live configuration: ", "cannot fetch the live radio configuration: HTTP 404"},
        LiveCase{"AStationMissingFromTheNowOnAirGuide", kNowPath,
                 test::Served(R"({"r1": {"publication": []}, "r2": {"publication": []}})"), false,
                 "live now-on-air guide 130: ", "no \"r3\" for FM"},
        LiveCase{
            "ANowOnAirGuideOfNeitherShape", kNowPath,
            test::Served(R"({"r1": {"items": []}, "r2": {"publication": []}, "r3": {"publication": []}})"),
            false,
            "live now-on-air guide 130: ", "\"r1\" holds neither a publication list nor a present object"},
        LiveCase{"ADayGuideRefused", {}, test::Served("{}", 400), false, "live day guide R1 ", ": HTTP 400"},
        LiveCase{"ADayGuideOverTheCap",
                 {},
                 test::Served(QByteArray(4 * 1024 * 1024 + 1, ' ')),
                 false,
                 "live day guide R1 ",
                 "larger than 4 MiB"}),
    test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueCheckOfAChangedShape,
    ::testing::Values(
        ShapeCase{"ACornerWithoutItsSeriesId",
                  [](Catalogue& c) {
                      EditFirst(c.newArrivals, u"corners"_s,
                                [](QJsonObject& corner) { corner.remove(u"series_site_id"_s); });
                  },
                  "corners[0].series_site_id: missing"},
        ShapeCase{"AContentIdHeldAsANumber",
                  [](Catalogue& c) {
                      EditFirst(c.series, u"episodes"_s,
                                [](QJsonObject& episode) { episode[u"aa_contents_id"_s] = 20261214; });
                  },
                  "episodes[0].aa_contents_id: a number, not text"},
        ShapeCase{"AContentIdOfAnotherForm",
                  [](Catalogue& c) {
                      EditFirst(c.series, u"episodes"_s, [](QJsonObject& episode) {
                          episode[u"aa_contents_id"_s] = u"radio:vod:PMMJ59J6N2:01:101"_s;
                      });
                  },
                  "episodes[0].aa_contents_id: not of the form "},
        ShapeCase{"APlaylistAnsweringNotFound",
                  [](Catalogue& c) { c.answers[kPlaylistPath] = test::Served("not here", 404); },
                  "stream playlist: HTTP 404"},
        ShapeCase{"APlaylistThatIsAWebPage",
                  [](Catalogue& c) {
                      c.answers[kPlaylistPath] = test::Served("<!DOCTYPE html><html>maintenance</html>");
                  },
                  "stream playlist: not a playlist"},
        ShapeCase{"CornersThatAreNotAList",
                  [](Catalogue& c) {
                      c.newArrivals[u"corners"_s] = c.newArrivals[u"corners"_s].toArray()[0].toObject();
                  },
                  "corners: an object, not an array"},
        ShapeCase{"ASeriesSearchWithoutItsList",
                  [](Catalogue& c) {
                      c.seriesSearch = {{u"results"_s, QJsonArray{}}};
                  },
                  "series search: the series search for \"英語\" is not the document it should be",
                  "it holds no \"series\" list"},
        ShapeCase{"ASeriesSearchWhoseRecordsAllLackTheirCornerId",
                  [](Catalogue& c) {
                      QJsonArray records = c.seriesSearch[u"series"_s].toArray();
                      for (auto&& record : records) {
                          QJsonObject object = record.toObject();
                          object.remove(u"corner_site_id"_s);
                          record = object;
                      }
                      c.seriesSearch[u"series"_s] = records;
                  },
                  "series search: no record holds corner_site_id"},
        ShapeCase{"GenresNotFound", [](Catalogue& c) { c.answers[kGenresPath] = test::Served("gone", 404); },
                  "series genres: cannot be fetched from https://", "HTTP 404"},
        ShapeCase{"NewArrivalsThatCannotBeFetched",
                  [](Catalogue& c) { c.answers[kNewArrivalsPath] = test::Served("down", 503); },
                  "new arrivals: cannot be fetched from https://", "HTTP 503"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
