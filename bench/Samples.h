#pragma once
// Samples timed by hand, reported as the benchmark's counters: their median and spread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// The sample at fraction p of the way from the least (0) to the most (1), the nearer one below; 0 for no
// samples.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The median, least and most of samples (seconds) as millisecond counters named prefix + "median_ms",
// "min_ms" and "max_ms"; the median in milliseconds.
inline double SetSpread(benchmark::State& state, const std::vector<double>& samples,
                        const std::string& prefix = "") {
    const double medianMs = Percentile(samples, 0.5) * 1000;
    state.counters[prefix + "median_ms"] = medianMs;
    state.counters[prefix + "min_ms"] = Percentile(samples, 0) * 1000;
    state.counters[prefix + "max_ms"] = Percentile(samples, 1) * 1000;
    return medianMs;
}

}  // namespace bench
