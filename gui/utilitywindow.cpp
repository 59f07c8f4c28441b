/*
 * Creates a hidden window whose messages go to a hook the caller supplies. The hook lives in a
 * shared State that the window's user data points at. The procedure takes a shared reference to
 * that state for the length of each message, so the state stays alive if the owner is destroyed
 * from inside the hook. The destructor clears the user data, so any later message gets default
 * handling.
 */
#include "gui/utilitywindow.h"

#include "gui/errors.h"

namespace gui {

namespace {
constexpr const wchar_t* kWindowClass = L"SerplowUtilityWindow";
}  // namespace

struct TUtilityWindow::State : std::enable_shared_from_this<State> {
    TWindowHook handler;
};

TUtilityWindow::TUtilityWindow(TWindowHook handler) : state_(std::make_shared<State>()) {
    state_->handler = std::move(handler);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    WNDCLASSW existing{};
    // The class is registered by the first instance only; later instances find it and reuse it.
    if (!GetClassInfoW(wc.hInstance, kWindowClass, &existing) && RegisterClassW(&wc) == 0)
        RaiseLastWin32Error("Cannot register the utility window class");
    // A hidden top-level window, so that broadcasts reach it too.
    window_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, wc.hInstance, nullptr));
    if (!window_) RaiseLastWin32Error("Cannot create a utility window");
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
}

TUtilityWindow::~TUtilityWindow() {
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK TUtilityWindow::WindowProc(HWND window, UINT msg, WPARAM wParam,
                                            LPARAM lParam) noexcept {
    auto* raw = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (raw == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
    const std::shared_ptr<State> state = raw->shared_from_this();
    TMessage m{msg, wParam, lParam, 0};
    try {
        // A true return from the hook means handled and its Result is returned; false falls
        // through to default handling.
        if (state->handler(m)) return m.Result;
    } catch (...) {
        try {
            if (Application != nullptr) Application->HandleException(nullptr);
        } catch (...) {
            // Reporting failed too; the message loop still goes on.
        }
        // After an exception the message counts as handled, with result 0.
        return 0;
    }
    // The hook may have destroyed the window, so default handling runs only while the window still
    // exists.
    return IsWindow(window) ? DefWindowProcW(window, msg, wParam, lParam) : 0;
}

}  // namespace gui
