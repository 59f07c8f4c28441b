#pragma once

// Stops a wait from a thread of its own, as the user's Stop does while a
// request waits: once `ready` holds (the state that shows the wait is under
// way, or about to be), polled every millisecond, it sets a socket's
// StopFlag or runs the stop it is given. A wait that never comes is stopped
// anyway after kGiveUpMs, so a test never hangs.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace net::testing {

class TStopper {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kGiveUpMs = 30000;

    TStopper(std::function<void()> stop, std::function<bool()> ready)
        : thread_([this, stop = std::move(stop), ready = std::move(ready)] {
              const auto start = Clock::now();
              while (!ready() && Clock::now() - start < std::chrono::milliseconds(kGiveUpMs))
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              stop();
          }) {}
    TStopper(std::atomic<bool>& flag, std::function<bool()> ready)
        : TStopper([&flag] { flag = true; }, std::move(ready)) {}
    ~TStopper() { Join(); }
    TStopper(const TStopper&) = delete;
    TStopper& operator=(const TStopper&) = delete;

    void Join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

}  // namespace net::testing
