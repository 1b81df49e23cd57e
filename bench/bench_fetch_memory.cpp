// Peak memory of a real corner search over the new-arrivals body of 100,000 corners: the fetch (HTTPS through
// HttpClient from the loopback server), the decoding and the walk, as the window's Search button runs them,
// with keywords that list none, a quarter (as bench_search) and all of the corners.
// Each figure must stay under 4x the body's size.
//
// The fetch and walk run in a fresh process of their own (this program started again with --fetch-probe), so
// that nothing else in the heap hides or inflates the growth; it reports VmHWM after the walk less VmRSS
// before the fetch. The program exits with 1 when the limit is exceeded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "bench/NewArrivals.h"
#include "catalogue/Fetch.h"
#include "net/HttpClient.h"
#include "window/CatalogueState.h"
#include "window/CornerSearch.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kProbeFlag = "--fetch-probe";
constexpr double kLimit = 4.0;
constexpr int kRecords = 100000;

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

// The child: search the new arrivals on the host, print "<corners listed> <growth bytes>".
int Probe(const char* host, const char* caFile, const char* keyword) {
    kanorive::TlsTransport tls;
    tls.SetCaFile(QString::fromLocal8Bit(caFile));
    kanorive::TrafficLog log;
    kanorive::HttpClient http(&tls, &log);
    // libcurl and TLS set themselves up at the first request; a refused one does that outside the
    // measurement.
    kanorive::JsonText unused;
    kanorive::FetchCatalogueText(http, "https://127.0.0.1:1/", unused,
                                 [](const kanorive::CatalogueFailure&) {});
    const long before = StatusKb("VmRSS:");
    int records = 0;
    {
        kanorive::CatalogueState state;
        state.ApiHost = QString::fromLocal8Bit(host);
        kanorive::bench::ListView view;
        view.keyword = QString::fromUtf8(keyword);
        kanorive::SearchCorners(state, http, view);
        if (!view.messages.isEmpty()) {
            std::fprintf(stderr, "fetch failed: %s\n", qPrintable(view.messages.join(u' ')));
            return 1;
        }
        records = view.CornerCount();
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
    std::string host, caFile, error;
    size_t bodyBytes = 0;
    int records = 0;

    Scene() {
        records = kRecords;
        const std::string body = kanorive::bench::MakeNewArrivals(records);
        bodyBytes = body.size();
        const QString served = dir.filePath(u"radio-api/app/v1/web/ondemand/corners/new_arrivals"_s);
        std::filesystem::create_directories(std::filesystem::path(served.toStdString()).parent_path());
        std::ofstream(served.toStdString(), std::ios::binary) << body;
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
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(u"python3"_s, {QStringLiteral(KANORIVE_LOOPBACK_SERVER), u"--tls"_s, u"--cert"_s, cert,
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
        host = "localhost:" + output.mid(5).trimmed().toStdString();
    }
    ~Scene() {
        server.closeWriteChannel();  // the server ends when its input closes
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }
};

struct Search {
    const char* what;
    const char* keyword;
    int listed;  // corners the search lists
};
const Search kSearches[] = {
    {"no corner listed", "no such title", 0},
    {"a quarter of the corners listed", kanorive::bench::kQuarterKeyword, kRecords / 4},
    {"every corner listed", "[0-9]", kRecords},
};

double g_ratios[std::size(kSearches)] = {};
double g_bodyMb = 0;
bool g_failed = false;

void BM_FetchAndSearchPeakMemory(benchmark::State& state) {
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
    const auto which = size_t(state.range(0));
    const Search& search = kSearches[which];
    for (auto _ : state) {
        const std::string command = std::string("'") + self + "' " + kProbeFlag + " '" + scene.host + "' '" +
                                    scene.caFile + "' '" + search.keyword + "'";
        FILE* probe = popen(command.c_str(), "r");
        int records = 0;
        long growth = 0;
        const bool read = probe && std::fscanf(probe, "%d %ld", &records, &growth) == 2;
        if (probe)
            pclose(probe);
        if (!read || records != search.listed) {
            g_failed = true;
            state.SkipWithError("the probe did not list the corners it should");
            return;
        }
        g_bodyMb = double(scene.bodyBytes) / 1e6;
        g_ratios[which] = double(growth) / double(scene.bodyBytes);
        state.counters["body_MB"] = g_bodyMb;
        state.counters["peak_MB"] = double(growth) / 1e6;
        state.counters["peak_over_body"] = g_ratios[which];
    }
}
BENCHMARK(BM_FetchAndSearchPeakMemory)
    ->DenseRange(0, int(std::size(kSearches)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == kProbeFlag)
        return Probe(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool overLimit = false;
    for (size_t i = 0; i < std::size(kSearches); ++i) {
        if (g_ratios[i] > 0) {
            std::printf("fetch + search of a %.1f MB body, %s: peak growth %.2fx the body (limit %.0fx)\n",
                        g_bodyMb, kSearches[i].what, g_ratios[i], kLimit);
        }
        overLimit = overLimit || g_ratios[i] >= kLimit;
    }
    return g_failed || overLimit ? 1 : 0;
}
