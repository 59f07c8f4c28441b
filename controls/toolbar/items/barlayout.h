#pragma once

// Where the viewers of a view go: which show, how large each is, which a
// too-short toolbar pushes into its chevron, where rows wrap and separators
// become line breaks, how viewers centre in their row, where right-aligned
// viewers go, and how a tall popup scrolls. Plain data in and out: the
// view fills one input record per viewer and a measuring callback; the
// results are per-viewer rectangles and flags and the sizes of the whole.

#include <functional>
#include <vector>

#include "controls/toolbar/items/baritem.h"
#include "gui/geometry.h"

namespace toolbar {

enum TBarOrientation { boHorizontal, boVertical, boFloating };

// The height of the scroll bands of a popup that scrolls.
inline constexpr int kScrollBand = 19;
// A view without shown viewers is this large.
inline constexpr gui::TSize kEmptyViewSize{23, 22};

enum class TBarViewerKind { Item, Separator, Control, Chevron };

struct TBarLayoutInput {
    TBarViewerKind Kind = TBarViewerKind::Item;
    TBarItemStyle Style = 0;
    bool Visible = true;
    // Toolbar-size: laid out beside its neighbours (a toolbar view's viewers,
    // or items with tboToolbarSize).
    bool ToolbarSize = false;
    // Shares the width of the widest such viewer.
    bool UsesSameWidth = false;
    // Control items: whether the control can show (it exists, sits in the
    // view's window and is visible or designed) and its size.
    bool ControlShowable = false;
    gui::TSize ControlSize;
    // Chevron popups: the toolbar's viewer of the same item is overflowed.
    bool CounterpartOverflowed = false;
};

struct TBarLayoutRecord {
    gui::TRect Rect;
    bool Shown = false;
    bool Overflowed = false;
    bool IsLineBreak = false;
    bool ScrolledOut = false;
    bool SharesWidth = false;
};

struct TBarLayoutParams {
    TBarOrientation Orientation = boHorizontal;
    bool IsToolbar = false;
    bool IsChevronPopup = false;
    bool Customizing = false;
    bool HasChevronItem = false;  // the last viewer is the chevron's
    int ChevronSize = 0;
    int ChevronOffset = 0;  // 0: no chevron logic
    int WrapOffset = 0;     // 0: no wrapping
    int MaxHeight = 0;      // 0: no limit
    gui::TRect Margins;     // left, top, right, bottom
    // Viewer indices, highest priority first; empty: the viewers' order.
    std::vector<int> PriorityList;
    bool UsePriorityList = false;
};

struct TBarLayoutResult {
    std::vector<TBarLayoutRecord> Records;
    int RowCount = 1;
    gui::TSize ContentSize;
    gui::TSize UnwrappedSize;  // Width: length of one row; Height: thickness
    int ScrollOffset = 0;
    bool ShowUpArrow = false;
    bool ShowDownArrow = false;
    bool ChevronApplied = false;
    bool ChevronHasItems = false;
};

// measure(index) answers the size of an item or separator viewer (a
// bold font for tboDefault items is the callback's affair). contentSize
// is a minimum the result only enlarges; scrollOffset the popup's current
// offset.
TBarLayoutResult LayoutViewers(const std::vector<TBarLayoutInput>& viewers,
                               const TBarLayoutParams& params, gui::TSize contentSize,
                               int scrollOffset,
                               const std::function<gui::TSize(int index)>& measure);

// Whether committing `next` over what the viewers hold (`current`) changes
// anything they show: a rectangle, the shown state or a line break.
bool LayoutChanged(const std::vector<TBarLayoutRecord>& current,
                   const std::vector<TBarLayoutRecord>& next);

// The margins of a layout: floating views 4, 2, 4, 1; others none.
gui::TRect LayoutMargins(TBarOrientation orientation);

}  // namespace toolbar
