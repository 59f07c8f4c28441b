#pragma once

// Drawing routines of the control libraries: colour conversion, solid fills,
// 3-D rectangles and button frames, arrow glyphs, transparent blits and
// alpha tinting. They draw on a device context or canvas the caller owns and
// keep no state. Colours are the class library's (system colours resolved
// here). Windows only.

#include "controls/common/colormath.h"
#include "gui/colors.h"
#include "gui/geometry.h"
#include "gui/graphics.h"
#include "gui/win.h"

namespace controls::common {

// The RGB value of a colour (system colours looked up).
TRgb ColorToRgb(gui::TColor colour);
gui::TColor RgbToColor(TRgb rgb);
// The inverse of the colour's RGB value.
gui::TColor InvertColor(gui::TColor colour);

// Fills x, y .. x + width, y + height (a negative extent reaches left or
// up) by opaque empty text output; the context's background colour is kept.
void FillSolid(HDC dc, int x, int y, gui::TColor colour, int height, int width);
// r filled; nothing for an empty r or clNone.
void FillSolid(HDC dc, const gui::TRect& r, gui::TColor colour);
// Top and left lines in topLeft, right and bottom lines in bottomRight.
void Draw3DRect(HDC dc, int x, int y, gui::TColor bottomRight, gui::TColor topLeft, int height,
                int width);
// The same frame on r, where clNone leaves its lines out and an empty r
// draws nothing.
void Draw3DRect(HDC dc, const gui::TRect& r, gui::TColor topLeft, gui::TColor bottomRight);
// Two rings of system colours (indexes): outer, then inner one pixel in.
void DrawDoubleFrame(HDC dc, const gui::TRect& r, int outerTopLeft, int innerBottomRight,
                     int innerTopLeft, int outerBottomRight);
// A scroll-bar button or thumb in the system's colours.
void DrawScrollButtonFrame(HDC dc, const gui::TRect& r, bool raised);
// The frame of a scroll-bar button or thumb in shades of `colour`.
void DrawButtonFrame(HDC dc, const gui::TRect& r, bool raised, bool thin, gui::TColor colour,
                     bool pressed);

// Arrow glyphs: 0 left, 1 up, 2 right, 3 down.
enum TArrowDirection : int { adLeft = 0, adUp = 1, adRight = 2, adDown = 3 };
// A 4 x 7 (7 x 4) triangle centred in r; embossed when disabled; nothing
// when r is too small for it.
void DrawArrow(gui::TCanvas& canvas, int direction, const gui::TRect& r, gui::TColor colour,
               bool enabled);

// Copies `source` of the bitmap to (x, y), leaving out the pixels of the
// transparent colour.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, const gui::TRect& source,
                           gui::TColor transparent);
// Mixes `colour` into every pixel of r by alpha (0..255).
void AlphaTint(gui::TCanvas& canvas, const gui::TRect& r, gui::TColor colour, int alpha);

}  // namespace controls::common
