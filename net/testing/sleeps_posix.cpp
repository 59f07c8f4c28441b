/*
 * Defines nanosleep and clock_nanosleep with C linkage, so calls to them in the test program land
 * here; each adds one to a per-thread counter, then calls the next definition that
 * dlsym(RTLD_NEXT) finds.
 */
#include "net/testing/sleeps.h"

#include <dlfcn.h>
#include <time.h>

namespace net::testing {

namespace {

// Each thread counts only its own sleeps, starting at 0.
thread_local int64_t sleeps = 0;

// The C library's own function of `name`, behind the one defined here.
template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int64_t SleepsOfThisThread() {
    return sleeps;
}

}  // namespace net::testing

extern "C" int nanosleep(const timespec* duration, timespec* rest) {
    ++net::testing::sleeps;
    // Looked up once, on the first call.
    static const auto next = net::testing::Next<int (*)(const timespec*, timespec*)>("nanosleep");
    return next(duration, rest);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* time, timespec* rest) {
    ++net::testing::sleeps;
    static const auto next =
        net::testing::Next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
    return next(clock, flags, time, rest);
}
