/*
 * Keeps per-thread state: the registered procedures, each with its users, plus a use count and an
 * installed hook handle for each of three Windows hook kinds. AddThreadHookUser merges a user's
 * codes, counts each hook kind the user newly needs and installs any kind not yet hooked.
 * RemoveThreadHookUser takes back that user's counts, unhooks a kind whose count reaches zero and
 * drops all state once no procedure is left. The three hook procedures turn their system callback
 * into a THookCode, and Dispatch calls each procedure whose users asked for that code, once per
 * event.
 */
#include "controls/common/threadhooks_win.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "gui/application.h"
#include "gui/handles.h"

namespace controls::common {

namespace {

// A Windows hook type and the codes it raises; a user needs the kind when it asks for any of those
// codes.
struct Kind {
    int WindowsHook;
    THookCodes Codes;  // the codes this kind raises
};

// Indices here must match kProcs, ThreadHooks::handles and counts, and the bits of User::Kinds.
constexpr std::array<Kind, 3> kKinds{{
    {WH_CALLWNDPROC,
     HookCodeBit(hcActivate) | HookCodeBit(hcActivateApp) | HookCodeBit(hcWindowPosChanged)},
    {WH_CBT, HookCodeBit(hcWindowDestroying)},
    {WH_GETMESSAGE, HookCodeBit(hcMessageRetrieved)},
}};
static_assert(kKinds.size() == 3);

// Kinds records which hook kinds this user has already counted, so adding the same code twice
// counts once, and removal takes back exactly those counts.
struct User {
    const void* Object;
    uint8_t Kinds;  // bits of kKinds indices
    THookCodes Codes;
};

struct Entry {
    TThreadHookProc Proc;
    std::vector<User> Users;
    // The union of every user's codes, so a procedure hears a code that any of its users asked
    // for.
    THookCodes Codes() const {
        THookCodes codes = 0;
        for (const User& u : Users) codes |= u.Codes;
        return codes;
    }
};

// entries is null while no procedure is registered; the hook procedures test it before
// dispatching. counts[k] is the number of users, over all procedures, whose Kinds has bit k set.
struct ThreadHooks {
    std::unique_ptr<std::vector<Entry>> entries;
    std::array<gui::THookHandle, 3> handles;
    std::array<int, 3> counts{};
};

// Per thread, matching hooks installed for the current thread id only.
thread_local ThreadHooks hooks;

// For example, hcActivate | hcWindowDestroying maps to kinds 0 and 1, giving 0b011.
uint8_t KindsOf(THookCodes codes) {
    uint8_t kinds = 0;
    for (size_t k = 0; k < kKinds.size(); ++k)
        if ((kKinds[k].Codes & codes) != 0) kinds |= static_cast<uint8_t>(1u << k);
    return kinds;
}

void Dispatch(THookCode code, HWND window, WPARAM wParam, LPARAM lParam) {
    if (!hooks.entries) return;
    // Copied: a procedure may add or remove users while it runs.
    std::vector<std::pair<TThreadHookProc, THookCodes>> calls;
    // Codes are taken at snapshot time, so a user added or removed during this event changes only
    // later events; a procedure that removes itself still lets the others in the copy run.
    for (const Entry& e : *hooks.entries) calls.emplace_back(e.Proc, e.Codes());
    for (const auto& [proc, codes] : calls) {
        if ((codes & HookCodeBit(code)) == 0) continue;
        try {
            proc(code, window, wParam, lParam);
        } catch (...) {
            // A hook procedure never lets an exception into the system: it
            // is reported, and the other procedures still hear the event.
            if (gui::Application != nullptr) gui::Application->HandleException(nullptr);
        }
    }
}

// Only three messages are dispatched; CallNextHookEx runs in every case so later hooks in the
// chain still see the call.
LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && hooks.entries) {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        switch (msg->message) {
            case WM_ACTIVATE:
                Dispatch(hcActivate, msg->hwnd, msg->wParam, msg->lParam);
                break;
            case WM_ACTIVATEAPP:
                Dispatch(hcActivateApp, msg->hwnd, msg->wParam, msg->lParam);
                break;
            case WM_WINDOWPOSCHANGED:
                Dispatch(hcWindowPosChanged, msg->hwnd, msg->wParam, msg->lParam);
                break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND && hooks.entries)
        Dispatch(hcWindowDestroying, reinterpret_cast<HWND>(wParam), 0, 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && hooks.entries) {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // wParam (the removal flag) and lParam (the MSG pointer) pass through unchanged.
        Dispatch(hcMessageRetrieved, msg->hwnd, wParam, lParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

constexpr std::array<HOOKPROC, 3> kProcs{CallWndProcHook, CbtHook, GetMessageHook};

}  // namespace

// Returns true only when proc had no entry; a new user goes to the front of its entry's list.
bool AddThreadHookUser(const void* user, TThreadHookProc proc, THookCodes codes) {
    if (!hooks.entries) hooks.entries = std::make_unique<std::vector<Entry>>();
    auto& entries = *hooks.entries;
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return e.Proc == proc; });
    const bool first = entry == entries.end();
    if (first) {
        entries.push_back({proc, {}});
        entry = entries.end() - 1;
    }
    auto node = std::find_if(entry->Users.begin(), entry->Users.end(),
                             [&](const User& u) { return u.Object == user; });
    if (node == entry->Users.end()) {
        entry->Users.insert(entry->Users.begin(), {user, 0, 0});
        node = entry->Users.begin();
    }
    // Codes only accumulate here; nothing but removing the user clears them.
    node->Codes |= codes;
    const uint8_t wanted = KindsOf(codes);
    for (size_t k = 0; k < kKinds.size(); ++k) {
        const uint8_t bit = static_cast<uint8_t>(1u << k);
        if ((wanted & bit) == 0 || (node->Kinds & bit) != 0) continue;
        node->Kinds |= bit;
        ++hooks.counts[k];
    }
    // Installs a kind that this user needs and that has no handle yet, for the current thread
    // only.
    for (size_t k = 0; k < kKinds.size(); ++k) {
        if ((node->Kinds & (1u << k)) == 0 || hooks.handles[k]) continue;
        hooks.handles[k].Reset(
            SetWindowsHookExW(kKinds[k].WindowsHook, kProcs[k], nullptr, GetCurrentThreadId()));
    }
    return first;
}

// An unknown procedure or user leaves everything unchanged.
void RemoveThreadHookUser(const void* user, TThreadHookProc proc) {
    if (!hooks.entries) return;
    auto& entries = *hooks.entries;
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return e.Proc == proc; });
    if (entry == entries.end()) return;
    auto node = std::find_if(entry->Users.begin(), entry->Users.end(),
                             [&](const User& u) { return u.Object == user; });
    if (node == entry->Users.end()) return;
    // Kinds is read before erase, which invalidates node.
    const uint8_t kinds = node->Kinds;
    entry->Users.erase(node);
    if (entry->Users.empty()) entries.erase(entry);
    for (size_t k = 0; k < kKinds.size(); ++k) {
        if ((kinds & (1u << k)) == 0) continue;
        // The last user of a kind clears its handle, which ThreadHookInstalled then reports as
        // false.
        if (--hooks.counts[k] == 0) hooks.handles[k].Reset();
    }
    if (entries.empty()) hooks.entries.reset();
}

// Looks a kind up by its Windows hook constant; a constant that matches no kind gives false.
bool ThreadHookInstalled(int kind) {
    for (size_t k = 0; k < kKinds.size(); ++k)
        if (kKinds[k].WindowsHook == kind) return static_cast<bool>(hooks.handles[k]);
    return false;
}

// A constant that matches no kind gives 0.
int ThreadHookUseCount(int kind) {
    for (size_t k = 0; k < kKinds.size(); ++k)
        if (kKinds[k].WindowsHook == kind) return hooks.counts[k];
    return 0;
}

}  // namespace controls::common
