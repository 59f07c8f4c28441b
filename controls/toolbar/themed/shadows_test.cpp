/*
 * Table tests of the pure shadow code. They give the expected piece lists for each arrangement of
 * popup and item, and the style and size for each mix of display depth and services. They also
 * probe alpha at chosen pixels of rendered strips. Pieces are compared in order, element by
 * element. So reordering the calls in ShadowPieces fails these tests even when the set of pieces
 * is unchanged.
 */
#include "controls/toolbar/themed/shadows.h"

#include <gtest/gtest.h>

#include <vector>

namespace toolbar {
namespace {

constexpr uint8_t kBoth = seFirst | seSecond;

// Shorthands that build an expected vertical or horizontal piece.
TShadowPiece V(TShadowRole role, gui::TRect r, uint8_t ends) {
    return {role, false, r, ends};
}
TShadowPiece H(TShadowRole role, gui::TRect r, uint8_t ends) {
    return {role, true, r, ends};
}

// The cases cover each branch: a rectangle alone, the item above or below with narrower, wider or
// offset edges, and the two side by side with the item lower or higher. In the upward case,
// overlap min(120,101)-max(100,51)=1 makes them stacked. The popup is then the upper rectangle, so
// its overhang past the item becomes srThirdHorizontal.
TEST(ShadowPieces, FollowThePopupAndItsItem) {
    struct Case {
        const char* name;
        gui::TRect item, popup;
        int size;
        std::vector<TShadowPiece> expected;
    } cases[] = {
        {"a popup alone",
         {},
         {10, 10, 110, 60},
         4,
         {V(srFirstVertical, {110, 14, 114, 60}, seFirst),
          H(srFirstHorizontal, {14, 60, 114, 64}, kBoth)}},
        {"halved size",
         {},
         {10, 10, 110, 60},
         2,
         {V(srFirstVertical, {110, 12, 112, 60}, seFirst),
          H(srFirstHorizontal, {12, 60, 112, 62}, kBoth)}},
        {"an item alone",
         {10, 0, 60, 20},
         {},
         4,
         {V(srFirstVertical, {60, 4, 64, 20}, seFirst),
          H(srFirstHorizontal, {14, 20, 64, 24}, kBoth)}},
        {"a popup under a narrower menu-bar item",
         {10, 0, 60, 20},
         {10, 19, 110, 69},
         4,
         {H(srSecondHorizontal, {14, 69, 114, 73}, kBoth),
          V(srFirstVertical, {60, 4, 64, 20}, seFirst),
          V(srSecondVertical, {110, 23, 114, 69}, seFirst)}},
        {"a popup under a wider item",
         {10, 0, 150, 20},
         {10, 19, 110, 69},
         4,
         {H(srSecondHorizontal, {14, 69, 114, 73}, kBoth),
          V(srFirstVertical, {150, 4, 154, 20}, seFirst),
          H(srThirdHorizontal, {110, 20, 154, 24}, kBoth),
          V(srSecondVertical, {110, 20, 114, 69}, 0)}},
        {"a popup starting right of the item's left",
         {10, 0, 60, 20},
         {30, 19, 130, 69},
         4,
         {H(srFirstHorizontal, {14, 20, 30, 24}, seFirst),
          H(srSecondHorizontal, {34, 69, 134, 73}, kBoth),
          V(srFirstVertical, {60, 4, 64, 20}, seFirst),
          V(srSecondVertical, {130, 23, 134, 69}, seFirst)}},
        {"a popup opening upward over the item",
         {10, 100, 60, 120},
         {10, 51, 110, 101},
         4,
         {H(srSecondHorizontal, {14, 120, 64, 124}, kBoth),
          V(srFirstVertical, {110, 55, 114, 101}, seFirst),
          H(srThirdHorizontal, {60, 101, 114, 105}, kBoth),
          V(srSecondVertical, {60, 101, 64, 120}, 0)}},
        {"rectangles side by side",
         {0, 10, 20, 30},
         {19, 10, 119, 60},
         4,
         {V(srSecondVertical, {119, 14, 123, 64}, kBoth),
          H(srFirstHorizontal, {4, 30, 20, 34}, seFirst),
          H(srSecondHorizontal, {23, 60, 119, 64}, seFirst)}},
        {"a popup beside a lower item",
         {0, 40, 20, 60},
         {19, 10, 119, 50},
         4,
         {V(srSecondVertical, {119, 14, 123, 54}, kBoth),
          H(srFirstHorizontal, {4, 60, 20, 64}, seFirst),
          V(srThirdVertical, {20, 50, 24, 64}, kBoth),
          H(srSecondHorizontal, {19, 50, 119, 54}, 0)}},
        {"a popup beside a higher item",
         {0, 10, 20, 30},
         {19, 20, 119, 60},
         4,
         {V(srFirstVertical, {20, 14, 24, 20}, seFirst),
          V(srSecondVertical, {119, 24, 123, 64}, kBoth),
          H(srFirstHorizontal, {4, 30, 20, 34}, seFirst),
          H(srSecondHorizontal, {23, 60, 119, 64}, seFirst)}},
        {"overlapping rectangles give nothing", {10, 10, 60, 30}, {20, 15, 100, 80}, 4, {}},
        {"nothing gives nothing", {}, {}, 4, {}},
    };
    for (const Case& c : cases) {
        std::vector<TShadowPiece> got = ShadowPieces(c.item, c.popup, c.size);
        // Asserting on the size stops the case before indexing past the shorter list.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Role, c.expected[i].Role) << c.name << " #" << i;
            EXPECT_EQ(got[i].Horizontal, c.expected[i].Horizontal) << c.name << " #" << i;
            EXPECT_EQ(got[i].Bounds, c.expected[i].Bounds) << c.name << " #" << i;
            // Unary plus promotes uint8_t, so a failure prints a number rather than a character.
            EXPECT_EQ(+got[i].Ends, +c.expected[i].Ends) << c.name << " #" << i;
        }
    }
}

// The third row shows size and style parting. UpdateLayeredWindow without AlphaBlend paints solid
// but keeps the full size of 4.
TEST(ShadowStyle, LowersWithTheServicesAtHand) {
    struct Case {
        bool low, layered, blend;
        TShadowStyle style;
        int size;
    } cases[] = {
        {false, true, true, ssLayered, 4}, {false, false, true, ssBlended, 4},
        {false, true, false, ssSolid, 4},  {false, false, false, ssSolid, 2},
        {true, true, true, ssSolid, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShadowStyleFor(c.low, c.layered, c.blend), c.style)
            << c.low << c.layered << c.blend;
        EXPECT_EQ(ShadowSize(kPopupShadowSize, c.low, c.layered, c.blend), c.size)
            << c.low << c.layered << c.blend;
    }
}

// Reads the top byte of the pixel at x,y from a row-major image `width` pixels wide.
uint8_t AlphaAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    return static_cast<uint8_t>(pixels[static_cast<size_t>(y * width + x)] >> 24);
}

// The probes follow the fade arithmetic. Corner (0,0) of a 4-long end is EndAlpha(3,0,4): e=192,
// alpha 63. Point (0,3) gives e=(3+3+3)*128/4=288, past 254, so 0. For the short piece, each end
// is 3 with m=4, so (0,0) is EndAlpha(2,0,4)=127.
TEST(ShadowAlpha, FadesOutwardsWithRoundedEnds) {
    struct Probe {
        int x, y;
        uint8_t alpha;
    };
    struct Case {
        const char* name;
        bool horizontal;
        uint8_t ends;
        int width, height;
        std::vector<Probe> probes;
    } cases[] = {
        {"plain horizontal rows",
         true,
         0,
         20,
         4,
         {{0, 0, 255}, {0, 1, 191}, {19, 2, 127}, {7, 3, 63}}},
        {"plain vertical columns", false, 0, 4, 20, {{0, 5, 255}, {1, 0, 191}, {3, 19, 63}}},
        {"horizontal soft ends",
         true,
         kBoth,
         20,
         4,
         {{0, 0, 63},
          {3, 0, 255},
          {0, 3, 0},
          {2, 1, 159},
          {19, 0, 63},
          {16, 0, 255},
          {10, 2, 127}}},
        {"vertical soft top",
         false,
         seFirst,
         4,
         20,
         {{0, 0, 63}, {0, 3, 255}, {3, 0, 0}, {3, 10, 63}, {0, 19, 255}}},
        {"short piece halves its ends",
         true,
         kBoth,
         6,
         4,
         {{2, 0, 255}, {3, 0, 255}, {0, 0, 255 - 128}}},
        {"one end on a short piece takes it all", true, seSecond, 3, 4, {{0, 0, 255}, {2, 0, 127}}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels = FillShadowAlpha(c.horizontal, c.ends, c.width, c.height);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width * c.height)) << c.name;
        // Every pixel's colour bits must be zero; only alpha varies.
        for (uint32_t p : pixels) ASSERT_EQ(p & 0xFFFFFFu, 0u) << c.name << ": black only";
        for (const Probe& p : c.probes)
            EXPECT_EQ(+AlphaAt(pixels, c.width, p.x, p.y), +p.alpha)
                << c.name << " at " << p.x << "," << p.y;
    }
    // Zero width gives an empty vector, not a zero-row image.
    EXPECT_TRUE(FillShadowAlpha(true, kBoth, 0, 4).empty());
}

}  // namespace
}  // namespace toolbar
