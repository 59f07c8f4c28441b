/*
 * Places a glyph and a caption along one axis of the client area and centres each across it, using
 * only arithmetic. Any -1 margin or spacing is first resolved from the room the content leaves.
 */
#include "gui/buttonlayout.h"

namespace gui {

TButtonContent LayoutButtonContent(const TRect& client, TSize glyph, TSize caption,
                                   TButtonLayout layout, int margin, int spacing) {
    // Left/right layouts run along the width, top/bottom along the height; right and bottom count
    // offsets from the far edge.
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    const bool fromFar = layout == blGlyphRight || layout == blGlyphBottom;
    const int extent = across ? client.Width() : client.Height();
    const int glyphExtent = across ? glyph.Width : glyph.Height;
    const int captionExtent = across ? caption.Width : caption.Height;
    if (glyphExtent == 0 || captionExtent == 0) spacing = 0;
    if (margin == -1) {
        if (spacing == -1) {
            // Example: width 100, glyph 16, caption 30 gives (100 - 46) / 3 = 18 for each gap, so
            // the glyph is at 18 and the caption at 52.
            spacing = (extent - glyphExtent - captionExtent) / 3;
            margin = spacing;
        } else {
            margin = (extent - glyphExtent - spacing - captionExtent) / 2;
        }
    } else if (spacing == -1) {
        spacing = (extent - margin - glyphExtent - captionExtent) / 2;
    }
    // Offsets along the axis from the glyph's edge of the client area.
    const int glyphAt = margin;
    const int captionAt = margin + glyphExtent + spacing;
    const auto along = [&](int offset, int size) {
        // Mirrors the offset: margin 2 and a glyph of 16 on a width of 100 land at 100 - 2 - 16 =
        // 82.
        return fromFar ? extent - offset - size : offset;
    };
    const auto place = [&](int offset, TSize size) {
        const int a = along(offset, across ? size.Width : size.Height);
        const int b =
            ((across ? client.Height() : client.Width()) - (across ? size.Height : size.Width)) / 2;
        const int x = client.Left + (across ? a : b);
        const int y = client.Top + (across ? b : a);
        return TRect{x, y, x + size.Width, y + size.Height};
    };
    return {place(glyphAt, glyph), place(captionAt, caption)};
}

}  // namespace gui
