#pragma once

// Lets a long loop report progress and pump the window's messages at most
// every 50 ms, so that reporting does not dominate the work.

#include <cstdint>

namespace core {

// The millisecond clock the throttles read instead of the system's;
// nullptr: the system's again. For tests that hold time still; set it while
// no throttled loop runs.
using TProgressClock = uint64_t (*)();
void SetProgressClock(TProgressClock clock);

class TProgressThrottle {
  public:
    static constexpr uint64_t IntervalMs = 50;

    // True at most once per interval; the first call is due at once.
    [[nodiscard]] bool Due();

  private:
    bool started_ = false;
    uint64_t last_ = 0;
};

}  // namespace core
