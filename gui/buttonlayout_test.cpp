/*
 * Checks LayoutButtonContent against hand-worked rectangles for all four layouts and each
 * combination of fixed and -1 margin and spacing, plus a case without a glyph. One table drives
 * the loop, and each row's description is printed with any failure.
 */
#include "gui/buttonlayout.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

// A 100 x 40 button with a 16 x 16 glyph and a 30 x 12 caption.
TEST(ButtonLayout, GlyphAndCaptionFollowLayoutMarginAndSpacing) {
    const TRect client{10, 5, 110, 45};
    struct Row {
        const char* what;
        TButtonLayout layout;
        int margin;
        int spacing;
        TSize glyph;
        TSize caption;
        TRect expectedGlyph;
        TRect expectedCaption;
    };
    // Example for the first row: margin (100 - 16 - 4 - 30) / 2 = 25, so the glyph is at 10 + 25 =
    // 35 and the caption at 35 + 16 + 4 = 55. Vertically, (40 - 16) / 2 = 12 gives top 17, and (40
    // - 12) / 2 = 14 gives 19. The glyph-less row loses its spacing, so the empty glyph sits at
    // 45, 25.
    const Row rows[] = {
        {"centred as one block",
         blGlyphLeft,
         -1,
         4,
         {16, 16},
         {30, 12},
         {35, 17, 51, 33},
         {55, 19, 85, 31}},
        {"a margin from the left",
         blGlyphLeft,
         2,
         4,
         {16, 16},
         {30, 12},
         {12, 17, 28, 33},
         {32, 19, 62, 31}},
        {"mirrored to the right",
         blGlyphRight,
         2,
         4,
         {16, 16},
         {30, 12},
         {92, 17, 108, 33},
         {58, 19, 88, 31}},
        {"three equal gaps",
         blGlyphLeft,
         -1,
         -1,
         {16, 16},
         {30, 12},
         {28, 17, 44, 33},
         {62, 19, 92, 31}},
        {"caption centred in what the glyph leaves",
         blGlyphLeft,
         0,
         -1,
         {16, 16},
         {30, 12},
         {10, 17, 26, 33},
         {53, 19, 83, 31}},
        {"glyph on top", blGlyphTop, 1, 2, {16, 16}, {30, 12}, {52, 6, 68, 22}, {45, 24, 75, 36}},
        {"glyph at the bottom",
         blGlyphBottom,
         1,
         2,
         {16, 16},
         {30, 12},
         {52, 28, 68, 44},
         {45, 14, 75, 26}},
        {"no glyph: no spacing",
         blGlyphLeft,
         -1,
         4,
         {0, 0},
         {30, 12},
         {45, 25, 45, 25},
         {45, 19, 75, 31}},
    };
    // Each row is checked on both rectangles so a wrong glyph and a wrong caption are reported
    // apart.
    for (const Row& row : rows) {
        const TButtonContent content = LayoutButtonContent(client, row.glyph, row.caption,
                                                           row.layout, row.margin, row.spacing);
        EXPECT_EQ(content.Glyph, row.expectedGlyph) << row.what;
        EXPECT_EQ(content.Caption, row.expectedCaption) << row.what;
    }
}

}  // namespace
}  // namespace gui
