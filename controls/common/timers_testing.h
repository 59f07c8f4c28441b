#pragma once

// Timers a test fires itself: put in place with TTimersOverride, they note
// what runs and at which interval, and Fire runs a tick.

#include <map>
#include <utility>

#include "controls/common/timers.h"

namespace controls::common {

class TFakeTimers : public TTimerService {
  public:
    void Start(const void* owner, int intervalMs, Tick tick) override {
        running[owner] = {intervalMs, std::move(tick)};
    }
    void Stop(const void* owner) override { running.erase(owner); }
    bool Running(const void* owner) const { return running.count(owner) != 0; }
    int Interval(const void* owner) const { return running.at(owner).first; }
    void Fire(const void* owner) {
        const Tick tick = running.at(owner).second;
        tick();
    }
    std::map<const void*, std::pair<int, Tick>> running;
};

}  // namespace controls::common
