#pragma once

// Windows hooks that several components of one GUI thread share, whatever
// library they belong to: each hook kind is installed once per thread while
// any user needs it, and each registered procedure hears the events it
// asked for. A procedure registered by several users hears every code any
// of them asked for, once per event. A procedure may add or remove users,
// itself included, while it runs.

#include <windows.h>

#include <cstdint>

namespace controls::common {

enum THookCode {
    hcActivate,          // WM_ACTIVATE through the call-window-procedure hook
    hcActivateApp,       // WM_ACTIVATEAPP, the same
    hcWindowPosChanged,  // WM_WINDOWPOSCHANGED, the same
    hcWindowDestroying,  // the CBT hook's HCBT_DESTROYWND
    hcMessageRetrieved,  // the get-message hook (wParam: being removed; lParam: MSG*)
};
using THookCodes = uint8_t;  // bits of THookCode
constexpr THookCodes HookCodeBit(THookCode code) {
    return static_cast<THookCodes>(1u << code);
}

using TThreadHookProc = void (*)(THookCode code, HWND window, WPARAM wParam, LPARAM lParam);

// True when the procedure had no user before: it heard nothing until now,
// so whatever it kept from earlier events may be stale.
bool AddThreadHookUser(const void* user, TThreadHookProc proc, THookCodes codes);
void RemoveThreadHookUser(const void* user, TThreadHookProc proc);

// For tests: whether the hook kind (WH_CALLWNDPROC, WH_CBT, WH_GETMESSAGE)
// is installed on this thread, and its use count.
bool ThreadHookInstalled(int kind);
int ThreadHookUseCount(int kind);

}  // namespace controls::common
