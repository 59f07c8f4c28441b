/*
 * Turns plain window state into view-type flags and computes where a floating host snaps, without
 * touching any window.
 */
#include "controls/toolbar/themed/viewtype.h"

#include <cstdlib>

#include "controls/toolbar/themes/theme.h"

namespace toolbar {

int32_t ToolbarViewType(const TToolbarViewState& state) {
    int32_t type = state.MenuBar ? vtMenuBar : vtToolbar;
    if (state.Floating) type |= vtFloating;
    if (state.Resizable) type |= vtResizable;
    // Example: automatic transparency with Docked and Floating both false gives opaque items. On a
    // dock or a floating host, automatic stays transparent.
    bool opaque = state.ItemTransparency == itDisable ||
                  (state.ItemTransparency == itAuto && !state.Docked && !state.Floating);
    if (opaque) type |= vtItemsOpaque;
    return type;
}

int32_t PopupViewType(const TPopupViewState& state) {
    // A chevron popup wins over a tool-box parent when both are set.
    if (state.ChevronPopup) return vtChevronPopup;
    if (state.ToolBoxParent) return vtToolboxPopup;
    return vtPopupMenu;
}

gui::TPoint SnapToWorkArea(const gui::TBounds& proposed, const gui::TRect& workArea, int snap,
                           bool sizeChanging) {
    gui::TPoint at{proposed.X, proposed.Y};
    // Example: with a work area from 0 to 1000, a width of 200 and a snap of 10, X=794 ends 6
    // short of the right edge, so X becomes 800. A distance of exactly 10 does not snap because
    // the comparisons are strict.
    if (snap <= 0 || sizeChanging) return at;
    if (std::abs(at.X + proposed.Width - workArea.Right) < snap)
        at.X = workArea.Right - proposed.Width;
    if (std::abs(at.Y + proposed.Height - workArea.Bottom) < snap)
        at.Y = workArea.Bottom - proposed.Height;
    if (std::abs(at.X - workArea.Left) < snap) at.X = workArea.Left;
    if (std::abs(at.Y - workArea.Top) < snap) at.Y = workArea.Top;
    return at;
}

}  // namespace toolbar
