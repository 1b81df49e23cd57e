// Peak memory of a real catalogue fetch (HTTPS through HttpClient from the loopback server) plus the record
// walk of the text it gives, for a 10 MB new-arrivals body. The figure must stay under 4x the body's size.
//
// The fetch and walk run in a fresh process of their own (this program started again with --fetch-probe), so
// that nothing else in the heap hides or inflates the growth; it reports VmHWM after the walk less VmRSS
// before the fetch. The program exits with 1 when the limit is exceeded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "catalogue/HttpClient.h"
#include "catalogue/JsonIterator.h"
#include "catalogue/RecordWalk.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kProbeFlag = "--fetch-probe";
constexpr double kLimit = 4.0;
constexpr size_t kBodyBytes = 10 * 1000 * 1000;

// Corners with the service's ten members; Japanese titles so the text is not plain ASCII.
std::string MakeNewArrivals(size_t atLeastBytes, int& records) {
    static const char* const titles[] = {"大相撲中継", "マイあさ！", "ラジオ英会話", "らじる文庫",
                                         "NHKジャーナル"};
    std::string s = "{\"corners\":[\r\n";
    records = 0;
    while (s.size() < atLeastBytes) {
        const int i = records++;
        const std::string id = std::to_string(1000 + i);
        const std::string site = "S" + std::to_string(100000000 + i);
        if (i > 0)
            s += ",\r\n";
        s += R"({"id":)" + id + R"(,"title":")" + titles[i % 5] + ' ' + std::to_string(i) +
             R"(","radio_broadcast":"R1","corner_name":"","onair_date":"2026年12月14日(月)放送",)" +
             R"("thumbnail_url":"https://www.nhk.or.jp/radioondemand/json/)" + site + "/img/corner/box_" +
             id + R"(_thumbnail.jpg","series_site_id":")" + site + R"(","corner_site_id":"01",)" +
             R"("started_at":"2026-12-14T06:00:00+09:00","corner_original":true})";
    }
    s += "\r\n]}\r\n";
    return s;
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name(field);
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    }
    return -1;
}

// The child: fetch the URL, walk the corners as a search does, print "<records> <growth bytes>".
int Probe(const char* url, const char* caFile) {
    kanorive::TlsTransport tls;
    tls.setCaFile(QString::fromLocal8Bit(caFile));
    kanorive::TrafficLog log;
    kanorive::HttpClient http(&tls, &log);
    // The HTTP library is loaded by the first request; a refused one loads it outside the measurement.
    QString unused;
    kanorive::FetchCatalogueText(http, "https://127.0.0.1:1/", unused, [](const QString&) {});
    const long before = StatusKb("VmRSS:");
    int records = 0;
    {
        QString text;
        QString failure;
        if (!kanorive::FetchCatalogueText(http, url, text, [&](const QString& m) { failure = m; })) {
            std::fprintf(stderr, "fetch failed: %s\n", qPrintable(failure));
            return 1;
        }
        kanorive::JsonIterator it(text);
        qsizetype chars = 0;
        int position = 0;
        kanorive::WalkRecords(
            it, u"corners["_s,
            [&](kanorive::JsonIterator& i, int) {
                if (++position == 2)
                    chars += i.AsString().size();
            },
            [&](kanorive::JsonIterator&, int) {
                position = 0;
                ++records;
            });
        benchmark::DoNotOptimize(chars);
        http.Disconnect();
    }
    long peak = StatusKb("VmHWM:");
    if (peak < 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = usage.ru_maxrss;
    }
    std::printf("%d %ld\n", records, (peak - before) * 1024);
    return 0;
}

// The served document, its certificate and the loopback server, made once for the run.
struct Scene {
    QTemporaryDir dir;
    QProcess server;
    std::string url, caFile, error;
    size_t bodyBytes = 0;
    int records = 0;

    Scene() {
        const std::string body = MakeNewArrivals(kBodyBytes, records);
        bodyBytes = body.size();
        std::ofstream(dir.filePath(u"new_arrivals.json"_s).toStdString(), std::ios::binary) << body;
        const QString cert = dir.filePath(u"cert.pem"_s), key = dir.filePath(u"key.pem"_s);
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                     u"ec_paramgen_curve:P-256"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s,
                                     cert, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                                     u"subjectAltName=DNS:localhost"_s});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            error = "openssl failed: " + openssl.readAll().toStdString();
            return;
        }
        caFile = cert.toStdString();
        const auto script = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" /
                            "support" / "loopback_server.py";
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(u"python3"_s, {QString::fromStdString(script.string()), u"--tls"_s, u"--cert"_s, cert,
                                    u"--key"_s, key, u"--root"_s, dir.path()});
        QByteArray output;
        const QDeadlineTimer deadline(15000);
        while (!output.contains('\n') && !deadline.hasExpired() && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(100);
            output += server.readAllStandardOutput();
        }
        if (!output.startsWith("PORT ")) {
            error = "loopback server did not start: " + output.toStdString();
            return;
        }
        url = "https://localhost:" + output.mid(5).trimmed().toStdString() + "/new_arrivals.json";
    }
    ~Scene() {
        server.closeWriteChannel();  // the server ends when its input closes
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }
};

double g_ratio = 0;
double g_bodyMb = 0;
bool g_failed = false;

void BM_FetchAndWalkPeakMemory(benchmark::State& state) {
    static Scene scene;
    if (!scene.error.empty()) {
        g_failed = true;
        state.SkipWithError(scene.error.c_str());
        return;
    }
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("no /proc/self/exe");
        return;
    }
    for (auto _ : state) {
        const std::string command =
            std::string("'") + self + "' " + kProbeFlag + " '" + scene.url + "' '" + scene.caFile + "'";
        FILE* probe = popen(command.c_str(), "r");
        int records = 0;
        long growth = 0;
        const bool read = probe && std::fscanf(probe, "%d %ld", &records, &growth) == 2;
        if (probe)
            pclose(probe);
        if (!read || records != scene.records) {
            g_failed = true;
            state.SkipWithError("the probe did not fetch and walk the whole document");
            return;
        }
        g_bodyMb = double(scene.bodyBytes) / 1e6;
        g_ratio = double(growth) / double(scene.bodyBytes);
        state.counters["body_MB"] = g_bodyMb;
        state.counters["peak_MB"] = double(growth) / 1e6;
        state.counters["peak_over_body"] = g_ratio;
    }
}
BENCHMARK(BM_FetchAndWalkPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kProbeFlag)
        return Probe(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ratio > 0) {
        std::printf("fetch + walk of a %.1f MB body: peak growth %.2fx the body (limit %.0fx)\n", g_bodyMb,
                    g_ratio, kLimit);
    }
    return g_failed || g_ratio >= kLimit ? 1 : 0;
}
