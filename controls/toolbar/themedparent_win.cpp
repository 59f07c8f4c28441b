/*
 * Paints what a control's parent shows behind it, and refreshes a window's frame while keeping its
 * client size.
 */
#include "controls/toolbar/themedparent_win.h"

#include "gui/geometry_win.h"
#include "gui/graphics.h"

namespace toolbar {

namespace {

void Fill(HDC dc, const gui::TRect& r, gui::TColor colour) {
    HBRUSH brush = CreateSolidBrush(gui::ColorToRGB(colour));
    RECT rc = gui::ToRECT(r);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

}  // namespace

void PaintParentBackground(gui::TControl& control, HDC dc, const gui::TRect& r) {
    gui::TWinControl* parent = control.Parent();
    if (parent == nullptr) {
        Fill(dc, r, gui::clBtnFace);
        return;
    }
    if (!parent->HandleAllocated()) return;
    // The window origin, brush origin and clip are changed for the parent's painting. They must be
    // undone before the fallback fill.
    const int saved = SaveDC(dc);
    // The parent paints in its own coordinates onto the control's DC.
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    // Shifting the origin by the control's position lets the parent draw in its own coordinates.
    // Example: for a control at (20, 5), the rectangle (0,0,10,10) is clipped as the parent's
    // (20,5,30,15).
    SetWindowOrgEx(dc, origin.x + control.Left(), origin.y + control.Top(), nullptr);
    SetBrushOrgEx(dc, -control.Left(), -control.Top(), nullptr);
    RECT clip = gui::ToRECT(r.Offset(control.Left(), control.Top()));
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    // Order of attempts: the parent's WM_ERASEBKGND, then IBarParentBackground, then a fill with
    // the parent's colour once the DC is restored.
    bool done = SendMessageW(parent->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    if (!done) {
        if (auto* drawer = dynamic_cast<IBarParentBackground*>(parent)) {
            drawer->DrawChildBackground(dc, r.Offset(control.Left(), control.Top()));
            done = true;
        }
    }
    RestoreDC(dc, saved);
    if (!done) Fill(dc, r, parent->Color());
}

void RefreshFrameKeepClient(gui::TWinControl& control) {
    if (!control.HandleAllocated()) return;
    // The outer size follows the new frame around the same client area.
    control.SetClientSize(control.ClientWidth(), control.ClientHeight());
    // SWP_FRAMECHANGED makes Windows recompute the non-client area without moving, sizing or
    // reordering the window.
    SetWindowPos(control.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    control.Invalidate();
}

}  // namespace toolbar
