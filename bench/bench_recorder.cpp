// Recording a one-minute programme through kanorive-rec against the ffmpeg command an engineer would type for
// the same file: the same stream from the same loopback HTTPS server, stream copy, the same tags and cover
// art. kanorive-rec adds the catalogue request, the thumbnail, a look at the playlist, and ffprobe's check of
// the length; the ratio says what that costs.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/Report.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace {

using kanorive::bench::Median;
using Clock = std::chrono::steady_clock;

constexpr int kIterations = 5;
constexpr int kProgrammeSeconds = 60;

bool g_failed = false;

double RunSeconds(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    const auto start = Clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString output =
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        throw std::runtime_error(QString(program + u" failed: "_s + output).toStdString());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_RecordOneMinute(benchmark::State& state) {
    try {
        QTemporaryDir root;
        const QString rootPath = root.path();
        kanorive::test::MakeHlsAudio(QDir(rootPath).filePath(u"a"_s), kProgrammeSeconds, 6.0);
        QProcess cover;
        cover.start(u"ffmpeg"_s,
                    {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=blue:s=320x320"_s,
                     u"-frames:v"_s, u"1"_s, QDir(rootPath).filePath(u"thumb.jpg"_s)});
        cover.waitForFinished(30000);

        kanorive::test::ServerOptions options;
        options.rootDir = rootPath;
        kanorive::test::LoopbackServer server(options);
        const QString url = server.baseUrl() + u"/a/index.m3u8"_s;
        const QString title = u"まいにちフランス語 入門編 第1回"_s;
        const QJsonObject episode{
            {u"id"_s, 1},
            {u"program_title"_s, title},
            {u"closed_at"_s, u"2026年12月21日(月)午前6:15配信終了"_s},
            {u"stream_url"_s, url},
            {u"aa_contents_id"_s,
             u"[radio]vod;x;r2,130;1;2026-12-14T06:00:00+09:00_2026-12-14T06:01:00+09:00"_s},
            {u"program_sub_title"_s, u"講師 田中"_s}};
        const QJsonObject series{{u"title"_s, u"まいにちフランス語"_s},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"thumbnail_url"_s, QString(server.baseUrl() + u"/thumb.jpg"_s)},
                                 {u"episodes"_s, QJsonArray{episode}}};
        server.setRoute(u"/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id=01"_s,
                        kanorive::test::Served(QJsonDocument(series).toJson()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
        env.insert(u"KANORIVE_CA_FILE"_s, kanorive::test::TestCertificates().caFile);
        QTemporaryDir out;
        const QStringList recorder{u"record"_s,  u"--series"_s, u"PMMJ59J6N2/01"_s,    u"--no-archive"_s,
                                   u"--quiet"_s, u"-o"_s,       out.filePath(u"rec"_s)};
        const QStringList byHand{u"-y"_s,
                                 u"-loglevel"_s,
                                 u"quiet"_s,
                                 u"-tls_verify"_s,
                                 u"1"_s,
                                 u"-ca_file"_s,
                                 kanorive::test::TestCertificates().caFile,
                                 u"-i"_s,
                                 url,
                                 u"-i"_s,
                                 QDir(rootPath).filePath(u"thumb.jpg"_s),
                                 u"-map"_s,
                                 u"0:a"_s,
                                 u"-map"_s,
                                 u"1:v"_s,
                                 u"-c"_s,
                                 u"copy"_s,
                                 u"-bsf:a"_s,
                                 u"aac_adtstoasc"_s,
                                 u"-disposition:v:0"_s,
                                 u"attached_pic"_s,
                                 u"-metadata"_s,
                                 u"title="_s + title,
                                 u"-metadata"_s,
                                 u"album=まいにちフランス語 入門編"_s,
                                 u"-metadata"_s,
                                 u"artist=NHK R2"_s,
                                 u"-metadata"_s,
                                 u"genre=Radio"_s,
                                 out.filePath(u"hand.m4a"_s)};

        // Untimed first runs warm the page cache and the server for both alike.
        RunSeconds(QStringLiteral(KANORIVE_REC_EXECUTABLE), recorder, env);
        RunSeconds(u"ffmpeg"_s, byHand, env);

        std::vector<double> recorderRuns;
        std::vector<double> handRuns;
        bool recorderFirst = false;
        for (auto _ : state) {
            if (recorderFirst) {
                recorderRuns.push_back(RunSeconds(QStringLiteral(KANORIVE_REC_EXECUTABLE), recorder, env));
                handRuns.push_back(RunSeconds(u"ffmpeg"_s, byHand, env));
            } else {
                handRuns.push_back(RunSeconds(u"ffmpeg"_s, byHand, env));
                recorderRuns.push_back(RunSeconds(QStringLiteral(KANORIVE_REC_EXECUTABLE), recorder, env));
            }
            recorderFirst = !recorderFirst;
            state.SetIterationTime(recorderRuns.back());
        }
        const double hand = Median(handRuns);
        const double rec = Median(recorderRuns);
        state.counters["ffmpeg_ms"] = hand * 1000;
        state.counters["kanorive_rec_ms"] = rec * 1000;
        state.counters["ratio"] = rec / hand;
    } catch (const std::exception& error) {
        g_failed = true;
        state.SkipWithError(error.what());
    }
}
// kanorive-rec's figure is the manual time; the counters are the medians of both and their ratio.
BENCHMARK(BM_RecordOneMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
