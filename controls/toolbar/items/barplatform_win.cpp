// The Windows half of the library's platform routines: system settings,
// shortcut texts, the application's exception handler and the per-thread
// deferred-click window.

#include <windows.h>

#include <atomic>

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/items/barviewer.h"
#include "gui/application.h"
#include "gui/handles.h"
#include "gui/shortcuts.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/os/windows_version_win.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

// Reads one value under HKEY_CURRENT_USER and turns the Win32 result into a TRegistryResult;
// MenuShowDelay and SoundEventEnabled hand an instance to the FromRegistry helpers instead of
// reading the registry themselves.
class SystemRegistry : public IBarRegistry {
  public:
    TRegistryValue ReadValue(std::string_view key, std::string_view valueName,
                             size_t maxBytes) override {
        HKEY raw = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, std::string(key).c_str(), 0, KEY_READ, &raw) !=
            ERROR_SUCCESS)
            return {TRegistryResult::KeyMissing, 0, {}};
        const runtime::os::TRegistryKey opened(raw);
        // The buffer starts as maxBytes zero bytes and size as that capacity; on success
        // RegQueryValueExA rewrites size to the bytes it stored, so the resize below trims the
        // tail, e.g. maxBytes 16 and a 4-byte DWORD value leave data four bytes long.
        std::string data(maxBytes, '\0');
        DWORD type = 0, size = static_cast<DWORD>(maxBytes);
        // An empty valueName passes nullptr, which asks for the key's default value; the temporary
        // std::string lives until the end of the full expression, so its c_str() stays valid for
        // the whole call.
        const LONG result =
            RegQueryValueExA(raw, valueName.empty() ? nullptr : std::string(valueName).c_str(),
                             nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        switch (result) {
            case ERROR_SUCCESS:
                data.resize(size);
                return {TRegistryResult::Ok, type, data};
            case ERROR_FILE_NOT_FOUND:
                return {TRegistryResult::ValueMissing, 0, {}};
            // The value is larger than maxBytes: the type is kept but no data returned, so callers
            // can tell a value that is too long from one that is missing.
            case ERROR_MORE_DATA:
                return {TRegistryResult::MoreData, type, {}};
            default:
                return {TRegistryResult::OtherError, 0, {}};
        }
    }
};

// The shortcut keys whose texts are the class library's.
bool HasLibraryText(unsigned key) {
    // Backspace, tab, enter, escape, space, the page, arrow, home and end keys, insert and delete
    // are named by gui::ShortCutToText; BarShortCutText asks the keyboard layout for every other
    // key.
    switch (key) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_INSERT:
        case VK_DELETE:
            return true;
        default:
            return false;
    }
}

// ---- deferred clicks ---------------------------------------------------------------

constexpr wchar_t kDeferredClickClass[] = L"TBarDeferredClickWindow";

// Exceptions must not leave a Win32 callback, so any thrown by RunDeferredClick go to
// HandleBarException; the private message returns 0 and every other message goes to
// DefWindowProcW.
LRESULT CALLBACK DeferredClickProc(HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam) noexcept {
    if (message == kDeferredClickMessage) {
        try {
            RunDeferredClick(wParam, static_cast<intptr_t>(lParam));
        } catch (...) {
            HandleBarException();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// One hidden window per thread, created on first use; PostMessageW queues to the thread that owns
// the window, so a deferred click runs on the thread that posted it.
thread_local gui::TWindowHandle deferredWindow;

HWND DeferredWindow() {
    if (deferredWindow) return deferredWindow.Get();
    // The class is registered once per process, since a function-local static is initialised once
    // even when threads race, while each thread creates its own window; if registration fails,
    // CreateWindowExW below fails too and the handle stays null.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DeferredClickProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kDeferredClickClass;
        return RegisterClassW(&wc);
    }();
    (void)atom;
    // A zero-sized WS_POPUP window that is never shown; it exists only to receive
    // kDeferredClickMessage.
    deferredWindow.Reset(CreateWindowExW(0, kDeferredClickClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                         nullptr, GetModuleHandleW(nullptr), nullptr));
    return deferredWindow.Get();
}

}  // namespace

// When no window can be created the click is dropped without notice; the slot travels in lParam
// and comes back to RunDeferredClick.
void PostDeferredClickMessage(uintptr_t wParam, intptr_t slot) {
    if (HWND window = DeferredWindow())
        PostMessageW(window, kDeferredClickMessage, wParam, static_cast<LPARAM>(slot));
}

// Resets this thread's handle, so a later PostDeferredClickMessage on the thread creates a new
// window.
void FreeDeferredClickWindow() {
    deferredWindow.Reset();
}

// Unlike DeferredWindow, never creates the window; it reports whatever this thread holds now.
HWND DeferredClickWindowHandle() {
    return deferredWindow.Get();
}

// Without an application object the exception is swallowed here.
void HandleBarException() {
    if (gui::Application != nullptr) gui::Application->HandleException(nullptr);
}

bool IsXPOrLater() {
    return runtime::os::WindowsVersion().NtAtLeast(5, 1);
}

// Order: before NT 4.0 the library default; else SPI_GETMENUSHOWDELAY; only when that call fails
// the registry, read once and cached, with -1 meaning not read yet. Two threads may both read the
// registry, and they store the same value.
int MenuShowDelay() {
    static std::atomic<int> cached{-1};
    if (!runtime::os::WindowsVersion().NtAtLeast(4, 0)) return kDefaultMenuShowDelay;
    DWORD delay = 0;
    if (SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0)) return static_cast<int>(delay);
    int value = cached.load();
    if (value < 0) {
        SystemRegistry registry;
        value = MenuShowDelayFromRegistry(registry);
        cached.store(value);
    }
    return value;
}

// Before NT 5.0 every sound event counts as enabled without asking the registry.
bool SoundEventEnabled(std::string_view name) {
    if (!runtime::os::WindowsVersion().NtAtLeast(5, 0)) return true;
    SystemRegistry registry;
    return SoundEventEnabledFromRegistry(registry, name);
}

bool FlatMenusEnabled() {
    BOOL flat = FALSE;
    // Short-circuit order means SPI_GETFLATMENU is asked only on XP or later, and a failed query
    // reads as not flat.
    return IsXPOrLater() && SystemParametersInfoW(SPI_GETFLATMENU, 0, &flat, 0) && flat;
}

bool KeyboardCuesAlwaysShown() {
    if (!runtime::os::WindowsVersion().NtAtLeast(5, 0)) return true;
    BOOL cues = FALSE;
    // A failed query counts as cues always shown, like systems older than NT 5.0.
    return !SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0) || cues;
}

int MenuCheckWidth() {
    return GetSystemMetrics(SM_CXMENUCHECK);
}

bool IsSystemLeadByte(unsigned char c) {
    return IsDBCSLeadByte(c) != FALSE;
}

std::u16string BarShortCutText(TBarShortCut shortCut) {
    // The low byte is the virtual key; the modifier flags (gui::scAlt, scCtrl, scShift) sit in the
    // higher bits.
    const unsigned key = shortCut & 0xFF;
    if (HasLibraryText(key)) return runtime::AnsiToWide(gui::ShortCutToText(shortCut));
    std::u16string text;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
        (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) {
        // MAPVK_VK_TO_CHAR marks dead keys in the high bit; the mask keeps just the character, and
        // 0 means the layout has none.
        const UINT ch = MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) & 0x7FFF;
        if (ch != 0) text.push_back(static_cast<char16_t>(ch));
    } else {
        wchar_t name[256];
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        // GetKeyNameTextW expects the scan code in bits 16-23 of its argument, hence the shift.
        const int length = GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 256);
        if (length > 0)
            text.assign(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length));
    }
    // A key with no name yields empty text, without modifier prefixes.
    if (text.empty()) return text;
    // Each prefix is prepended, so the last applied reads first: Ctrl and Shift with S gives
    // Shift+Ctrl+S.
    if (shortCut & gui::scAlt) text = u"Alt+" + text;
    if (shortCut & gui::scCtrl) text = u"Ctrl+" + text;
    if (shortCut & gui::scShift) text = u"Shift+" + text;
    return text;
}

}  // namespace toolbar
