/*
 * Implements the drag and size arithmetic declared in its header as free functions over plain
 * values, with no shared state. The drag loop places the moving rectangle with DragRect, tests
 * each dock with DockHitTest, picks a row with MatchRow and checks SlideStarts, then keeps
 * floating positions reachable with KeepFloatingDragRect. The size loop enlarges limits with
 * HostSizingLimits and passes them to SizingRect. ScaleRounded backs every proportional step.
 */
#include "controls/toolbar/docks/dockdrag.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace toolbar {

// Rounds the magnitude, then restores the sign, so ties go away from zero: (5,3,2) gives (15+1)/2
// = 8 and (-5,3,2) gives -8. The clamp matters because a 64-bit product divided by a small c can
// exceed int.
int ScaleRounded(int a, int b, int c) {
    if (c == 0) return 0;
    const int64_t n = int64_t{a} * b;
    const bool negative = (n < 0) != (c < 0);
    const int64_t un = n < 0 ? -n : n;
    const int64_t uc = c < 0 ? -int64_t{c} : int64_t{c};
    const int64_t q = (un + uc / 2) / uc;
    return static_cast<int>(std::clamp<int64_t>(negative ? -q : q, INT_MIN, INT_MAX));
}

// Subtracting 1 from both sizes maps the first pixel to the first and the last to the last. For
// size 100 wide, offset 50 and start width 101, ScaleRounded(99,50,100) = 50, so left = cursor.X -
// 50.
gui::TRect DragRect(gui::TPoint cursor, gui::TSize size, const TDragGrab& grab) {
    const int left =
        cursor.X - ScaleRounded(size.Width - 1, grab.Offset.X, grab.StartSize.Width - 1);
    const int top =
        cursor.Y - ScaleRounded(size.Height - 1, grab.Offset.Y, grab.StartSize.Height - 1);
    return gui::BoundsRect(left, top, size.Width, size.Height);
}

bool DockHitTest(const gui::TRect& dockRect, bool vertical, gui::TPoint cursor,
                 const TDragGrab& grab, const gui::TRect& dragRect) {
    // The dock gets a 3-pixel margin on every side.
    const gui::TRect r = dockRect.Inflate(3, 3);
    // A grab at the left edge gives gx 0, so the cursor must lie in [Left-25, Right). A grab at
    // the right edge gives 25, so the range becomes [Left, Right+25).
    const int gx = std::clamp(ScaleRounded(25, grab.Offset.X, grab.StartSize.Width - 1), 0, 25);
    const int gy = std::clamp(ScaleRounded(25, grab.Offset.Y, grab.StartSize.Height - 1), 0, 25);
    if (cursor.X < r.Left + gx - 25 || cursor.X >= r.Right + gx) return false;
    // For vertical docks the cursor must also lie within the margin's own height, before the
    // shifted check below.
    if (vertical && (cursor.Y < r.Top || cursor.Y >= r.Bottom)) return false;
    if (cursor.Y < r.Top + gy - 25 || cursor.Y >= r.Bottom + gy) return false;
    return dragRect.Intersects(r);
}

// Example with one non-full row of thickness 20 (split 5): centre 3 makes a new row before row 0,
// and centre 10 joins row 0. Centre 17 reaches the end and returns {1, false}. A full-size row is
// never joined: its second half falls to the next row's new-row test. Rows of thickness 0 or less
// are skipped.
TRowMatch MatchRow(std::span<const TDragRow> rows, int centre, bool windowFullSize) {
    int64_t sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int t = rows[i].Thickness;
        if (t <= 0) continue;
        const bool half = rows[i].HasFullSize || windowFullSize;
        const int split = half ? t / 2 : t / 4;
        if (centre < sum + split) return {static_cast<int>(i), true};
        sum += t;
        if (!half && centre < sum - split) return {static_cast<int>(i), false};
    }
    return {static_cast<int>(rows.size()), false};
}

uint32_t PackDragRow(const TDragRow& row) {
    // The clamp keeps the thickness out of the flag bit, and a negative thickness packs as 0.
    return (static_cast<uint32_t>(std::clamp(row.Thickness, 0, 0xFFFF))) |
           (row.HasFullSize ? 0x10000u : 0u);
}

TDragRow UnpackDragRow(uint32_t packed) {
    return {static_cast<int>(packed & 0xFFFF), (packed & 0x10000u) != 0};
}

bool SlideStarts(gui::TPoint start, gui::TPoint cursor, bool vertical) {
    // The 64-bit difference avoids overflow; a move of 10 pixels slides, 9 does not.
    const int64_t delta = vertical ? int64_t{cursor.Y} - start.Y : int64_t{cursor.X} - start.X;
    return delta > kSlideThreshold || delta < -kSlideThreshold;
}

gui::TRect KeepFloatingDragRect(gui::TRect r, const gui::TRect& workArea, gui::TSize floatingBorder,
                                int floatingTopMargin) {
    const gui::TRect area =
        workArea.Inflate(-(floatingBorder.Width + 4), -(floatingBorder.Height + 4));
    if (r.Bottom <= area.Top)
        r = r.Offset(0, area.Top - r.Bottom + 1);
    else if (r.Top >= area.Bottom)
        r = r.Offset(0, area.Bottom - 1 - r.Top);
    if (r.Right <= area.Left)
        r = r.Offset(area.Left - r.Right + 1, 0);
    else if (r.Left >= area.Right)
        r = r.Offset(area.Right - 1 - r.Left, 0);
    // Applied last, this only ever moves the rectangle down.
    const int highestTop = workArea.Top - floatingTopMargin + 4;
    if (r.Top < highestTop) r = r.Offset(0, highestTop - r.Top);
    return r;
}

gui::TPoint ClampPointToRect(gui::TPoint p, const gui::TRect& r) {
    // An empty rectangle leaves the point unchanged. Right and Bottom are exclusive, hence the -1.
    if (r.IsEmpty()) return p;
    return {std::clamp(p.X, r.Left, r.Right - 1), std::clamp(p.Y, r.Top, r.Bottom - 1)};
}

bool SizesHorizontally(TSizingEdge e) {
    return e != TSizingEdge::Top && e != TSizingEdge::Bottom;
}
bool SizesFromLeft(TSizingEdge e) {
    return e == TSizingEdge::Left || e == TSizingEdge::TopLeft || e == TSizingEdge::BottomLeft;
}
bool SizesVertically(TSizingEdge e) {
    return e != TSizingEdge::Left && e != TSizingEdge::Right;
}
bool SizesFromTop(TSizingEdge e) {
    return e == TSizingEdge::Top || e == TSizingEdge::TopLeft || e == TSizingEdge::TopRight;
}

TSizingLimits HostSizingLimits(const TSizingLimits& window, gui::TSize nonClient) {
    TSizingLimits l = window;
    l.Min.Width += nonClient.Width;
    l.Min.Height += nonClient.Height;
    // A maximum of 0 means none, so it is not enlarged.
    if (l.Max.Width != 0) l.Max.Width += nonClient.Width;
    if (l.Max.Height != 0) l.Max.Height += nonClient.Height;
    return l;
}

namespace {

// Shifts the moving side of [lo, hi) by delta and keeps the length within
// [min, max] (max 0: none) by moving that side only.
void SizeAxis(int& lo, int& hi, bool fromLow, int delta, int min, int max) {
    if (fromLow)
        lo += delta;
    else
        hi += delta;
    auto setLength = [&](int length) {
        if (fromLow)
            lo = hi - length;
        else
            hi = lo + length;
    };
    // The minimum is applied before the maximum, so the maximum wins when they conflict. Example:
    // lo 100, hi 200, fromLow, delta 80 gives lo 180; the length 20 is under a minimum of 50, so
    // lo becomes 150.
    if (hi - lo < min) setLength(min);
    if (max > 0 && hi - lo > max) setLength(max);
}

}  // namespace

gui::TRect SizingRect(const gui::TRect& start, TSizingEdge edge, gui::TPoint delta,
                      const TSizingLimits& limits) {
    gui::TRect r = start;
    // Corner edges size both axes. An axis that is not sized ignores its delta component.
    if (SizesHorizontally(edge))
        SizeAxis(r.Left, r.Right, SizesFromLeft(edge), delta.X, limits.Min.Width, limits.Max.Width);
    if (SizesVertically(edge))
        SizeAxis(r.Top, r.Bottom, SizesFromTop(edge), delta.Y, limits.Min.Height,
                 limits.Max.Height);
    return r;
}

}  // namespace toolbar
