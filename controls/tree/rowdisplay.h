#pragma once

// What the tree's view paints, as plain data: the row painter
// (rowpaint.h) decides every fill, text run, glyph and line of the rows
// shown into a display list; the view plays it on its device context in
// one short loop (rowplay_win.cpp) and tests compare lists. Colours are
// the tree's 32-bit colour values; coordinates are the view's.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/tree/treetypes.h"
#include "gui/geometry.h"

namespace runtime {
class TObject;
}

namespace controls::tree {

class TGtTreeItem;

enum class TGtPaintOp : uint8_t {
    Clip,    // what follows stays between Rect.Left and Rect.Right, until Unclip
    Unclip,  //
    Fill,    // Rect in Color
    Text,    // one line of text at (X, Y) in Font and Color, cut to Rect when kTextClipped
    Dots,    // a dotted line from (Rect.Left, Rect.Top) to (Rect.Right, Rect.Bottom), end left out
    Button,  // an expand button: Value the glyph (TGtGlyphKind), Value2 the theme state
    CheckBox,   // a check box or radio button in Rect, Flags its look (TGtCheckLook)
    Image,      // image Value (overlay Value2) of list Flags & kImageList2 ? 2 : 1 at Rect
    Picture,    // a style's picture at Rect.Left/Top, the part Rect's size of it
    OwnerDraw,  // OnItemDraw for Item's cell Value in Rect: brush Color, font Font in TextColor
    PostDraw,   // OnItemPostDraw for Item with the focus rectangle Rect
    FocusRect,  // the system focus rectangle on Rect (unless OnItemPostDraw refused it)
    Tint,       // Color blended over Rect at level Value
    Edge,       // a row's frame on Rect: BorderStyle Value (Flags kEdgeSunken for style 0)
};

// Text.
inline constexpr uint32_t kTextClipped = 1;
inline constexpr uint32_t kTextRtl = 2;
// Fill: the colour turned around (a grid line over its own colour).
inline constexpr uint32_t kFillInverted = 4;
// Image.
inline constexpr uint32_t kImageList2 = 1;
// Edge.
inline constexpr uint32_t kEdgeSunken = 1;
// FocusRect: drawn only when OnItemPostDraw left it on.
inline constexpr uint32_t kFocusAfterPostDraw = 1;

enum TGtGlyphKind : int { gkPlus = 0, gkMinus = 1, gkLeaf = 2 };
// How expand buttons and check boxes are drawn.
enum class TGtButtonLook : uint8_t { Default, Custom, Themed };
enum class TGtCheckLook : uint8_t { Classic, Custom, Themed };
// The drawing style of an image: the list's own, or one the state asks for.
enum TGtImageStyle : uint8_t { isList, isNormal, isFocus, isSelected };

struct TGtPaintItem {
    TGtPaintOp Op = TGtPaintOp::Fill;
    gui::TRect Rect;
    gui::TRect Clip;  // Button, CheckBox, Image, Picture: nothing outside it
    TGtColor Color = 0;
    TGtColor TextColor = 0;
    int32_t X = 0, Y = 0;  // Text: the origin; CheckBox: the frame's left in the glyph;
                           // Image: its drawing style (TGtImageStyle)
    int32_t Font = -1;     // the font's id in the view's text cache
    int32_t Value = 0;
    int32_t Value2 = 0;
    uint32_t Flags = 0;
    TGtTreeItem* Item = nullptr;
    const runtime::TObject* Picture = nullptr;
    std::u16string Text;
};

struct TGtDisplayList {
    std::vector<TGtPaintItem> Items;
    void Clear() { Items.clear(); }
    TGtPaintItem& Add(TGtPaintOp op) {
        Items.emplace_back();
        Items.back().Op = op;
        return Items.back();
    }
    // One line per item, for tests.
    std::string Dump() const;
};

}  // namespace controls::tree
