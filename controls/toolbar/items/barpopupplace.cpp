/*
 * Places a popup in two stages over plain rectangles. ProposePopupPosition sets a start point from
 * the origin (a point, a submenu item, a chevron or a bar entry); PopupPosition then fits it,
 * first vertically, then either horizontally with a step away from the parent item or by the
 * submenu's right/left choice, and finally derives the slide-in directions from the result. All
 * state lives in the TBarPopupPlacement passed by reference; Width and Height are never changed,
 * only X, Y, OpenLeftward and AnimationDirection.
 */
#include "controls/toolbar/items/barpopupplace.h"

namespace toolbar {

namespace {

gui::TRect PlacedRect(const TBarPopupPlacement& p) {
    return gui::BoundsRect(p.X, p.Y, p.Width, p.Height);
}

// Viewers count by any intersection with r, so one popup can cover several; with no parent view
// the count is 0.
int CountCoveredViewers(const TBarPopupParent& parent, const gui::TRect& r) {
    if (!parent.Present) return 0;
    int count = 0;
    for (const gui::TRect& viewer : parent.ViewerRects)
        if (viewer.Intersects(r)) ++count;
    return count;
}

bool OverlapsParent(const TBarPopupPlacement& p) {
    return PlacedRect(p).Intersects(p.ParentRect);
}

void FitVertically(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    const gui::TRect& mon = p.MonitorRect;
    // A vertical parent never flips above, because its menus open beside it. A submenu flipping up
    // ends FrameY below its item: item bottom 720, FrameY 3, height 200 gives Y 523.
    if (p.Y + p.Height > mon.Bottom && !(parent.Present && parent.Vertical)) {
        int above = (p.AsSubmenu ? p.ParentRect.Bottom + p.FrameY : p.ParentRect.Top) - p.Height;
        if (above >= mon.Top) p.Y = above;
    }
    // After the flip, clamp to the bottom, then to the top; a popup taller than the monitor ends
    // up at its top.
    if (p.Y + p.Height > mon.Bottom) p.Y = mon.Bottom - p.Height;
    if (p.Y < mon.Top) p.Y = mon.Top;
}

// A menu dropping from a horizontal bar, or a menu at a point: above the
// item when that covers less of the bar, else beside it.
void AvoidHorizontalParent(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    const gui::TRect& mon = p.MonitorRect;
    int above = p.ParentRect.Top - p.Height;
    if (above < mon.Top) return;
    gui::TRect there = gui::BoundsRect(p.X, above, p.Width, p.Height);
    // Moves above when that covers fewer viewers, or whenever the current place overlaps the
    // parent item.
    if (CountCoveredViewers(parent, there) < CountCoveredViewers(parent, PlacedRect(p)) ||
        OverlapsParent(p))
        p.Y = above;
    if (!OverlapsParent(p)) return;
    // Still overlapping the item: go beside it, to its right when that fits on the monitor, else
    // to its left.
    p.X =
        p.ParentRect.Right + p.Width > mon.Right ? p.ParentRect.Left - p.Width : p.ParentRect.Right;
    if (p.X < mon.Left) p.X = mon.Left;
}

// A menu beside a vertical bar: to the item's right when that covers less
// of the bar, else below or above it.
void AvoidVerticalParent(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    const gui::TRect& mon = p.MonitorRect;
    // No room right of the item: the vertical fit is left as it is.
    if (p.ParentRect.Right + p.Width > mon.Right) return;
    gui::TRect there = gui::BoundsRect(p.ParentRect.Right, p.Y, p.Width, p.Height);
    if (CountCoveredViewers(parent, there) < CountCoveredViewers(parent, PlacedRect(p)) ||
        OverlapsParent(p))
        p.X = p.ParentRect.Right;
    if (!OverlapsParent(p)) return;
    p.Y = p.ParentRect.Bottom + p.Height > mon.Bottom ? p.ParentRect.Top - p.Height
                                                      : p.ParentRect.Bottom;
    if (p.Y < mon.Top) p.Y = mon.Top;
}

void FitHorizontally(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    const gui::TRect& mon = p.MonitorRect;
    // A right-aligned point popup pushed past the left edge flips to start at the point: point
    // 100, width 150 gives -50, then 100.
    if (!parent.Present && p.Alignment == paRight && p.X < mon.Left) p.X += p.Width;
    if (p.X + p.Width > mon.Right) {
        // With a parent, or centred or right-aligned, clamp to the right edge; a left-aligned
        // point popup flips to end at the point instead: 1000 - 150 = 850.
        if (parent.Present || p.Alignment != paLeft)
            p.X = mon.Right - p.Width;
        else
            p.X -= p.Width;
    }
    if (p.X < mon.Left) p.X = mon.Left;
    if (!parent.Present || !parent.Vertical)
        AvoidHorizontalParent(parent, p);
    else
        AvoidVerticalParent(parent, p);
}

// A submenu goes right of its parent, or left when it must or when its
// parent went left and there is room.
bool FitSubmenu(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    const gui::TRect& mon = p.MonitorRect;
    bool leftward = false;
    // Runs at most twice: the second pass starts with OpenLeftward cleared after the left side had
    // no room.
    for (;;) {
        if (!p.OpenLeftward && p.X + p.Width <= mon.Right) break;
        // The left position overlaps the parent's frame by FrameX: item left 900, FrameX 3, width
        // 150 gives 753.
        int left = (parent.Present ? p.ParentRect.Left + p.FrameX : p.X) - p.Width;
        if (p.OpenLeftward && left < mon.Left) {
            p.OpenLeftward = false;
            continue;
        }
        p.X = left;
        leftward = true;
        break;
    }
    if (p.X < mon.Left) p.X = mon.Left;
    return leftward;
}

uint8_t Directions(const TBarPopupPlacement& p) {
    const gui::TRect& r = p.ParentRect;
    // A submenu gets exactly one direction, by comparing the popup's centre with its item's
    // centre.
    if (p.AsSubmenu) return p.X + p.Width / 2 < r.Left + r.Width() / 2 ? adLeftward : adRightward;
    uint8_t d = 0;
    // Otherwise a set of bits; it is 0 when the popup still overlaps its item on both axes, as
    // when clamped to the monitor.
    if (p.Y >= r.Bottom) d |= adDownward;
    if (p.Y + p.Height <= r.Top) d |= adUpward;
    if (p.X >= r.Right) d |= adRightward;
    if (p.X + p.Width <= r.Left) d |= adLeftward;
    return d;
}

}  // namespace

void ProposePopupPosition(const TBarPopupOrigin& origin, TBarPopupPlacement& p) {
    const gui::TRect& r = p.ParentRect;
    if (!origin.HasParentView) {
        p.X = origin.Point.X;
        p.Y = origin.Point.Y;
        if (p.Alignment == paRight)
            p.X -= p.Width;
        else if (p.Alignment == paCenter)
            p.X -= p.Width / 2;
    } else if (origin.AsSubmenu) {
        // Offset by the frame so the submenu's first line sits beside its item: item {100, 100,
        // 250, 120} with frame 3 proposes 247, 97.
        p.X = r.Right - p.FrameX;
        p.Y = r.Top - p.FrameY;
    } else if (origin.Chevron) {
        if (origin.ChevronVertical) {
            p.X = r.Left - p.Width;
            p.Y = r.Top;
        } else {
            p.X = r.Right - p.Width;
            p.Y = r.Bottom;
        }
    } else if (origin.ParentVertical) {
        p.X = r.Left - p.Width;
        p.Y = r.Top;
    } else {
        p.Y = r.Bottom;
        p.X = origin.DropRightAligned ? r.Right - p.Width : r.Left;
    }
}

bool PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    FitVertically(parent, p);
    bool leftward = false;
    if (!p.AsSubmenu)
        FitHorizontally(parent, p);
    else
        leftward = FitSubmenu(parent, p);
    p.AnimationDirection = Directions(p);
    return leftward;
}

}  // namespace toolbar
