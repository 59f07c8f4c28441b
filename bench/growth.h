#pragma once

// Timing for the benchmarks that show how work grows with its input: each
// runs at a size n and at 8n, and the ratio of the times is about 8 for
// linear work (a little more for n log n or when the larger input outgrows
// the caches, 23 for n times its square root, 64 for quadratic work).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace bench {

// The best of `runs` runs of `work` in milliseconds, `prepare` run untimed
// before each: a busy machine only ever adds time.
inline double BestMs(int runs, const std::function<void()>& work,
                     const std::function<void()>& prepare = {}) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        if (prepare) prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// `make(size)` prepares the input outside the timing and gives the work;
// prints the two sizes, their times and the ratio on one line.
inline void ReportGrowth(const char* what, const char* unit, int n, int runs,
                         const std::function<std::function<void()>(int)>& make) {
    const double small = BestMs(runs, make(n));
    const double large = BestMs(runs, make(8 * n));
    std::printf("%-36s %7d and %7d %-8s: %9.2f ms, %9.2f ms: %5.1f times\n", what, n, 8 * n, unit,
                small, large, large / small);
    std::fflush(stdout);
}

}  // namespace bench
