// Window-message timers: each runs its tick from the thread's message loop.
#include <map>
#include <utility>

#include "controls/common/timers.h"
#include "gui/application.h"
#include "gui/win.h"

namespace controls::common {

namespace {

// Runs timers through SetTimer with no window, so each tick arrives through the thread's message
// loop; byOwner_ and ticks_ map each owner to its timer identifier and back.
class TWindowTimers : public TTimerService {
  public:
    // A second Start for the same owner passes that owner's identifier again, and an interval of
    // zero or less becomes 1 ms.
    void Start(const void* owner, int intervalMs, Tick tick) override {
        auto it = byOwner_.find(owner);
        // SetTimer with the same identifier only changes the interval.
        UINT_PTR id = SetTimer(nullptr, it != byOwner_.end() ? it->second : 0,
                               static_cast<UINT>(intervalMs > 0 ? intervalMs : 1), &TimerProc);
        // If SetTimer fails, the owner keeps whatever timer and tick it had before.
        if (id == 0) return;
        byOwner_[owner] = id;
        ticks_[id] = {owner, std::move(tick)};
    }

    void Stop(const void* owner) override {
        auto it = byOwner_.find(owner);
        if (it == byOwner_.end()) return;
        KillTimer(nullptr, it->second);
        ticks_.erase(it->second);
        byOwner_.erase(it);
    }

    static TWindowTimers& Instance() {
        static TWindowTimers timers;
        return timers;
    }

  private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept {
        auto& self = Instance();
        auto it = self.ticks_.find(id);
        if (it == self.ticks_.end()) return;
        // The tick may stop or restart its own timer.
        const Tick tick = it->second.second;
        // The tick is a copy, so it stays alive even if it stops its own timer, and an exception
        // goes to the application's handler because it must not leave this noexcept callback.
        try {
            tick();
        } catch (...) {
            if (gui::Application != nullptr) gui::Application->HandleException(nullptr);
        }
    }

    std::map<const void*, UINT_PTR> byOwner_;
    std::map<UINT_PTR, std::pair<const void*, Tick>> ticks_;
};

// While this is null, Timers returns the window timers.
TTimerService* current = nullptr;

}  // namespace

TTimerService& Timers() {
    return current != nullptr ? *current : TWindowTimers::Instance();
}

// Each override restores the one before it, so nested overrides must end in reverse order.
TTimersOverride::TTimersOverride(TTimerService& service) : previous_(current) {
    current = &service;
}

TTimersOverride::~TTimersOverride() {
    current = previous_;
}

}  // namespace controls::common
