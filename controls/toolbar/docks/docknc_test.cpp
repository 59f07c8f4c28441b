/*
 * Checks the docked and floating non-client geometry against fixed expected values. The floating
 * tests share one set of metrics: a fixed frame of 3, a sizing frame of 4 and a small caption of
 * 15. The hit-test table runs all sixteen combinations of the four frame flags over the same eight
 * points. Each combination is compressed into one string of codes, so a single mismatch shows the
 * whole row.
 */
#include "controls/toolbar/docks/docknc.h"

#include <gtest/gtest.h>

#include <string>

namespace toolbar {
namespace {

using S = TBarDragHandleStyle;

TEST(DockNC, HandleSizesAndDockedArea) {
    EXPECT_EQ(DragHandleSize(S::dhDouble, false), 9);
    EXPECT_EQ(DragHandleSize(S::dhNone, false), 0);
    EXPECT_EQ(DragHandleSize(S::dhSingle, false), 6);
    // The close button overrides every style, dhNone included.
    for (S s : {S::dhDouble, S::dhNone, S::dhSingle}) EXPECT_EQ(DragHandleSize(s, true), 14);

    // The area is 4 by 4 plus the handle on the leading axis: 6 gives 10, a double handle with a
    // close button gives 14 + 4 = 18, and AllowDrag off or dhNone adds nothing.
    struct Case {
        TDockedFrame Frame;
        gui::TSize Area;
    } cases[] = {
        {{false, true, S::dhSingle, false}, {10, 4}}, {{true, true, S::dhSingle, false}, {4, 10}},
        {{false, false, S::dhSingle, false}, {4, 4}}, {{false, true, S::dhDouble, true}, {18, 4}},
        {{true, true, S::dhNone, false}, {4, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(DockedNCArea(c.Frame), c.Area);
}

TEST(DockNC, DockedCloseButtonAndHitTest) {
    const TDockedFrame horizontal{false, true, S::dhSingle, true};
    const TDockedFrame vertical{true, true, S::dhSingle, true};
    // A horizontal close button is an 11-pixel square at (3,2), inside the 14-pixel handle.
    EXPECT_EQ(DockedCloseButtonRect(horizontal, {100, 26}), gui::Rect(3, 2, 14, 13));
    // A vertical close button sits at the right of the top handle of a 30-wide window.
    EXPECT_EQ(DockedCloseButtonRect(vertical, {30, 100}), gui::Rect(17, 3, 28, 14));

    // The "border" case shows that the plain border, not only the handle, reports the drag handle.
    struct Case {
        const char* Name;
        TDockedFrame Frame;
        gui::TPoint P;
        int Code;
    } cases[] = {
        {"client", {false, true, S::dhSingle, false}, {50, 10}, kHitClient},
        {"handle", {false, true, S::dhSingle, false}, {3, 10}, kHitDragHandle},
        {"border", {false, true, S::dhSingle, false}, {50, 0}, kHitDragHandle},
        {"close button", horizontal, {5, 5}, kHitCloseButton},
        {"handle under the close button", horizontal, {5, 20}, kHitDragHandle},
        {"no dragging: no close button", {false, false, S::dhSingle, true}, {1, 1}, kHitDragHandle},
        {"vertical close button", vertical, {20, 5}, kHitCloseButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Vertical frames are tested in a 30 by 100 window and horizontal frames in a 100 by 26
        // one, matching the close-button checks above.
        const gui::TSize size = c.Frame.Vertical ? gui::TSize{30, 100} : gui::TSize{100, 26};
        EXPECT_EQ(DockedHitTest(c.Frame, size, c.P), c.Code);
    }
    // A single handle of 6 reaches up to x 7; at 8 the point is off the grip.
    EXPECT_TRUE(DockedPointOnGrip({false, true, S::dhSingle, false}, {7, 10}));
    EXPECT_FALSE(DockedPointOnGrip({false, true, S::dhSingle, false}, {8, 10}));
    EXPECT_FALSE(DockedPointOnGrip({false, true, S::dhNone, false}, {1, 10}));
    // A vertical double handle of 9 covers y up to 10, so y 10 is on the grip regardless of x.
    EXPECT_TRUE(DockedPointOnGrip({true, true, S::dhDouble, false}, {20, 10}));
}

// Fixed frame 3, sizing frame 4, small caption 15.
const TFloatingMetrics kMetrics{{3, 3}, {4, 4}, 15};

TEST(DockNC, FloatingMarginsAndCaption) {
    const TFloatingFrame all{true, true, true, true};
    // Sizing frame 4, and a top of 4 + 15 = 19 for the caption.
    EXPECT_EQ(FloatingMargins(all, kMetrics), gui::Rect(4, 19, 4, 4));
    // No caption and a fixed frame leave 3 on every side.
    EXPECT_EQ(FloatingMargins({false, true, false, true}, kMetrics), gui::Rect(3, 3, 3, 3));
    EXPECT_EQ(FloatingClientRect(all, kMetrics, {200, 100}), gui::Rect(4, 19, 196, 96));
    EXPECT_EQ(FloatingCaptionRect(all, kMetrics, {200, 100}, false, false),
              gui::Rect(0, 0, 192, 14));
    // Offset by the border of 4 and short of the close button's 14: (4,4,182,18).
    EXPECT_EQ(FloatingCaptionRect(all, kMetrics, {200, 100}, true, true), gui::Rect(4, 4, 182, 18));
    const gui::TRect close = FloatingCloseButtonRect(all, kMetrics, {200, 100}, true);
    EXPECT_EQ(close, gui::Rect(182, 4, 196, 18));
    // The face loses 2 at the top, right and bottom.
    EXPECT_EQ(FloatingCloseButtonFace(close), gui::Rect(182, 6, 194, 16));
}

// ShowCaption x CloseButton x Resizable x the corner bit, each over the
// same points of a 200x100 host: caption, close button, top border, the
// top-left corner, the left border, the bottom-right corner, the left
// border near the top, the right border beside the caption.
TEST(DockNC, FloatingHitTestTable) {
    // The last point shows how the border changes the caption. With the sizing border of 4 the
    // caption ends at 196, so x 196 is the right border near the top, code 14. With the fixed
    // border of 3 the caption runs to 197, so the same point falls on the close button or the
    // caption.
    const gui::TPoint points[] = {{100, 10}, {190, 10}, {100, 1}, {1, 1},
                                  {1, 50},   {199, 99}, {1, 15},  {196, 10}};
    struct Case {
        bool Caption, Close, Resizable, Corner;
        // Space-separated codes, in the order of the points.
        const char* Codes;
    } cases[] = {
        {true, true, true, true, "2002 2001 12 13 10 17 13 14"},
        {true, true, true, false, "2002 2001 12 12 10 15 10 11"},
        {true, true, false, true, "2002 2001 0 0 0 0 0 2001"},
        {true, true, false, false, "2002 2001 0 0 0 0 0 2001"},
        {true, false, true, true, "2002 2002 12 13 10 17 13 14"},
        {true, false, true, false, "2002 2002 12 12 10 15 10 11"},
        {true, false, false, true, "2002 2002 0 0 0 0 0 2002"},
        {true, false, false, false, "2002 2002 0 0 0 0 0 2002"},
        {false, true, true, true, "0 0 12 13 10 17 13 14"},
        {false, true, true, false, "0 0 12 12 10 15 10 11"},
        {false, true, false, true, "0 0 0 0 0 0 0 0"},
        {false, true, false, false, "0 0 0 0 0 0 0 0"},
        {false, false, true, true, "0 0 12 13 10 17 13 14"},
        {false, false, true, false, "0 0 12 12 10 15 10 11"},
        {false, false, false, true, "0 0 0 0 0 0 0 0"},
        {false, false, false, false, "0 0 0 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        const TFloatingFrame f{c.Caption, c.Close, c.Resizable, c.Corner};
        std::string codes;
        for (gui::TPoint p : points) {
            if (!codes.empty()) codes += ' ';
            codes += std::to_string(FloatingHitTest(f, kMetrics, {200, 100}, p));
        }
        // Streaming the four flags identifies which combination failed.
        EXPECT_EQ(codes, c.Codes) << c.Caption << c.Close << c.Resizable << c.Corner;
    }
}

}  // namespace
}  // namespace toolbar
