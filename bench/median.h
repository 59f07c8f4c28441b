#pragma once

// The median of several timed runs, and the summary of a set of timings,
// for benchmarks that set their figure beside a peer's timed the same way.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

// The median of `runs` runs of `work`, in seconds.
inline double MedianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Timings summed up: median, worst, 95th percentile and best.
struct TFigures {
    double median = 0, worst = 0, p95 = 0, best = 0;
};

inline TFigures Summarise(std::vector<double> times) {
    if (times.empty()) return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), times[(times.size() * 95) / 100], times.front()};
}

}  // namespace bench
