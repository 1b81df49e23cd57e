#pragma once

// How the benchmarks time contenders side by side and report their ratios.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kanorive::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Per contender, the milliseconds of each of its runs, in the order run.
inline std::map<std::string, std::vector<double>>& Timings() {
    static std::map<std::string, std::vector<double>> timings;
    return timings;
}

// Runs `work` once under the contender's name, keeps its time and returns it in milliseconds; `answer` gets
// what the work found, for checking that the contenders agree.
inline double Time(const std::string& name, const std::function<std::size_t()>& work, std::size_t* answer) {
    const auto start = std::chrono::steady_clock::now();
    *answer = work();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Timings()[name].push_back(ms);
    return ms;
}

// Prints the ratio of two contenders' fastest runs, with the range of the ratios run by run beside it (both
// ran once in every iteration, so a busy machine slows them alike). Returns the ratio; 0 when either has no
// runs or their counts differ.
inline double PrintRatio(const char* what, const std::string& ours, const std::string& theirs) {
    const std::vector<double>& a = Timings()[ours];
    const std::vector<double>& b = Timings()[theirs];
    if (a.empty() || a.size() != b.size()) {
        return 0;
    }
    double low = 1e300;
    double high = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        low = std::min(low, a[i] / b[i]);
        high = std::max(high, a[i] / b[i]);
    }
    const double bestA = *std::min_element(a.begin(), a.end());
    const double bestB = *std::min_element(b.begin(), b.end());
    std::printf("%-44s %7.1f ms / %7.1f ms = %5.2f  (iterations %.2f-%.2f)\n", what, bestA, bestB,
                bestA / bestB, low, high);
    return bestA / bestB;
}

}  // namespace kanorive::bench
