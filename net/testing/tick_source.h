#pragma once

// The network's clock set for a test's scope: held still, so that a wait on
// it can end only by what the test expects to end it (a stop, a peer), or
// run faster than the system's. Set while no request runs.

#include <cstdint>

#include "net/tick.h"

namespace net::testing {

// A clock that never moves: no time-out or deadline on it runs out.
inline uint32_t StillTick() {
    return 0;
}

class TScopedTickSource {
  public:
    explicit TScopedTickSource(TTickSource source) { SetTickSource(source); }
    ~TScopedTickSource() { SetTickSource(nullptr); }
    TScopedTickSource(const TScopedTickSource&) = delete;
    TScopedTickSource& operator=(const TScopedTickSource&) = delete;
};

}  // namespace net::testing
