#pragma once

// For tests: counts the shadow windows made on the calling thread while it
// lives, through a thread hook on window creation.

#include <cwchar>

#include "gui/handles.h"
#include "gui/win.h"

namespace toolbar::testing {

class TShadowWindowsMade {
  public:
    TShadowWindowsMade() {
        made = 0;
        hook_.Reset(SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId()));
    }
    bool Hooked() const { return static_cast<bool>(hook_); }
    int Count() const { return made; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            wchar_t name[16] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
            if (std::wcscmp(name, L"TShadow") == 0) ++made;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline int made = 0;
    gui::THookHandle hook_;
};

}  // namespace toolbar::testing
