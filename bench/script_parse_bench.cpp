// Time to turn the 500-line engine-like script (bench/data/engine_like.pas)
// into the intermediate form, grammar selection included, as every
// compilation of a search does; beside it, from the same run, the median
// CPU time of Lua 5.4 compiling the same script in Lua
// (bench/data/engine_like.lua) whole, and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "script/compile_site.h"
#include "script/il_parser.h"
#include "script/pascalscript_grammar.h"

namespace {

namespace fs = std::filesystem;

class BenchSite : public script::CompileSite {
  public:
    script::CompileErrors& Errors() override { return errors_; }
    bool GetUnitText(const std::string&, std::string&) override { return true; }

  private:
    script::CompileErrors errors_;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Lua's median compile of the script's twin, in microseconds; 0 when Lua is
// not there.
double LuaCompileMicroseconds() {
    const fs::path dir(SCRIPT_BENCH_DIR);
    const std::string command = "lua5.4 " + (dir / "script_peers" / "workloads.lua").string() +
                                " compile " + (dir / "data" / "engine_like.lua").string() +
                                " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    double ms = 0;
    long long lines = 0;
    const bool parsed = std::fscanf(pipe, "%lf %lld", &ms, &lines) == 2;
    return pclose(pipe) == 0 && parsed ? ms * 1000 : 0;
}

void BM_ParseEngineScript(benchmark::State& state) {
    script::RegisterPascalScriptGrammar();
    const std::string text = ReadFile(fs::path(SCRIPT_BENCH_DIR) / "data" / "engine_like.pas");
    int lines = 0;
    for (char c : text) lines += c == '\n';
    std::string joined;
    const std::string_view source = script::JoinedLines(text, joined);
    BenchSite site;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        script::TscILParser parser(site);
        parser.SelectGrammar("PascalScript");
        if (!parser.BuildIntermediate(source)) {
            state.SkipWithError(
                (site.Errors().ErrorMessage + " at " + site.Errors().ErrorPosition).c_str());
            break;
        }
        benchmark::DoNotOptimize(parser.Form());
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count() /
        double(state.iterations());
    state.counters["lines"] = lines;
    const double lua = LuaCompileMicroseconds();
    state.counters["lua5.4_us"] = lua;
    // Our parse against Lua's whole compile.
    if (lua > 0) state.counters["ratio_to_lua"] = us / lua;
}
BENCHMARK(BM_ParseEngineScript)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
