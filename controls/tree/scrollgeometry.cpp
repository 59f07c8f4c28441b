/*
 * Turns one bar's metrics into geometry: how long the buttons and thumb are, where the thumb sits
 * for a position and the reverse, which part a point hits, what a press on that part does and
 * whether it is taken, the rectangles to paint, and how far a wheel turn scrolls. Every function
 * is pure and reads a TGtScrollMetrics passed in; proportional sizes go through MulDivRound. The
 * layout and hit test take the thumb offset from the caller, so a dragged thumb can be drawn and
 * tested where the pointer holds it rather than where the position puts it.
 */
#include "controls/tree/scrollgeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace controls::tree {

// Rounds half away from zero, e.g. 10*3/4 = 30/4: (30+2)/4 = 8, and 7*1/-2: -((7+1)/2) = -4. The
// product is taken in 64 bits; a zero divisor or a quotient outside int gives -1, which callers
// cannot tell from a true -1.
int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t p = int64_t{a} * b;
    const int64_t half = std::llabs(c) / 2;
    const int64_t q = (p < 0) == (c < 0) ? (std::llabs(p) + half) / std::llabs(c)
                                         : -((std::llabs(p) + half) / std::llabs(c));
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}

int LeftButtons(const TGtScrollMetrics& m) {
    return !m.ShowLeftArrows ? 0 : m.SecondaryButtons ? 2 : 1;
}

int RightButtons(const TGtScrollMetrics& m) {
    return !m.ShowRightArrows ? 0 : m.SecondaryButtons ? 2 : 1;
}

// A bar shorter than all its buttons shares its length evenly: 20 pixels with two 17-pixel buttons
// gives 10 each. With no buttons shown the stored size is returned.
int ButtonLength(const TGtScrollMetrics& m) {
    const int b = m.UseSystemMetrics ? m.SystemButton : m.ButtonSize;
    const int n = LeftButtons(m) + RightButtons(m);
    return n > 0 && m.Length < b * n ? m.Length / n : b;
}

namespace {

// The track's length: the bar less its buttons.
int TrackLength(const TGtScrollMetrics& m) {
    // Negative when the buttons were not shrunk and still overrun the bar.
    return m.Length - ButtonLength(m) * (LeftButtons(m) + RightButtons(m));
}

// An empty rectangle when the span has no length, so absent thumb pieces and arrows come out
// empty.
gui::TRect Span(const TGtScrollMetrics& m, int from, int to) {
    if (to <= from) return {};
    return m.Vertical ? gui::TRect{0, from, m.Thickness, to} : gui::TRect{from, 0, to, m.Thickness};
}

}  // namespace

// Proportional example: page 14 of range 101 in a 66-pixel track gives MulDivRound(14, 66, 101) =
// 9.
int ThumbLength(const TGtScrollMetrics& m) {
    const int track = TrackLength(m);
    const int range = m.Max - m.Min + 1;
    int t;
    if (m.ThumbMode == etmFixed) {
        t = m.UseSystemMetrics ? m.SystemThumb : m.ThumbSize;
    } else {
        // Page 0 takes the system's thumb; a page as large as the range fills the track.
        if (track < 0)
            t = 0;
        else if (m.Page != 0 && m.Max >= m.Min + 1 && m.Max - m.Min >= m.Page)
            t = MulDivRound(std::min(m.Page, range), track, range);
        else if (m.Page == 0 && m.Max >= m.Min + 1)
            t = m.SystemThumb;
        else
            t = track;
        t = std::max(t, m.MinThumbSize);
        // With the system's metrics the thumb is never shorter than the
        // platform's own, half a button: a few pixels of frame are no thumb
        // to see or to grab.
        if (m.UseSystemMetrics) t = std::max(t, m.SystemButton / 2);
    }
    // A thumb longer than the track (fixed size, or raised by the minimums) is dropped: zero means
    // no thumb.
    return t > track ? 0 : t;
}

// Position is capped at Max - Page + 1, the last full page, so positions past it keep the thumb at
// the track's end: with length 100, two 17-pixel buttons and a 9-pixel thumb, position 87 or 100
// both give 57 + 17 = 74.
int ThumbOffset(const TGtScrollMetrics& m) {
    const int b = ButtonLength(m);
    const int nl = LeftButtons(m);
    const int t = ThumbLength(m);
    const int buttons = b * (nl + RightButtons(m));
    if (t + buttons < m.Length && m.Min <= m.Max) {
        const int p = std::min(m.Max - m.Page + 1, m.Position);
        const int f = std::min(m.Page, m.Max - m.Min + 1);
        // When the page covers the range the divisor is zero, MulDivRound gives -1, and the max
        // with 0 leaves the thumb at the track start.
        return std::max(0, MulDivRound(m.Length - buttons - t, p - m.Min, m.Max - m.Min - f + 1)) +
               nl * b;
    }
    return nl * b;
}

// The inverse of ThumbOffset: offset 74 in the bar above gives (74 - 17) * 87 / 57 + 0 = 87.
int PositionFromThumb(const TGtScrollMetrics& m, int offset) {
    const int b = ButtonLength(m);
    const int nl = LeftButtons(m);
    const int f = std::min(m.Page, m.Max - m.Min + 1);
    const int buttons = b * (nl + RightButtons(m));
    return MulDivRound(offset - b * nl, m.Max - m.Min - f + 1,
                       m.Length - buttons - ThumbLength(m)) +
           m.Min;
}

int MinThumbOffset(const TGtScrollMetrics& m) {
    return LeftButtons(m) * ButtonLength(m);
}

int MaxThumbOffset(const TGtScrollMetrics& m) {
    return m.Length - RightButtons(m) * ButtonLength(m) - ThumbLength(m);
}

// A page covering the whole range disables both directions whatever the position.
bool CanScrollBack(const TGtScrollMetrics& m) {
    return m.Min < m.Position && m.Max - m.Min >= m.Page;
}

bool CanScrollForward(const TGtScrollMetrics& m) {
    // The alternative rule stops at the last full page: position 90 with page 14 and Max 100 is
    // past 87, so forward is off.
    const bool before = m.AltDisablingArrows ? m.Position < m.Max - m.Page + 1 : m.Position < m.Max;
    return before && m.Max - m.Min >= m.Page;
}

TGtScrollBarPart HitTestScrollBar(const TGtScrollMetrics& m, int thumbOffset, int along,
                                  int across) {
    if (across < 0 || across > m.Thickness) return sbpNowhere;
    const int b = ButtonLength(m);
    const int l = m.Length;
    const int y = along;
    // Arrows are tested first and take their inner boundary pixel: with 17-pixel buttons along 17
    // is the top arrow, 18 the secondary one. Across is inclusive of the thickness.
    if (m.ShowLeftArrows && y >= 0 && y <= b) return sbpLeftArrow;
    if (m.ShowRightArrows && l - y < b) return sbpRightArrow;
    if (m.SecondaryButtons) {
        if (m.ShowLeftArrows && y >= b && y <= 2 * b) return sbpLeftSndArrow;
        if (m.ShowRightArrows && y >= l - 2 * b && y <= l - b) return sbpRightSndArrow;
    }
    if (y < thumbOffset) return sbpLeftTop;
    if (y < thumbOffset + ThumbLength(m)) return sbpThumb;
    return sbpRightBottom;
}

// Line and page targets are clamped to Min..Max, not to the last page, so paging forward near the
// end reaches Max. Thumb and Nowhere return false and leave the action as it was.
bool ActionForPart(const TGtScrollMetrics& m, TGtScrollBarPart part, TGtSecButtonsKind kind,
                   int step, TGtScrollAction& action) {
    const int lineBack = std::max(m.Min, m.Position - step);
    const int lineForward = std::min(m.Max, m.Position + step);
    const int pageBack = std::max(m.Min, m.Position - m.Page);
    const int pageForward = std::min(m.Max, m.Position + m.Page);
    switch (part) {
        case sbpLeftArrow:
            action = {escLineUp, lineBack};
            return true;
        case sbpRightArrow:
            action = {escLineDown, lineForward};
            return true;
        case sbpLeftSndArrow:
        case sbpRightSndArrow: {
            const bool left = part == sbpLeftSndArrow;
            switch (kind) {
                case sbkOpposite:
                    action = left ? TGtScrollAction{escLineDown, lineForward}
                                  : TGtScrollAction{escLineUp, lineBack};
                    break;
                case sbkPage:
                    action = left ? TGtScrollAction{escPageUp, pageBack}
                                  : TGtScrollAction{escPageDown, pageForward};
                    break;
                // Custom secondary buttons move nothing themselves; the left one reports the down
                // code, the right one the up code.
                case sbkCustom:
                    action = {left ? escSndLineDown : escSndLineUp, m.Position};
                    break;
            }
            return true;
        }
        case sbpLeftTop:
            action = {escPageUp, pageBack};
            return true;
        case sbpRightBottom:
            action = {escPageDown, pageForward};
            return true;
        case sbpThumb:
        case sbpNowhere:
            break;
    }
    return false;
}

bool PressAccepted(const TGtScrollMetrics& m, TGtScrollBarPart part, TGtSecButtonsKind kind,
                   const TGtScrollAction& action, bool noDisableButtons) {
    // The thumb can be dragged only when the page is smaller than the range.
    if (part == sbpThumb) return m.Page < m.Max - m.Min + 1 && m.Max != m.Min;
    if (part == sbpNowhere) return false;
    // With buttons that never disable every part but the thumb and Nowhere is taken, even at the
    // range's ends.
    if (noDisableButtons) return true;
    const bool custom = (part == sbpLeftSndArrow || part == sbpRightSndArrow) && kind == sbkCustom;
    if (custom) return true;
    switch (action.Code) {
        case escLineUp:
        case escPageUp:
            return CanScrollBack(m);
        case escLineDown:
        case escPageDown:
            return CanScrollForward(m);
        default:
            return false;
    }
}

TGtScrollBarLayout LayoutScrollBar(const TGtScrollMetrics& m, int thumbOffset) {
    TGtScrollBarLayout out;
    const int b = ButtonLength(m);
    const int l = m.Length;
    if (m.ShowLeftArrows) {
        out.LeftArrow = Span(m, 0, b);
        // Secondary arrows sit just inside the primary ones; when ButtonLength has shrunk buttons
        // for a short bar they still abut.
        if (m.SecondaryButtons) out.LeftSndArrow = Span(m, b, 2 * b);
    }
    if (m.ShowRightArrows) {
        out.RightArrow = Span(m, l - b, l);
        if (m.SecondaryButtons) out.RightSndArrow = Span(m, l - 2 * b, l - b);
    }
    const int start = LeftButtons(m) * b;
    const int end = l - RightButtons(m) * b;
    out.Track = Span(m, start, end);
    const int t = ThumbLength(m);
    // Without a thumb the three thumb rectangles stay default, only the whole track is set.
    out.HasThumb = t > 0;
    if (out.HasThumb) {
        out.BeforeThumb = Span(m, start, thumbOffset);
        out.Thumb = Span(m, thumbOffset, thumbOffset + t);
        out.AfterThumb = Span(m, thumbOffset + t, end);
    }
    return out;
}

// Positive deltas give positive steps; the caller decides the direction.
int WheelSteps(const TGtScrollMetrics& m, int wheelDelta, int linesPerNotch) {
    int64_t lines = linesPerNotch;
    // A negative lines setting means a page per notch, at least one line; zero counts as one.
    if (lines < 0) lines = std::max(1, m.Page);
    if (lines == 0) lines = 1;
    // Truncates toward zero: 60*3/120 = 1 step, 30*3/120 = 0.
    const int64_t steps = int64_t{wheelDelta} * lines / 120;
    // Steps are capped at the range's size: 2400*150/120 = 3000 becomes 1001 for range 0..1000.
    const int64_t most = std::max<int64_t>(1, int64_t{m.Max} - m.Min + 1);
    return static_cast<int>(std::clamp(steps, -most, most));
}

}  // namespace controls::tree
