#pragma once

// Caps on what one keyword's search may take: the requests and waits of a
// page fetch, and the engine script's run. A check runs one engine script
// at a time, under the script lock, so whatever one keyword holds, every
// other keyword of the check waits for.

#include <cstdint>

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

}  // namespace core
