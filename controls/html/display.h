#pragma once

// What a document paints, as plain data: the blocks' Draw emits items into
// an abstract canvas; the viewer control plays them on a device context,
// tests record and compare them.

#include <string>
#include <vector>

#include "controls/html/fonts.h"
#include "gui/geometry.h"

namespace html {

class THtmlPicture;

struct TDisplayItem {
    enum class Kind { Text, FillRect, Line, Disc, Circle, Image, Control };
    Kind What = Kind::Text;
    // Text: X and the baseline Y. FillRect, Disc, Circle, Image, Control:
    // the rectangle. Line: from (X, Y) to (X2, Y2).
    int32_t X = 0, Y = 0, X2 = 0, Y2 = 0;
    TColor Color = 0;    // text, fill or pen colour
    TColor BkColor = 0;  // the opaque background of a text piece; a radio button's panel
    bool Opaque = false;
    bool Clipped = false;
    gui::TRect Clip;
    TMyFont Font;
    std::string Text;  // bytes in the font's character set; 160 drawn as a blank
    // Text: word-wrapped inside the clip rectangle (an image's ALT text),
    // X and Y then its first line's top left.
    bool Wrapped = false;
    // Image: the picture and its frame, drawn through its mask when
    // Masked; without a picture, Stock names the stock picture (1 the
    // delayed one, 2 the error one) drawn at its own size.
    const THtmlPicture* Picture = nullptr;
    int Frame = 0;
    bool Masked = false;
    int Stock = 0;
};

class THtmlCanvas {
  public:
    virtual ~THtmlCanvas() = default;
    virtual void Emit(const TDisplayItem& item) = 0;
};

// A canvas that records what is painted.
class TDisplayList : public THtmlCanvas {
  public:
    void Emit(const TDisplayItem& item) override { Items.push_back(item); }
    // One line per item.
    std::string Dump() const;
    std::vector<TDisplayItem> Items;
};

}  // namespace html
