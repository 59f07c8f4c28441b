/*
 * Starts threads through _beginthreadex and keeps per-thread end actions in one fiber-local slot
 * whose callback the system runs as a thread ends. SetThreadEndAction replaces any earlier action
 * with a heap entry, ClearThreadEndAction frees it without running it, and RunEndAction runs and
 * frees it. The slot is allocated once, on first use.
 */
#include <process.h>
#include <windows.h>

#include <memory>
#include <utility>

#include "runtime/exceptions.h"
#include "runtime/messages.h"
#include "runtime/os/native_thread.h"

namespace runtime::os {

namespace {

struct TEndAction {
    TThreadEndAction action;
    void* context;
};

// The system calls a fiber-local value's callback as the thread ends, before
// the C++ run time lets the thread's thread-local values go.
void WINAPI RunEndAction(void* value) {
    // Null means the action was cleared or never set.
    if (value == nullptr) return;
    const std::unique_ptr<TEndAction> entry(static_cast<TEndAction*>(value));
    entry->action(entry->context);
}

DWORD EndActionSlot() {
    // Allocated once per process by the static's initialiser; on FLS_OUT_OF_INDEXES both setting
    // and clearing do nothing.
    static const DWORD slot = ::FlsAlloc(RunEndAction);
    return slot;
}

unsigned __stdcall ThreadMain(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

}  // namespace

// The stack size is a reservation: only what the thread uses is committed.
TNativeThread::TNativeThread(std::size_t stackSize, std::function<void()> body) {
    auto argument = std::make_unique<std::function<void()>>(std::move(body));
    // Size 0 with no flag takes the default; a nonzero size reserves that much address space.
    const std::uintptr_t thread =
        _beginthreadex(nullptr, static_cast<unsigned>(stackSize), ThreadMain, argument.get(),
                       stackSize != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
    // On failure the body is still owned here and freed.
    if (thread == 0) throw EThread(SThreadCreateError);
    (void)argument.release();
    thread_.Reset(reinterpret_cast<HANDLE>(thread));
}

void SetThreadEndAction(TThreadEndAction action, void* context) {
    // Frees any earlier entry, so a thread holds at most one.
    ClearThreadEndAction();
    const DWORD slot = EndActionSlot();
    if (slot == FLS_OUT_OF_INDEXES) return;
    auto entry = std::make_unique<TEndAction>(TEndAction{action, context});
    // If FlsSetValue fails, the entry frees itself and no action is set.
    if (::FlsSetValue(slot, entry.get())) (void)entry.release();
}

void ClearThreadEndAction() noexcept {
    const DWORD slot = EndActionSlot();
    if (slot == FLS_OUT_OF_INDEXES) return;
    const std::unique_ptr<TEndAction> entry(static_cast<TEndAction*>(::FlsGetValue(slot)));
    // The slot is emptied so the end callback never sees the entry freed here.
    if (entry) (void)::FlsSetValue(slot, nullptr);
}

void TNativeThread::Join() {
    if (!thread_) return;
    ::WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
}

void TNativeThread::Detach() {
    // Closing the handle leaves the thread running.
    thread_.Reset();
}

}  // namespace runtime::os
