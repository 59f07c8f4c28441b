/*
 * Computes popup drop shadows as plain geometry and pixels, with no window calls. ShadowPieces
 * looks at how the popup and its parent item lie and picks the strips, `size` deep, that they
 * cast. Each strip is tagged with a role and with which ends fade. FillShadowAlpha then renders
 * one strip's alpha mask through EndLengths, PieceAlpha and EndAlpha. ShadowStyleFor and
 * ShadowSize choose the painting style and depth from the display and the services present.
 */
#include "controls/toolbar/themed/shadows.h"

#include <algorithm>

namespace toolbar {

namespace {

using gui::TRect;

// The vertical and horizontal extent both rectangles share (negative
// when they are apart).
int VerticalOverlap(const TRect& a, const TRect& b) {
    return std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
}
int HorizontalOverlap(const TRect& a, const TRect& b) {
    return std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
}

// Keeps pieces in the order the layout functions add them. Tests compare that order by index, so
// the sequence of calls below matters.
class TPieceList {
  public:
    void Add(TShadowRole role, bool horizontal, int left, int top, int right, int bottom,
             uint8_t ends) {
        pieces_.push_back({role, horizontal, {left, top, right, bottom}, ends});
    }
    void Vertical(TShadowRole role, int left, int top, int right, int bottom, uint8_t ends) {
        Add(role, false, left, top, right, bottom, ends);
    }
    void Horizontal(TShadowRole role, int left, int top, int right, int bottom, uint8_t ends) {
        Add(role, true, left, top, right, bottom, ends);
    }
    std::vector<TShadowPiece> Take() { return std::move(pieces_); }

  private:
    std::vector<TShadowPiece> pieces_;
};

constexpr uint8_t kBothEnds = seFirst | seSecond;

// A strip runs down the right side, starting s below the top and soft there. Another runs along
// the bottom from s right of the left edge, under the first strip's foot, soft at both ends.
// Example: popup {10,10,110,60} with s=4 gives {110,14,114,60} and {14,60,114,64}.
void Alone(TPieceList& out, const TRect& r, int s) {
    out.Vertical(srFirstVertical, r.Right, r.Top + s, r.Right + s, r.Bottom, seFirst);
    out.Horizontal(srFirstHorizontal, r.Left + s, r.Bottom, r.Right + s, r.Bottom + s, kBothEnds);
}

// U above L.
void Stacked(TPieceList& out, const TRect& u, const TRect& l, int s) {
    // The upper rectangle's bottom shows only where it sticks out left of the lower one by more
    // than s.
    if (u.Left + s < l.Left)
        out.Horizontal(srFirstHorizontal, u.Left + s, u.Bottom, l.Left, u.Bottom + s, seFirst);
    out.Horizontal(srSecondHorizontal, l.Left + s, l.Bottom, l.Right + s, l.Bottom + s, kBothEnds);
    out.Vertical(srFirstVertical, u.Right, u.Top + s, u.Right + s, u.Bottom, seFirst);
    // Where the upper rectangle reaches further right, its bottom past the lower's right edge gets
    // a strip running s past its corner.
    if (l.Right < u.Right)
        out.Horizontal(srThirdHorizontal, l.Right, u.Bottom, u.Right + s, u.Bottom + s, kBothEnds);
    // When the lower rectangle reaches at least s past the upper's right edge, its right strip
    // starts s down and fades there. Otherwise it starts one pixel down with hard ends, meeting
    // the overhang's strip. Example: item right 150 and popup right 110 give {110,20,114,69}.
    if (u.Right + s < l.Right)
        out.Vertical(srSecondVertical, l.Right, l.Top + s, l.Right + s, l.Bottom, seFirst);
    else
        out.Vertical(srSecondVertical, l.Right, l.Top + 1, l.Right + s, l.Bottom, 0);
}

// A left of B.
void SideBySide(TPieceList& out, const TRect& a, const TRect& b, int s) {
    // The left rectangle's right side shows only above the right one, when it starts more than s
    // higher.
    if (a.Top + s < b.Top)
        out.Vertical(srFirstVertical, a.Right, a.Top + s, a.Right + s, b.Top, seFirst);
    out.Vertical(srSecondVertical, b.Right, b.Top + s, b.Right + s, b.Bottom + s, kBothEnds);
    out.Horizontal(srFirstHorizontal, a.Left + s, a.Bottom, a.Right, a.Bottom + s, seFirst);
    // Where the left rectangle reaches lower, its right edge below b's bottom gets its own strip.
    if (b.Bottom < a.Bottom)
        out.Vertical(srThirdVertical, a.Right, b.Bottom, a.Right + s, a.Bottom + s, kBothEnds);
    if (a.Bottom + s < b.Bottom)
        out.Horizontal(srSecondHorizontal, b.Left + s, b.Bottom, b.Right, b.Bottom + s, seFirst);
    else
        out.Horizontal(srSecondHorizontal, b.Left, b.Bottom, b.Right, b.Bottom + s, 0);
}

// The alpha of a pixel of a soft end, dx and dy away from its inner corner,
// in an end square of side m.
uint8_t EndAlpha(int dx, int dy, int m) {
    // e grows with distance from the inner corner, counting the larger offset twice. m pixels
    // along one axis gives e=256, fully transparent. Example: dx=3, dy=0, m=4 gives
    // (3+3)*128/4=192, so alpha 63.
    const int e = ((std::max(dx, dy) + dx + dy) * 128) / m;
    // e past 254 would go below zero as a byte, so it is clamped to fully transparent.
    return e > 254 ? 0 : static_cast<uint8_t>(255 - e);
}

// The lengths of the first and second soft ends of a piece `length` long
// and `depth` deep.
void EndLengths(uint8_t ends, int length, int depth, int& first, int& second) {
    // Each soft end is as long as the piece is deep, shortened on short pieces. With both ends
    // soft, each end is half the length once the length is under twice the depth (6 by 4 gives 3
    // each). With one soft end, it takes the whole length once the length is under the depth.
    int each = depth;
    const bool both = (ends & kBothEnds) == kBothEnds;
    if (both && length < 2 * depth)
        each = length / 2;
    else if (!both && length < depth)
        each = length;
    first = (ends & seFirst) ? each : 0;
    second = (ends & seSecond) ? each : 0;
}

// Alpha at `along` the piece and `across` it (0 at the popup's edge).
uint8_t PieceAlpha(int along, int across, int length, int depth, int first, int second) {
    // The first end counts back from its inner edge. The end square is at least the depth, so the
    // corner fade meets the middle's fade across.
    if (along < first) return EndAlpha(first - 1 - along, across, std::max(first, depth));
    if (along >= length - second)
        return EndAlpha(along - (length - second), across, std::max(second, depth));
    // The middle fades linearly across, opaque at the popup's edge: across 1 of depth 4 gives
    // 255-64=191.
    return static_cast<uint8_t>(255 - across * 256 / depth);
}

}  // namespace

// Low colour always gives solid. Layered needs both UpdateLayeredWindow and AlphaBlend; AlphaBlend
// alone gives blended.
TShadowStyle ShadowStyleFor(bool lowColor, bool haveUpdateLayeredWindow, bool haveAlphaBlend) {
    if (lowColor) return ssSolid;
    if (haveUpdateLayeredWindow && haveAlphaBlend) return ssLayered;
    if (haveAlphaBlend) return ssBlended;
    return ssSolid;
}

int ShadowSize(int size, bool lowColor, bool haveUpdateLayeredWindow, bool haveAlphaBlend) {
    // This halving does not track the style exactly. With UpdateLayeredWindow but no AlphaBlend
    // the style is solid, yet the size stays full.
    if (lowColor || (!haveUpdateLayeredWindow && !haveAlphaBlend)) return size / 2;
    return size;
}

std::vector<TShadowPiece> ShadowPieces(const TRect& parentItem, const TRect& popup, int size) {
    TPieceList out;
    // An empty rectangle counts as absent. With exactly one present it casts alone; with neither,
    // nothing is cast.
    const bool hasItem = !parentItem.IsEmpty();
    const bool hasPopup = !popup.IsEmpty();
    if (hasItem != hasPopup) {
        Alone(out, hasPopup ? popup : parentItem, size);
    } else if (hasItem) {
        // Up to 2 pixels of vertical overlap counts as stacked, ordered by top edge. Example: item
        // bottom 20 and popup top 19 overlap by 1.
        if (VerticalOverlap(parentItem, popup) <= 2) {
            const bool itemAbove = parentItem.Top < popup.Top;
            Stacked(out, itemAbove ? parentItem : popup, itemAbove ? popup : parentItem, size);
        } else if (HorizontalOverlap(parentItem, popup) <= 2) {
            const bool itemLeft = parentItem.Left < popup.Left;
            SideBySide(out, itemLeft ? parentItem : popup, itemLeft ? popup : parentItem, size);
        }
    }
    return out.Take();
}

std::vector<uint32_t> FillShadowAlpha(bool horizontal, uint8_t ends, int width, int height) {
    std::vector<uint32_t> pixels;
    // A non-positive width or height yields an empty vector.
    if (width <= 0 || height <= 0) return pixels;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Length runs along the piece and depth across it, so one loop serves both orientations.
    const int length = horizontal ? width : height;
    const int depth = horizontal ? height : width;
    int first = 0;
    int second = 0;
    EndLengths(ends, length, depth, first, second);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int along = horizontal ? x : y;
            const int across = horizontal ? y : x;
            const uint32_t alpha = PieceAlpha(along, across, length, depth, first, second);
            // The colour bits stay zero: black, with alpha in the top byte, rows top-down.
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                alpha << 24;
        }
    }
    return pixels;
}

}  // namespace toolbar
