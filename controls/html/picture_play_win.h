#pragma once

// Plays a display list's picture items on GDI: decoded frames stretched to
// their rectangle (through their masks when they have them), and the stock
// pictures at their own size (the error picture through its mask).

#include "controls/html/display.h"
#include "gui/win.h"

namespace html {

// The stock pictures, bitmap resources of the program: the one shown
// while a picture is pending or images are off, the one of a picture that
// did not load, and that one's mask. Null where the program lacks them.
HBITMAP DelayedImageBitmap();
HBITMAP ErrorImageBitmap();
HBITMAP ErrorImageMask();

inline constexpr int kDelayedImageResource = 1002;
inline constexpr int kErrorImageResource = 1001;
inline constexpr int kErrorImageMaskResource = 1005;

// Draws an Image item; nothing of a failure escapes.
void DrawPictureItem(HDC dc, const TDisplayItem& item);

}  // namespace html
