#pragma once

// The sleeps of the calling thread, counted: a test program that links
// sleeps_posix.cpp takes over the C library's nanosleep and
// clock_nanosleep (std::this_thread::sleep_for's) to count each call before
// it passes it on. Natively only.

#include <cstdint>

namespace net::testing {

// The sleeps the calling thread began so far.
int64_t SleepsOfThisThread();

}  // namespace net::testing
