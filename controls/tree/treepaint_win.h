#pragma once

// What the view's painting on Windows shares: colour conversion, the key
// of a font object, the glyph blit and the loop that plays a row display
// list (rowplay_win.cpp). Internal to the tree's view. Windows only.

#include <cstdint>

#include "controls/tree/rowdisplay.h"
#include "controls/tree/textcache.h"
#include "gui/graphics.h"

namespace controls::tree {

class TCustomGtTree;
class TGtTreeView;

namespace paint {

inline gui::TColor Col(TGtColor c) {
    return static_cast<gui::TColor>(c);
}

// The font as the text cache names it.
TGtFontKey FontKeyOf(const gui::TFont& font);

// Draws `source` of the bitmap at (x, y): copied, or with its transparent
// colour left out.
void DrawGlyph(gui::TCanvas& canvas, gui::TBitmap& bitmap, int x, int y, const gui::TRect& source,
               bool transparent, gui::TColor transparentColour);

// Plays the list on the canvas's device context: one clip per column,
// fills and lines without brushes or pens, each font selected when the
// text's font changes; the event handlers get the canvas with its own
// objects. The context's clip region and font are as before afterwards.
void PlayDisplayList(gui::TCanvas& canvas, TGtTreeView& view, const TGtDisplayList& list);

}  // namespace paint

}  // namespace controls::tree
