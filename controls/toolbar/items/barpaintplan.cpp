/*
 * Turns the facts about one item viewer into an ordered list of paint steps, each a step kind with
 * a rectangle and, where it applies, text flags, an edge kind or a radio flag. Nothing is drawn
 * here. Toolbar-style items go through PlanToolbarItem, which places the button frame, dither,
 * drop arrow, image and centred caption. Menu lines go through PlanMenuLine, which places the
 * selection fill, caption, shortcut, submenu arrow and the image column with its image or check.
 * The painter walks the list in order, so each later step draws over the earlier ones.
 */
#include "controls/toolbar/items/barpaintplan.h"

#include "controls/common/textlayout.h"

namespace toolbar {

namespace {

namespace dt = controls::common;

// The classic drop arrow's part of a toolbar button, and its glyph.
constexpr int kArrowPart = 11;
constexpr int kArrowGlyphWidth = 5;
constexpr int kArrowGlyphHeight = 3;
// Space between an image and the button's edge in toolbar style.
constexpr int kImageInset = 3;

using TPlan = std::vector<TClassicPaintItem>;

// Only the step kind and rectangle are filled; the remaining fields keep their defaults.
void Add(TPlan& plan, TClassicOp op, const gui::TRect& r) {
    plan.push_back({op, r});
}

// A sunken edge marks a pushed or checked state, and a raised one a hovered state.
void AddEdge(TPlan& plan, const gui::TRect& r, bool sunken,
             TClassicSides sides = TClassicSides::All) {
    plan.push_back({TClassicOp::Edge, r,
                    sunken ? TClassicEdge::SunkenOuter : TClassicEdge::RaisedInner, sides});
}

// The menu's image column: as wide as the image list's images scaled to the
// line's height, or a square without a list.
int MenuImageColumn(const TClassicItemFacts& f, int height) {
    if (!f.HasImages) return height;
    // Width and height are each padded by 3 before scaling. 16x16 images on a 22-high line give 19
    // * 22 / 19 = 22; 32x16 images give 35 * 22 / 19 = 40 after integer division.
    return (f.ImageSize.Width + 3) * height / (f.ImageSize.Height + 3);
}

unsigned HideFlag(const TClassicItemFacts& f) {
    return f.HidePrefix ? dt::kDtHidePrefix : 0;
}

// For a split button the arrow takes the right 11 pixels, minus 2 at the edge, and the content
// stops where it begins. A plain dropdown's arrow takes the right 11 pixels, or the bottom 11 in a
// vertical view, and the content is trimmed after the frame is placed.
void PlanToolbarItem(const TClassicItemFacts& f, TPlan& plan) {
    const gui::TRect& r = f.Client;
    gui::TRect content = r;
    gui::TRect arrow;
    if (f.Split) {
        arrow = {r.Right - kArrowPart, r.Top, r.Right - 2, r.Bottom};
        content.Right = r.Right - kArrowPart;
    } else if (f.Arrow) {
        arrow = f.VerticalView ? gui::TRect{r.Left, r.Bottom - kArrowPart, r.Right, r.Bottom - 3}
                               : gui::TRect{r.Right - kArrowPart, r.Top, r.Right - 3, r.Bottom};
    }
    // A split button gets two frames. The main part is sunken when pushed while the view holds
    // capture, or when checked. The arrow part is sunken when pushed without capture.
    if ((f.Selected && f.Enabled) || f.Checked) {
        if (f.Split) {
            AddEdge(plan, content, (f.Pushed && f.ViewCapture) || f.Checked);
            AddEdge(plan, {content.Right, r.Top, r.Right, r.Bottom}, f.Pushed && !f.ViewCapture);
        } else {
            AddEdge(plan, r, f.Pushed || f.Checked);
        }
    }
    if (f.Checked && !f.Selected) Add(plan, TClassicOp::Dither, content.Inflate(-1, -1));
    // A pushed or checked button shifts its glyphs, image and caption by one pixel down and right.
    const int shift = f.Checked || f.Pushed ? 1 : 0;
    if (f.Arrow) {
        // The glyph is centred in the arrow part. For a split part from 29 to 38 on a 22-high
        // button it lands at x = 29 + (9 - 5) / 2 = 31 and y = (22 - 3) / 2 = 9, before the shift.
        const int x = arrow.Left + (arrow.Width() - kArrowGlyphWidth) / 2 + shift;
        const int y = arrow.Top + (arrow.Height() - kArrowGlyphHeight) / 2 + shift;
        Add(plan, TClassicOp::DropArrow, {x, y, x + kArrowGlyphWidth, y + kArrowGlyphHeight});
        if (!f.Split && f.VerticalView)
            content.Bottom = arrow.Top;
        else if (!f.Split)
            content.Right = arrow.Left;
    }
    content = content.Offset(shift, shift);

    gui::TRect text = content;
    // The image gets a band 2 pixels larger than itself, 3 pixels in from the top or left edge,
    // and the caption takes what remains below or to the right. Without a caption the image
    // centres in the whole content.
    if (f.ImageShown && f.HasImages) {
        const gui::TSize image = f.ImageSize;
        gui::TRect area;
        if (f.ImageAbove) {
            area = {content.Left, content.Top + kImageInset, content.Right,
                    content.Top + kImageInset + image.Height + 2};
            text.Top = area.Bottom;
        } else {
            area = {content.Left + kImageInset, content.Top,
                    content.Left + kImageInset + image.Width + 2, content.Bottom};
            text.Left = area.Right;
        }
        if (!f.ShowsCaption) area = content;
        const int x = area.Left + (area.Width() - image.Width) / 2;
        const int y = area.Top + (area.Height() - image.Height) / 2;
        Add(plan, TClassicOp::Image, {x, y, x + image.Width, y + image.Height});
    }
    if (f.ShowsCaption)
        plan.push_back(
            {.Op = TClassicOp::Caption,
             .Rect = text,
             .TextFlags = dt::kDtCenter | dt::kDtVCenter | dt::kDtSingleLine | HideFlag(f)});
}

void PlanMenuLine(const TClassicItemFacts& f, TPlan& plan) {
    const gui::TRect& r = f.Client;
    const int column = MenuImageColumn(f, r.Height());
    if (f.Selected) {
        gui::TRect fill = r;
        // The fill leaves the image column unfilled when an image or check is shown, and a split
        // enabled item also keeps the check width on the right unfilled.
        if (f.ImageShown || f.Checked) fill.Left = column + 1;
        if (f.Split && f.Enabled) fill.Right -= f.MenuCheckWidth;
        Add(plan, TClassicOp::SelectionFill, fill);
    }
    // The caption and the shortcut share the line after the image column;
    // the shortcut ends a line's height before the right edge.
    const gui::TRect text{column + 3, r.Top, r.Right - r.Height(), r.Bottom};
    if (f.ShowsCaption)
        plan.push_back({.Op = TClassicOp::Caption,
                        .Rect = text,
                        .TextFlags = dt::kDtVCenter | dt::kDtSingleLine | HideFlag(f)});
    if (f.ShortCut)
        plan.push_back(
            {.Op = TClassicOp::ShortCut,
             .Rect = text,
             .TextFlags = dt::kDtRight | dt::kDtNoPrefix | dt::kDtVCenter | dt::kDtSingleLine});
    if (f.Submenu) {
        const int check = f.MenuCheckWidth;
        const int top = r.Top + (r.Height() - check) / 2;
        // The split item's divider is a 2-pixel strip just left of the arrow, sunken while
        // selected and etched otherwise.
        if (f.Split)
            plan.push_back({TClassicOp::Edge,
                            {r.Right - check - 2, r.Top, r.Right - check, r.Bottom},
                            f.Selected ? TClassicEdge::SunkenOuter : TClassicEdge::Etched,
                            TClassicSides::Left});
        Add(plan, TClassicOp::MenuArrow, {r.Right - check, top, r.Right, top + check});
    }
    const gui::TRect imageColumn{r.Left, r.Top, r.Left + column, r.Bottom};
    // The image is framed when hovered and enabled or when checked, sunken when checked, and
    // dithered when checked but not selected. A checked line without a shown image gets a check or
    // radio mark in the column instead.
    if (f.ImageShown && f.HasImages) {
        if ((f.Selected && f.Enabled) || f.Checked) AddEdge(plan, imageColumn, f.Checked);
        if (f.Checked && !f.Selected) Add(plan, TClassicOp::Dither, imageColumn.Inflate(-1, -1));
        const int shift = f.Checked ? 1 : 0;
        const int x = imageColumn.Left + (column - f.ImageSize.Width) / 2 + shift;
        const int y = imageColumn.Top + (r.Height() - f.ImageSize.Height) / 2 + shift;
        Add(plan, TClassicOp::Image, {x, y, x + f.ImageSize.Width, y + f.ImageSize.Height});
    } else if (f.Checked) {
        plan.push_back({.Op = TClassicOp::Check, .Rect = imageColumn, .Radio = f.Radio});
    }
}

}  // namespace

// The result depends only on the facts given, so the same facts always give the same steps in the
// same order.
std::vector<TClassicPaintItem> PlanClassicItemPaint(const TClassicItemFacts& facts) {
    TPlan plan;
    if (facts.ToolbarStyle)
        PlanToolbarItem(facts, plan);
    else
        PlanMenuLine(facts, plan);
    return plan;
}

}  // namespace toolbar
