#pragma once

// The median of several timed runs, for benchmarks that set their figure
// beside a peer's timed the same way.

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

}  // namespace bench
