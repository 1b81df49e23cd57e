// The record walk over generated new-arrivals documents of 1,000 to 100,000 corners.
//
// What to look at: per_record of BM_Walk must stay flat from 1,000 to 100,000 records (the walk is linear),
// and BM_WalkVsDom's ratio (a full walk of the 100,000-record text over a RapidJSON DOM parse of the same
// text, both timed in the same iterations) must stay at or below 2. The summary after the table prints both
// figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include <QString>

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include "catalogue/JsonIterator.h"
#include "catalogue/RecordWalk.h"

namespace {

// A new-arrivals document shaped like the service's: ten members per corner in the service's order.
std::string MakeNewArrivals(int records) {
    static const char* const titles[] = {
        "大相撲中継",         "マイあさ！",         "ラジオ英会話", "英会話タイムトライアル",
        "まいにちフランス語", "ニュース・天気予報", "らじる文庫",   "NHKジャーナル"};
    static const char* const corners[] = {"",       "ワールドリポート", "健康ライフ",
                                          "入門編", "応用編",           "19時のニュース"};
    std::string s;
    s.reserve(size_t(records) * 420 + 32);
    s += R"({"corners":[)";
    for (int i = 0; i < records; ++i) {
        const std::string id = std::to_string(1000 + i);
        const std::string site =
            "S" + std::to_string(100000000 + i * 7);  // ten characters, like "RQQV1NLXQN"
        const std::string day = std::to_string(10 + i % 18);
        if (i > 0)
            s += ',';
        s += R"({"id":)" + id;
        s += R"(,"title":")" + std::string(titles[i % 8]) + ' ' + std::to_string(i) + '"';
        s += R"(,"radio_broadcast":")" + std::string(i % 3 ? "R1" : "R2") + '"';
        s += R"(,"corner_name":")" + std::string(corners[i % 6]) + '"';
        s += R"(,"onair_date":"2026年12月)" + day + R"(日(日)放送")";
        s += R"(,"thumbnail_url":"https://www.nhk.or.jp/radioondemand/json/)" + site + "/img/corner/box_" +
             id + R"(_thumbnail.jpg")";
        s += R"(,"series_site_id":")" + site + '"';
        s += R"(,"corner_site_id":")" + std::string(i % 4 ? "01" : "13") + '"';
        s += R"(,"started_at":"2026-12-)" + day + R"(T06:45:00+09:00")";
        s += R"(,"corner_original":)" + std::string(i % 5 ? "true" : "false") + '}';
    }
    s += "]}";
    return s;
}

const QString& Document(int records) {
    static std::map<int, QString> cache;
    auto it = cache.find(records);
    if (it == cache.end())
        it = cache.emplace(records, QString::fromStdString(MakeNewArrivals(records))).first;
    return it->second;
}

// What a corner search asks of each record: position 1 as an integer, the title (2) and the two ids (7, 8) as
// text. Answers how many records were walked.
int WalkLikeASearch(const QString& text) {
    kanorive::JsonIterator it(text);
    int position = 0;
    int records = 0;
    qsizetype chars = 0;
    kanorive::WalkRecords(
        it, QStringLiteral("corners["),
        [&](kanorive::JsonIterator& i, int) {
            switch (++position) {
                case 1:
                    benchmark::DoNotOptimize(i.AsInteger());
                    break;
                case 2:
                case 7:
                case 8:
                    chars += i.AsString().size();
                    break;
                default:
                    break;
            }
        },
        [&](kanorive::JsonIterator&, int) {
            position = 0;
            ++records;
        });
    benchmark::DoNotOptimize(chars);
    return records;
}

void DomParse(const QString& text) {
    rapidjson::GenericDocument<rapidjson::UTF16<char16_t>> doc;
    // The NUL-terminated overload: 1.1.0's length-taking one only takes 8-bit text.
    doc.Parse(reinterpret_cast<const char16_t*>(text.utf16()));
    if (doc.HasParseError() || doc[u"corners"].Size() == 0)
        std::abort();
    benchmark::DoNotOptimize(doc);
}

void BM_Walk(benchmark::State& state) {
    const int records = int(state.range(0));
    const QString& text = Document(records);
    for (auto _ : state) {
        if (WalkLikeASearch(text) != records)
            state.SkipWithError("wrong number of records");
    }
    state.counters["per_record"] = benchmark::Counter(
        records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_Walk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.3);

void BM_DomParse(benchmark::State& state) {
    const QString& text = Document(int(state.range(0)));
    for (auto _ : state)
        DomParse(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_DomParse)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.3);

// Walk and DOM parse timed in the same iterations, so that a busy machine slows both alike.
void BM_WalkVsDom(benchmark::State& state) {
    const QString& text = Document(int(state.range(0)));
    using Clock = std::chrono::steady_clock;
    Clock::duration walk{}, dom{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WalkLikeASearch(text);
        const auto t1 = Clock::now();
        DomParse(text);
        const auto t2 = Clock::now();
        walk += t1 - t0;
        dom += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["walk_ms"] = std::chrono::duration<double, std::milli>(walk).count() / n;
    state.counters["dom_ms"] = std::chrono::duration<double, std::milli>(dom).count() / n;
    state.counters["ratio"] = double(walk.count()) / double(dom.count());
}
BENCHMARK(BM_WalkVsDom)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4);

long ProcStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

constexpr const char* kMemoryProbe = "--memory-probe";

// Run in a process of its own (the heap of the other benchmarks would hide the growth): the peak growth of
// decoding a 10 MB UTF-8 body and walking it, over the body's size. The fetch's own buffers are not in it.
int MemoryProbe() {
    const std::string body = MakeNewArrivals(10 * 1000 * 1000 / 420);
    const long before = ProcStatusKb("VmRSS:");
    {
        const QString text = QString::fromUtf8(body.data(), qsizetype(body.size()));
        WalkLikeASearch(text);
    }
    const long peak = ProcStatusKb("VmHWM:");
    std::printf("%zu %ld\n", body.size(), (peak - before) * 1024);
    return 0;
}

void BM_PeakMemory10MB(benchmark::State& state) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no /proc/self/exe");
        return;
    }
    for (auto _ : state) {
        FILE* probe = popen((std::string("'") + self + "' " + kMemoryProbe).c_str(), "r");
        size_t body = 0;
        long grown = 0;
        const bool read = probe && std::fscanf(probe, "%zu %ld", &body, &grown) == 2;
        if (probe)
            pclose(probe);
        if (!read || body == 0) {
            state.SkipWithError("memory probe failed");
            return;
        }
        state.counters["body_MB"] = double(body) / 1e6;
        state.counters["peak_over_body"] = double(grown) / double(body);
    }
}
BENCHMARK(BM_PeakMemory10MB)->Iterations(1)->Unit(benchmark::kMillisecond);

// Prints the two acceptance figures after the table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            auto counter = run.counters.find("per_record");
            if (counter != run.counters.end())
                perRecord_[name] = counter->second.value;
            counter = run.counters.find("ratio");
            if (counter != run.counters.end())
                ratio_ = counter->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto small = perRecord_.find("BM_Walk/1000/min_time:0.300");
        const auto large = perRecord_.find("BM_Walk/100000/min_time:0.300");
        if (small != perRecord_.end() && large != perRecord_.end() && small->second > 0) {
            std::printf(
                "walk time per record: %.1f ns at 1,000 records, %.1f ns at 100,000: x%.2f (limit 1.5)\n",
                small->second * 1e9, large->second * 1e9, large->second / small->second);
        }
        if (ratio_ > 0)
            std::printf("full walk / DOM parse of 100,000 records: %.2f (limit 2)\n", ratio_);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> perRecord_;
    double ratio_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kMemoryProbe)
        return MemoryProbe();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
