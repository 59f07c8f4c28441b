#pragma once

// A platform thread with a stack of a chosen size, for the threads that run
// deep recursion (script engines). The size is address space reserved for
// the stack; memory is taken as the stack grows into it.

#include <cstddef>
#include <functional>

#include "runtime/os/kernel_handles.h"

namespace runtime::os {

class TNativeThread {
  public:
    TNativeThread() = default;
    // Starts `body` on a new thread with `stackSize` bytes of stack (0: the
    // platform's default). EThread when the thread cannot be made.
    TNativeThread(std::size_t stackSize, std::function<void()> body);
    // A thread still joinable is detached.
    ~TNativeThread();
    TNativeThread(TNativeThread&& other) noexcept;
    TNativeThread& operator=(TNativeThread&& other) noexcept;
    TNativeThread(const TNativeThread&) = delete;
    TNativeThread& operator=(const TNativeThread&) = delete;

    bool Joinable() const { return static_cast<bool>(thread_); }
    // Waits for the thread's end.
    void Join();
    // Lets the thread end on its own.
    void Detach();

  private:
    TThreadHandle thread_;
};

// An action for the end of the calling thread, should it end while the
// action is set: on Windows a thread that ExitThread ends where it stands
// (the exception reporter ends a thread so after reporting its fault) runs
// no destructor and leaves no frame to return through. The action runs on
// the ending thread, whose stack and thread-local values are still there;
// it must not wait for another thread, since the system holds its lock for
// the thread's end. Natively a thread ends only by returning or unwinding,
// and the action never runs.
using TThreadEndAction = void (*)(void* context) noexcept;
void SetThreadEndAction(TThreadEndAction action, void* context);
// The thread no longer needs its action.
void ClearThreadEndAction() noexcept;

}  // namespace runtime::os
