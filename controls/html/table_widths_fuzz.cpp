// The column width distributor over arbitrary minima, maxima, shares and
// wanted widths: under the sanitizers no division by zero and no
// overflow, and a table WIDTH always filled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "controls/html/table_widths.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const auto word = [&](size_t i) {
        int32_t v = 0;
        std::memcpy(&v, data + i, sizeof v);
        return v;
    };
    const int32_t wanted = word(0);
    html::TColumnFigures f;
    for (size_t i = 4; i + 12 <= size && f.Min.size() < 201; i += 12) {
        f.Min.push_back(word(i));
        f.Max.push_back(word(i + 4));
        f.Percent.push_back(word(i + 8));
    }
    (void)html::DistributeClassic(f, wanted, (size & 1) != 0);
    (void)html::DistributeShares(f, wanted);
    const auto w = html::DistributeWithPercent(f, wanted);
    int64_t sumMin = 0, sum = 0;
    for (int32_t m : f.Min) sumMin += m > 0 ? m : 0;
    for (int32_t x : w) sum += x;
    if (!w.empty() && sumMin < wanted && sum != wanted) std::abort();
    serplow::fuzz::ReachedEnd();
    return 0;
}
