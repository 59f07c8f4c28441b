/*
 * Decides when a throttled loop's progress is due, reading milliseconds from a settable clock or
 * else the system tick count.
 */
#include "core/progress_throttle.h"

#include <atomic>

#include "runtime/os/clock.h"

namespace core {
namespace {

std::atomic<TProgressClock> progressClock{nullptr};

uint64_t Now() {
    const TProgressClock clock = progressClock.load();
    return clock != nullptr ? clock() : runtime::os::TickCount64();
}

}  // namespace

void SetProgressClock(TProgressClock clock) {
    progressClock = clock;
}

bool TProgressThrottle::Due() {
    const uint64_t now = Now();
    // With last_ 100, now 149 gives 49 and is not due; now 150 gives 50 and is due.
    if (started_ && now - last_ < IntervalMs) return false;
    started_ = true;
    last_ = now;
    return true;
}

}  // namespace core
