/*
 * Computes a toolbar window's non-client layout from plain values: margins, close-button
 * rectangles and hit-test codes. It handles the docked border with its drag handle and the
 * floating host with its optional caption and sizing border. The margin functions feed the client
 * rectangles, and the caption rectangle feeds the floating close button. The hit tests therefore
 * agree with the painted geometry as long as they get the same frame, metrics and window size.
 */
#include "controls/toolbar/docks/docknc.h"

namespace toolbar {

namespace {

// The docked border width on every side, so a docked window's non-client area is at least 4 by 4.
constexpr int kDockedBorder = 2;

// The handle takes space only when the dock allows dragging; with AllowDrag off, it is 0 even when
// a close button is asked for.
int HandleOf(const TDockedFrame& f) {
    return f.AllowDrag ? DragHandleSize(f.HandleStyle, f.CloseButtonWhenDocked) : 0;
}

}  // namespace

int DragHandleSize(TBarDragHandleStyle style, bool closeButtonWhenDocked) {
    // A close button needs a 14-pixel handle whatever the style, dhNone included.
    if (closeButtonWhenDocked) return 14;
    switch (style) {
        case TBarDragHandleStyle::dhDouble:
            return 9;
        case TBarDragHandleStyle::dhNone:
            return 0;
        case TBarDragHandleStyle::dhSingle:
            break;
    }
    // dhSingle, and any value outside the listed styles, gives 6.
    return 6;
}

gui::TRect DockedMargins(const TDockedFrame& f) {
    gui::TRect m{kDockedBorder, kDockedBorder, kDockedBorder, kDockedBorder};
    (f.Vertical ? m.Top : m.Left) += HandleOf(f);
    return m;
}

gui::TSize DockedNCArea(const TDockedFrame& f) {
    const gui::TRect m = DockedMargins(f);
    // The rectangle holds four margins rather than a box, so its left and right are added
    // together. The single horizontal case gives {10,4}.
    return {m.Left + m.Right, m.Top + m.Bottom};
}

gui::TRect DockedCloseButtonRect(const TDockedFrame& f, gui::TSize windowSize) {
    // With a close button the handle is 14, so the square button is 11 on a side.
    const int side = DragHandleSize(f.HandleStyle, f.CloseButtonWhenDocked) - 3;
    if (f.Vertical) {
        const int clientWidth = windowSize.Width - 2 * kDockedBorder;
        // In a vertical dock the button sits at the right end of the top handle: for a 30-wide
        // window, 26 - 11 + 2 = 17, giving Rect(17,3,28,14).
        return gui::BoundsRect(clientWidth - side + 2, 3, side, side);
    }
    return gui::BoundsRect(3, 2, side, side);
}

int DockedHitTest(const TDockedFrame& f, gui::TSize windowSize, gui::TPoint p) {
    const gui::TRect m = DockedMargins(f);
    const gui::TRect client{m.Left, m.Top, windowSize.Width - m.Right,
                            windowSize.Height - m.Bottom};
    if (client.Contains(p)) return kHitClient;
    if (f.CloseButtonWhenDocked && f.AllowDrag && DockedCloseButtonRect(f, windowSize).Contains(p))
        return kHitCloseButton;
    // Everything outside the client area that is not the close button, border and handle alike,
    // reports the drag handle.
    return kHitDragHandle;
}

bool DockedPointOnGrip(const TDockedFrame& f, gui::TPoint p) {
    // Uses DragHandleSize directly, so the grip test ignores AllowDrag. dhNone never shows the
    // grip, even with a close button.
    if (f.HandleStyle == TBarDragHandleStyle::dhNone) return false;
    const int handle = DragHandleSize(f.HandleStyle, f.CloseButtonWhenDocked);
    // Measured from the window's leading edge, not from the margin. A single handle takes points
    // below 8 on the leading axis.
    return (f.Vertical ? p.Y : p.X) < handle + 2;
}

gui::TSize FloatingBorderSize(const TFloatingFrame& f, const TFloatingMetrics& m) {
    return f.Resizable ? m.SizeFrame : m.FixedFrame;
}

gui::TRect FloatingMargins(const TFloatingFrame& f, const TFloatingMetrics& m) {
    const gui::TSize b = FloatingBorderSize(f, m);
    // The caption adds only to the top margin.
    return {b.Width, b.Height + (f.ShowCaption ? m.SmallCaption : 0), b.Width, b.Height};
}

gui::TRect FloatingClientRect(const TFloatingFrame& f, const TFloatingMetrics& m,
                              gui::TSize windowSize) {
    const gui::TRect g = FloatingMargins(f, m);
    return {g.Left, g.Top, windowSize.Width - g.Right, windowSize.Height - g.Bottom};
}

gui::TRect FloatingCaptionRect(const TFloatingFrame& f, const TFloatingMetrics& m,
                               gui::TSize windowSize, bool withBorder, bool withoutCloseButton) {
    const gui::TSize b = FloatingBorderSize(f, m);
    // The caption spans the width between the two borders and ends one short of the small-caption
    // height. For a 200-wide window with a border of 4 and a caption of 15, this gives
    // (0,0,192,14).
    gui::TRect r{0, 0, windowSize.Width - 2 * b.Width, m.SmallCaption - 1};
    // Removes a square as wide as the caption is tall from its right end: 192 - 14 = 178, or 182
    // once offset by the border.
    if (withoutCloseButton) r.Right -= r.Height();
    return withBorder ? r.Offset(b.Width, b.Height) : r;
}

gui::TRect FloatingCloseButtonRect(const TFloatingFrame& f, const TFloatingMetrics& m,
                                   gui::TSize windowSize, bool withBorder) {
    gui::TRect r = FloatingCaptionRect(f, m, windowSize, withBorder, false);
    // A square at the caption's right end: 196 - 15 + 1 = 182 gives a 14-wide button in the
    // 14-high caption.
    r.Left = r.Right - m.SmallCaption + 1;
    return r;
}

gui::TRect FloatingCloseButtonFace(const gui::TRect& closeRect) {
    // The face is inset by 2 at the top, right and bottom but not at the left.
    return {closeRect.Left, closeRect.Top + 2, closeRect.Right - 2, closeRect.Bottom - 2};
}

int FloatingHitTest(const TFloatingFrame& f, const TFloatingMetrics& m, gui::TSize windowSize,
                    gui::TPoint p) {
    // The caption is tested before the borders, so where the two overlap the caption's codes win.
    if (f.ShowCaption && FloatingCaptionRect(f, m, windowSize, true, false).Contains(p)) {
        if (f.CloseButton && FloatingCloseButtonRect(f, m, windowSize, true).Contains(p))
            return kHitCloseButton;
        return kHitCaption;
    }
    // A fixed frame has no sizing codes; any point outside the caption reports nowhere.
    if (!f.Resizable) return kHitNowhere;
    const gui::TSize b = FloatingBorderSize(f, m);
    const int w = windowSize.Width;
    const int h = windowSize.Height;
    const bool top = p.Y < b.Height;
    // The bottom and right bands are one pixel wider than the border: with a height of 100 and a
    // border of 4, y from 95 counts as bottom.
    const bool bottom = p.Y >= h - b.Height - 1;
    const bool left = p.X < b.Width;
    const bool right = p.X >= w - b.Width - 1;
    // Without corners, top wins over bottom, which wins over left, then right; the point (1,1)
    // reports top.
    if (!f.CornerSizing) {
        if (top) return kHitTop;
        if (bottom) return kHitBottom;
        if (left) return kHitLeft;
        if (right) return kHitRight;
        return kHitNowhere;
    }
    // Corner zones reach along each edge: 15 + 4 - 1 = 18 pixels with the test metrics.
    const int corner = m.SmallCaption + b.Width - 1;
    const bool nearLeft = p.X < corner;
    const bool nearRight = p.X >= w - corner;
    const bool nearTop = p.Y < corner;
    const bool nearBottom = p.Y >= h - corner;
    if (top) return nearLeft ? kHitTopLeft : nearRight ? kHitTopRight : kHitTop;
    if (bottom) return nearLeft ? kHitBottomLeft : nearRight ? kHitBottomRight : kHitBottom;
    // On the left band, a point within the corner zone of the top or bottom still reports a
    // corner; (1,15) gives top-left.
    if (left) return nearTop ? kHitTopLeft : nearBottom ? kHitBottomLeft : kHitLeft;
    if (right) return nearTop ? kHitTopRight : nearBottom ? kHitBottomRight : kHitRight;
    return kHitNowhere;
}

}  // namespace toolbar
