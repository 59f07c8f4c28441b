#pragma once

// What painting one themed item draws, decided before anything is drawn:
// the button (both parts of a split one) or the menu line's back, the drop
// arrow, the caption and shortcut rectangles with their text flags, and the
// image or check in its column. The viewer measures on its canvas, decides
// the plan from those plain numbers and plays it on the theme in order, so
// the placement is tested natively.

#include "controls/toolbar/themed/themeditems.h"
#include "controls/toolbar/themes/theme.h"
#include "gui/geometry.h"

namespace toolbar {

// The caption reads downwards (a text flag the themes understand).
inline constexpr unsigned kTextRotatedDown = 0x2000000;

// What the plan reads: the paint state's facts, the sizes measured on the
// canvas and the theme's numbers.
struct TThemedItemPaintFacts {
    gui::TRect Client;
    bool ToolbarStyle = false;
    bool VerticalView = false;
    bool Split = false;
    // A submenu drawn with an arrow: split, or with tboDropdownArrow.
    bool Arrow = false;
    bool ShowsCaption = false;
    // The caption turned to read downwards (a vertical view's toolbar item).
    bool Rotated = false;
    bool ImageShown = false;
    // A menu line's check where no image shows.
    bool CheckShown = false;
    TBarXItemLayout Layout = barxlAuto;  // as the item says
    TBarXItemLayout Resolved = barxlAuto;
    bool ImageAboveCaption = false;  // tboImageAboveCaption
    gui::TSize Image{};              // (0, 0) without an image list
    gui::TSize Caption{};            // as measured; (0, 0) without a caption
    int FontHeight = 0;              // tmHeight of the item's font
    int ExternalLeading = 0;
    int PopupMargin = 0;
    unsigned TextFlags = 0;
    // A menu line's shortcut text and its width.
    bool ShortCut = false;
    int ShortCutWidth = 0;
    TEdgeMargins ItemMargins{};  // the theme's margins for the item's kind
    TThemedItemMetrics Metrics{};
};

enum class TItemGlyph { None, Image, Check };

// In the order the theme draws them.
struct TThemedItemPaintPlan {
    uint8_t ComboPart = 0;  // for the button (TItemPaintState::ComboPart)
    // Toolbar style: the button, its main part when split.
    bool Button = false;
    gui::TRect ButtonRect;
    // Split: the arrow part, drawn pressed as the arrow is, unchecked, as
    // ComboPart 3.
    bool SplitArrow = false;
    gui::TRect SplitArrowRect;
    bool DropArrow = false;
    gui::TRect DropArrowRect;
    // A menu line: its back over the client rectangle.
    bool MenuBack = false;
    bool Caption = false;
    gui::TRect CaptionRect;
    unsigned CaptionFlags = 0;
    // The shortcut at the caption's top and bottom (as a caption hook may
    // have moved them).
    bool ShortCut = false;
    gui::TRect ShortCutRect;
    unsigned ShortCutFlags = 0;
    TItemGlyph Glyph = TItemGlyph::None;
    // The check's column, or the image centred in its column.
    gui::TRect GlyphRect;
};

TThemedItemPaintPlan PlanThemedItemPaint(const TThemedItemPaintFacts& facts);

}  // namespace toolbar
