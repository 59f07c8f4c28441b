#pragma once

// Caps on what one keyword's search may take: the requests and waits of a
// page fetch. A check runs one engine script at a time, under the script
// lock, so whatever one keyword holds, every other keyword of the check
// waits for.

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

}  // namespace core
