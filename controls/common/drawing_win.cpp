// The control libraries' drawing routines on device contexts.
#include <algorithm>

#include "controls/common/drawing.h"
#include "gui/dibsection.h"
#include "gui/handles.h"

namespace controls::common {

TRgb ColorToRgb(gui::TColor colour) {
    return static_cast<TRgb>(gui::ColorToRGB(colour));
}

// Only the low 24 bits are kept, so any high-byte flags in rgb are dropped.
gui::TColor RgbToColor(TRgb rgb) {
    return gui::MakeColor(rgb & 0xFFFFFF);
}

gui::TColor InvertColor(gui::TColor colour) {
    return RgbToColor(InvertRGB(ColorToRgb(colour)));
}

// Height comes before width here. The rectangle is normalised so that a negative extent reaches
// left or up: x 10 with width -4 fills 6..10.
void FillSolid(HDC dc, int x, int y, gui::TColor colour, int height, int width) {
    RECT r{x, y, x + width, y + height};
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    const COLORREF old = SetBkColor(dc, ColorToRgb(colour));
    // ETO_OPAQUE with no characters fills the rectangle with the background colour; the previous
    // background colour is then restored.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void FillSolid(HDC dc, const gui::TRect& r, gui::TColor colour) {
    // clNone and empty rectangles are skipped here; the coordinate overload does no such check.
    if (colour == gui::clNone || r.IsEmpty()) return;
    FillSolid(dc, r.Left, r.Top, colour, r.Height(), r.Width());
}

// The top and left lines stop one pixel short, so the top-right and bottom-left corners take
// bottomRight. Each line is left out on its own when its colour is clNone.
void Draw3DRect(HDC dc, const gui::TRect& r, gui::TColor topLeft, gui::TColor bottomRight) {
    FillSolid(dc, {r.Left, r.Top, r.Right - 1, r.Top + 1}, topLeft);
    FillSolid(dc, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, topLeft);
    FillSolid(dc, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
    FillSolid(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
}

// Corners are owned the same way as in the TRect overload, but here bottomRight comes before
// topLeft and height before width, and clNone is not checked.
void Draw3DRect(HDC dc, int x, int y, gui::TColor bottomRight, gui::TColor topLeft, int height,
                int width) {
    FillSolid(dc, x, y, topLeft, 1, width - 1);
    FillSolid(dc, x, y, topLeft, height - 1, 1);
    FillSolid(dc, x + width - 1, y, bottomRight, height, 1);
    FillSolid(dc, x, y + height - 1, bottomRight, 1, width);
}

void DrawDoubleFrame(HDC dc, const gui::TRect& r, int outerTopLeft, int innerBottomRight,
                     int innerTopLeft, int outerBottomRight) {
    // System colour indexes are resolved for each ring; the inner ring is inset by one pixel on
    // every side.
    Draw3DRect(dc, r.Left, r.Top, gui::SystemColor(outerBottomRight),
               gui::SystemColor(outerTopLeft), r.Height(), r.Width());
    Draw3DRect(dc, r.Left + 1, r.Top + 1, gui::SystemColor(innerBottomRight),
               gui::SystemColor(innerTopLeft), r.Height() - 2, r.Width() - 2);
}

void DrawScrollButtonFrame(HDC dc, const gui::TRect& r, bool raised) {
    // The DrawDoubleFrame arguments run outer top-left, inner bottom-right, inner top-left, outer
    // bottom-right.
    if (raised)
        DrawDoubleFrame(dc, r, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT,
                        COLOR_3DDKSHADOW);
    else
        DrawDoubleFrame(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNSHADOW);
}

void DrawButtonFrame(HDC dc, const gui::TRect& r, bool raised, bool thin, gui::TColor colour,
                     bool pressed) {
    // Indexed by TFrameColour; the fcFace slot always holds the colour itself.
    gui::TColor shades[4] = {gui::clBtnHighlight, gui::cl3DDkShadow, colour, gui::clBtnShadow};
    TFrameShades own;
    // The button face and black (lightness 0) keep the system highlight, dark and shadow colours.
    if (colour != gui::clBtnFace && FrameShadesOf(ColorToRgb(colour), own)) {
        shades[fcHighlight] = RgbToColor(own.Highlight);
        shades[fcDark] = RgbToColor(own.Dark);
        shades[fcShadow] = RgbToColor(own.Shadow);
    }
    const TFrameRings rings = FrameRingsFor(raised, pressed);
    Draw3DRect(dc, r.Left, r.Top, shades[rings.OuterBottomRight], shades[rings.OuterTopLeft],
               r.Height(), r.Width());
    if (thin) return;
    Draw3DRect(dc, r.Left + 1, r.Top + 1, shades[rings.InnerBottomRight],
               shades[rings.InnerTopLeft], r.Height() - 2, r.Width() - 2);
}

namespace {

// The triangle's lines of 1, 3, 5 and 7 pixels from the apex outwards, in
// a box of 4 x 7 (left, right) or 7 x 4 (up, down) at (x, y), each cut to
// `bounds` (the context's own clipping is left as the caller set it).
void ArrowLines(HDC dc, int direction, int x, int y, gui::TColor colour, const gui::TRect& bounds) {
    // Line i is 2i+1 pixels long, apex first. Any direction other than left, right or up draws
    // down, with the apex on the bottom row.
    for (int i = 0; i < 4; ++i) {
        gui::TRect line;
        switch (direction) {
            case adLeft:
                line = {x + i, y + 3 - i, x + i + 1, y + 4 + i};
                break;
            case adRight:
                line = {x + 3 - i, y + 3 - i, x + 4 - i, y + 4 + i};
                break;
            case adUp:
                line = {x + 3 - i, y + i, x + 4 + i, y + i + 1};
                break;
            default:
                line = {x + 3 - i, y + 3 - i, x + 4 + i, y + 4 - i};
                break;
        }
        line = line.Intersect(bounds);
        if (!line.IsEmpty())
            FillSolid(dc, line.Left, line.Top, colour, line.Height(), line.Width());
    }
}

}  // namespace

void DrawArrow(gui::TCanvas& canvas, int direction, const gui::TRect& r, gui::TColor colour,
               bool enabled) {
    const bool across = direction == adLeft || direction == adRight;
    const int w = across ? 4 : 7;
    const int h = across ? 7 : 4;
    // The minimum size is one pixel under the glyph box in each direction, so r's edges may cut
    // the glyph.
    if (r.Width() < (across ? 3 : 6) || r.Height() < (across ? 6 : 3)) return;
    // Centred, never left of or above r.
    const int x = r.Left + std::max(r.Width() / 2 - w / 2, 0);
    const int y = r.Top + std::max(r.Height() / 2 - h / 2, 0);
    HDC dc = canvas.Handle();
    if (enabled) {
        ArrowLines(dc, direction, x, y, colour, r);
    } else {
        // The highlight copy is drawn first, one pixel down-right, and the shadow is drawn over
        // it, which leaves a highlight edge.
        ArrowLines(dc, direction, x + 1, y + 1, gui::clBtnHighlight, r);
        ArrowLines(dc, direction, x, y, gui::clBtnShadow, r);
    }
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, const gui::TRect& source,
                           gui::TColor transparent) {
    gui::TDCHandle memory(CreateCompatibleDC(dc));
    // Declared after memory, so it is destroyed first, while the memory DC still exists.
    gui::TSelectObject select(memory.Get(), bitmap);
    TransparentBlt(dc, x, y, source.Width(), source.Height(), memory.Get(), source.Left, source.Top,
                   source.Width(), source.Height(), ColorToRgb(transparent));
}

void AlphaTint(gui::TCanvas& canvas, const gui::TRect& r, gui::TColor colour, int alpha) {
    const int w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0) return;
    HDC dc = canvas.Handle();
    gui::TDibSection work(w, h);
    if (!work) return;
    BitBlt(work.DC(), 0, 0, w, h, dc, r.Left, r.Top, SRCCOPY);
    // GDI may batch calls; flushing makes the copy complete before its pixels are read directly.
    GdiFlush();
    const TRgb c = ColorToRgb(colour);
    // Out-of-range alpha wraps through the mask, so 300 becomes 44.
    const uint32_t a = static_cast<uint32_t>(alpha & 0xFF);
    // DIB pixels are 0x00RRGGBB.
    const uint32_t cr = static_cast<uint32_t>(RedOf(c)), cg = static_cast<uint32_t>(GreenOf(c)),
                   cb = static_cast<uint32_t>(BlueOf(c));
    uint32_t* p = work.Pixels();
    // 32-bit DIB rows need no padding, so the w * h pixels are contiguous.
    for (int i = 0; i < w * h; ++i) {
        const uint32_t v = p[i];
        // The old pixel is weighted 256 - a and the colour a. An a of 0 leaves the pixel
        // unchanged; an a of 128 mixes red 0 with 255 to 127.
        const uint32_t red = (((v >> 16) & 0xFF) * (256 - a) + cr * a) >> 8;
        const uint32_t green = (((v >> 8) & 0xFF) * (256 - a) + cg * a) >> 8;
        const uint32_t blue = ((v & 0xFF) * (256 - a) + cb * a) >> 8;
        p[i] = red << 16 | green << 8 | blue;
    }
    BitBlt(dc, r.Left, r.Top, w, h, work.DC(), 0, 0, SRCCOPY);
}

}  // namespace controls::common
