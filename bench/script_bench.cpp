// The script engine against its peers, measured in the same run on the
// same five workloads: a 10-million-iteration integer loop, the same count
// of small remainders added to an Integer (s := s + i mod 7), recursive
// Fib(30), extracting the links of a 266 KB result page 50 times with
// Pos/Copy/Delete, and building such a page from 2,000 pieces appended to a
// growing text and scanning it, 50 times. The peers are Lua 5.4 (lua5.4,
// which joins the pieces with table.concat), CPython (/usr/bin/python3,
// str +=) and Free Pascal (fpc -O2); each runs its own copy of the
// workloads (bench/script_peers) in a process of its own and reports the
// time of the work alone. Lua, the peer every aim is set against, runs
// paired with the engine: five pairs for each workload, the engine and Lua
// running by turns within a pair, so that both meet the same load, each
// timed as the CPU time of its work (Lua's os.clock). Also the time to compile a
// 500-line engine-like script (bench/data/engine_like.pas) beside Lua's
// compile of the same script in Lua (engine_like.lua), the time to compile
// programs of 2k, 8k and 32k declared names beside Lua's compile of the
// same declarations, each in a process of its own (the cost per name
// should stay about the same), and
// how long Stop takes to end a run busy in long built-in functions. The
// measurements run on one processor, the peers' with the engine's, and the
// machine's load is printed at the start and at the end.
//
// Prints each figure and its ratio to Lua. Build without sanitizers, in
// Release, for figures that mean anything:
//   tools/configure.sh release
//   cmake --build build/release --target script_bench && build/release/bench/script_bench
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loadavg.h"
#include "runtime/exceptions.h"
#include "runtime/variant.h"
#include "script/init.h"
#include "script/items.h"
#include "script/script.h"

namespace {

namespace fs = std::filesystem;
using runtime::Variant;

constexpr int kRuns = 3;         // CPython's and fpc's figures are the best of this many runs
constexpr int kPairs = 5;        // pairs of the engine and Lua
constexpr int kRunsPerPair = 3;  // runs of each side in a pair, by turns
constexpr int kWarmUpRuns = 3;
constexpr int kCompileRuns = 200;         // the compile's figure is their median
constexpr int kDeclarationRounds = 5;     // in one process
constexpr int kDeclarationProcesses = 3;  // of each size
constexpr size_t kPageSize = 266 * 1024;
constexpr double kCompileAimMs = 1.0;
// The compile's cost per name at 32k names within this many times its cost
// at 2k.
constexpr double kPerNameGrowthAim = 1.5;

// The workloads of the engine and its peers, and the engine-like script,
// beside this file.
fs::path BenchDir() {
    return fs::path(SCRIPT_BENCH_DIR);
}

struct Workload {
    const char* name;  // the peers' argument
    const char* label;
    const char* function;  // in workloads.pas
    double luaAim;         // the engine within this many times Lua's time
    double pythonAim;      // and within this many times CPython's
};

constexpr std::array<Workload, 5> kWorkloads{{
    {"loop", "loop, 10M iterations", "Loop", 2, 1},
    {"sum", "sum of i mod 7, 10M", "Sum", 2, 1},
    {"fib", "Fib(30)", "Fib", 5, 0.8},
    {"scan", "page scan, 266 KB x 50", "Scan", 2, 1},
    {"build", "page build, 2000 x 50", "Build", 2, 1},
}};

// Names declared by the programs whose compile time is measured.
constexpr std::array<int, 3> kDeclarationCounts{2000, 8000, 32000};
constexpr double kStopAimMs = 100;

struct Peer {
    const char* label;
    // The command line of one run, without the workload and page arguments;
    // empty when the peer is not available.
    std::string command;
};

struct Figure {
    double ms = 0;
    int64_t checksum = 0;
};

// ---- the result page ------------------------------------------------------------

// A fixed pseudo-random sequence, so every run scans the same page.
class Lcg {
  public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Next(uint32_t bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }

  private:
    uint32_t state_;
};

constexpr const char* kWords[] = {
    "rank",     "search", "engine", "site",   "keyword", "result",   "page",  "position",
    "web",      "online", "free",   "best",   "guide",   "tools",    "check", "tracker",
    "optimize", "google", "review", "market", "service", "software", "home",  "news",
};

std::string Words(Lcg& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += kWords[rng.Next(std::size(kWords))];
    }
    return out;
}

// A page of the size and shape engine scripts parse: a head full of style
// and script, a navigation bar, 100 results each with its result, cache and
// similar-pages links, pagination, and trailing script.
std::string MakeResultPage() {
    Lcg rng(2007);
    std::string head =
        "<!doctype html><html><head><meta http-equiv=\"content-type\" "
        "content=\"text/html; charset=ISO-8859-1\"><title>rank tracker - Search</title><style>";
    for (int i = 0; i < 400; ++i)
        head += ".c" + std::to_string(i) + "{margin:" + std::to_string(rng.Next(20)) +
                "px;color:#" + std::to_string(100000 + rng.Next(899999)) + "}";
    head += "</style>";

    std::string body = "<body><div id=\"gbar\">";
    for (int i = 0; i < 12; ++i)
        body += "<a href=\"http://www.example-search.com/" + Words(rng, 1) +
                "?hl=en\" class=\"gb1\">" + Words(rng, 1) + "</a> ";
    body += "</div><div id=\"res\"><ol>";
    for (int i = 1; i <= 100; ++i) {
        const std::string host = "www." + Words(rng, 1) + std::to_string(i) + ".example.com";
        const std::string url = "http://" + host + "/" + Words(rng, 1) + "/" + Words(rng, 1) + "-" +
                                std::to_string(rng.Next(10000)) + ".html";
        body += "<li class=\"g\"><div class=\"g\"><h3 class=\"r\"><a href=\"" + url +
                "\" class=\"l\" onmousedown=\"return rwt(this,'','','res','" + std::to_string(i) +
                "','AFQjCN','')\">" + Words(rng, 6) + " <em>" + Words(rng, 1) + "</em></a></h3>";
        body += "<div class=\"s\"><span class=\"st\">" + Words(rng, 40) + " <b>...</b> " +
                Words(rng, 12) + "</span><br><cite>" + host + "/" + Words(rng, 1) +
                "</cite> - <span class=\"gl\"><a href=\"http://webcache.example-search.com/"
                "search?q=cache:" +
                std::to_string(rng.Next(100000000)) + ":" + host + "&amp;hl=en\">Cached</a> - " +
                "<a href=\"/search?hl=en&amp;q=related:" + host + "/\">Similar</a></span>" +
                "</div></div></li>";
    }
    body += "</ol></div><div id=\"foot\"><table id=\"nav\"><tr>";
    for (int i = 1; i <= 10; ++i)
        body += "<td><a href=\"/search?q=rank+tracker&amp;start=" + std::to_string(i * 10) + "\">" +
                std::to_string(i + 1) + "</a></td>";
    body += "</tr></table></div>";

    // Script fills the page up to its size, half in the head, half at the end.
    const std::string open = "<script>", endHead = "</script></head>",
                      endPage = "</script></body></html>";
    const size_t fill =
        kPageSize - head.size() - body.size() - 2 * open.size() - endHead.size() - endPage.size();
    std::string script;
    while (script.size() < fill)
        script += "var " + Words(rng, 1) + std::to_string(rng.Next(1000)) +
                  "=function(a,b){return a." + Words(rng, 1) + "(b)||" +
                  std::to_string(rng.Next(100)) + "};";
    script.resize(fill);
    const size_t half = script.size() / 2;
    return head + open + script.substr(0, half) + endHead + body + open + script.substr(half) +
           endPage;
}

// ---- timing ---------------------------------------------------------------------

// The CPU time of the calling thread, in milliseconds: what Lua's os.clock
// tells of its single-threaded process, so that a pair compares like with
// like, and time the thread waits for a core on a busy machine counts for
// neither.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <typename F>
double CpuMillisecondsOf(F&& work) {
    const double start = ThreadCpuMs();
    work();
    return ThreadCpuMs() - start;
}

// The pages the process has touched for the first time so far.
long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <typename F>
double MillisecondsOf(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The value that `share` of the values are at most: 0.5 the median, 0.9 the
// value nine in ten stay within.
double Quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double Median(std::vector<double> values) {
    return Quantile(std::move(values), 0.5);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Keeps the process on the processor it runs on, and the peers it starts
// with it, for its life: the engine and a peer then meet the same load (a
// sibling thread of the core busy, say) instead of whatever load their
// processors happen to have, which made a pair now and then read half as
// fast again on one side.
class CpuPin {
  public:
    CpuPin() {
        const int cpu = sched_getcpu();
        if (cpu < 0 || sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~CpuPin() {
        if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    CpuPin(const CpuPin&) = delete;
    CpuPin& operator=(const CpuPin&) = delete;

  private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};

// ---- the engine -----------------------------------------------------------------

// The time of a compile of the engine-like script: CPU and wall-clock
// medians of many compiles, their wall-clock mean, and the CPU time nine
// compiles in ten stay within.
struct CompileFigures {
    double cpuMedian = 0;
    double cpuNineInTen = 0;
    double wallMedian = 0;
    double wallMean = 0;
};

class Engine {
  public:
    explicit Engine(const std::string& page) : page_(page) {
        script::init();
        script::TscScript* global = script::GlobalScript();
        global->DeclareMethodEx(
            "function DownloadURL(const URL: string): string",
            [this](runtime::TObject*, const runtime::TClassInfo*, const std::string&,
                   script::TscMethodHelper&) { return Variant(page_); });
        global->DeclareMethodEx(
            "procedure AddLink(const URL, Title, Description: string; Position: Integer)",
            [this](runtime::TObject*, const runtime::TClassInfo*, const std::string&,
                   script::TscMethodHelper&) {
                ++links_;
                return Variant();
            });
        workloads_.ParentScript = global;
        Compile(workloads_, ReadFile(BenchDir() / "script_peers" / "workloads.pas"));
        workloads_.Execute();
    }
    ~Engine() { script::shutdown(); }

    // Runs first, untimed: the program runs scripts all day, and the first
    // runs in a fresh process pay for the allocator settling on the page's
    // large blocks (the first page scans take up to twice as long).
    void WarmUp(const Workload& w) {
        const Variant args = Arguments(w);
        for (int run = 0; run < kWarmUpRuns; ++run) workloads_.CallScriptFunction(w.function, args);
    }

    // One timed run, in CPU time.
    Figure Run(const Workload& w) {
        const Variant args = Arguments(w);
        Variant result;
        const double ms =
            CpuMillisecondsOf([&] { result = workloads_.CallScriptFunction(w.function, args); });
        return {ms, result.AsInt64()};
    }

    // Compiles of the engine-like script, and how many links its search
    // finds on the page (a check that it is a working script, not only a
    // compiling one).
    CompileFigures Compiles(int& links) {
        const std::string text = ReadFile(BenchDir() / "data" / "engine_like.pas");
        script::TscScript engine;
        engine.ParentScript = script::GlobalScript();
        Compile(engine, text);
        // The time of Compile alone: freeing the previous program is not part of it.
        std::vector<double> cpu, wall;
        for (int i = 0; i < kCompileRuns; ++i) {
            engine.Clear();
            const double cpuStart = ThreadCpuMs();
            wall.push_back(MillisecondsOf([&] { Compile(engine, text); }));
            cpu.push_back(ThreadCpuMs() - cpuStart);
        }
        engine.Execute();
        links_ = 0;
        engine.CallScriptFunction(
            "Search", Variant::ArrayOf({Variant("rank tracker"), Variant(int32_t{100})}));
        links = links_;
        double sum = 0;
        for (double ms : wall) sum += ms;
        return {Median(cpu), Quantile(cpu, 0.9), Median(wall), sum / double(wall.size())};
    }

    // A compile of a program declaring `count` variables in one list and
    // `count` procedures: its CPU time, and the pages the process touched
    // for the first time meanwhile (memory the allocator had handed back to
    // the system and takes again, each page cleared by the kernel).
    struct DeclarationsFigure {
        double ms = 0;
        long pageFaults = 0;
    };
    static DeclarationsFigure DeclarationsCompile(int count) {
        std::string text = "var\r\n";
        for (int i = 0; i < count; ++i)
            text += "  v" + std::to_string(i) + (i + 1 < count ? ",\r\n" : ": Integer;\r\n");
        for (int i = 0; i < count; ++i)
            text += "procedure P" + std::to_string(i) + "; begin v" + std::to_string(i) +
                    " := " + std::to_string(i) + " end;\r\n";
        text += "begin\r\nend.\r\n";
        script::TscScript program;
        program.ParentScript = script::GlobalScript();
        const long faultsBefore = MinorPageFaults();
        const double ms = CpuMillisecondsOf([&] { Compile(program, text); });
        return {ms, MinorPageFaults() - faultsBefore};
    }

    // How long Stop takes to end a run busy in long built-in functions:
    // the longest of a few such runs, each stopped from this thread once it
    // is under way.
    static double StopLatencyMs(bool verbose = false) {
        const char* bodies[] = {
            "while True do t := Uppercase(s);",
            "while True do i := Pos(Copy(s, 1, 1000000) + 'b', s);",
            "while True do begin t := s + s; t := '' end;",
            "while True do i := CompareText(s, t);",
        };
        double worst = 0;
        for (const char* body : bodies) {
            script::TscScript program;
            program.ParentScript = script::GlobalScript();
            Compile(program, std::string("var s, t: string; i: Integer;\r\nbegin\r\n"
                                         "  s := 'aa';\r\n  for i := 1 to 24 do s := s + s;\r\n"
                                         "  t := s + 'x';\r\n  ") +
                                 body + "\r\nend.\r\n");
            std::atomic<int64_t> endedNs{0};
            std::thread run([&] {
                try {
                    program.Execute();
                } catch (const script::EScriptStopped&) {
                }
                endedNs = std::chrono::steady_clock::now().time_since_epoch().count();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const auto stopped = std::chrono::steady_clock::now();
            program.Stop();
            run.join();
            const auto ended =
                std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(endedNs));
            const double ms = std::chrono::duration<double, std::milli>(ended - stopped).count();
            if (verbose) std::printf("  stop in %-55s %7.1f ms\n", body, ms);
            worst = std::max(worst, ms);
        }
        return worst;
    }

    static int LineCount(const fs::path& path) {
        const std::string text = ReadFile(path);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

  private:
    Variant Arguments(const Workload& w) const {
        if (w.name == std::string("loop") || w.name == std::string("sum"))
            return Variant::ArrayOf({Variant(int32_t{10000000})});
        if (w.name == std::string("fib")) return Variant::ArrayOf({Variant(int32_t{30})});
        return Variant::ArrayOf({Variant(page_), Variant(int32_t{50})});
    }

    static void Compile(script::TscScript& target, const std::string& text) {
        target.SetText(text);
        if (!target.Compile())
            throw runtime::Exception("compile error " + target.ErrorPosition + ": " +
                                     target.ErrorMessage);
    }

    const std::string& page_;
    script::TscScript workloads_;
    int links_ = 0;
};

// ---- the peers ------------------------------------------------------------------

bool CommandWorks(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// One run of a peer's command with the given arguments: its figure.
std::optional<Figure> RunPeerOnce(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    Figure figure;
    long long checksum = 0;
    const bool parsed = std::fscanf(pipe, "%lf %lld", &figure.ms, &checksum) == 2;
    figure.checksum = checksum;
    if (pclose(pipe) != 0 || !parsed) return std::nullopt;
    return figure;
}

// `script_bench --only declarations count` in a process of its own: the
// best of its rounds.
std::optional<Engine::DeclarationsFigure> DeclarationsInOwnProcess(int count) {
    const std::string command = "'" + fs::canonical("/proc/self/exe").string() +
                                "' --only declarations " + std::to_string(count);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    Engine::DeclarationsFigure figure;
    const bool parsed = std::fscanf(pipe, "compile %*d + %*d names %lf ms, %ld page faults",
                                    &figure.ms, &figure.pageFaults) == 2;
    if (pclose(pipe) != 0 || !parsed) return std::nullopt;
    return figure;
}

// One run of a peer, when it is available.
std::optional<Figure> RunPeerOnce(const Peer& peer, const std::string& arguments) {
    if (peer.command.empty()) return std::nullopt;
    return RunPeerOnce(peer.command + " " + arguments);
}

std::optional<Figure> RunPeer(const Peer& peer, const std::string& arguments) {
    if (peer.command.empty()) return std::nullopt;
    std::optional<Figure> best;
    for (int run = 0; run < kRuns; ++run) {
        const std::optional<Figure> figure = RunPeerOnce(peer.command + " " + arguments);
        if (!figure) return std::nullopt;
        if (!best || figure->ms < best->ms) best = figure;
    }
    return best;
}

std::vector<Peer> FindPeers(const fs::path& work) {
    const fs::path peers = BenchDir() / "script_peers";
    std::vector<Peer> found;
    const std::string lua = "lua5.4 " + (peers / "workloads.lua").string();
    found.push_back({"lua5.4", CommandWorks("lua5.4 -v") ? lua : ""});
    const std::string python = "/usr/bin/python3 " + (peers / "workloads.py").string();
    found.push_back({"python3", CommandWorks("/usr/bin/python3 --version") ? python : ""});
    const fs::path binary = work / "workloads_fpc";
    const bool built = CommandWorks("fpc -O2 -v0 -FU" + work.string() + " -o" + binary.string() +
                                    " " + (peers / "workloads_fpc.pas").string());
    found.push_back({"fpc -O2", built ? binary.string() : ""});
    return found;
}

std::string Cell(const std::optional<Figure>& figure, const std::optional<Figure>& lua) {
    if (!figure) return "n/a";
    char text[64];
    if (lua && lua->ms > 0)
        std::snprintf(text, sizeof text, "%9.1f (%5.2fx)", figure->ms, figure->ms / lua->ms);
    else
        std::snprintf(text, sizeof text, "%9.1f", figure->ms);
    return text;
}

// The engine's and Lua's figures on one workload, and the ratio of every
// pair.
struct Paired {
    Figure engine;
    std::optional<Figure> lua;
    std::vector<double> ratios;
    bool checksumsAgree = true;
};

// The engine and Lua on one workload in kPairs pairs: in each, the engine
// and Lua run kRunsPerPair times by turns and each side's best run counts,
// so that both meet the same load and a moment's stall of either side does
// not decide the pair. The medians of the pairs' figures, and every pair's
// ratio.
Paired RunPaired(Engine& engine, const Peer& lua, const Workload& w, const fs::path& pagePath) {
    Paired paired;
    engine.WarmUp(w);
    std::vector<double> mine, theirs;
    for (int pair = 0; pair < kPairs; ++pair) {
        std::optional<Figure> ours, peer;
        for (int run = 0; run < kRunsPerPair; ++run) {
            const Figure one = engine.Run(w);
            if (!ours || one.ms < ours->ms) ours = one;
            const std::optional<Figure> other =
                RunPeerOnce(lua, std::string(w.name) + " " + pagePath.string());
            if (other && (!peer || other->ms < peer->ms)) peer = other;
        }
        mine.push_back(ours->ms);
        paired.engine.checksum = ours->checksum;
        if (!peer) continue;
        theirs.push_back(peer->ms);
        paired.lua = Figure{0, peer->checksum};
        if (peer->checksum != ours->checksum) paired.checksumsAgree = false;
        if (peer->ms > 0) paired.ratios.push_back(ours->ms / peer->ms);
    }
    paired.engine.ms = Median(mine);
    if (paired.lua) paired.lua->ms = Median(theirs);
    return paired;
}

std::string Ratios(const std::vector<double>& ratios) {
    std::string text;
    char one[16];
    for (double ratio : ratios) {
        std::snprintf(one, sizeof one, " %.2f", ratio);
        text += one;
    }
    return text.empty() ? " n/a" : text;
}

}  // namespace

// `script_bench --only NAME` runs the engine alone on one workload (its
// peers' argument: loop, sum, fib, scan, build), on "compile" or on
// "declarations" (the 8k + 8k names program, or N + N names with a count
// after the name), for a profiler to sample:
// perf record -e cpu-clock script_bench --only fib
int ProfileOnly(const std::string& name, int names) {
    const std::string page = MakeResultPage();
    Engine engine(page);
    if (name == "compile") {
        int links = 0;
        const CompileFigures figures = engine.Compiles(links);
        std::printf(
            "compile %.3f ms median CPU time, %.3f ms in 9 of 10 compiles, %.3f ms median "
            "wall-clock time\n",
            figures.cpuMedian, figures.cpuNineInTen, figures.wallMedian);
        return links == 0;
    }
    if (name == "declarations") {
        Engine::DeclarationsFigure best;
        for (int round = 0; round < kDeclarationRounds; ++round) {
            const Engine::DeclarationsFigure one = Engine::DeclarationsCompile(names);
            if (round == 0 || one.ms < best.ms) best = one;
        }
        std::printf("compile %d + %d names %.2f ms, %ld page faults\n", names, names, best.ms,
                    best.pageFaults);
        return 0;
    }
    for (const Workload& w : kWorkloads) {
        if (name != w.name) continue;
        engine.WarmUp(w);
        double best = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double ms = engine.Run(w).ms;
            if (run == 0 || ms < best) best = ms;
        }
        std::printf("%s %.1f ms\n", w.label, best);
        return 0;
    }
    std::fprintf(stderr, "script_bench: no workload %s\n", name.c_str());
    return 2;
}

// Long: the workloads in the order they print, each paired with its peer.
int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--only")
        return ProfileOnly(argv[2], argc == 4 ? std::atoi(argv[3]) : 8000);
    const fs::path work =
        fs::temp_directory_path() / ("serplow-script-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string page = MakeResultPage();
    const fs::path pagePath = work / "page.html";
    std::ofstream(pagePath, std::ios::binary) << page;

    int status = 0;
    try {
        std::printf("load average at the start: %s\n", bench::LoadAverage().c_str());
        Engine engine(page);
        const std::vector<Peer> peers = FindPeers(work);
        std::optional<CpuPin> pin(std::in_place);
        const Peer& luaPeer = peers[0];

        std::printf(
            "Script engine (after %d warm-up runs) and Lua: medians of %d pairs, each side's "
            "best of %d runs by turns, CPU time; CPython and fpc: best of %d runs. "
            "Milliseconds (ratio to Lua)\n\n",
            kWarmUpRuns, kPairs, kRunsPerPair, kRuns);
        std::printf("%-24s %-20s", "workload", "engine");
        for (const Peer& peer : peers) std::printf(" %-20s", peer.label);
        std::printf("\n");

        std::string verdicts;
        for (const Workload& w : kWorkloads) {
            const Paired paired = RunPaired(engine, luaPeer, w, pagePath);
            const Figure& mine = paired.engine;
            const std::optional<Figure>& lua = paired.lua;
            std::vector<std::optional<Figure>> theirs{lua};
            for (size_t i = 1; i < peers.size(); ++i)
                theirs.push_back(RunPeer(peers[i], std::string(w.name) + " " + pagePath.string()));
            const std::optional<Figure>& python = theirs[1];

            std::printf("%-24s %-20s", w.label, Cell(mine, lua).c_str());
            for (const auto& figure : theirs) std::printf(" %-20s", Cell(figure, lua).c_str());
            std::printf("\n  each pair, engine / Lua:%s\n", Ratios(paired.ratios).c_str());
            if (!paired.checksumsAgree) {
                std::printf("  lua5.4 computed another result than the engine\n");
                status = 1;
            }
            for (size_t i = 1; i < peers.size(); ++i) {
                if (theirs[i] && theirs[i]->checksum != mine.checksum) {
                    std::printf("  %s computed %lld, the engine %lld\n", peers[i].label,
                                static_cast<long long>(theirs[i]->checksum),
                                static_cast<long long>(mine.checksum));
                    status = 1;
                }
            }

            const bool everyPair = !paired.ratios.empty() &&
                                   std::all_of(paired.ratios.begin(), paired.ratios.end(),
                                               [&](double ratio) { return ratio <= w.luaAim; });
            char verdict[200];
            std::snprintf(verdict, sizeof verdict,
                          "  %-24s at most %.1fx CPython's time: %s (%.2fx); within %.0fx of "
                          "Lua in every pair: %s\n",
                          w.label, w.pythonAim,
                          python ? (mine.ms <= w.pythonAim * python->ms ? "yes" : "NO") : "n/a",
                          python && python->ms > 0 ? mine.ms / python->ms : 0.0, w.luaAim,
                          lua ? (everyPair ? "yes" : "NO") : "n/a");
            verdicts += verdict;
        }

        int links = 0;
        const fs::path scriptPath = BenchDir() / "data" / "engine_like.pas";
        const CompileFigures compile = engine.Compiles(links);
        const std::optional<Figure> luaCompile =
            RunPeerOnce(luaPeer, "compile " + (BenchDir() / "data" / "engine_like.lua").string());
        std::printf(
            "\n%-24s %9.3f ms median CPU time, %.3f ms in 9 of 10 compiles (wall clock: median "
            "%.3f, mean %.3f) for %d lines; its search finds %d links on the page\n",
            "compile", compile.cpuMedian, compile.cpuNineInTen, compile.wallMedian,
            compile.wallMean, Engine::LineCount(scriptPath), links);
        if (luaCompile)
            std::printf("%-24s %9.3f ms median CPU time for %lld lines (%.2fx)\n",
                        "  lua5.4 compiles its twin", luaCompile->ms,
                        static_cast<long long>(luaCompile->checksum),
                        luaCompile->ms > 0 ? compile.cpuMedian / luaCompile->ms : 0.0);

        // Compile time per declared name, which should stay about the same:
        // each size in processes of its own, as Lua's, so that no size finds
        // the pages an earlier one gave back; the sizes in turn, each the
        // best of its processes.
        std::vector<Engine::DeclarationsFigure> best(kDeclarationCounts.size());
        for (int process = 0; process < kDeclarationProcesses; ++process) {
            for (size_t i = 0; i < kDeclarationCounts.size(); ++i) {
                const std::optional<Engine::DeclarationsFigure> one =
                    DeclarationsInOwnProcess(kDeclarationCounts[i]);
                if (!one) throw std::runtime_error("the declarations compile did not run");
                if (process == 0 || one->ms < best[i].ms) best[i] = *one;
            }
        }
        std::vector<double> perName, luaPerName;
        for (size_t i = 0; i < kDeclarationCounts.size(); ++i) {
            const int count = kDeclarationCounts[i];
            perName.push_back(best[i].ms * 1000 / (2.0 * count));
            const std::optional<Figure> lua =
                RunPeerOnce(luaPeer, "declarations " + std::to_string(count));
            std::printf("%-24s %9.1f ms (%.2f us per name, %.1f page faults per 1000 names)",
                        ("compile " + std::to_string(count / 1000) + "k + " +
                         std::to_string(count / 1000) + "k names")
                            .c_str(),
                        best[i].ms, perName.back(),
                        double(best[i].pageFaults) * 1000 / (2.0 * count));
            if (lua) {
                luaPerName.push_back(lua->ms * 1000 / (2.0 * count));
                std::printf("; lua5.4 %.1f ms (%.2f us per name, %.2fx)", lua->ms,
                            luaPerName.back(), lua->ms > 0 ? best[i].ms / lua->ms : 0.0);
            }
            std::printf("\n");
        }
        const double growth = perName.back() / perName.front();
        std::printf("%-24s %9.2fx", "  per name, 32k / 2k", growth);
        if (luaPerName.size() == perName.size())
            std::printf(" (lua5.4 %.2fx)", luaPerName.back() / luaPerName.front());
        std::printf("\n");
        // Stop is asked from another thread, which must not wait for the
        // busy one's processor.
        pin.reset();
        const double stopMs = Engine::StopLatencyMs(true);
        std::printf("%-24s %9.1f ms (the longest of four runs in long built-ins)\n",
                    "Stop ends a run in", stopMs);

        std::printf("\nAims:\n%s  %-24s median under %.0f ms: %s; 9 of 10 compiles: %s\n",
                    verdicts.c_str(), "compile", kCompileAimMs,
                    compile.cpuMedian < kCompileAimMs ? "yes" : "NO",
                    compile.cpuNineInTen < kCompileAimMs ? "yes" : "NO");
        std::printf("  %-24s cost per name at 32k within %.1fx of 2k: %s\n", "compile declarations",
                    kPerNameGrowthAim, growth <= kPerNameGrowthAim ? "yes" : "NO");
        std::printf("  %-24s within %.0f ms: %s\n", "Stop", kStopAimMs,
                    stopMs <= kStopAimMs ? "yes" : "NO");
        std::printf("\nload average at the end: %s\n", bench::LoadAverage().c_str());
        if (links == 0) status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "script_bench: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
