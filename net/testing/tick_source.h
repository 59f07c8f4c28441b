#pragma once

// The network's clock set for a test's scope: held still, so that a wait on
// it can end only by what the test expects to end it (a stop, a peer), or
// racing, far faster than the system's. Set while no request runs.

#include <atomic>
#include <cstdint>

#include "net/tick.h"

namespace net::testing {

// A clock that never moves: no time-out or deadline on it runs out.
inline uint32_t StillTick() {
    return 0;
}

// A clock that moves kRacingStepMs at every reading and counts its
// readings: a time-out on it runs out within a few readings, long before
// the system's own waits of many seconds would end, and the readings a
// wait took tell which of the two ended it without timing anything.
inline constexpr uint32_t kRacingStepMs = 250;
inline std::atomic<uint32_t> racingReadings{0};
inline uint32_t RacingTick() {
    return (racingReadings.fetch_add(1) + 1) * kRacingStepMs;
}

// Whether a wait on the racing clock since `racingReadings` was reset ran
// out its own `timeout`: it read the clock past the time-out and stopped
// soon after. A wait the system ended after many seconds either read the
// clock too seldom (it had no time-out of its own) or read it in hundreds
// of slices.
inline bool RanOutOnRacingClock(int timeout) {
    constexpr uint32_t kMostReadingsPast = 40;  // the steps around a wait read it too
    const uint32_t readings = racingReadings.load();
    const uint32_t needed = static_cast<uint32_t>(timeout) / kRacingStepMs;
    return readings >= needed && readings <= needed + kMostReadingsPast;
}

class TScopedTickSource {
  public:
    explicit TScopedTickSource(TTickSource source) { SetTickSource(source); }
    ~TScopedTickSource() { SetTickSource(nullptr); }
    TScopedTickSource(const TScopedTickSource&) = delete;
    TScopedTickSource& operator=(const TScopedTickSource&) = delete;
};

}  // namespace net::testing
