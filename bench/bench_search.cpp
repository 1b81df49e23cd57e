// The corner search against what an engineer would write instead, on the same UTF-8 body of 100,000 corners:
// decode, walk, read the members the search reads (every title; the two ids of a match), test the keyword,
// keep the matches. The yardsticks read the UTF-8 bytes with simdjson On-Demand and with RapidJSON's DOM, and
// test the keyword with PCRE2 compiled once (with machine code), as Kanorive does.
//
// Kanorive's decoder asks the kernel for large pages under the text it fills; QString::fromUtf8 and
// simdjson's padded copy do not. Where page faults are dear (virtual machines) most of the first search's
// lead comes from that, so read the first-search and decoder figures with it in mind; the repeated search has
// no such help.
//
// Every iteration runs every contender once, in turn, so a busy machine slows them alike. Each figure after
// the table is the ratio of the fastest runs, with the range of the per-iteration ratios beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QString>

#include <rapidjson/document.h>
#include <simdjson.h>

#include "bench/NewArrivals.h"
#include "bench/Report.h"
#include "json/TextDecoder.h"
#include "net/HttpClient.h"
#include "window/CatalogueState.h"
#include "window/CornerSearch.h"

namespace {

using kanorive::bench::ListView;
using kanorive::bench::PrintRatio;
using kanorive::bench::Time;

constexpr int kRecords = 100000;
// libcurl hands the body over in pieces of at most this size.
constexpr size_t kPieceBytes = 16384;

const std::string& Body() {
    static const std::string body = kanorive::bench::MakeNewArrivals(kRecords);
    return body;
}

// The keyword as the yardsticks use it: UTF-8, compiled once, with the search's options.
class Pattern {
public:
    explicit Pattern(std::string_view keyword) {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(keyword.data()), keyword.size(),
                              PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, context);
        pcre2_compile_context_free(context);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~Pattern() {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool Matches(std::string_view title) const {
        return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(title.data()), title.size(), 0, PCRE2_NOTEMPTY,
                           data_, nullptr) >= 0;
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
};

struct Corner {
    std::string title;
    std::string siteId;
    std::string cornerSiteId;
};

size_t SimdjsonSearch(simdjson::ondemand::parser& parser, const simdjson::padded_string& json,
                      const Pattern& pattern, std::vector<Corner>& found) {
    found.clear();
    simdjson::ondemand::document doc = parser.iterate(json);
    for (simdjson::ondemand::object record : doc["corners"].get_array()) {
        Corner corner;
        bool matched = false;
        for (simdjson::ondemand::field member : record) {
            const std::string_view key = member.unescaped_key();
            if (key == "title") {
                const std::string_view title = member.value().get_string();
                matched = pattern.Matches(title);
                if (matched) {
                    corner.title = title;
                }
            } else if (matched && key == "series_site_id") {
                corner.siteId = std::string_view(member.value().get_string());
            } else if (matched && key == "corner_site_id") {
                corner.cornerSiteId = std::string_view(member.value().get_string());
            }
        }
        if (matched) {
            found.push_back(std::move(corner));
        }
    }
    return found.size();
}

size_t RapidJsonSearch(const std::string& body, const Pattern& pattern, std::vector<Corner>& found) {
    found.clear();
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    if (doc.HasParseError()) {
        return 0;
    }
    for (const auto& record : doc["corners"].GetArray()) {
        Corner corner;
        bool matched = false;
        for (const auto& member : record.GetObject()) {
            const std::string_view key(member.name.GetString(), member.name.GetStringLength());
            if (key == "title") {
                const std::string_view title(member.value.GetString(), member.value.GetStringLength());
                matched = pattern.Matches(title);
                if (matched) {
                    corner.title = title;
                }
            } else if (matched && key == "series_site_id") {
                corner.siteId.assign(member.value.GetString(), member.value.GetStringLength());
            } else if (matched && key == "corner_site_id") {
                corner.cornerSiteId.assign(member.value.GetString(), member.value.GetStringLength());
            }
        }
        if (matched) {
            found.push_back(std::move(corner));
        }
    }
    return found.size();
}

QByteArray Decode(const std::string& body) {
    kanorive::TextDecoder decoder;
    decoder.Reserve(qint64(body.size()));
    for (size_t at = 0; at < body.size(); at += kPieceBytes) {
        decoder.Feed(QByteArrayView(body.data() + at, qsizetype(std::min(kPieceBytes, body.size() - at))));
    }
    return decoder.Finish();
}

// The search as the window runs it, with the view's own work kept to a plain list.
struct KanoriveSearch {
    kanorive::TlsTransport tls;
    kanorive::TrafficLog log;
    kanorive::HttpClient http{&tls, &log};
    kanorive::CatalogueState state;
    ListView view;

    KanoriveSearch() { view.keyword = QString::fromUtf8(kanorive::bench::kQuarterKeyword); }

    size_t First(const std::string& body) {
        state = kanorive::CatalogueState();
        state.NewArrivalsJson = kanorive::JsonText(Decode(body));
        state.NewArrivalsLoaded = true;
        return Repeated();
    }
    size_t Repeated() {
        kanorive::SearchCorners(state, http, view);
        return view.titles.size();
    }
};

void BM_SearchSideBySide(benchmark::State& state) {
    const std::string& body = Body();
    const Pattern pattern(kanorive::bench::kQuarterKeyword);
    KanoriveSearch kanorive;
    simdjson::ondemand::parser parser;
    const simdjson::padded_string held(body);
    std::vector<Corner> found;
    for (auto _ : state) {
        size_t counts[6] = {};
        Time(
            "kanorive_first", [&] { return kanorive.First(body); }, &counts[0]);
        Time(
            "kanorive_repeated", [&] { return kanorive.Repeated(); }, &counts[1]);
        Time(
            "simdjson_first",
            [&] {
                const simdjson::padded_string json(body);  // the padding simdjson needs is a copy of the body
                return SimdjsonSearch(parser, json, pattern, found);
            },
            &counts[2]);
        Time(
            "simdjson_repeated", [&] { return SimdjsonSearch(parser, held, pattern, found); }, &counts[3]);
        Time(
            "rapidjson_first", [&] { return RapidJsonSearch(body, pattern, found); }, &counts[4]);
        Time(
            "kanorive_decoder", [&] { return size_t(Decode(body).size()); }, &counts[5]);
        size_t fromUtf8 = 0;
        Time(
            "qt_fromUtf8",
            [&] { return size_t(QString::fromUtf8(body.data(), qsizetype(body.size())).size()); }, &fromUtf8);
        if (counts[0] != counts[2] || counts[1] != counts[2] || counts[3] != counts[2] ||
            counts[4] != counts[2] || counts[0] != size_t(kRecords / 4)) {
            state.SkipWithError("the contenders found different corners");
            return;
        }
    }
}
BENCHMARK(BM_SearchSideBySide)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d corners, %.1f MB of UTF-8; fastest runs, and each iteration's ratio:\n", kRecords,
                double(Body().size()) / 1e6);
    PrintRatio("first search / simdjson On-Demand", "kanorive_first", "simdjson_first");
    PrintRatio("first search / RapidJSON DOM", "kanorive_first", "rapidjson_first");
    PrintRatio("repeated search / simdjson On-Demand", "kanorive_repeated", "simdjson_repeated");
    PrintRatio("text decoder / QString::fromUtf8", "kanorive_decoder", "qt_fromUtf8");
    std::fflush(stdout);
    return 0;
}
