/*
 * Tests the row layout through a table of small docks, each compared as a string of effective rows
 * and bounds together with the dock's thickness. Further tests cover the thickness of an empty
 * dock, what a commit or a one-row limit writes back, when the arranger is called, when
 * RowOverflowed is set, the row queries and the dock kinds. Windows are built by Win and then
 * changed by value-taking modifiers. FakeArrange plays the content-arranging callback, and Placed
 * turns the records into the compared string.
 */
#include "controls/toolbar/docks/dockrows.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace toolbar {
namespace {

using M = TBarShrinkMode;

// A window 22 pixels thick with no docked non-client area.
TDockRowWindow Win(int row, int pos, int width, M mode = M::None, int min = 0) {
    TDockRowWindow w;
    w.DockRow = row;
    w.DockPos = pos;
    w.Visible = true;
    w.ShrinkMode = mode;
    w.BaseSize = {width, 22};
    // The client size starts equal to the content size, as for a window at full size.
    w.ClientSize = w.BaseSize;
    w.MinShrinkSize = min;
    return w;
}
// Each modifier takes its window by value and returns a changed copy, so the modifiers nest, as in
// Full(Height(Win(2, 0, 30), 30)).
TDockRowWindow Full(TDockRowWindow w) {
    w.FullSize = true;
    return w;
}
TDockRowWindow Stretch(TDockRowWindow w) {
    w.Stretch = true;
    return w;
}
TDockRowWindow Hidden(TDockRowWindow w) {
    w.Visible = false;
    return w;
}
TDockRowWindow Dragged(TDockRowWindow w, bool slide = false) {
    w.Dragging = true;
    w.Slide = slide;
    return w;
}
TDockRowWindow NewRow(TDockRowWindow w) {
    w.NewRowRequest = true;
    return w;
}
// The same window on a vertical dock: its length runs down.
TDockRowWindow Turn(TDockRowWindow w) {
    // Swaps the sizes, so Win(0, 0, 30) becomes 22 wide and 30 long down the dock.
    std::swap(w.BaseSize.Width, w.BaseSize.Height);
    w.ClientSize = w.BaseSize;
    return w;
}
TDockRowWindow Height(TDockRowWindow w, int h) {
    w.BaseSize.Height = h;
    return w;
}

// Wrap windows rearranged for a shrunk length take as many rows as they
// need; chevron windows keep their thickness.
gui::TSize FakeArrange(const TDockRowWindow& w, size_t) {
    // A window at full size (ShrunkSize 0) keeps its base size.
    if (w.ShrunkSize == 0) return w.BaseSize;
    int rows = 1;
    // Rounds the division up. A wrap window 80 long shrunk to 40 takes 2 rows, so it is 44 thick
    // and lies in a 48 row, 4 more than the content, just as 22 gives 26 elsewhere.
    if (w.ShrinkMode == M::Wrap) rows = (w.BaseSize.Width + w.ShrunkSize - 1) / w.ShrunkSize;
    return {w.ShrunkSize, w.BaseSize.Height * rows};
}

// "row:x,y,w,h" per window in list order, "rowh" for hidden ones.
std::string Placed(const std::vector<TDockRowWindow>& ws) {
    std::string s;
    for (const TDockRowWindow& w : ws) {
        if (!s.empty()) s += ' ';
        s += std::to_string(w.EffectiveRow);
        // Hidden windows print only their row and an h, since the layout gives bounds to visible
        // windows only.
        if (!w.Visible) {
            s += 'h';
            continue;
        }
        const gui::TBounds& b = w.Bounds;
        s += ':' + std::to_string(b.X) + ',' + std::to_string(b.Y) + ',' + std::to_string(b.Width) +
             ',' + std::to_string(b.Height);
    }
    return s;
}

// One table row: a window list in list order, the parameters, the expected Placed string and the
// expected dock thickness.
struct LayoutCase {
    const char* Name;
    std::vector<TDockRowWindow> Windows;
    TDockRowsParams Params;
    std::string Expected;
    int Thickness;
};

// A horizontal dock whose row is `length` long. OneRow and Vertical add one flag to it.
TDockRowsParams Space(int length) {
    TDockRowsParams p;
    p.AvailableLength = length;
    return p;
}
TDockRowsParams OneRow(int length) {
    TDockRowsParams p = Space(length);
    p.LimitToOneRow = true;
    return p;
}
TDockRowsParams Vertical(int length) {
    TDockRowsParams p = Space(length);
    p.Vertical = true;
    return p;
}

// Long: a table with a row per layout rule of the rows.
TEST(DockRows, LayoutTable) {
    // Worked cases. With 50 of room, 30 + 30 needs 60, so the second window wraps to row 1, is
    // clamped to x 20 = 50 - 30, and pushes stored row 1 down to row 2, giving 78 = 3 × 26. Two
    // chevron windows of 60 in 100 lose 20 from the last one. In 50, the last one stops at its
    // minimum of 20 and the first takes the remaining 30. Stored rows INT_MIN and -5 both become
    // row 0, and INT_MAX becomes row 1. A position of INT_MAX is clamped to 100 - 30 = 70.
    const LayoutCase cases[] = {
        {"requested gap kept",
         {Win(0, 0, 30), Win(0, 50, 30)},
         Space(100),
         "0:0,0,30,26 0:50,0,30,26",
         26},
        {"second wraps, later rows move down",
         {Win(0, 0, 30), Win(0, 40, 30), Win(1, 0, 20)},
         Space(50),
         "0:0,0,30,26 1:20,26,30,26 2:0,52,20,26",
         78},
        {"lone wrap window shrinks to its minimum",
         {Win(0, 0, 80, M::Wrap, 40)},
         Space(30),
         "0:0,0,40,48",
         48},
        {"two wrap windows wrap instead of shrinking",
         {Win(0, 0, 80, M::Wrap, 40), Win(0, 0, 80, M::Wrap, 40)},
         Space(100),
         "0:0,0,80,26 1:0,26,80,26",
         52},
        {"chevron windows shrink from the end",
         {Win(0, 0, 60, M::Chevron, 20), Win(0, 60, 60, M::Chevron, 20)},
         Space(100),
         "0:0,0,60,26 0:60,0,40,26",
         26},
        {"never below the minimum",
         {Win(0, 0, 60, M::Chevron, 20), Win(0, 60, 60, M::Chevron, 20)},
         Space(50),
         "0:0,0,30,26 0:30,0,20,26",
         26},
        {"full size takes a row of its own even in one row",
         {Win(0, 0, 30), Full(Win(0, 40, 30))},
         OneRow(100),
         "1:0,26,30,26 0:0,0,100,26",
         52},
        {"one row wraps nothing",
         {Win(0, 0, 80), Win(3, 0, 80)},
         OneRow(100),
         "0:0,0,80,26 0:80,0,80,26",
         26},
        {"stretch fills up to the next window",
         {Stretch(Win(0, 0, 30)), Win(0, 60, 20)},
         Space(100),
         "0:0,0,60,26 0:60,0,20,26",
         26},
        {"last stretch fills the row",
         {Win(0, 0, 20), Stretch(Win(0, 50, 30))},
         Space(100),
         "0:0,0,20,26 0:20,0,80,26",
         26},
        {"rows with holes are compacted",
         {Win(0, 0, 30), Win(5, 0, 30)},
         Space(100),
         "0:0,0,30,26 1:0,26,30,26",
         52},
        {"a row of hidden windows stays",
         {Win(0, 0, 30), Hidden(Win(1, 0, 30)), Win(2, 0, 30)},
         Space(100),
         "0:0,0,30,26 1h 2:0,26,30,26",
         52},
        {"a row of nothing thick adds nothing",
         {Height(Win(0, 0, 30), 0), Win(1, 0, 30)},
         Space(100),
         "0:0,0,30,0 1:0,0,30,26",
         26},
        {"a new-row request splits the row",
         {Win(0, 0, 30), NewRow(Win(0, 40, 30))},
         Space(100),
         "1:0,26,30,26 0:40,0,30,26",
         52},
        {"huge and negative stored rows and positions",
         {Win(INT_MAX, INT_MAX, 30), Win(-5, -100, 30), Win(INT_MIN, 10, 20)},
         Space(100),
         "1:70,26,30,26 0:0,0,30,26 0:30,0,20,26",
         52},
        {"a sliding window never passes its neighbours",
         {Win(0, 0, 40), Dragged(Win(0, 90, 40), true), Win(0, 80, 40)},
         Space(120),
         "0:0,0,40,26 0:40,0,40,26 0:80,0,40,26",
         26},
        {"a dragged window that does not slide passes",
         {Win(0, 0, 40), Dragged(Win(0, 90, 40)), Win(0, 80, 40)},
         Space(120),
         "0:0,0,40,26 0:80,0,40,26 0:40,0,40,26",
         26},
        {"the overlap carry shrinks an earlier chevron window",
         {Win(0, 0, 60, M::Chevron, 20), Dragged(Win(0, 30, 50)), Win(0, 110, 60, M::Chevron, 20)},
         Space(150),
         "0:0,0,40,26 0:40,0,50,26 0:90,0,60,26",
         26},
        {"a dragged window pushes earlier windows into their gaps",
         {Win(0, 0, 40), Win(0, 60, 40), Dragged(Win(0, 90, 40)), Win(0, 150, 40)},
         Space(200),
         "0:0,0,40,26 0:50,0,40,26 0:90,0,40,26 0:150,0,40,26",
         26},
        {"vertical dock",
         {Turn(Win(0, 0, 30)), Turn(Win(1, 10, 40))},
         Vertical(100),
         "0:0,0,26,30 1:26,10,26,40",
         52},
        {"an empty row length keeps windows at 0", {Win(0, 5, 30)}, Space(-10), "0:0,0,30,26", 26},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The layout updates records in place, so each case works on a copy and the table stays as
        // written.
        std::vector<TDockRowWindow> ws = c.Windows;
        const TDockRowsResult r = LayoutRows(ws, c.Params, FakeArrange);
        EXPECT_EQ(Placed(ws), c.Expected);
        EXPECT_EQ(r.Thickness, c.Thickness);
    }
}

// A hidden-only dock is 0 thick. With FixAlign it is 1, and with FixAlign and Designing together
// it is 9.
TEST(DockRows, EmptyDockThickness) {
    std::vector<TDockRowWindow> ws{Hidden(Win(0, 0, 30))};
    TDockRowsParams p = Space(100);
    EXPECT_EQ(LayoutRows(ws, p, FakeArrange).Thickness, 0);
    p.FixAlign = true;
    EXPECT_EQ(LayoutRows(ws, p, FakeArrange).Thickness, 1);
    p.Designing = true;
    EXPECT_EQ(LayoutRows(ws, p, FakeArrange).Thickness, 9);
}

// Stored rows 5, 0 and 9 compact to 1, 0 and 2, and the order sorts by row. Stored positions
// survive unchanged because each one fits its row.
TEST(DockRows, CommitWritesCompactedRowsAndOrder) {
    std::vector<TDockRowWindow> ws{Win(5, 70, 30), Win(0, 20, 30), Hidden(Win(9, 3, 30))};
    TDockRowsParams p = Space(100);
    TDockRowsResult r = LayoutRows(ws, p, FakeArrange);
    EXPECT_EQ(ws[0].DockRow, 5) << "no commit: stored values stay";
    p.CommitPositions = true;
    r = LayoutRows(ws, p, FakeArrange);
    EXPECT_EQ(ws[0].DockRow, 1);
    EXPECT_EQ(ws[0].DockPos, 70);
    EXPECT_EQ(ws[1].DockRow, 0);
    EXPECT_EQ(ws[1].DockPos, 20);
    EXPECT_EQ(ws[2].DockRow, 2);
    EXPECT_EQ(ws[2].DockPos, 3) << "a hidden window keeps its position";
    EXPECT_EQ(r.Order, (std::vector<size_t>{1, 0, 2}));
}

// The one-row limit writes row 0 back to every window, hidden ones included.
TEST(DockRows, OneRowWritesRowZeroBack) {
    std::vector<TDockRowWindow> ws{Win(4, 0, 30), Hidden(Win(2, 0, 30))};
    LayoutRows(ws, OneRow(100), FakeArrange);
    EXPECT_EQ(ws[0].DockRow, 0);
    EXPECT_EQ(ws[1].DockRow, 0);
}

// Two chevron windows of 60 in 100: only window 1 shrinks, to 40, so the arranger is called once,
// with index 1. Running the same layout again finds the same shrunk size, so there is no call and
// NeedsRearrange goes back to false. With 200 of room, window 1 returns to full size (0), and that
// change calls the arranger again.
TEST(DockRows, ShrunkSizeArrangesOnlyOnChange) {
    std::vector<TDockRowWindow> ws{Win(0, 0, 60, M::Chevron, 20), Win(0, 60, 60, M::Chevron, 20)};
    int calls = 0;
    auto arrange = [&](const TDockRowWindow& w, size_t i) {
        ++calls;
        EXPECT_EQ(i, 1u);
        return FakeArrange(w, i);
    };
    LayoutRows(ws, Space(100), arrange);
    EXPECT_EQ(ws[1].ShrunkSize, 40);
    EXPECT_TRUE(ws[1].NeedsRearrange);
    EXPECT_EQ(ws[0].ShrunkSize, 0);
    EXPECT_EQ(calls, 1);
    LayoutRows(ws, Space(100), arrange);
    EXPECT_EQ(calls, 1) << "same shrunk size: no new arrangement";
    EXPECT_FALSE(ws[1].NeedsRearrange);
    LayoutRows(ws, Space(200), arrange);
    EXPECT_EQ(ws[1].ShrunkSize, 0);
    EXPECT_EQ(calls, 2) << "back to full size arranges again";
}

// 60 + 60 fits in 200 but not in 100. Only in the short row is the dragged window marked, and its
// undragged neighbour never is.
TEST(DockRows, RowOverflowedMarksOnlyADraggedWindowInAShortRow) {
    std::vector<TDockRowWindow> ws{Win(0, 0, 60, M::Chevron, 20),
                                   Dragged(Win(0, 60, 60, M::Chevron, 20))};
    LayoutRows(ws, Space(200), FakeArrange);
    EXPECT_FALSE(ws[1].RowOverflowed);
    LayoutRows(ws, Space(100), FakeArrange);
    EXPECT_TRUE(ws[1].RowOverflowed);
    EXPECT_FALSE(ws[0].RowOverflowed);
}

// Row 1 holds only a hidden window, so it is 0 thick. Row 2 is full size, 30 high, and so 34 thick
// starting at y 26. The thickness-except query for row 0 gives 22, the stored content thickness,
// not the 26 of the bounds. Coordinates 0–25 fall in row 0 and 26–59 in row 2. From 60 on, past
// the last row, the answer is the highest row plus one, 3. A negative coordinate gives row 0.
TEST(DockRows, RowQueries) {
    std::vector<TDockRowWindow> ws{Win(0, 0, 30), Hidden(Win(1, 0, 30)),
                                   Full(Height(Win(2, 0, 30), 30))};
    LayoutRows(ws, Space(100), FakeArrange);
    ASSERT_EQ(Placed(ws), "0:0,0,30,26 1h 2:0,26,100,34");
    EXPECT_EQ(GetRowThickness(ws, 0, false).Thickness, 26);
    EXPECT_EQ(GetRowThickness(ws, 1, false).Thickness, 0);
    EXPECT_TRUE(GetRowThickness(ws, 2, false).FullSize);
    EXPECT_EQ(GetRowThickness(ws, -1, false).Thickness, 0);
    EXPECT_EQ(GetRowThicknessExcept(ws, 2, 2), 0);
    EXPECT_EQ(GetRowThicknessExcept(ws, 0, 2), 22);
    EXPECT_EQ(GetHighestRow(ws, true), 2);
    const std::pair<int, int> at[] = {{0, 0}, {25, 0}, {26, 2}, {59, 2}, {60, 3}, {-5, 0}};
    for (auto [coordinate, row] : at) EXPECT_EQ(RowAtPosition(ws, coordinate, false), row);
    EXPECT_EQ(GetHighestRow({}, false), -1);
}

// A window that is not docked is Floating or NotDocked depending on the third argument. A docked
// one is Vertical on left or right docks and Horizontal on top or bottom.
TEST(DockRows, DockKind) {
    EXPECT_EQ(DockKindOf(false, TBarDockPosition::dpTop, true), TBarDockKind::Floating);
    EXPECT_EQ(DockKindOf(false, TBarDockPosition::dpTop, false), TBarDockKind::NotDocked);
    EXPECT_EQ(DockKindOf(true, TBarDockPosition::dpRight, false), TBarDockKind::Vertical);
    EXPECT_EQ(DockKindOf(true, TBarDockPosition::dpBottom, false), TBarDockKind::Horizontal);
}

}  // namespace
}  // namespace toolbar
