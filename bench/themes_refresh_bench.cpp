// RefreshColors of "OfficeXP": the whole colour table recomputed from the
// system colours, as on every change of colour scheme. No peer.

#include <benchmark/benchmark.h>

#include "controls/toolbar/themes/themeofficexp.h"

namespace {

void BM_OfficeXPRefreshColors(benchmark::State& state) {
    toolbar::TThemeEnvironment& env = toolbar::ThemeEnv();
    env.SysColors = toolbar::ClassicSystemColors();
    toolbar::TBarXOfficeXPTheme theme("OfficeXP");
    for (auto _ : state) {
        theme.RefreshColors();
        benchmark::DoNotOptimize(theme.Colors());
    }
}
BENCHMARK(BM_OfficeXPRefreshColors)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
