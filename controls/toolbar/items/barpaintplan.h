#pragma once

// The classic look of an item viewer decided as a display list: the edges,
// the dither of a checked button, the drop arrow, a selected menu line's
// fill, the caption and shortcut, the submenu arrow and the image or check,
// in the order they are drawn, from plain facts about the item and its
// view. The Windows half plays the list with system colours; the
// placement is tested natively.

#include <cstdint>
#include <vector>

#include "gui/geometry.h"

namespace toolbar {

struct TClassicItemFacts {
    gui::TRect Client;
    bool ToolbarStyle = false;
    bool VerticalView = false;
    bool Split = false;
    bool Submenu = false;
    // A submenu drawn with an arrow: split, or with tboDropdownArrow.
    bool Arrow = false;
    bool Enabled = false;  // or the view is being customized
    bool Selected = false;
    bool Pushed = false;
    bool ViewCapture = false;
    bool Checked = false;
    bool Radio = false;  // a radio item's check is a bullet
    // The item shows an image, and whether an image list draws it.
    bool ImageShown = false;
    bool HasImages = false;
    gui::TSize ImageSize{};  // the image list's
    // The image sits above the caption (rotated, or tboImageAboveCaption).
    bool ImageAbove = false;
    bool ShowsCaption = false;
    bool ShortCut = false;
    bool HidePrefix = false;  // the view hides its keyboard cues
    int MenuCheckWidth = 0;   // SM_CXMENUCHECK
};

enum class TClassicOp : uint8_t {
    Edge,           // Rect with Edge and Sides
    Dither,         // the face and highlight dither over Rect
    DropArrow,      // a 5 x 3 arrow at Rect's top left (disabled: embossed)
    SelectionFill,  // a selected menu line's highlight
    Caption,        // the caption in Rect with TextFlags
    ShortCut,       // the shortcut text, the same way
    MenuArrow,      // the submenu glyph in Rect (disabled: embossed)
    Image,          // the item's image at Rect's top left
    Check,          // the check mark (Radio: the bullet) centred in Rect
};
enum class TClassicEdge : uint8_t { RaisedInner, SunkenOuter, Etched };
enum class TClassicSides : uint8_t { All, Left };

struct TClassicPaintItem {
    TClassicOp Op;
    gui::TRect Rect;
    TClassicEdge Edge = TClassicEdge::RaisedInner;
    TClassicSides Sides = TClassicSides::All;
    unsigned TextFlags = 0;
    bool Radio = false;
    friend bool operator==(const TClassicPaintItem&, const TClassicPaintItem&) = default;
};

std::vector<TClassicPaintItem> PlanClassicItemPaint(const TClassicItemFacts& facts);

}  // namespace toolbar
