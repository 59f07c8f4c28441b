#include "controls/toolbar/items/barpaintplan.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/common/textlayout.h"

namespace toolbar {
namespace {

namespace dt = controls::common;
using Op = TClassicOp;
using Plan = std::vector<TClassicPaintItem>;

TClassicPaintItem Item(Op op, gui::TRect r) {
    return {op, r};
}
TClassicPaintItem Edge(gui::TRect r, TClassicEdge edge, TClassicSides sides = TClassicSides::All) {
    return {Op::Edge, r, edge, sides};
}
TClassicPaintItem Text(Op op, gui::TRect r, unsigned flags) {
    return {.Op = op, .Rect = r, .TextFlags = flags};
}

constexpr unsigned kToolbarText = dt::kDtCenter | dt::kDtVCenter | dt::kDtSingleLine;
constexpr unsigned kMenuText = dt::kDtVCenter | dt::kDtSingleLine;

// Toolbar buttons: the frame, the checked dither, the drop arrow shifted
// with a pressed button, the image beside or above the caption.
TEST(ClassicItemPaint, ToolbarButtons) {
    TClassicItemFacts f;
    f.Client = {0, 0, 60, 22};
    f.ToolbarStyle = f.Enabled = f.Selected = f.ShowsCaption = true;
    f.ImageShown = f.HasImages = true;
    f.ImageSize = {16, 16};
    EXPECT_EQ(PlanClassicItemPaint(f), (Plan{Edge({0, 0, 60, 22}, TClassicEdge::RaisedInner),
                                             Item(Op::Image, {4, 3, 20, 19}),
                                             Text(Op::Caption, {21, 0, 60, 22}, kToolbarText)}));

    // Checked and not selected: sunken, dithered, everything one pixel in.
    f.Selected = false;
    f.Checked = true;
    f.ImageAbove = true;
    f.HidePrefix = true;
    EXPECT_EQ(PlanClassicItemPaint(f),
              (Plan{Edge({0, 0, 60, 22}, TClassicEdge::SunkenOuter),
                    Item(Op::Dither, {1, 1, 59, 21}), Item(Op::Image, {23, 5, 39, 21}),
                    Text(Op::Caption, {1, 22, 61, 23}, kToolbarText | dt::kDtHidePrefix)}));

    // A split button pressed on its arrow: the arrow's part sunken, the
    // glyph shifted; a drop-down arrow in a vertical view takes the bottom.
    TClassicItemFacts split;
    split.Client = {0, 0, 40, 22};
    split.ToolbarStyle = split.Enabled = split.Selected = split.Pushed = true;
    split.Split = split.Submenu = split.Arrow = true;
    EXPECT_EQ(PlanClassicItemPaint(split), (Plan{Edge({0, 0, 29, 22}, TClassicEdge::RaisedInner),
                                                 Edge({29, 0, 40, 22}, TClassicEdge::SunkenOuter),
                                                 Item(Op::DropArrow, {32, 10, 37, 13})}));
    TClassicItemFacts down;
    down.Client = {0, 0, 22, 40};
    down.ToolbarStyle = down.VerticalView = down.Submenu = down.Arrow = true;
    down.ShowsCaption = true;
    EXPECT_EQ(PlanClassicItemPaint(down), (Plan{Item(Op::DropArrow, {8, 31, 13, 34}),
                                                Text(Op::Caption, {0, 0, 22, 29}, kToolbarText)}));
}

// Menu lines: the selection fill after the image column, caption and
// shortcut, the split line and submenu glyph, the image or check.
TEST(ClassicItemPaint, MenuLines) {
    TClassicItemFacts f;
    f.Client = {0, 0, 150, 20};
    f.Enabled = f.Selected = f.ShowsCaption = f.ShortCut = true;
    f.Submenu = f.Split = true;
    f.ImageShown = f.HasImages = true;
    f.ImageSize = {16, 16};
    f.MenuCheckWidth = 13;
    // The column: (16 + 3) * 20 / (16 + 3) = 20.
    EXPECT_EQ(
        PlanClassicItemPaint(f),
        (Plan{Item(Op::SelectionFill, {21, 0, 137, 20}),
              Text(Op::Caption, {23, 0, 130, 20}, kMenuText),
              Text(Op::ShortCut, {23, 0, 130, 20}, dt::kDtRight | dt::kDtNoPrefix | kMenuText),
              Edge({135, 0, 137, 20}, TClassicEdge::SunkenOuter, TClassicSides::Left),
              Item(Op::MenuArrow, {137, 3, 150, 16}),
              Edge({0, 0, 20, 20}, TClassicEdge::RaisedInner), Item(Op::Image, {2, 2, 18, 18})}));

    // Not selected, checked, no image list: a square column with the radio
    // bullet, an etched split line.
    f.Selected = f.ShortCut = false;
    f.HasImages = false;
    f.ImageShown = false;
    f.Checked = f.Radio = true;
    TClassicPaintItem check{.Op = Op::Check, .Rect = {0, 0, 20, 20}, .Radio = true};
    EXPECT_EQ(PlanClassicItemPaint(f),
              (Plan{Text(Op::Caption, {23, 0, 130, 20}, kMenuText),
                    Edge({135, 0, 137, 20}, TClassicEdge::Etched, TClassicSides::Left),
                    Item(Op::MenuArrow, {137, 3, 150, 16}), check}));
}

}  // namespace
}  // namespace toolbar
