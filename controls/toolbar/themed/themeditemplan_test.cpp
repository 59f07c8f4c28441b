/*
 * Checks PlanThemedItemPaint against hand-computed rectangles for a menu line and five toolbar
 * cases: a split button, a drop arrow under a glyph-top image, an arrow along a vertical row, a
 * glyph-left caption and a rotated caption. Each case starts from the Toolbar helper or a bare
 * facts struct with kMetrics and sets only the fields it exercises, so every expected number
 * traces back to those fields.
 */
#include "controls/toolbar/themed/themeditemplan.h"

#include <gtest/gtest.h>

#include "controls/common/textlayout.h"

namespace toolbar {
namespace {

using controls::common::kDtCenter;
using controls::common::kDtSingleLine;
using controls::common::kDtVCenter;

// The plan never reads MenuRightGap.
constexpr TThemedItemMetrics kMetrics{.SplitArrowWidth = 12,
                                      .DropArrowWidth = 8,
                                      .ArrowMargin = 3,
                                      .MenuImageGap = 5,
                                      .MenuTextGap = 3,
                                      .MenuRightGap = 2};

// A toolbar button with nothing shown; each case adds the arrow, image or caption it checks.
TThemedItemPaintFacts Toolbar(gui::TRect client) {
    TThemedItemPaintFacts f;
    f.Client = client;
    f.ToolbarStyle = true;
    f.Metrics = kMetrics;
    return f;
}

// A menu line: its back, the caption after the image column and gaps, the
// shortcut a line's height before the right edge, the check in the column.
TEST(ThemedItemPaintPlan, MenuLine) {
    TThemedItemPaintFacts f;
    f.Client = {0, 0, 200, 22};
    f.Metrics = kMetrics;
    f.ItemMargins = {1, 1, 2, 2};
    f.PopupMargin = 24;
    f.ShowsCaption = true;
    f.Caption = {60, 13};
    f.FontHeight = 13;
    f.TextFlags = kDtSingleLine;
    f.ShortCut = true;
    f.ShortCutWidth = 30;
    f.CheckShown = true;
    const TThemedItemPaintPlan plan = PlanThemedItemPaint(f);
    EXPECT_TRUE(plan.MenuBack);
    EXPECT_FALSE(plan.Button);
    EXPECT_EQ(plan.ComboPart, 0);
    // The content is {1,2,199,20}, so the caption starts at 1 + 5 + 24 + 3 = 33 and is the
    // measured 60 wide.
    EXPECT_EQ(plan.CaptionRect, (gui::TRect{33, 2, 93, 20}));
    EXPECT_EQ(plan.CaptionFlags, kDtSingleLine | kDtVCenter);
    ASSERT_TRUE(plan.ShortCut);
    // The right edge is 199 - 18 = 181, and the 30-wide shortcut starts at 151.
    EXPECT_EQ(plan.ShortCutRect, (gui::TRect{151, 2, 181, 20}));
    EXPECT_EQ(plan.ShortCutFlags, kDtSingleLine | kDtVCenter);
    EXPECT_EQ(plan.Glyph, TItemGlyph::Check);
    // The check column starts at 1 + 5 = 6 and is PopupMargin 24 wide.
    EXPECT_EQ(plan.GlyphRect, (gui::TRect{6, 2, 30, 20}));

    // A line exactly one font line and the bottom margin high loses a
    // pixel at the caption's bottom; the leading moves its top.
    f.FontHeight = 16;
    f.ExternalLeading = 1;
    // 16 + 2 equals the content height 18, so the bottom drops to 19 and the leading moves the top
    // to 3.
    EXPECT_EQ(PlanThemedItemPaint(f).CaptionRect, (gui::TRect{33, 3, 93, 19}));
}

// Toolbar buttons: the split arrow's part, a drop arrow under the image of
// a glyph-top button or along the row, the caption beside a glyph-left
// image, a rotated caption.
TEST(ThemedItemPaintPlan, ToolbarButtons) {
    TThemedItemPaintFacts split = Toolbar({0, 0, 40, 22});
    split.Split = split.Arrow = true;
    split.ImageShown = true;
    split.Image = {16, 16};
    TThemedItemPaintPlan plan = PlanThemedItemPaint(split);
    EXPECT_EQ(plan.ComboPart, 2);
    // The 12-wide split arrow comes off the right, and the image centres in the content
    // {2,2,26,20}.
    EXPECT_EQ(plan.ButtonRect, (gui::TRect{0, 0, 28, 22}));
    ASSERT_TRUE(plan.SplitArrow);
    EXPECT_EQ(plan.SplitArrowRect, (gui::TRect{28, 0, 40, 22}));
    EXPECT_FALSE(plan.DropArrow);
    EXPECT_FALSE(plan.Caption);
    EXPECT_EQ(plan.Glyph, TItemGlyph::Image);
    EXPECT_EQ(plan.GlyphRect, (gui::TRect{6, 3, 22, 19}));

    TThemedItemPaintFacts under = Toolbar({0, 0, 40, 40});
    under.Arrow = true;
    under.Layout = under.Resolved = barxlGlyphTop;
    under.ImageShown = under.ShowsCaption = true;
    under.Image = {16, 16};
    under.Caption = {30, 13};
    plan = PlanThemedItemPaint(under);
    EXPECT_EQ(plan.ComboPart, 1);
    EXPECT_EQ(plan.ButtonRect, (gui::TRect{0, 0, 40, 40}));
    ASSERT_TRUE(plan.DropArrow);
    // Image top (2+38-16-13-2)/2 = 4; arrow right (8+16+0+40+4)/2 = 34, 8 wide.
    EXPECT_EQ(plan.DropArrowRect, (gui::TRect{26, 4, 34, 20}));
    EXPECT_EQ(plan.CaptionRect, (gui::TRect{2, 19, 38, 38}));
    EXPECT_EQ(plan.CaptionFlags, kDtCenter | kDtVCenter);
    // The column moves left by (8-1)/2 = 3 to {-1,4,35,20}, which centres the 16-wide image at 9.
    EXPECT_EQ(plan.GlyphRect, (gui::TRect{9, 4, 25, 20}));

    TThemedItemPaintFacts along = Toolbar({0, 0, 22, 40});
    along.VerticalView = along.Arrow = true;
    plan = PlanThemedItemPaint(along);
    // The arrow spans the width and ends ArrowMargin 3 above the bottom: 40 - 3 - 8 = 29; the
    // button keeps the whole client.
    EXPECT_EQ(plan.DropArrowRect, (gui::TRect{0, 29, 22, 37}));
    EXPECT_EQ(plan.ButtonRect, (gui::TRect{0, 0, 22, 40}));
    EXPECT_EQ(plan.Glyph, TItemGlyph::None);

    TThemedItemPaintFacts left = Toolbar({0, 0, 60, 22});
    left.Layout = left.Resolved = barxlGlyphLeft;
    left.ImageShown = left.ShowsCaption = true;
    left.Image = {16, 16};
    left.Caption = {30, 13};
    plan = PlanThemedItemPaint(left);
    // Caption left (16+2+58-30+3)/2 = 24; it is left-aligned, so kDtCenter is cleared.
    EXPECT_EQ(plan.CaptionRect, (gui::TRect{24, 2, 54, 20}));
    EXPECT_EQ(plan.CaptionFlags, kDtVCenter);
    // The glyph column is {2,2,20,20}, which puts the image at 3.
    EXPECT_EQ(plan.GlyphRect, (gui::TRect{3, 3, 19, 19}));

    TThemedItemPaintFacts turned = Toolbar({0, 0, 22, 60});
    turned.VerticalView = turned.ShowsCaption = turned.Rotated = true;
    turned.Caption = {13, 40};
    turned.TextFlags = kDtSingleLine;
    plan = PlanThemedItemPaint(turned);
    // With no image the rotated caption fills the content and gains kTextRotatedDown; toolbar
    // items never get a shortcut.
    EXPECT_EQ(plan.CaptionRect, (gui::TRect{2, 2, 20, 58}));
    EXPECT_EQ(plan.CaptionFlags, kDtSingleLine | kDtCenter | kDtVCenter | kTextRotatedDown);
    EXPECT_FALSE(plan.ShortCut);
}

}  // namespace
}  // namespace toolbar
