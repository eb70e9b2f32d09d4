// Summaries of repeated timings for the benchmark programs that print their
// own tables: the median and the worst of a list of milliseconds.
//
//   const Figures f = figures_of(samples);
//   std::printf("%.2f / %.2f ms\n", f.median, f.worst);
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvan::bench {

struct Figures {
    double median = 0;
    double worst = 0;
    std::size_t count = 0;
};

[[nodiscard]] inline double median_of(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[nodiscard]] inline Figures figures_of(const std::vector<double>& values) {
    if (values.empty()) return {};
    return {median_of(values), *std::max_element(values.begin(), values.end()), values.size()};
}

// "met" or "MISSED", for a figure against its upper bound.
[[nodiscard]] inline const char* verdict(double value, double target) { return value < target ? "met" : "MISSED"; }

}  // namespace orvan::bench
