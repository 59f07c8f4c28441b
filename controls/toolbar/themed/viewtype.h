#pragma once

// The view types the themed windows answer to the view-type query, as
// functions of plain facts about the window (its class and state), and the
// snapping of floating hosts to the work area. The toolbars, docks and
// popups read their own state into these records, so the rules are tested
// without windows.

#include <cstdint>

#include "gui/geometry.h"

namespace toolbar {

// Whether a toolbar's item faces may be left transparent.
enum TBarXItemTransparency : int { itAuto, itEnable, itDisable };

struct TToolbarViewState {
    bool MenuBar = false;
    bool Docked = false;
    bool Floating = false;
    bool Resizable = false;
    TBarXItemTransparency ItemTransparency = itAuto;
};

// vtMenuBar or vtToolbar with vtFloating, vtResizable and vtItemsOpaque as
// they apply: items are opaque when transparency is off, or left automatic
// on a toolbar that stands on neither a dock nor a floating host.
int32_t ToolbarViewType(const TToolbarViewState& state);

// What a themed popup window is.
struct TPopupViewState {
    bool ChevronPopup = false;
    // The parent item is a themed item whose submenu shows as a tool box.
    bool ToolBoxParent = false;
};

int32_t PopupViewType(const TPopupViewState& state);

// Where a floating host goes when it is moved to `proposed` within `snap`
// pixels of the work area's edges: right and bottom first, then left and
// top, so that a later rule wins on a host wider than the area. A size
// change, or a snap distance of 0 or less, leaves the position alone.
gui::TPoint SnapToWorkArea(const gui::TBounds& proposed, const gui::TRect& workArea, int snap,
                           bool sizeChanging);

}  // namespace toolbar
