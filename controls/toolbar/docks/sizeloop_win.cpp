// The size loop of floating windows: while the left button is held on a
// frame edge the host follows the mouse, live or as an inverted outline,
// and the window may snap the rectangle to sizes its content fits
// (AdjustSizingRect). The arithmetic is dockdrag.h's.

#include <windows.h>

#include <optional>

#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/dockdrag.h"
#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/docks/mouseloop_win.h"
#include "controls/toolbar/items/barcommon_win.h"

namespace toolbar {

void TBarCustomDockableWindow::SizeLoop(int edge) {
    // Only a floating window with a host can be sized, and edges outside 0..7 are turned away
    // before the cast to TSizingEdge.
    if (!floating_ || Parent() == nullptr || edge < 0 || edge > 7) return;
    HWND self = WindowHandle();
    gui::TWinControl& host = *Parent();
    HWND hostWindow = host.WindowHandle();
    if (self == nullptr || hostWindow == nullptr) return;
    // Later steps check alive before touching the window, because messages dispatched during the
    // loop may destroy it.
    TAliveGuard alive(*this);

    RECT hostRect{};
    GetWindowRect(hostWindow, &hostRect);
    const gui::TRect start{hostRect.left, hostRect.top, hostRect.right, hostRect.bottom};
    // The host's frame beyond the window, used to turn the window's limits into host limits.
    const gui::TSize nonClient{start.Width() - Width(), start.Height() - Height()};
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    GetMinMaxSize(minWidth, minHeight, maxWidth, maxHeight);
    const TSizingLimits limits =
        HostSizingLimits({{minWidth, minHeight}, {maxWidth, maxHeight}}, nonClient);
    const auto side = static_cast<TSizingEdge>(edge);
    const bool smooth = smoothDrag_;
    const gui::TSize border = GetFloatingBorderSize();

    // Puts the host on the rectangle and the window in its client area.
    auto apply = [&](const gui::TRect& r) {
        // The arrange lock is ended on both the normal and the throwing path.
        BeginArrangeLock();
        try {
            BeforeSizeApplied();
            SetFloatingPosition(r);
            host.SetBounds(r.Left, r.Top, r.Width(), r.Height());
            RECT client{};
            GetClientRect(hostWindow, &client);
            // The window fills the host's new client area.
            gui::TCustomControl::SetBounds(0, 0, client.right, client.bottom);
        } catch (...) {
            EndArrangeLock();
            throw;
        }
        EndArrangeLock();
        KeepOnScreen(true);
    };

    BeginSizing(edge);
    std::optional<TDesktopOutline> outline;  // none while sizing live
    bool finished = false;
    // finish can be reached on the normal path and again from the catch, so it acts once;
    // resetting the outline erases it and unlocks the desktop.
    auto finish = [&] {
        if (finished) return;
        finished = true;
        if (alive.Alive() && GetCapture() == WindowHandle()) ReleaseCapture();
        ClipCursor(nullptr);
        outline.reset();
    };
    try {
        // Pending paints are handled before the outline locks desktop updates and draws over the
        // screen.
        FlushPaintMessages();
        if (!smooth) {
            outline.emplace();
            outline->Move(&start, border);
        }
        SetCapture(self);
        // The cursor is clipped only on a single monitor.
        if (clipCursor_ && !HasMultipleMonitors()) {
            const gui::TRect screen = ScreenOrWorkArea(false);
            const RECT clip{screen.Left, screen.Top, screen.Right, screen.Bottom};
            ClipCursor(&clip);
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        const gui::TPoint startCursor{cursor.x, cursor.y};
        gui::TRect last = start;
        const bool accepted = RunMouseLoop(
            self, startCursor,
            {[&](gui::TPoint pos) {
                 // Each rectangle comes from the start rectangle and the total cursor offset, so
                 // an earlier snap does not carry into the next one.
                 const gui::TRect proposed = SizingRect(
                     start, side, {pos.X - startCursor.X, pos.Y - startCursor.Y}, limits);
                 gui::TRect r = proposed;
                 // AdjustSizingRect also gets the proposed rectangle and may snap r.
                 AdjustSizingRect(r, proposed);
                 // Only a new rectangle is applied or redrawn.
                 if (!(r == last)) {
                     if (smooth)
                         apply(r);
                     else
                         outline->Move(&r, border);
                 }
                 last = r;
             },
             [](const MSG& key) { return key.wParam == VK_ESCAPE && key.message == WM_KEYDOWN; },
             [&] { return alive.Alive(); }});
        finish();
        // Live sizing has already applied each step; outline sizing applies the last rectangle
        // only when accepted, after the outline is erased.
        if (alive.Alive() && !smooth && accepted) apply(last);
    } catch (...) {
        finish();
        // EndSizing pairs with BeginSizing on every path while the window exists.
        if (alive.Alive()) EndSizing();
        throw;
    }
    if (alive.Alive()) EndSizing();
}

}  // namespace toolbar
