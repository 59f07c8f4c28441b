#pragma once

// Clicks chosen in a menu run after the menu has closed: the chosen item
// (or a viewer's accessible action) is put in a per-thread list of slots
// and a message carrying the slot's index is posted to the thread's hidden
// deferred-click window; when the message arrives the slot's target runs.
// A target destroyed first leaves a void slot behind, so its click is
// dropped. The list and the window live while the thread has items or
// viewers (LiveObjectCount).

#include <cstdint>

namespace toolbar {

// What a deferred click runs: an item's Click, a viewer's accessible
// action (execute or select).
class IBarDeferredTarget {
  public:
    virtual void DeferredClick(bool execute) = 0;

  protected:
    ~IBarDeferredTarget() = default;
};

inline constexpr unsigned kDeferredClickMessage = 0x500;

// Stores the target and posts the message; the slot index.
int PostDeferredClick(IBarDeferredTarget* target, uintptr_t wParam);
// Voids every slot holding the target.
void CancelDeferredClicks(IBarDeferredTarget* target);
// What the window does with the message: takes the slot's target, empties
// the slot, trims empty slots from the end, then runs the target (an
// exception goes to the application's handler).
void RunDeferredClick(uintptr_t wParam, intptr_t slot);
// The slots in use (void ones included), for tests.
int DeferredClickSlotCount();

// Items and viewers of this thread. When it drops to 0 the window and the
// list are freed.
void AddLiveObject();
void ReleaseLiveObject();
int LiveObjectCount();

// The platform half: posts (wParam, slot) to the thread's window, making
// the window on first use; frees it.
void PostDeferredClickMessage(uintptr_t wParam, intptr_t slot);
void FreeDeferredClickWindow();

}  // namespace toolbar
