// Trial layouts of the toolbar library's views (plain data, no window): a
// 500-item popup with separators every ten items and a max height that
// scrolls it, and a 40-item toolbar that wraps and has a chevron. The aim
// for a 40-item trial layout is under 50 microseconds.
//
//   cmake --build build/release --target toolbar_layout_bench
//   build/release/bench/toolbar_layout_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "controls/toolbar/items/barlayout.h"

namespace {

std::vector<toolbar::TBarLayoutInput> Viewers(int count, bool toolbarSize) {
    std::vector<toolbar::TBarLayoutInput> in(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& v = in[static_cast<size_t>(i)];
        v.ToolbarSize = toolbarSize;
        if (i % 10 == 9) {
            v.Kind = toolbar::TBarViewerKind::Separator;
            v.Style = toolbar::styleSeparator;
        }
    }
    return in;
}

void Run(benchmark::State& state, const std::vector<toolbar::TBarLayoutInput>& in,
         const toolbar::TBarLayoutParams& params) {
    const auto measure = [](int index) { return gui::TSize{40 + index % 7 * 9, 22}; };
    for (auto _ : state) {
        toolbar::TBarLayoutResult r = toolbar::LayoutViewers(in, params, {}, 0, measure);
        benchmark::DoNotOptimize(r);
    }
}

void PopupOf500(benchmark::State& state) {
    toolbar::TBarLayoutParams p;
    p.MaxHeight = 700;
    Run(state, Viewers(500, false), p);
}
BENCHMARK(PopupOf500)->Unit(benchmark::kMicrosecond);

void ToolbarOf40(benchmark::State& state) {
    auto in = Viewers(41, true);
    in.back().Kind = toolbar::TBarViewerKind::Chevron;
    toolbar::TBarLayoutParams p;
    p.IsToolbar = true;
    p.HasChevronItem = true;
    p.ChevronSize = 12;
    p.ChevronOffset = 1200;
    p.WrapOffset = 800;
    Run(state, in, p);
}
BENCHMARK(ToolbarOf40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
