/*
 * Tests the floating-size list and the snapping of a sizing gesture against a trial layout of five
 * 23x22 buttons, hosted with 8 across and 23 down added. Each test feeds proposed rectangles in
 * turn and checks the snapped rectangle, wrap width, tolerance and Changed flag.
 */
#include "controls/toolbar/docks/floatsize.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace toolbar {
namespace {

// Five 23x22 buttons wrapped at a width: as many per row as fit, at least
// one.
TTrialLayout FiveButtons(int rightX) {
    // A rightX of 0 lays all five in one row; otherwise 114 fits 4 per row, and 22 still fits 1.
    const int perRow = rightX == 0 ? 5 : std::clamp(rightX / 23, 1, 5);
    // Ceiling division: 4 per row gives 2 rows, 1 per row gives 5.
    const int rows = (5 + perRow - 1) / perRow;
    return {{perRow * 23, rows * 22}, rows};
}

std::string Listed(std::span<const TFloatingSize> sizes) {
    std::string s;
    for (const TFloatingSize& f : sizes) {
        if (!s.empty()) s += ' ';
        s += std::to_string(f.Size.Width) + 'x' + std::to_string(f.Size.Height) + '/' +
             std::to_string(f.RowCount) + (f.Unwrapped ? "u" : "");
    }
    return s;
}

TEST(FloatSize, OneSizePerRowCount) {
    EXPECT_EQ(Listed(GetFloatingSizes(FiveButtons, 6)), "115x22/1u 69x44/2 46x66/3 23x110/5");
    // At minWidth 50 the search stops after the jump to 46, so the three-row size is not listed.
    EXPECT_EQ(Listed(GetFloatingSizes(FiveButtons, 50)), "115x22/1u 69x44/2");
    // A layout that cannot get narrower.
    auto rigid = [](int) { return TTrialLayout{{115, 22}, 1}; };
    // The first try at 114 still gives 115, so only the unwrapped size is listed.
    EXPECT_EQ(Listed(GetFloatingSizes(rigid, 6)), "115x22/1u");
}

TEST(FloatSize, HugeLayoutsAreTriedFromTheLargestHost) {
    int calls = 0;
    auto huge = [&](int rightX) {
        ++calls;
        // The first wrapped try is at 32766, not INT_MAX - 1. Each one-row width down to 100
        // replaces the entry, the unwrapped one included, and each two-row width down to 6
        // replaces the next.
        if (rightX == 0) return TTrialLayout{{INT_MAX, 22}, 1};
        return TTrialLayout{{rightX, 22 * (1 + (rightX < 100))}, 1 + (rightX < 100)};
    };
    const auto sizes = GetFloatingSizes(huge, 6);
    EXPECT_LE(calls, kMaxFloatingExtent + 1);
    EXPECT_EQ(Listed(sizes), "100x22/1 6x44/2");
}

// The host adds 8 across and 23 down; the window sits 4 in.
struct Sizing {
    std::vector<TFloatingSize> Sizes = GetFloatingSizes(FiveButtons, 6);
    TFloatingSizing Make(TSizingEdge edge, gui::TRect host, int rightX = 0) const {
        return TFloatingSizing(edge, Sizes, host, {8, 23}, 4, rightX);
    }
};

TEST(FloatSize, RightEdgeSnapsToWholeLayouts) {
    Sizing s;
    TFloatingSizing sizing = s.Make(TSizingEdge::Right, {100, 100, 223, 145});
    // Widths are the window sizes plus 8 and heights plus 23, largest width first.
    EXPECT_EQ(Listed(sizing.Sizes()), "123x45/1u 77x67/2 54x89/3 31x133/5");
    // 123 is first and its only neighbour, 77, is 45 away, so the default 12 holds.
    EXPECT_EQ(sizing.Tolerance(), 12);
    struct Step {
        int Right;  // of the proposed rectangle
        gui::TRect Expected;
        int RightX;
    } steps[] = {
        {215, {100, 100, 223, 145}, 0},   // within the tolerance: stays
        {200, {100, 100, 177, 167}, 69},  // the widest two-row layout that fits
        {190, {100, 100, 177, 167}, 69},
        {195, {100, 100, 223, 145}, 0},  // turning back grows to the next size
        {160, {100, 100, 154, 189}, 46},
        {110, {100, 100, 131, 233}, 23},  // the narrowest is the floor
        {600, {100, 100, 223, 145}, 0},   // the widest is the ceiling
    };
    // The steps form one gesture: 215 is 8 short of 123 and stays, and 200 picks 77, the largest
    // host width within 100, giving right 177 and wrap 77 - 8 = 69.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.Right);
        EXPECT_EQ(sizing.Adjust({100, 100, st.Right, 145}), st.Expected);
        EXPECT_EQ(sizing.FloatingRightX(), st.RightX);
    }
    EXPECT_TRUE(sizing.Changed());
    // Back at 223 the shrink reverses and the length equals the start one, so the start rectangle
    // returns as proposed.
    sizing.Adjust({100, 100, 223, 145});
    EXPECT_FALSE(sizing.Changed()) << "the proposed rectangle is a listed size";
}

TEST(FloatSize, LeftAndTopEdgesKeepTheOppositeSide) {
    Sizing s;
    TFloatingSizing left = s.Make(TSizingEdge::Left, {100, 100, 223, 145});
    // Width 103 shrinks to 77, so the left edge moves to 223 - 77 = 146 while the right stays.
    EXPECT_EQ(left.Adjust({120, 100, 223, 145}), gui::Rect(146, 100, 223, 167));
    TFloatingSizing top = s.Make(TSizingEdge::Top, {100, 100, 223, 145});
    EXPECT_EQ(Listed(top.Sizes()), "31x133/5 54x89/3 77x67/2 123x45/1u");
    // Height 85 grows past 67 to 89, so the top moves to 145 - 89 = 56; the wrap width is 54 - 8 =
    // 46.
    EXPECT_EQ(top.Adjust({100, 60, 223, 145}), gui::Rect(100, 56, 154, 145));
    EXPECT_EQ(top.FloatingRightX(), 46);
}

TEST(FloatSize, ToleranceDropsNearNeighbouringSizes) {
    const std::vector<TFloatingSize> sizes{
        {{100, 22}, 1, true}, {{95, 44}, 2, false}, {{60, 66}, 3, false}};
    TFloatingSizing near(TSizingEdge::Right, sizes, {0, 0, 95, 44}, {0, 0}, 0, 95);
    EXPECT_EQ(near.Tolerance(), 4);
    // 99 is 4 from 95, inside the tolerance; 100 is 5 away, and the growing pick is 100, the
    // unwrapped size.
    EXPECT_EQ(near.Adjust({0, 0, 99, 44}).Width(), 95);
    EXPECT_EQ(near.Adjust({0, 0, 100, 44}).Width(), 100) << "a tolerance of 12 would hold 95";
    EXPECT_EQ(near.FloatingRightX(), 0);
    // A start size that is not listed keeps the full tolerance.
    TFloatingSizing unlisted(TSizingEdge::Right, sizes, {0, 0, 97, 44}, {0, 0}, 0, 97);
    EXPECT_EQ(unlisted.Tolerance(), 12);
    // 108 is 11 from 97, so the start rectangle and its wrap width of 97 stay.
    EXPECT_EQ(unlisted.Adjust({0, 0, 108, 44}).Width(), 97);
    EXPECT_EQ(unlisted.FloatingRightX(), 97);
}

}  // namespace
}  // namespace toolbar
