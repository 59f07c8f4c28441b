#pragma once

// Colour-keyed drawing: a bitmap stretched onto a canvas with the pixels of
// one colour left out, so that the background shows through them. Built
// from masks with plain blits, so it needs nothing beyond GDI's basics.

#include "gui/colors.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/win.h"

namespace xc {

// The colour as RGB with the palette-relative flag.
COLORREF PaletteRGBOf(gui::TColor color);

// Copies the source rectangle, stretched to the destination rectangle,
// leaving the destination unchanged where the source has `key`.
void BlitKeyed(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
               int sourceY, int sourceWidth, int sourceHeight, gui::TColor key,
               HPALETTE palette = nullptr);

// Draws part of `bitmap` keyed. A destination size below 1 takes the
// bitmap's; a source size below 1 takes the whole bitmap. Key clNone draws
// every pixel, clDefault leaves out the colour of the lower-left pixel.
void PaintBitmapKeyed(gui::TCanvas& canvas, int x, int y, int width, int height,
                      gui::TBitmap& bitmap, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight, gui::TColor key);
// The process's bitmap for drawing a graphic before it is copied or keyed:
// made on first use, sized by its user, freed by ReleaseDrawBitmap when the
// program ends.
gui::TBitmap& SharedDrawBitmap();
void ReleaseDrawBitmap();

void PaintBitmapRectKeyed(gui::TCanvas& canvas, int x, int y, int width, int height,
                          gui::TBitmap& bitmap, const gui::TRect& source, gui::TColor key);

}  // namespace xc
