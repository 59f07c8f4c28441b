/*
 * Draws small pieces on the document's abstract canvas: word-wrapped, clipped text; a text's
 * width; and one-pixel two-colour frames. DrawWrappedText measures through TTextMeasure and hands
 * each finished line to EmitLine as one clipped text item. DrawBevelFrame picks its light colour
 * with LightEdgeColor and hands four coloured edges to DrawFrame.
 */
#include "controls/html/drawroutines.h"

#include <algorithm>
#include <string>

#include "controls/html/document.h"
#include "controls/html/urlpath.h"

namespace html {

namespace {

constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clBtnHighlight = 0x80000014;
constexpr TColor clWindow = 0x80000005;

void EmitLine(THtmlCanvas& canvas, const TMyFont& font, int32_t x, int32_t y, int32_t left,
              int32_t top, int32_t right, int32_t bottom, const std::string& text) {
    TDisplayItem item;
    item.Font = font;
    item.Color = font.Color;
    item.X = x;
    item.Y = y;
    item.Text = text;
    item.Clipped = true;
    item.Clip = {left, top, right, bottom};
    canvas.Emit(item);
}

}  // namespace

void DrawWrappedText(THtmlCanvas& canvas, TTextMeasure& measure, const TMyFont& font, int32_t left,
                     int32_t top, int32_t right, int32_t bottom, std::string_view text) {
    // Lines are placed by their top here: the item's Y is the baseline.
    const TFontMetrics m = measure.Metrics(font);
    const int32_t lineHeight = m.Height;
    // The item's Y is the baseline, so each line's top y moves down by the ascent. With
    // TFakeMeasure at size 12 (Height 15, Descent 3), a line at top 10 has its baseline at 22.
    const int32_t ascent = m.Height - m.Descent;
    int32_t y = top;
    std::string pending;
    std::string rest = TrimBlanks(text);
    // Stops once the next line would pass bottom; any words still in rest are not drawn.
    while (!rest.empty() && bottom >= y + lineHeight) {
        const size_t blank = rest.find(' ');
        const std::string word = rest.substr(0, blank);
        rest = blank == std::string::npos ? std::string()
                                          : TrimBlanks(std::string_view(rest).substr(blank + 1));
        // pending keeps a trailing blank, which is measured too. At 7 pixels a character in a
        // 50-pixel box, "ab " plus "cdefg" is 56 wide, so "ab " is emitted and "cdefg " starts the
        // next line. A word wider than the box alone finds pending empty and becomes its own line,
        // which the clip cuts.
        if (measure.Extent(font, pending + word) > right - left) {
            if (!pending.empty()) {
                EmitLine(canvas, font, left, y + ascent, left, top, right, bottom, pending);
                y += lineHeight;
            }
            pending = word + " ";
        } else {
            pending += word + " ";
        }
    }
    // The last line still needs a whole line's height above bottom.
    if (!pending.empty() && bottom >= y + lineHeight)
        EmitLine(canvas, font, left, y + ascent, left, top, right, bottom, pending);
}

int32_t TextExtentWidth(TTextMeasure& measure, const TMyFont& font, std::string_view text,
                        size_t count) {
    // substr stops at the end, so a count past the text's length measures the whole text.
    return measure.Extent(font, text.substr(0, count));
}

void DrawFrame(THtmlCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor topLeft,
               TColor bottomRight) {
    // The edges are drawn in a fixed order: left edge upward, top edge rightward, right edge
    // downward, bottom edge leftward.
    const struct {
        int32_t X, Y, X2, Y2;
        TColor Color;
    } edges[] = {{x1, y2, x1, y1, topLeft},
                 {x1, y1, x2, y1, topLeft},
                 {x2, y1, x2, y2, bottomRight},
                 {x2, y2, x1, y2, bottomRight}};
    TDisplayItem item;
    item.What = TDisplayItem::Kind::Line;
    for (const auto& e : edges) {
        item.X = e.X;
        item.Y = e.Y;
        item.X2 = e.X2;
        item.Y2 = e.Y2;
        item.Color = e.Color;
        canvas.Emit(item);
    }
}

TColor LightEdgeColor(const TSectionList& list) {
    // Only the low 24 bits are compared, so any value whose colour bits are all set counts as
    // white.
    const bool white = (list.Background & 0xFFFFFF) == 0xFFFFFF || list.Background == clWindow;
    return white ? RGB(192, 192, 192) : clBtnHighlight;
}

void DrawBevelFrame(const TSectionList& list, THtmlCanvas& canvas, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2, bool raised) {
    const TColor light = LightEdgeColor(list);
    // The vertical edges are cut to y from -200 to 3000. A frame that runs past either limit has
    // its top or bottom edge drawn at that limit.
    DrawFrame(canvas, x1, std::max(y1, -200), x2, std::min(y2, 3000), raised ? light : clBtnShadow,
              raised ? clBtnShadow : light);
}

}  // namespace html
