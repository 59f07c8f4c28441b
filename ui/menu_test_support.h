#pragma once

// For the window tests that open the main window's menus as a user does:
// the open menu's window, where an item shows on the screen, and steps run
// inside the menu's own loop.

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/toolbar/items/barview.h"
#include "controls/toolbar/items/barviewer.h"
#include "controls/toolbar/themed/themedpopup_win.h"
#include "gui/geometry_win.h"
#include "gui/testing.h"

namespace ui::testing {

inline gui::TRect ScreenRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return gui::ToTRect(r);
}

inline gui::TPoint Middle(const gui::TRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// The open menu's window; nullptr when no menu is open.
inline toolbar::TBarXPopupWindow* ShownPopup() {
    toolbar::TBarXPopupWindow* found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* popup =
                dynamic_cast<toolbar::TBarXPopupWindow*>(gui::TWinControl::FindControl(window));
            if (popup == nullptr || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<toolbar::TBarXPopupWindow**>(data) = popup;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Where the item shows in the view of `window`, in screen coordinates;
// empty when it does not show there.
inline gui::TRect ItemOnScreen(toolbar::TBarView& view, gui::TWinControl& window,
                               const runtime::TComponent* item) {
    toolbar::TBarItemViewer* viewer = view.Find(dynamic_cast<const toolbar::TBarCustomItem*>(item));
    if (viewer == nullptr) return {};
    const gui::TPoint topLeft =
        window.ClientToScreen({viewer->BoundsRect.Left, viewer->BoundsRect.Top});
    return gui::BoundsRect(topLeft.X, topLeft.Y, viewer->BoundsRect.Width(),
                           viewer->BoundsRect.Height());
}

using MenuSteps = std::vector<gui::testing::TModalScript::TStep>;

// Runs the steps inside the menu loop that `open` starts, and waits for the
// menu to be gone; a watchdog closes the menu when they do not finish.
// What went wrong: empty when nothing did.
inline std::string RunInMenu(const std::function<void()>& open, MenuSteps steps) {
    gui::testing::TModalScript script(std::move(steps), [] {
        gui::testing::SendKeyPress(VK_ESCAPE);
        gui::testing::SendKeyPress(VK_ESCAPE);
    });
    open();
    if (!gui::testing::PumpUntil([&] { return script.Finished() || script.Failed(); }))
        return "the steps never ended";
    if (script.Failed()) return "step " + std::to_string(script.FailedStep()) + " never came";
    if (!gui::testing::PumpUntil([] { return ShownPopup() == nullptr; }))
        return "the menu stayed open";
    return {};
}

}  // namespace ui::testing
