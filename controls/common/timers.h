#pragma once

// The timers of the control libraries (a scroll bar's press repeat, a hint's
// delay, a drag's scrolling) go through this service: the program's runs on
// window-message timers; a test puts its own in place (TTimersOverride, with
// TFakeTimers of timers_testing.h) and fires the timers itself, so no test
// waits for time to pass.

#include <functional>

namespace controls::common {

class TTimerService {
  public:
    using Tick = std::function<void()>;
    virtual ~TTimerService() = default;
    // Starts the timer of `owner`, or restarts it with a new interval: `tick`
    // runs every intervalMs milliseconds until Stop.
    virtual void Start(const void* owner, int intervalMs, Tick tick) = 0;
    virtual void Stop(const void* owner) = 0;
};

// The service in use.
TTimerService& Timers();

// Puts `service` in place for its lifetime.
class TTimersOverride {
  public:
    explicit TTimersOverride(TTimerService& service);
    ~TTimersOverride();
    TTimersOverride(const TTimersOverride&) = delete;
    TTimersOverride& operator=(const TTimersOverride&) = delete;

  private:
    TTimerService* previous_;
};

}  // namespace controls::common
