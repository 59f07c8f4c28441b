/*
 * Checks the pure geometry behind dragging a dock window. It covers rounded scaling and where the
 * drag rectangle goes so that the grab point keeps its proportion. It also covers whether a drag
 * hits a dock, which row a drop joins or opens, and the packed row format. The rest covers the
 * slide threshold, keeping a floating rectangle reachable on the work area, and sizing a host
 * within its limits. Each test feeds plain values and compares exact results, so the tables also
 * serve as worked examples of the rules.
 */
#include "controls/toolbar/docks/dockdrag.h"

#include <gtest/gtest.h>

#include <vector>

namespace toolbar {
namespace {

// The cases show A*B/C rounded to nearest, with halves away from zero: 5*1/2 = 2.5 gives 3 and
// -2.5 gives -3, while 25*10/19 = 13.16 gives 13. A zero divisor gives 0. A product of 4e18 still
// comes back as 2e9, so the product cannot be held in 32 bits.
TEST(DockDrag, ScaleRoundsAndNeverDividesByZero) {
    struct Case {
        int A, B, C, Expected;
    } cases[] = {
        {25, 10, 19, 13},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {25, 99, 99, 25},
        {25, 0, 0, 0},
        {7, 3, 0, 0},
        {2000000000, 2000000000, 2000000000, 2000000000},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleRounded(c.A, c.B, c.C), c.Expected);
}

TEST(DockDrag, DragRectKeepsTheGrabPointInProportion) {
    // Grabbed at the right end of a 100-pixel window, dragged where it
    // would be 50 wide: the cursor stays at its right end.
    TDragGrab grab{{99, 10}, {100, 22}};
    // The rectangle 251..301 is 50 wide and has the cursor at 300, its last pixel. The height does
    // not change, so the grab offset of 10 puts the top at 190.
    EXPECT_EQ(DragRect({300, 200}, {50, 22}, grab), gui::Rect(251, 190, 301, 212));
    // A window one pixel wide and high is grabbed at offset 0.
    TDragGrab tiny{{0, 0}, {1, 1}};
    // With no room to scale, the offset is 0, so the rectangle starts at the cursor and takes the
    // new size of 30 by 20.
    EXPECT_EQ(DragRect({40, 50}, {30, 20}, tiny), gui::Rect(40, 50, 70, 70));
}

// Each case builds the drag rectangle from the cursor as dragging would, so both the cursor and
// the rectangle decide. Grabbed at the left end, a 26-wide rectangle at cursor x 480 spans 480 to
// 506 and reaches the dock at 500. Grabbed at the right end, it spans 455 to 481 and misses.
TEST(DockDrag, HitTestTable) {
    // Rectangles here are left, top, right, bottom, with right and bottom exclusive.
    const gui::TRect rightDock{500, 0, 530, 400};  // vertical, on the right
    const gui::TRect topDock{0, 0, 400, 30};       // horizontal
    const TDragGrab leftEnd{{0, 5}, {100, 22}};
    const TDragGrab rightEnd{{99, 5}, {100, 22}};
    struct Case {
        const char* Name;
        gui::TRect Dock;
        bool Vertical;
        gui::TPoint Cursor;
        TDragGrab Grab;
        gui::TSize DragSize;
        bool Hit;
    } cases[] = {
        {"left end enters a dock on the right early",
         rightDock,
         true,
         {480, 50},
         leftEnd,
         {26, 100},
         true},
        {"right end must go further right", rightDock, true, {480, 50}, rightEnd, {26, 100}, false},
        {"right end inside the dock", rightDock, true, {500, 50}, rightEnd, {26, 100}, true},
        {"right end 25 past the inflated right side",
         rightDock,
         true,
         {558, 50},
         rightEnd,
         {26, 100},
         false},
        {"left end past the right side", rightDock, true, {533, 50}, leftEnd, {26, 100}, false},
        {"vertical dock: cursor above its top",
         rightDock,
         true,
         {510, -4},
         leftEnd,
         {26, 100},
         false},
        {"horizontal dock: just above its top",
         topDock,
         false,
         {100, -4},
         leftEnd,
         {100, 26},
         true},
        {"horizontal dock: far below", topDock, false, {100, 60}, leftEnd, {100, 26}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const gui::TRect d = DragRect(c.Cursor, c.DragSize, c.Grab);
        EXPECT_EQ(DockHitTest(c.Dock, c.Vertical, c.Cursor, c.Grab, d), c.Hit);
    }
}

// Both rectangles are 100 wide. The second overlaps the dock by its single column at x 0; the
// first lies wholly to the left of the dock.
TEST(DockDrag, HitNeedsTheDragRectOnTheDock) {
    // The cursor is in range; only the rectangle decides.
    const TDragGrab grab{{99, 0}, {100, 22}};
    const gui::TRect dock{0, 0, 400, 30};
    EXPECT_FALSE(DockHitTest(dock, false, {0, 10}, grab, gui::Rect(-200, 0, -100, 22)));
    EXPECT_TRUE(DockHitTest(dock, false, {0, 10}, grab, gui::Rect(-99, 0, 1, 22)));
}

// With rows 26 thick, a centre in a row's first quarter (below 6) opens a new row before that row.
// The middle half, up to 19, joins the row, and from 20 on a new row opens before the next one.
// Past the last row the answer is one past the end with no new row. A full-size row, or a
// full-size dragged window, splits at its middle, 13, instead.
TEST(DockDrag, RowMatchingTable) {
    const std::vector<TDragRow> two{{26, false}, {26, false}};
    const std::vector<TDragRow> fullFirst{{26, true}, {26, false}};
    // The middle row has no thickness, so a centre of 30 is 4 into the third row, which is its
    // first quarter, giving row 2 with a new row.
    const std::vector<TDragRow> gap{{26, false}, {0, false}, {26, false}};
    struct Case {
        const char* Name;
        const std::vector<TDragRow>* Rows;
        int Centre;
        bool FullSize;
        TRowMatch Expected;
    } cases[] = {
        {"first quarter: new row above", &two, 5, false, {0, true}},
        {"middle half joins", &two, 6, false, {0, false}},
        {"middle half joins (end)", &two, 19, false, {0, false}},
        {"last quarter: new row before the next", &two, 20, false, {1, true}},
        {"next row's first quarter", &two, 31, false, {1, true}},
        {"second row", &two, 32, false, {1, false}},
        {"last quarter of the last row: past it", &two, 46, false, {2, false}},
        {"a drop past the last row", &two, 500, false, {2, false}},
        {"above the dock", &two, -10, false, {0, true}},
        {"full-size row splits at its middle", &fullFirst, 12, false, {0, true}},
        {"lower half of a full-size row", &fullFirst, 13, false, {1, true}},
        {"a full-size window splits every row", &two, 32, true, {1, true}},
        {"a full-size window's lower half", &two, 39, true, {2, false}},
        {"rows of no thickness are skipped", &gap, 30, false, {2, true}},
        {"past rows with a gap", &gap, 60, false, {3, false}},
        {"no rows", nullptr, 5, false, {0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A null list stands for no rows at all, and the expected answer is row 0 without a new
        // row.
        const TRowMatch m =
            c.Rows ? MatchRow(*c.Rows, c.Centre, c.FullSize) : MatchRow({}, c.Centre, c.FullSize);
        EXPECT_EQ(m.Row, c.Expected.Row);
        EXPECT_EQ(m.NewRow, c.Expected.NewRow);
    }
}

// Thickness and the full-size flag must both survive a round trip, including the largest 16-bit
// thickness together with the flag.
TEST(DockDrag, PackedRows) {
    for (TDragRow r : {TDragRow{26, false}, TDragRow{0, true}, TDragRow{65535, true}}) {
        const TDragRow back = UnpackDragRow(PackDragRow(r));
        EXPECT_EQ(back.Thickness, r.Thickness);
        EXPECT_EQ(back.HasFullSize, r.HasFullSize);
    }
    // A thickness above 65535 is stored as 0xFFFF and must not spill into the full-size bit.
    EXPECT_EQ(PackDragRow({70000, false}), 0xFFFFu) << "thickness saturates, no bit 16";
}

// Horizontally only the x distance counts: 9 is not enough even with a y distance of 50, and 10 in
// either direction starts a slide. Vertically x and y swap roles.
TEST(DockDrag, SlideThreshold) {
    EXPECT_FALSE(SlideStarts({100, 100}, {109, 150}, false));
    EXPECT_TRUE(SlideStarts({100, 100}, {110, 100}, false));
    EXPECT_TRUE(SlideStarts({100, 100}, {90, 100}, false));
    EXPECT_FALSE(SlideStarts({100, 100}, {150, 109}, true));
    EXPECT_TRUE(SlideStarts({100, 100}, {100, 110}, true));
}

// The expectations keep 8 pixels of the rectangle on the work area at each side. The top may rise
// no higher than the top margin less 4 above the work area.
TEST(DockDrag, FloatingRectStaysReachable) {
    const gui::TRect work{0, 0, 800, 600};
    const gui::TSize border{3, 3};
    // A 3-pixel border plus an 18-pixel caption.
    const int topMargin = 3 + 18;
    struct Case {
        gui::TRect In, Out;
    } cases[] = {
        {{10, -100, 110, -80}, {10, -12, 110, 8}},   // above: back to overlap
        {{10, -30, 110, 100}, {10, -17, 110, 113}},  // top limited to caption + border - 4
        {{900, 50, 1000, 80}, {792, 50, 892, 80}},   // right of the screen
        {{-300, 50, -200, 80}, {-92, 50, 8, 80}},    // left of the screen
        {{100, 700, 200, 730}, {100, 592, 200, 622}}, {{100, 100, 200, 130}, {100, 100, 200, 130}},
    };
    // A 100-wide rectangle at x 900 moves to 792 so that its left 8 pixels stay on the 800-wide
    // area. One ending at -200 moves right until it ends at 8. The tall case stops at -(21 - 4) =
    // -17.
    for (const Case& c : cases)
        EXPECT_EQ(KeepFloatingDragRect(c.In, work, border, topMargin), c.Out);
    // The work area's right and bottom are exclusive, so y 900 clamps to 599 and x -5 clamps to 0.
    EXPECT_EQ(ClampPointToRect({-5, 900}, work), (gui::TPoint{0, 599}));
}

TEST(DockDrag, SizingRectTable) {
    const gui::TRect start{100, 100, 200, 150};
    // The minimum {22,12} and maximum {0,52} each grow by the frame {8,8}. The cases below show
    // the minimum as 30 by 20.
    const TSizingLimits limits = HostSizingLimits({{22, 12}, {0, 52}}, {8, 8});
    EXPECT_EQ(limits.Max.Width, 0) << "no maximum stays none";
    EXPECT_EQ(limits.Max.Height, 60);
    struct Case {
        TSizingEdge Edge;
        gui::TPoint Delta;
        gui::TRect Expected;
    } cases[] = {
        {TSizingEdge::Right, {10, 5}, {100, 100, 210, 150}},
        {TSizingEdge::Left, {80, 7}, {170, 100, 200, 150}},
        {TSizingEdge::TopLeft, {-10, -10}, {90, 90, 200, 150}},
        {TSizingEdge::Bottom, {9, 40}, {100, 100, 200, 160}},
        {TSizingEdge::Top, {0, 45}, {100, 130, 200, 150}},
        {TSizingEdge::BottomRight, {-95, -45}, {100, 100, 130, 120}},
        {TSizingEdge::TopRight, {20, -20}, {100, 90, 220, 150}},
        {TSizingEdge::BottomLeft, {-20, 5}, {80, 100, 200, 155}},
    };
    // In these cases each edge moves only its own sides: Right ignores the y delta. Left by 80
    // stops at the minimum width of 30, Top by 45 stops at the minimum height of 20, and Bottom by
    // 40 stops at the maximum height of 60.
    for (const Case& c : cases)
        EXPECT_EQ(SizingRect(start, c.Edge, c.Delta, limits), c.Expected)
            << static_cast<int>(c.Edge);
}

}  // namespace
}  // namespace toolbar
