#pragma once

// The viewer's small drawing routines, on the document's abstract canvas:
// word-wrapped text in a rectangle (an image's ALT text), the width of a
// text, and a one-pixel 3D frame.

#include <cstdint>
#include <string_view>

#include "controls/html/display.h"
#include "controls/html/fonts.h"

namespace html {

class TSectionList;

// text word-wrapped inside the rectangle, transparently, one line of the
// height of "A" after another from top while a whole line fits above
// bottom. A word wider than the rectangle stands on its own line, clipped.
void DrawWrappedText(THtmlCanvas& canvas, TTextMeasure& measure, const TMyFont& font, int32_t left,
                     int32_t top, int32_t right, int32_t bottom, std::string_view text);

// The width of the first count characters.
int32_t TextExtentWidth(TTextMeasure& measure, const TMyFont& font, std::string_view text,
                        size_t count);

// A one-pixel frame: the left and top edges in one colour, then the right
// and bottom edges in the other.
void DrawFrame(THtmlCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor topLeft,
               TColor bottomRight);
// The light edge of 3D frames and rules: silver on a white page (white, or
// the window colour), else the button highlight.
TColor LightEdgeColor(const TSectionList& list);

// A one-pixel 3D frame: raised lights the left and top edges. The light
// colour is silver on a white page, else the button highlight.
void DrawBevelFrame(const TSectionList& list, THtmlCanvas& canvas, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2, bool raised);

}  // namespace html
