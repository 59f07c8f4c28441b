#pragma once

// The arithmetic of the themed item viewers: how a themed item measures in
// a toolbar or a menu line, the paint state it hands the theme, the width
// of a popup menu's image column, the themed separator's size, and the
// placement of popups that join the item they drop from. Everything works
// on plain facts the viewer reads from its item, view and canvas, so the
// rules are tested natively over text sizes and a fake theme.

#include <cstdint>
#include <functional>
#include <optional>

#include "controls/toolbar/items/barpopupplace.h"
#include "controls/toolbar/themes/theme.h"
#include "gui/geometry.h"
#include "runtime/typeinfo.h"

namespace toolbar {

RUNTIME_ENUM(TBarXItemLayout, barxlAuto, barxlGlyphLeft, barxlGlyphTop)

// The theme's numbers a themed viewer measures and places with.
struct TThemedItemMetrics {
    int SplitArrowWidth = 0;     // tmiSplitArrowWidth
    int DropArrowWidth = 0;      // tmiDropArrowWidth
    int ArrowMargin = 0;         // tmiDropArrowMargin
    int MenuImageGap = 0;        // tmiMenuImageGap, before the image column
    int MenuTextGap = 0;         // tmiMenuTextGap, after it
    int MenuRightGap = 0;        // tmiMenuRightGap
    TEdgeMargins MenuMargins{};  // margin set 2
};

TThemedItemMetrics ThemedItemMetricsOf(TBarXTheme& theme);

// What measuring reads of the item, its viewer and its view.
struct TThemedItemFacts {
    bool ToolbarStyle = false;
    bool VerticalView = false;
    bool ShowsCaption = false;
    bool ShowsImage = false;
    bool ImageAboveCaption = false;  // tboImageAboveCaption
    bool DropdownArrow = false;      // tboDropdownArrow
    bool Submenu = false;
    bool Split = false;  // styleSplitButton
    // A glyph-left button is one pixel wider.
    bool Wide = true;
    TBarXItemLayout Layout = barxlAuto;
    // The image list's size; (0, 0) without one.
    gui::TSize Image{};
    // The item is a themed item, so its minimum size counts.
    bool ThemedItem = true;
    int MinWidth = 0;
    int MinHeight = 0;
    // tmExternalLeading of the view font after the item's adjustments.
    int ExternalLeading = 0;
    int PopupMargin = 0;
    // The measured shortcut text of a menu line; (0, 0) without one.
    gui::TSize ShortCutText{};
};

// The caption as the viewer's canvas measures it: rotated, the width is the
// rotated font's height and the height the text's width; otherwise the
// DT_CALCRECT size with `flags`.
using TCaptionMeasure = std::function<gui::TSize(bool rotated, unsigned flags)>;

// barxlAuto resolved: glyph-top above the caption or in a vertical view.
TBarXItemLayout ResolvedLayout(const TThemedItemFacts& facts);

gui::TSize ThemedItemMeasureSize(const TThemedItemFacts& facts, const TThemedItemMetrics& metrics,
                                 const TCaptionMeasure& caption);

// The image column of a popup menu: the image size (16 by 16 without one)
// and the menu margins, widened in proportion when a text line is higher
// than the image.
int PopupMargin(gui::TSize image, int fontHeight, int externalLeading,
                const TEdgeMargins& menuMargins);

// What building a viewer's paint state reads.
struct TThemedPaintFacts {
    int32_t ViewType = 0;
    bool ToolbarStyle = false;
    bool Split = false;
    bool Submenu = false;
    bool Designing = false;
    bool AppActive = false;
    bool ItemEnabled = false;
    bool Customizing = false;
    bool Selected = false;
    bool Pushed = false;
    bool ViewHasCapture = false;
    bool ViewSelectsOnMouseOver = false;
    bool Checked = false;
    bool ShowsImage = false;
    gui::TSize Image{};
    // The view tracks a menu with this item's submenu open.
    bool TrackingOpenSubmenu = false;
    bool VerticalView = false;
    int PopupMargin = 0;
};

struct TThemedPaintStart {
    TItemPaintState State;
    // A split item pressed without the view's capture: its arrow is what
    // is pressed, and the main part is drawn unpressed.
    bool ArrowPressed = false;
};

TThemedPaintStart BuildItemPaintState(const TThemedPaintFacts& facts);

// The flags the item's events see: 1 disabled, 2 hot, 4 pushed, 8 checked.
enum : int { sfDisabled = 1, sfHot = 2, sfPushed = 4, sfChecked = 8 };
int StateFlagsOf(const TItemPaintState& state);

// The size of a themed separator of `size` (-1 for the theme's, which is
// `themeSize`: integer metric 50 in toolbar style, 35 in a menu); nothing
// when the base separator's measure applies.
std::optional<gui::TSize> ThemedSeparatorSize(int size, bool toolbarStyle, int themeSize);

// The base popup placement, as OverlapParentItem wraps it.
using TPopupPlacer = std::function<void(TBarPopupPlacement&)>;

// Placement for themes whose popups join their parent item (Boolean
// metric 1): submenus lose their frame offset; other popups overlap the
// item by one pixel. A themed item's popup then plays its sound.
void OverlapParentItem(TBarPopupPlacement& p, bool themedItem, const TPopupPlacer& base);

}  // namespace toolbar
