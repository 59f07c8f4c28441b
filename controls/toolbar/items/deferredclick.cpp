/*
 * Keeps, per thread, a growable vector of click targets whose indices travel in posted messages.
 * PostDeferredClick reuses the lowest empty slot or appends one, RunDeferredClick empties the slot
 * and trims trailing empties before calling the target, and CancelDeferredClicks marks a target's
 * slots void so their runs do nothing. The live-object count owns the vector: releasing the last
 * object frees it with the window.
 */
#include "controls/toolbar/items/deferredclick.h"

#include <memory>
#include <vector>

#include "controls/toolbar/items/barcommon.h"

namespace toolbar {

namespace {

struct ThreadState {
    // nullptr: an empty slot; kVoid: a target destroyed before its click.
    std::unique_ptr<std::vector<IBarDeferredTarget*>> slots;
    int liveObjects = 0;
};

thread_local ThreadState state;

// A void slot is not nullptr, so PostDeferredClick will not hand it to a new target while the
// cancelled message is still queued.
IBarDeferredTarget* const kVoid = reinterpret_cast<IBarDeferredTarget*>(uintptr_t{1});

}  // namespace

int PostDeferredClick(IBarDeferredTarget* target, uintptr_t wParam) {
    if (!state.slots) state.slots = std::make_unique<std::vector<IBarDeferredTarget*>>();
    auto& slots = *state.slots;
    size_t index = 0;
    while (index < slots.size() && slots[index] != nullptr) ++index;
    if (index == slots.size())
        slots.push_back(target);
    else
        slots[index] = target;
    PostDeferredClickMessage(wParam, static_cast<intptr_t>(index));
    return static_cast<int>(index);
}

void CancelDeferredClicks(IBarDeferredTarget* target) {
    if (!state.slots) return;
    for (IBarDeferredTarget*& slot : *state.slots)
        if (slot == target) slot = kVoid;
}

void RunDeferredClick(uintptr_t wParam, intptr_t slot) {
    if (!state.slots || slot < 0 || static_cast<size_t>(slot) >= state.slots->size()) return;
    auto& slots = *state.slots;
    IBarDeferredTarget* target = slots[static_cast<size_t>(slot)];
    slots[static_cast<size_t>(slot)] = nullptr;
    while (!slots.empty() && slots.back() == nullptr) slots.pop_back();
    if (target == nullptr || target == kVoid) return;
    try {
        target->DeferredClick(wParam != 0);
    } catch (...) {
        HandleBarException();
    }
}

int DeferredClickSlotCount() {
    return state.slots ? static_cast<int>(state.slots->size()) : 0;
}

void AddLiveObject() {
    ++state.liveObjects;
}

void ReleaseLiveObject() {
    // More releases than adds would drive the count negative; it is reset to 0 here.
    if (--state.liveObjects > 0) return;
    state.liveObjects = 0;
    state.slots.reset();
    FreeDeferredClickWindow();
}

int LiveObjectCount() {
    return state.liveObjects;
}

}  // namespace toolbar
