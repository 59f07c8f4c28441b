#pragma once

// The arithmetic of the drag and size loops of dockable windows, as plain
// data: where the dragged rectangle goes for a cursor position, whether a
// dock takes the window, which row a drop joins, when a drag along its row
// turns into sliding, where a floating rectangle may go, and the rectangle
// of a floating window sized from one of its edges. No proportion divides
// by zero: a window one pixel wide is grabbed at offset 0.

#include <cstdint>
#include <span>

#include "gui/geometry.h"

namespace toolbar {

// a * b / c rounded half away from zero, in 64 bits; 0 when c is 0.
int ScaleRounded(int a, int b, int c);

// Where the window was grabbed: the cursor relative to the top-left of its
// outer rectangle at the start, and that rectangle's size.
struct TDragGrab {
    gui::TPoint Offset;
    gui::TSize StartSize;
};

// The drag rectangle of `size` for the cursor: the grab point keeps its
// proportional place inside it.
gui::TRect DragRect(gui::TPoint cursor, gui::TSize size, const TDragGrab& grab);

// Whether the dock at `dockRect` (screen) takes a window dragged with the
// cursor at `cursor` whose drag rectangle for that dock is `dragRect`. The
// further right (down) the window was grabbed, the further right (down) the
// cursor must go to enter a dock, by up to 25 pixels.
bool DockHitTest(const gui::TRect& dockRect, bool vertical, gui::TPoint cursor,
                 const TDragGrab& grab, const gui::TRect& dragRect);

// One row of a dock as the drag loop measures it.
struct TDragRow {
    int Thickness = 0;
    bool HasFullSize = false;
};

struct TRowMatch {
    int Row = 0;
    bool NewRow = false;  // a new row before Row
};

// The row a drop whose centre across the rows is `centre` (relative to the
// dock) joins: the first and last quarter of a row's thickness make a new
// row before and after it, the middle half joins it; a row holding a
// full-size window (or a full-size window dragged) splits at its middle.
// Past the last row: one past the last listed row, without a new row.
TRowMatch MatchRow(std::span<const TDragRow> rows, int centre, bool windowFullSize);

// The rows of a dock packed as the drag loop keeps them: thickness in the
// low 16 bits, bit 16 for a row holding a full-size window.
uint32_t PackDragRow(const TDragRow& row);
TDragRow UnpackDragRow(uint32_t packed);

// Moving the cursor more than this along the row slides the window.
inline constexpr int kSlideThreshold = 9;
bool SlideStarts(gui::TPoint start, gui::TPoint cursor, bool vertical);

// A floating drag rectangle kept reachable: moved (vertically, then
// horizontally) until it overlaps the work area shrunk by the floating
// border + 4, and never more than (top margin − 4) above the work area.
gui::TRect KeepFloatingDragRect(gui::TRect r, const gui::TRect& workArea, gui::TSize floatingBorder,
                                int floatingTopMargin);

gui::TPoint ClampPointToRect(gui::TPoint p, const gui::TRect& r);

// ---- sizing ------------------------------------------------------------------------------

// The frame edges a floating window is sized from: the hit-test codes
// HTLEFT .. HTBOTTOMRIGHT minus 10.
enum class TSizingEdge {
    Left = 0,
    Right = 1,
    Top = 2,
    TopLeft = 3,
    TopRight = 4,
    Bottom = 5,
    BottomLeft = 6,
    BottomRight = 7,
};
bool SizesHorizontally(TSizingEdge e);
bool SizesFromLeft(TSizingEdge e);
bool SizesVertically(TSizingEdge e);
bool SizesFromTop(TSizingEdge e);

struct TSizingLimits {
    gui::TSize Min;
    gui::TSize Max;  // 0 in an axis: no maximum
};
// The window's limits enlarged to the host by its non-client size; a
// maximum of 0 stays none.
TSizingLimits HostSizingLimits(const TSizingLimits& window, gui::TSize nonClient);

// The start rectangle with the moving sides shifted by the cursor's delta
// and kept within the limits, moving only the dragged sides.
gui::TRect SizingRect(const gui::TRect& start, TSizingEdge edge, gui::TPoint delta,
                      const TSizingLimits& limits);

}  // namespace toolbar
