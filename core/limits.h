#pragma once

// Caps on what one keyword's search may take: the requests and waits of a
// page fetch, and the engine script's run. A check runs one engine script
// at a time, under the script lock, so whatever one keyword holds, every
// other keyword of the check waits for.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace core {

// Requests one fetch may make: the first and three redirects or retries.
inline constexpr int kMaxFetchRequests = 4;

// The HTTP client's wait for each step of a request, milliseconds. It
// starts again with every byte that arrives.
inline constexpr int kDefaultFetchTimeout = 90000;

// A whole page fetch, its requests together, milliseconds: far more than a
// real results page takes, even through a slow proxy. Without it a server
// that trickles its answer would hold the fetch, the script lock and the
// check for as long as it liked.
inline constexpr int kFetchDeadline = 120000;

// The friendly mode's longest wait before a fetch, milliseconds: the
// "Safe" mode's 3 seconds, four times over.
inline constexpr int kMaxFriendlyDelay = 12000;

// Results on one page of a search engine's results, as the shipped engines
// ask for them.
inline constexpr int kResultsPerPage = 10;
// Pages a search may fetch beyond those its depth asks for: an engine's
// own page before the results (a cookie or consent page), a page tried
// again.
inline constexpr int kSpareSearchPages = 2;
// The longest one page of a search may take: its friendly wait and its
// whole fetch, each at their longest.
inline constexpr int kSearchPageTime = kMaxFriendlyDelay + kFetchDeadline;

// Steps an engine script's Search may take (loop iterations, calls, 4 KB
// of string work each): a search of a hundred results takes a few hundred.
// A script in an endless loop fails its keyword with "Script step limit
// exceeded" in a second or so instead of holding the script lock until
// Stop.
inline constexpr uint64_t kSearchStepLimit = 100'000'000;

// Milliseconds of its own time an engine script's run may take; its page
// fetches and friendly waits, which have their own bounds, do not count. A
// step may take microseconds (a loop that raises and catches an exception),
// so the step limit alone could leave a script running for minutes.
inline constexpr uint64_t kSearchTimeLimit = 30000;

// Pages one keyword's search of `depth` results may fetch: every page its
// depth asks for, and the spare ones.
constexpr int64_t SearchPages(int depth) {
    return (std::max<int64_t>(depth, 1) + kResultsPerPage - 1) / kResultsPerPage +
           kSpareSearchPages;
}

// Milliseconds one keyword's whole search of `depth` results may take, its
// page fetches and friendly waits included: each of its pages
// (SearchPages) at kSearchPageTime, and the script's own time. Enough for
// the deepest search at the slowest pages the fetch deadline lets through;
// for a usual depth far less than the deepest's, so that a script whose
// pages take their whole time (its own time pauses in every fetch) fails
// its keyword within minutes instead of holding the script lock, and the
// check, until Stop.
constexpr int SearchDeadline(int depth) {
    const int64_t ms =
        static_cast<int64_t>(kSearchTimeLimit) + SearchPages(depth) * kSearchPageTime;
    // The network's clock counts 32-bit milliseconds, a deadline half of them.
    return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}
static_assert(SearchDeadline(10) == 426000, "a first page of ten results: seven minutes");

// Requests one keyword's search of `depth` results may make: each of its
// pages (SearchPages) with every request one fetch may take
// (kMaxFetchRequests: redirects and tries again). A script that asks for
// more fetches page after page without end; against a quick server the
// deadline alone would let it make thousands of requests a minute, and a
// real engine blocks an address that sends them.
constexpr int SearchRequestLimit(int depth) {
    const int64_t requests = SearchPages(depth) * kMaxFetchRequests;
    return static_cast<int>(std::min<int64_t>(requests, std::numeric_limits<int>::max()));
}
static_assert(SearchRequestLimit(10) == 12, "a first page of ten results and two spare ones");

}  // namespace core
