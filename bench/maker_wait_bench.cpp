// A check of five keywords through the "Local" engine against the local
// result server, the news and version requests sent beside it as the
// window sends them, with the maker's server answering
// (tests/servers/maker_server.py) and with one that takes both requests
// and never answers: the check's time either way, a range over runs, with
// the machine's load beside it. The check waits for no answer of the
// maker's server, so the silent one should add nothing.
//
// Natively, from a release tree (tools/configure.sh release):
//   cmake --build build/release --target maker_wait_bench
//   /usr/bin/python3 tests/servers/peers.py --serp --maker -- build/release/bench/maker_wait_bench
// Under Wine, with the peers' command as above and the program
// build/windows/wine-run.sh build/windows/bench/maker_wait_bench.exe:
//   cmake --build build/windows --target maker_wait_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/loadavg.h"
#include "core/core_test_support.h"
#include "core/keyword.h"
#include "core/maker.h"
#include "core/news.h"
#include "core/search.h"
#include "core/search_test_support.h"
#include "core/site.h"
#include "net/testing/scripted_peer.h"
#include "runtime/strings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeywords = 5;
constexpr int kRuns = 7;

struct TRange {
    double least = 1e300, most = 0;
    std::vector<double> all;
    void Add(double ms) {
        least = std::min(least, ms);
        most = std::max(most, ms);
        all.push_back(ms);
    }
    double Median() {
        std::sort(all.begin(), all.end());
        return all[all.size() / 2];
    }
};

// One check with the maker's server at `makerHost`; its milliseconds.
double TimedCheck(const std::string& makerHost) {
    core::testing::ScopedEnvironment environment;
    environment.Set(core::kMakerHostVariable, makerHost);
    core::TSite site("www.example-site.test");
    for (int i = 0; i < kKeywords; ++i)
        site.AddKeyword(u"keyword" + runtime::AnsiToWide(std::to_string(i)) + u" at:3");
    core::Options->NeedToShowNews = false;
    int ok = 0;
    core::CoreCallbacks callbacks;
    callbacks.KeywordDone = [&ok](const std::u16string& line) { ok += line.ends_with(u" - OK"); };
    core::testing::ScopedCallbacks scoped(std::move(callbacks));
    const auto start = Clock::now();
    core::StartVersionCheck();
    const bool checked = core::CheckSite(site);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!checked || ok != kKeywords) {
        std::fprintf(stderr, "the check failed: %d of %d keywords\n", ok, kKeywords);
        std::exit(1);
    }
    // The next run sends its own requests.
    core::AbortMakerChecks();
    return ms;
}

}  // namespace

int main() {
    const char* serpPort = std::getenv("SERPLOW_TEST_SERP_PORT");
    const char* makerPort = std::getenv("SERPLOW_TEST_MAKER_PORT");
    if (serpPort == nullptr || makerPort == nullptr) {
        std::fprintf(stderr, "run through tests/servers/peers.py --serp --maker\n");
        return 1;
    }
    core::testing::ScopedSearchProgram program(serpPort);
    core::Options->SearchResults = 10;

    const std::string loadBefore = bench::LoadAverage();
    TRange answering;
    TRange silent;
    for (int run = 0; run < kRuns; ++run) {
        answering.Add(TimedCheck(std::string("127.0.0.1:") + makerPort));
        net::testing::TScriptedPeer peer;
        for (int i = 0; i < 2; ++i) peer.Connection().ReadRequest().WaitClose();
        peer.Start();
        silent.Add(TimedCheck("127.0.0.1:" + peer.Port()));
    }
    std::printf("check of %d keywords, %d runs each, load %s before, %s after\n", kKeywords, kRuns,
                loadBefore.c_str(), bench::LoadAverage().c_str());
    std::printf("%-32s %8.1f - %8.1f ms, median %8.1f ms\n", "maker's server answering",
                answering.least, answering.most, answering.Median());
    std::printf("%-32s %8.1f - %8.1f ms, median %8.1f ms\n", "maker's server silent", silent.least,
                silent.most, silent.Median());
    std::printf("silent less answering, medians: %+.1f ms (ratio %.2f)\n",
                silent.Median() - answering.Median(), silent.Median() / answering.Median());
    return 0;
}
