#pragma once

// The row layout of a dock, as plain data: which row each dockable window
// sits in, where along the row, how far a shrinkable window gives way when
// the row is short, how thick each row is and how thick the dock becomes.
// The dock window hands in one record per window of its dock list (in list
// order) and applies the bounds that come back; the only call back into
// the windows is the content-arranging one for windows whose shrunk size
// changed. Stored rows and positions are data read from a layout: negative
// rows count as 0, rows are compacted by their distinct values, and
// positions are computed in 64 bits and clamped to the dock.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "gui/geometry.h"

namespace toolbar {

enum class TBarDockPosition { dpTop, dpBottom, dpLeft, dpRight };

// What the content-arranging operation and the theme are told about where a
// window is.
enum class TBarDockKind { NotDocked = 0, Floating = 1, Horizontal = 2, Vertical = 3 };

enum class TBarShrinkMode { None = 0, Wrap = 1, Chevron = 2 };

inline bool IsVerticalDock(TBarDockPosition p) {
    return p == TBarDockPosition::dpLeft || p == TBarDockPosition::dpRight;
}
// The kind for a window on a dock at `position` (when docked) or floating.
TBarDockKind DockKindOf(bool docked, TBarDockPosition position, bool floating);

// One window of the dock list.
struct TDockRowWindow {
    // ---- read by the layout
    int DockRow = 0;       // requested row (written back with LimitToOneRow or a commit)
    int DockPos = -1;      // requested position along the row (written back on a commit)
    bool Visible = false;  // its parent is the dock and it is visible (or designing)
    bool FullSize = false;
    bool Stretch = false;
    bool NewRowRequest = false;
    bool Dragging = false;
    bool Slide = false;
    TBarShrinkMode ShrinkMode = TBarShrinkMode::None;
    gui::TSize BaseSize;      // content size unwrapped
    gui::TSize DockedNCArea;  // the docked non-client size on this dock
    // The least length along the row it can shrink to, non-client included;
    // capped at its full size. A window that cannot shrink counts with its
    // full size.
    int MinShrinkSize = 0;
    gui::TSize ClientSize;  // its present client size
    int ShrunkSize = 0;     // stored from the last layout; 0 at full size

    // ---- written by the layout
    int EffectiveRow = -1;
    int EffectivePos = 0;
    int RowThickness = 0;         // content thickness across the row
    bool RowOverflowed = false;   // set (never cleared) when the dragged window's row was short
    bool NeedsRearrange = false;  // its content was arranged for a new shrunk size
    gui::TBounds Bounds;          // in the dock's client coordinates (visible windows)
};

struct TDockRowsParams {
    bool Vertical = false;
    int AvailableLength = 0;  // client length along the row
    bool LimitToOneRow = false;
    bool CommitPositions = false;
    bool FixAlign = false;
    bool Designing = false;
};

struct TDockRowsResult {
    // The dock's client thickness across the rows.
    int Thickness = 0;
    // The windows' indices in the order of the work list (row, then
    // position); the dock list takes this order on a commit.
    std::vector<size_t> Order;
};

// The content size of windows[index] arranged for its new ShrunkSize on
// this dock, without moving anything.
using TDockContentArranger = std::function<gui::TSize(const TDockRowWindow&, size_t index)>;

// Lays out the rows. Records are updated in place.
TDockRowsResult LayoutRows(std::span<TDockRowWindow> windows, const TDockRowsParams& params,
                           const TDockContentArranger& arrange);

// ---- row queries over the result of the last layout ----------------------------------

struct TDockRowThickness {
    int Thickness = 0;
    bool FullSize = false;  // the row's last visible window is FullSize
};

// Over the visible windows whose effective row is `row`: the largest width
// (vertical dock) or height of their bounds. 0 for a negative row.
TDockRowThickness GetRowThickness(std::span<const TDockRowWindow> windows, int row, bool vertical);
// The largest stored row thickness of the other visible windows of `row`.
int GetRowThicknessExcept(std::span<const TDockRowWindow> windows, int row, size_t except);
// The highest requested or effective row; -1 for no windows.
int GetHighestRow(std::span<const TDockRowWindow> windows, bool effective);
// The row at `coordinate` across the dock; past the last row, the highest
// effective row plus one.
int RowAtPosition(std::span<const TDockRowWindow> windows, int coordinate, bool vertical);

}  // namespace toolbar
