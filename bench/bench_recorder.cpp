// Recording as a user's run does it, against what an engineer would type instead: the same HLS stream (AAC at
// 48 kb/s in 10-second segments, real programme lengths) from the same loopback HTTPS server, whose every
// answer waits a round trip as a distant server's does. kanorive-rec fetches the catalogue, the cover art and
// the stream, and writes a tagged .m4a with the art; the baseline is the plain `ffmpeg -i URL -c copy
// out.m4a`, without art. Each figure is a ratio of medians measured in this run. KANORIVE_BENCH_REC names
// another kanorive-rec to measure (an older build, say) in place of this build's.
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/Report.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/PackedAudioHls.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace {

using kanorive::bench::Median;
using Clock = std::chrono::steady_clock;

constexpr int kSegmentSeconds = 10;
constexpr int kKilobitsPerSecond = 48;
const QString kSeriesPath = u"/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id=01"_s;

bool g_failed = false;

QString Recorder() {
    const QString other = qEnvironmentVariable("KANORIVE_BENCH_REC");
    return other.isEmpty() ? QStringLiteral(KANORIVE_REC_EXECUTABLE) : other;
}

// Streams and the cover art are made once and kept beside the build, where the server serves them from: a
// two-hour stream takes ffmpeg a while to encode.
const QString kServed = QStringLiteral(KANORIVE_BENCH_STREAMS);

// The stream's path on the server.
QString Stream(int seconds) {
    const QString name = u"%1s"_s.arg(seconds);
    if (!QFile::exists(kServed + u"/"_s + name + u"/index.m3u8"_s)) {
        kanorive::test::MakeHlsAudio(kServed + u"/"_s + name, seconds, kSegmentSeconds, kKilobitsPerSecond);
    }
    return u"/"_s + name + u"/index.m3u8"_s;
}

void MakeCoverArt() {
    const QString file = kServed + u"/thumb.jpg"_s;
    if (QFile::exists(file)) {
        return;
    }
    QProcess cover;
    cover.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                              u"color=c=blue:s=640x640"_s, u"-frames:v"_s, u"1"_s, file});
    if (!cover.waitForFinished(30000) || cover.exitCode() != 0) {
        throw std::runtime_error("ffmpeg could not make the cover art");
    }
}

struct Run {
    double seconds = 0;
    qint64 peakKilobytes = 0;  // the program's own peak resident size, children not counted
};

// The peak so far of a running process, from /proc; 0 once it is gone.
qint64 PeakKilobytes(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

Run RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto start = Clock::now();
    process.start(program, arguments);
    Run run;
    while (!process.waitForFinished(20)) {
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        run.peakKilobytes = std::max(run.peakKilobytes, PeakKilobytes(process.processId()));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error(
            QString(program + u" failed: "_s + QString::fromUtf8(process.readAll())).toStdString());
    }
    return run;
}

// A week from now in Japan, as the catalogue writes the day an episode leaves it: one that has left is not
// recorded at all.
QString ClosingText() {
    const QDate day = QDateTime::currentDateTimeUtc().addSecs(9 * 3600).date().addDays(7);
    return u"%1年%2月%3日(月)午前6:15配信終了"_s.arg(day.year()).arg(day.month()).arg(day.day());
}

// A loopback catalogue with one series of `episodes` episodes, each the stream of `seconds`, behind answers
// that each wait `delaySeconds`.
class Scene {
public:
    Scene(int seconds, int episodes, double delaySeconds)
        : Scene(Stream(seconds), seconds, episodes, delaySeconds) {}
    // The stream at `stream` on the server, of `seconds`.
    Scene(QString stream, int seconds, int episodes, double delaySeconds) : stream_(std::move(stream)) {
        MakeCoverArt();
        kanorive::test::ServerOptions options;
        options.rootDir = kServed;
        options.delaySeconds = delaySeconds;
        server_ = std::make_unique<kanorive::test::LoopbackServer>(options);

        QJsonArray list;
        for (int i = 0; i < episodes; ++i) {
            const QString end = u"2026-12-14T%1:%2:%3+09:00"_s.arg(6 + (seconds / 3600), 2, 10, QChar(u'0'))
                                    .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
                                    .arg(seconds % 60, 2, 10, QChar(u'0'));
            list.append(
                QJsonObject{{u"id"_s, i + 1},
                            {u"program_title"_s, u"まいにちフランス語 入門編 第%1回"_s.arg(i + 1)},
                            {u"closed_at"_s, ClosingText()},
                            {u"stream_url"_s, Url(i)},
                            {u"aa_contents_id"_s,
                             u"[radio]vod;x;r2,130;%1;2026-12-14T06:00:00+09:00_%2"_s.arg(i + 1).arg(end)},
                            {u"program_sub_title"_s, u"講師 田中"_s}});
        }
        const QJsonObject series{{u"title"_s, u"まいにちフランス語"_s},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"thumbnail_url"_s, QString(server_->baseUrl() + u"/thumb.jpg"_s)},
                                 {u"episodes"_s, list}};
        server_->setRoute(kSeriesPath, kanorive::test::Served(QJsonDocument(series).toJson()));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(u"KANORIVE_API_HOST"_s, server_->hostAndPort());
        env_.insert(u"KANORIVE_CA_FILE"_s, kanorive::test::TestCertificates().caFile);
    }

    // Every episode is the same stream.
    QString Url(int) const { return server_->baseUrl() + stream_; }
    QString Served(const QString& path) const { return server_->baseUrl() + path; }
    QString RecordedFile() const {
        QDirIterator it(out_.filePath(u"rec"_s), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (const QString file = it.next(); file.endsWith(u".m4a"_s)) {
                return file;
            }
        }
        return {};
    }
    QString HandFile() const { return out_.filePath(u"hand.m4a"_s); }

    // ffmpeg by hand on one address.
    Run ByHandFrom(const QString& url) {
        return RunProgram(
            u"ffmpeg"_s,
            {u"-y"_s, u"-loglevel"_s, u"quiet"_s, u"-ca_file"_s, kanorive::test::TestCertificates().caFile,
             u"-i"_s, url, u"-c"_s, u"copy"_s, HandFile()},
            env_);
    }

    // yt-dlp with eight fragments at once, as its users run it, on the stream's own address.
    Run YtDlp(const QString& program) {
        QFile::remove(out_.filePath(u"yt.m4a"_s));
        return RunProgram(program,
                          {u"--quiet"_s, u"--no-check-certificates"_s, u"-N"_s, u"8"_s, u"--no-part"_s,
                           u"--force-overwrites"_s, u"-o"_s, out_.filePath(u"yt.m4a"_s), Url(0)},
                          env_);
    }

    // kanorive-rec recording the whole series afresh.
    Run Recorder(const QStringList& more = {}) {
        QDir(out_.filePath(u"rec"_s)).removeRecursively();
        return RunProgram(::Recorder(),
                          QStringList{u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"--no-archive"_s,
                                      u"--quiet"_s, u"-o"_s, out_.filePath(u"rec"_s)} +
                              more,
                          env_);
    }

    // The command an engineer would type, once per episode, one after another.
    Run ByHand(int episodes) {
        Run total;
        for (int i = 0; i < episodes; ++i) {
            const Run one = RunProgram(u"ffmpeg"_s,
                                       {u"-y"_s, u"-loglevel"_s, u"quiet"_s, u"-ca_file"_s,
                                        kanorive::test::TestCertificates().caFile, u"-i"_s, Url(i), u"-c"_s,
                                        u"copy"_s, out_.filePath(u"hand.m4a"_s)},
                                       env_);
            total.seconds += one.seconds;
        }
        return total;
    }

private:
    QString stream_;
    QTemporaryDir out_;
    std::unique_ptr<kanorive::test::LoopbackServer> server_;
    QProcessEnvironment env_;
};

// The medians of each contender over the iterations, alternating which goes first, and their ratios to the
// baseline.
void Compare(benchmark::State& state, int seconds, int episodes, double delay,
             const QStringList& recorderOptions, bool withoutFetcher) {
    try {
        Scene scene(seconds, episodes, delay);
        std::vector<double> hand;
        std::vector<double> rec;
        std::vector<double> recWithoutFetcher;
        qint64 peak = 0;
        bool handFirst = true;
        for (auto _ : state) {
            if (handFirst) {
                hand.push_back(scene.ByHand(episodes).seconds);
            }
            const Run run = scene.Recorder(recorderOptions);
            rec.push_back(run.seconds);
            peak = std::max(peak, run.peakKilobytes);
            if (withoutFetcher) {
                recWithoutFetcher.push_back(
                    scene.Recorder(recorderOptions + QStringList{u"--segments-at-once"_s, u"0"_s}).seconds);
            }
            if (!handFirst) {
                hand.push_back(scene.ByHand(episodes).seconds);
            }
            handFirst = !handFirst;
            state.SetIterationTime(run.seconds);
        }
        state.counters["ffmpeg_by_hand_s"] = Median(hand);
        state.counters["kanorive_rec_s"] = Median(rec);
        state.counters["ratio"] = Median(rec) / Median(hand);
        state.counters["kanorive_rec_peak_MB"] = double(peak) / 1024;
        if (withoutFetcher) {
            state.counters["rec_ffmpeg_fetching_s"] = Median(recWithoutFetcher);
            state.counters["ratio_ffmpeg_fetching"] = Median(recWithoutFetcher) / Median(hand);
        }
    } catch (const std::exception& error) {
        g_failed = true;
        state.SkipWithError(error.what());
    }
}

// The service's shape: a master of 24k and 48k variants, 24k listed first, 6-s packed-audio segments under
// AES-128 with sequence-number IVs from 417. The baseline is ffmpeg by hand on the 48k variant, whose audio
// the recording must equal packet for packet; yt-dlp's figure is printed beside it where it is installed.
void BM_PackedAudio15MinutesAt40ms(benchmark::State& state) {
    try {
        const int seconds = 15 * 60;
        const QString folder = kServed + u"/packed900s"_s;
        if (!QFile::exists(folder + u"/index.m3u8"_s)) {
            kanorive::test::PackedAudioOptions options;
            options.seconds = seconds;
            kanorive::test::MakePackedAudioHls(folder, options);
        }
        Scene scene(u"/packed900s/index.m3u8"_s, seconds, 1, 0.040);
        const QString variant = scene.Served(u"/packed900s/index_48k.m3u8"_s);
        const QString ytDlp = QStandardPaths::findExecutable(u"yt-dlp"_s);
        std::vector<double> hand;
        std::vector<double> rec;
        std::vector<double> yt;
        std::vector<double> rec16;
        qint64 peak = 0;
        bool handFirst = true;
        for (auto _ : state) {
            if (handFirst) {
                hand.push_back(scene.ByHandFrom(variant).seconds);
            }
            const Run run = scene.Recorder();
            rec.push_back(run.seconds);
            peak = std::max(peak, run.peakKilobytes);
            rec16.push_back(scene.Recorder({u"--segments-at-once"_s, u"16"_s}).seconds);
            if (!handFirst) {
                hand.push_back(scene.ByHandFrom(variant).seconds);
            }
            if (!ytDlp.isEmpty()) {
                yt.push_back(scene.YtDlp(ytDlp).seconds);
            }
            handFirst = !handFirst;
            state.SetIterationTime(run.seconds);
        }
        scene.Recorder();  // the file of a run of its own: yt-dlp shares the folder
        const QString recorded = kanorive::test::AudioPacketsHash(scene.RecordedFile());
        const QString byHand = kanorive::test::AudioPacketsHash(scene.HandFile());
        if (recorded != byHand) {
            throw std::runtime_error(
                QString(
                    u"the recording's audio (%1) differs from ffmpeg's copy of the 48k variant (%2)"_s.arg(
                        recorded, byHand))
                    .toStdString());
        }
        state.counters["ffmpeg_by_hand_s"] = Median(hand);
        state.counters["kanorive_rec_s"] = Median(rec);
        state.counters["ratio"] = Median(rec) / Median(hand);
        state.counters["kanorive_rec_peak_MB"] = double(peak) / 1024;
        state.counters["audio_identical"] = 1;
        state.counters["ratio_16_at_once"] = Median(rec16) / Median(hand);
        if (!yt.empty()) {
            state.counters["yt_dlp_N8_s"] = Median(yt);
            state.counters["ratio_yt_dlp_N8"] = Median(yt) / Median(hand);
        }
    } catch (const std::exception& error) {
        g_failed = true;
        state.SkipWithError(error.what());
    }
}

void BM_Episode15MinutesAt40ms(benchmark::State& state) {
    Compare(state, 15 * 60, 1, 0.040, {}, true);
}
void BM_Programme2HoursAt60ms(benchmark::State& state) {
    Compare(state, 2 * 3600, 1, 0.060, {}, false);
}
void BM_Programme2HoursNoDelay(benchmark::State& state) {
    Compare(state, 2 * 3600, 1, 0, {}, false);
}
void BM_Series5EpisodesTwoAtOnceAt20ms(benchmark::State& state) {
    Compare(state, 15 * 60, 5, 0.020, {u"-j"_s, u"2"_s}, false);
}

// kanorive-rec's figure is the manual time; the counters are the medians of both and their ratio.
BENCHMARK(BM_PackedAudio15MinutesAt40ms)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Episode15MinutesAt40ms)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Programme2HoursAt60ms)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Programme2HoursNoDelay)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Series5EpisodesTwoAtOnceAt20ms)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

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
