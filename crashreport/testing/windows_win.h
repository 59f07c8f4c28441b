#pragma once

// What the tests that drive the reporter's windows from outside share:
// waiting for a condition, finding a dialog of a process by its caption,
// and reading a window's text.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "runtime/strings.h"

namespace crashreport::testing {

// Polls until the condition holds, for at most 60 seconds.
template <class Condition>
bool waitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::Sleep(5);
    }
    return true;
}

// A visible dialog window of the process with that caption that passes
// `accept` (any, when none is given).
inline HWND findDialog(const std::u16string& caption, DWORD process = ::GetCurrentProcessId(),
                       const std::function<bool(HWND)>& accept = {}) {
    struct Search {
        const std::u16string& caption;
        DWORD process;
        const std::function<bool(HWND)>& accept;
        HWND found = nullptr;
    } search{caption, process, accept};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            wchar_t text[256] = {};
            // Never a message: the window's thread may be waiting for this one.
            ::InternalGetWindowText(window, text, 256);
            if (owner == s.process && ::IsWindowVisible(window) &&
                std::wstring(name) == L"#32770" &&
                reinterpret_cast<const char16_t*>(text) == s.caption &&
                (!s.accept || s.accept(window))) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::string textOf(HWND window) {
    const auto length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return runtime::WideToAnsi(text);
}

}  // namespace crashreport::testing
