#pragma once

// Where a popup window (a submenu, a chevron list or a context menu) goes on
// its monitor and which way it slides in. Plain geometry over the monitor,
// the parent viewer's rectangle, the frame sizes and the rectangles of the
// parent view's viewers, so every placement is tested without windows.

#include <cstdint>
#include <span>

#include "gui/geometry.h"

namespace toolbar {

// The ways a popup can slide in; a set of these bits.
enum TBarAnimationDirection : uint8_t {
    adLeftward = 1,
    adRightward = 2,
    adDownward = 4,
    adUpward = 8,
};

// Alignment of a popup menu at its point.
enum TBarPopupAlignment { paLeft = 0, paRight = 1, paCenter = 2 };

struct TBarPopupPlacement {
    bool AsSubmenu = false;
    int Alignment = paLeft;
    // The parent view opened leftward, so its submenus try to as well.
    bool OpenLeftward = false;
    gui::TRect MonitorRect;
    // The parent viewer in screen coordinates, or the point as an empty
    // rectangle.
    gui::TRect ParentRect;
    int FrameX = 0;
    int FrameY = 0;
    // The window's rectangle: proposed in, placed out.
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    uint8_t AnimationDirection = 0;  // out
    // The popup may play the menu sound (in and out).
    bool PlayPopupSound = true;
};

// What placement reads of the view the popup opens from.
struct TBarPopupParent {
    bool Present = false;
    bool Vertical = false;
    // The shown viewers' rectangles in screen coordinates.
    std::span<const gui::TRect> ViewerRects;
};

// Where the popup starts before it is fitted to the monitor.
struct TBarPopupOrigin {
    bool HasParentView = false;
    bool AsSubmenu = false;
    // The chevron list of a toolbar, and whether that toolbar is vertical.
    bool Chevron = false;
    bool ChevronVertical = false;
    bool ParentVertical = false;
    // SM_MENUDROPALIGNMENT: menus drop right-aligned to their entries.
    bool DropRightAligned = false;
    gui::TPoint Point;  // without a parent view
};

// Sets the proposed X and Y from the origin, the alignment, the parent
// rectangle, the frame and the window size.
void ProposePopupPosition(const TBarPopupOrigin& origin, TBarPopupPlacement& p);

// Fits the proposed rectangle onto the monitor, away from the parent item,
// and sets AnimationDirection. True when the popup opens to the left of its
// parent as a submenu (its view is then marked opened-leftward).
bool PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p);

}  // namespace toolbar
