// The flat window border: system edges with the extra lines of each kind.
#include <initializer_list>

#include "controls/common/drawing.h"
#include "controls/common/flatborder.h"
#include "gui/geometry_win.h"

namespace controls::common {

namespace {

// FillSolid takes the height before the width. The rectangle's right and bottom edges are
// exclusive.
void Fill(HDC dc, const gui::TRect& r, gui::TColor colour) {
    FillSolid(dc, r.Left, r.Top, colour, r.Height(), r.Width());
}

// One-pixel lines on the listed sides: left column and top row in topLeft,
// right column and bottom row in bottomRight. Returns the rectangle inside.
gui::TRect FrameSides(HDC dc, gui::TRect r, gui::TColor topLeft, TGtBorderSides sides,
                      gui::TColor bottomRight) {
    // Left and top are filled first, so the right column and bottom row then overwrite the
    // top-right and bottom-left corner pixels with bottomRight.
    if (sides.Contains(ebsLeft)) Fill(dc, {r.Left, r.Top, r.Left + 1, r.Bottom}, topLeft);
    if (sides.Contains(ebsTop)) Fill(dc, {r.Left, r.Top, r.Right, r.Top + 1}, topLeft);
    if (sides.Contains(ebsRight)) Fill(dc, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
    if (sides.Contains(ebsBottom)) Fill(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
    // Only listed sides shrink: with all four listed, {0, 0, 20, 20} becomes {1, 1, 19, 19}, and
    // an unlisted side keeps its edge for the next ring.
    if (sides.Contains(ebsLeft)) ++r.Left;
    if (sides.Contains(ebsTop)) ++r.Top;
    if (sides.Contains(ebsRight)) --r.Right;
    if (sides.Contains(ebsBottom)) --r.Bottom;
    return r;
}

// Two rings of the background colour from r inwards.
void BackgroundRings(HDC dc, gui::TRect r, gui::TColor background, TGtBorderSides sides) {
    // The second ring lies inside the first, so each listed side gets two background pixels.
    r = FrameSides(dc, r, background, sides, background);
    FrameSides(dc, r, background, sides, background);
}

}  // namespace

// Long: one case per border type, each a few lines of its own edges.
void DrawFlatBorder(HDC dc, gui::TRect r, gui::TColor lineColour, TGtFlatBorderType type,
                    TGtBorderSides sides, gui::TColor background) {
    using gui::clBtnFace, gui::clBtnShadow, gui::clWindow, gui::clBtnHighlight;
    switch (type) {
        case fbtFlat: {
            // Background rings first, then the shadow and highlight ring over the outer one, which
            // leaves one background ring inside it.
            BackgroundRings(dc, r, background, sides);
            FrameSides(dc, r, clBtnShadow, sides, clBtnHighlight);
            return;
        }
        case fbtLine:
        case fbtLineBorder:
        case fbtNone:
            // fbtNone stops at the background rings. fbtLine adds a window-frame bottom row over
            // the outer ring, and only on the bottom even when other sides are listed.
            BackgroundRings(dc, r, background, sides);
            if (type == fbtLine && sides.Contains(ebsBottom))
                Fill(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, gui::clWindowFrame);
            if (type == fbtLineBorder)
                FrameSides(dc, r, gui::clWindowFrame, sides, gui::clWindowFrame);
            return;
        case fbtColorLineBorder:
            // The coloured ring goes outermost, then one background ring inside it.
            r = FrameSides(dc, r, lineColour, sides, lineColour);
            FrameSides(dc, r, background, sides, background);
            return;
        default:
            break;
    }
    // Indexed by the type's enumerator value, so the entries follow the enumeration's order from
    // fbtFlat to fbtFramed. The later types returned above, which keeps the index within these
    // eleven entries.
    static constexpr UINT kEdges[] = {
        0,           EDGE_SUNKEN,     BDR_SUNKENINNER, BDR_SUNKENOUTER,
        EDGE_RAISED, BDR_RAISEDINNER, BDR_RAISEDOUTER, EDGE_BUMP,
        EDGE_BUMP,   EDGE_ETCHED,     EDGE_BUMP};
    // BF_ADJUST makes DrawEdge shrink rc by the edge it drew, so `in` is the area inside the edge.
    UINT flags = BF_ADJUST;
    if (sides.Contains(ebsLeft)) flags |= BF_LEFT;
    if (sides.Contains(ebsTop)) flags |= BF_TOP;
    if (sides.Contains(ebsRight)) flags |= BF_RIGHT;
    if (sides.Contains(ebsBottom)) flags |= BF_BOTTOM;
    RECT rc = gui::ToRECT(r);
    DrawEdge(dc, &rc, kEdges[type], flags);
    const gui::TRect in = gui::ToTRect(rc);

    // The extra lines of each kind, each drawn when its side is listed.
    const int L = in.Left, T = in.Top, R = in.Right, B = in.Bottom;
    struct Stroke {
        TGtBorderSide side;
        gui::TColor colour;
        gui::TRect rect;
    };
    auto draw = [&](std::initializer_list<Stroke> strokes) {
        for (const Stroke& s : strokes)
            if (sides.Contains(s.side)) Fill(dc, s.rect, s.colour);
    };
    switch (type) {
        // A face-coloured ring on the first pixels inside the edge. Then the right column and
        // bottom row just outside `in` are painted, each stretched one pixel past both ends.
        case fbtSunkenInner:
            draw({{ebsLeft, clBtnFace, {L, T, L + 1, B}},
                  {ebsTop, clBtnFace, {L, T, R, T + 1}},
                  {ebsRight, clBtnFace, {R - 1, T, R, B}},
                  {ebsBottom, clBtnFace, {L, B - 1, R, B}},
                  {ebsRight, clBtnFace, {R, T - 1, R + 1, B + 1}},
                  {ebsBottom, clBtnFace, {L - 1, B, R + 1, B + 1}}});
            break;
        case fbtSunkenOuter:
            // As fbtSunkenInner, but the left column and top row stop one pixel short, and the
            // outside strokes use clWindow.
            draw({{ebsLeft, clBtnFace, {L, T, L + 1, B - 1}},
                  {ebsTop, clBtnFace, {L, T, R - 1, T + 1}},
                  {ebsRight, clBtnFace, {R - 1, T, R, B}},
                  {ebsBottom, clBtnFace, {L, B - 1, R, B}},
                  {ebsRight, clWindow, {R, T - 1, R + 1, B + 1}},
                  {ebsBottom, clWindow, {L - 1, B, R + 1, B + 1}}});
            break;
        case fbtRaised:
            // The flat ring of fbtFlat, drawn inside the raised edge instead of at r.
            BackgroundRings(dc, in, background, sides);
            FrameSides(dc, in, clBtnShadow, sides, clBtnHighlight);
            break;
        case fbtRaisedInner:
            draw({{ebsLeft, clBtnFace, {L, T, L + 1, B}},
                  {ebsTop, clBtnFace, {L, T, R, T + 1}},
                  {ebsRight, clBtnFace, {R - 1, T, R, B}},
                  {ebsBottom, clBtnFace, {L, B - 1, R, B}}});
            break;
        case fbtRaisedOuter:
            draw({{ebsLeft, clBtnFace, {L, T, L + 1, B}},
                  {ebsTop, clBtnFace, {L, T, R, T + 1}},
                  {ebsRight, clBtnFace, {R - 1, T, R, B}},
                  {ebsBottom, clBtnFace, {L, B - 1, R, B}},
                  {ebsRight, clBtnShadow, {R, T - 1, R + 1, B + 1}},
                  {ebsBottom, clBtnShadow, {L - 1, B, R + 1, B + 1}}});
            break;
        case fbtBump:
        case fbtBigBump:
            // Shadow lines one pixel out on the left and top, and two out on the right and bottom.
            draw({{ebsLeft, clBtnShadow, {L - 1, T - 1, L, B}},
                  {ebsTop, clBtnShadow, {L, T - 1, R, T}},
                  {ebsRight, clBtnShadow, {R + 1, T - 2, R + 2, B + 2}},
                  {ebsBottom, clBtnShadow, {L - 2, B + 1, R + 2, B + 2}}});
            // fbtBigBump adds window-coloured lines two pixels out on the left and top, and at R
            // and B on the other sides.
            if (type == fbtBigBump)
                draw({{ebsLeft, clWindow, {L - 2, T - 2, L - 1, B + 1}},
                      {ebsTop, clWindow, {L - 2, T - 2, R + 1, T - 1}},
                      {ebsRight, clWindow, {R, T - 2, R + 1, B + 1}},
                      {ebsBottom, clWindow, {L - 2, B, R + 1, B + 1}}});
            break;
        case fbtEtched:
            // Top side only: a face line just above `in`, starting one pixel further left when the
            // left side is listed too.
            if (sides.Contains(ebsTop))
                Fill(dc, {sides.Contains(ebsLeft) ? L - 1 : L, T - 1, R, T}, clBtnFace);
            break;
        case fbtFramed:
            draw({{ebsLeft, clBtnFace, {L - 1, T, L, B}},
                  {ebsTop, clBtnFace, {L - 2, T - 1, R + 1, T}},
                  {ebsRight, clBtnShadow, {R + 1, T - 2, R + 2, B + 2}},
                  {ebsBottom, clBtnShadow, {L - 2, B + 1, R + 2, B + 2}}});
            break;
        default:
            break;
    }
}

}  // namespace controls::common
