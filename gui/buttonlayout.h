#pragma once

// Where a button that shows a glyph beside its caption (speed buttons, bit
// buttons) draws the two: plain geometry, portable.

#include "gui/geometry.h"
#include "runtime/typeinfo.h"

namespace gui {

// Which side of the caption the glyph is on.
RUNTIME_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)

struct TButtonContent {
    TRect Glyph;
    TRect Caption;
};

// Places a glyph and a caption of the given sizes in `client`, one after
// the other along the layout's axis and each centred across it. `margin`
// is the room between the glyph's edge of the client area and the glyph,
// `spacing` the room between glyph and caption; -1 for either centres the
// content: with a margin of -1 the glyph and caption are centred as one
// block, and with a spacing of -1 as well the three gaps (before, between,
// after) are equal; a spacing of -1 alone centres the caption in the room
// the glyph leaves. Without a glyph or without a caption there is no
// spacing.
TButtonContent LayoutButtonContent(const TRect& client, TSize glyph, TSize caption,
                                   TButtonLayout layout, int margin, int spacing);

}  // namespace gui
