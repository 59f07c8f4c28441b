/*
 * Tests LayoutViewers through small fixtures. Row turns a letter string into one input per viewer,
 * with a parallel list of sizes that its measuring callback answers by index. ShownPattern reduces
 * the resulting records to one character per viewer, and Toolbar builds toolbar parameters with an
 * optional wrap offset. Each test runs a layout and checks rectangles, flags or the sizes of the
 * whole: wrapping and line breaks, separator visibility, chevron overflow by priority, right
 * alignment and centring, shared menu widths, popup scrolling, empty and floating views, vertical
 * toolbars, and change detection.
 */
#include "controls/toolbar/items/barlayout.h"

#include <gtest/gtest.h>

namespace toolbar {
namespace {

// A row of viewers described by letters: 'b' a 30x22 button, 's' a
// 6x22 separator, 'r' a right-aligned button, 'c' a 40x20 control, 'h' a
// hidden button, 'v' the chevron (last).
struct Row {
    std::vector<TBarLayoutInput> in;
    std::vector<gui::TSize> sizes;
    // Every letter gets a 30x22 size unless its case says otherwise, and toolbar sets ToolbarSize
    // on every viewer. Letters without a case, such as 'b', keep the default input, which is a
    // visible item.
    explicit Row(std::string_view spec, bool toolbar = true) {
        for (char c : spec) {
            TBarLayoutInput v;
            v.ToolbarSize = toolbar;
            gui::TSize size{30, 22};
            switch (c) {
                case 's':
                    v.Kind = TBarViewerKind::Separator;
                    v.Style = styleSeparator;
                    size = {6, 22};
                    break;
                case 'r':
                    v.Style = styleRightAlign;
                    break;
                case 'c':
                    v.Kind = TBarViewerKind::Control;
                    v.ControlShowable = true;
                    v.ControlSize = {40, 20};
                    break;
                case 'h':
                    v.Visible = false;
                    break;
                case 'v':
                    v.Kind = TBarViewerKind::Chevron;
                    break;
            }
            in.push_back(v);
            sizes.push_back(size);
        }
    }
    // The callback reads sizes through this when it is called, so sizes changed after
    // construction, as the tests do with row.sizes[0], take effect.
    TBarLayoutResult Run(const TBarLayoutParams& p, gui::TSize content = {}, int scroll = 0) const {
        return LayoutViewers(in, p, content, scroll,
                             [this](int i) { return sizes[static_cast<size_t>(i)]; });
    }
};

// The checks run in order of precedence: an overflowed viewer reads 'o' even if it is also
// scrolled out, then 'x', then '-' for a line break, then '+' for shown and '.' for anything else.
std::string ShownPattern(const TBarLayoutResult& r) {
    std::string s;
    for (const TBarLayoutRecord& rec : r.Records)
        s += rec.Overflowed    ? 'o'
             : rec.ScrolledOut ? 'x'
             : rec.IsLineBreak ? '-'
             : rec.Shown       ? '+'
                               : '.';
    return s;
}

// A wrap of 0 keeps the header's meaning of no wrapping.
TBarLayoutParams Toolbar(int wrap = 0) {
    TBarLayoutParams p;
    p.IsToolbar = true;
    p.WrapOffset = wrap;
    return p;
}

TEST(BarLayout, WrappingRows) {
    const Row five("bbbbb");
    // Three 30-wide buttons fill 90 of the 100, and a fourth would end at 120, so buttons 3 and 4
    // start a second row at y 22. The unwrapped width is still 5 * 30 = 150.
    const TBarLayoutResult r = five.Run(Toolbar(100));
    EXPECT_EQ(r.RowCount, 2);
    EXPECT_EQ(r.ContentSize, (gui::TSize{100, 44}));
    EXPECT_EQ(r.UnwrappedSize, (gui::TSize{150, 22}));
    EXPECT_EQ(r.Records[2].Rect, gui::BoundsRect(60, 0, 30, 22));
    EXPECT_EQ(r.Records[3].Rect, gui::BoundsRect(0, 22, 30, 22));
    EXPECT_EQ(r.Records[4].Rect, gui::BoundsRect(30, 22, 30, 22));

    // A separator whose following group does not fit becomes a line break,
    // stretched across the toolbar.
    const Row groups("bbsbb");
    // After 30 + 30 + 6 = 66, the next group needs 60 more, which makes 126 and exceeds 100. The
    // separator then becomes a 100 by 6 break, its measured width turned into height, and the
    // content is 22 + 6 + 22 = 50 high.
    const TBarLayoutResult g = groups.Run(Toolbar(100));
    EXPECT_EQ(ShownPattern(g), "++-++");
    EXPECT_EQ(g.RowCount, 2);
    EXPECT_EQ(g.Records[2].Rect, gui::BoundsRect(0, 22, 100, 6));
    EXPECT_EQ(g.Records[3].Rect, gui::BoundsRect(0, 28, 30, 22));
    EXPECT_EQ(g.ContentSize, (gui::TSize{100, 50}));
    // When the group fits, the separator stays in the row.
    const TBarLayoutResult fits = Row("bsbb").Run(Toolbar(100));
    EXPECT_EQ(ShownPattern(fits), "++++");
    EXPECT_EQ(fits.RowCount, 1);
    EXPECT_EQ(fits.Records[3].Rect, gui::BoundsRect(66, 0, 30, 22));
}

// A leading or trailing separator is hidden, as is the second of two adjacent ones. A hidden
// button does not count as a neighbour, so "bhsb" keeps its separator and "shsb" hides it.
TEST(BarLayout, SeparatorRules) {
    struct Case {
        const char* spec;
        const char* shown;
    } cases[] =
        {
            {"sbsb", ".+++"}, {"bssb", "++.+"}, {"bsbs", "+++."},
            {"bss", "+.."},   {"bsb", "+++"},   {"bhsb", "+.++"},
            {"bsh", "+.."},   {"shsb", "...+"}, {"bscsb", "+++++"},  // a control counts as an item
        };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownPattern(Row(c.spec).Run(Toolbar())), c.shown) << c.spec;
    }
}

TEST(BarLayout, ChevronHidesByPriority) {
    Row row("bbsbbv");
    TBarLayoutParams p = Toolbar();
    p.HasChevronItem = true;
    p.ChevronSize = 12;
    p.ChevronOffset = 100;  // room 88 for 126 of viewers
    // Without a list the last viewers go first: dropping buttons 4 and 3 leaves 66, which fits in
    // 88. The separator then has nothing shown after it and hides, and the chevron sits at 100 -
    // 12 = 88.
    TBarLayoutResult r = row.Run(p);
    EXPECT_EQ(ShownPattern(r), "++.oo+");
    EXPECT_TRUE(r.ChevronHasItems);
    EXPECT_EQ(r.Records[5].Rect, gui::BoundsRect(88, 0, 12, 22));
    EXPECT_EQ(r.UnwrappedSize.Width, 126);

    // By the priority list: the first button is given the lowest priority.
    p.UsePriorityList = true;
    // The last entry, button 0, is dropped first, leaving 96, which is still over 88. Next comes
    // button 4, leaving 30 + 6 + 30 = 66, which fits with the separator between buttons 1 and 3.
    p.PriorityList = {1, 3, 4, 0};
    r = row.Run(p);
    EXPECT_EQ(ShownPattern(r), "o+++o+");

    // At least one item stays however short the room.
    p.ChevronOffset = 13;
    r = row.Run(p);
    const std::string pattern = ShownPattern(r);
    EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '+'), 2);  // an item and the chevron

    // Only a control hidden: the chevron has no items to offer.
    Row controls("bcv");
    TBarLayoutParams q = Toolbar();
    q.HasChevronItem = true;
    q.ChevronSize = 12;
    // The room is 60 - 12 = 48, and the button plus control need 30 + 40 = 70, so the control
    // overflows.
    q.ChevronOffset = 60;
    r = controls.Run(q);
    EXPECT_EQ(ShownPattern(r), "+o+");
    EXPECT_FALSE(r.ChevronHasItems);

    // Enough room: no chevron logic.
    q.ChevronOffset = 200;
    r = controls.Run(q);
    EXPECT_FALSE(r.ChevronApplied);
    EXPECT_FALSE(r.Records[2].Shown);
}

TEST(BarLayout, RightAlignmentAndCentring) {
    Row row("bbr");
    row.sizes[0] = {30, 16};
    // The right-aligned button ends at the given content width: 200 - 30 = 170. The 16-high button
    // centres in the 22-high row at (22 - 16) / 2 = 3.
    const TBarLayoutResult r = row.Run(Toolbar(200), {200, 0});
    EXPECT_EQ(r.Records[2].Rect, gui::BoundsRect(170, 0, 30, 22));
    EXPECT_EQ(r.Records[0].Rect, gui::BoundsRect(0, 3, 30, 16));  // centred across the row
    EXPECT_EQ(r.Records[1].Rect.Left, 30);
}

TEST(BarLayout, MenusShareTheWidestWidth) {
    // The viewers are not toolbar-size, so they stack, and items and the separator all take the
    // widest width of 120. Heights add up as 20 + 5 + 20 + 20 = 65, which puts the last item at
    // 45.
    Row menu("bsbb", false);
    menu.sizes = {{80, 20}, {10, 5}, {120, 20}, {60, 20}};
    const TBarLayoutResult r = menu.Run(TBarLayoutParams{});
    EXPECT_EQ(r.Records[0].Rect, gui::BoundsRect(0, 0, 120, 20));
    EXPECT_EQ(r.Records[1].Rect, gui::BoundsRect(0, 20, 120, 5));
    EXPECT_EQ(r.Records[3].Rect, gui::BoundsRect(0, 45, 120, 20));
    EXPECT_EQ(r.ContentSize, (gui::TSize{120, 65}));
}

TEST(BarLayout, PopupScrollBands) {
    Row menu("bbbbbbbbbb", false);  // ten 22-pixel items: 220 high
    TBarLayoutParams p;
    p.MaxHeight = 100;
    TBarLayoutResult r = menu.Run(p);
    EXPECT_TRUE(r.ShowDownArrow);
    EXPECT_FALSE(r.ShowUpArrow);
    EXPECT_EQ(r.ContentSize.Height, 100);
    // Items below 100 - 19 = 81 are scrolled out: 0-22, 22-44, 44-66 stay.
    EXPECT_EQ(ShownPattern(r), "+++xxxxxxx");

    r = menu.Run(p, {}, 50);
    EXPECT_TRUE(r.ShowUpArrow);
    EXPECT_TRUE(r.ShowDownArrow);
    // Offset 50: 66-88 moves to 16-38, into the top band: out; 110-132
    // moves to 60-82, into the bottom band from 81: out.
    EXPECT_EQ(ShownPattern(r), "xxxx+xxxxx");
    // Item 4 spans 88-110, and after the offset it spans 38-60, clear of both bands.
    EXPECT_EQ(r.Records[4].Rect.Top, 38);

    r = menu.Run(p, {}, 1000);  // clamped to 120: the last item ends at the bottom
    EXPECT_EQ(r.ScrollOffset, 120);
    EXPECT_FALSE(r.ShowDownArrow);
    // The offset is 220 - 100 = 120. Item 6 moves to 12-34 and reaches into the 19-high top band,
    // so it is out. With no down arrow there is no bottom band, and item 9 ends at 220 - 120 =
    // 100.
    EXPECT_EQ(ShownPattern(r), "xxxxxxx+++");
    EXPECT_EQ(r.Records[9].Rect.Bottom, 100);

    // A limit of 300 holds all 220, so the requested offset of 40 drops to 0.
    p.MaxHeight = 300;
    r = menu.Run(p, {}, 40);
    EXPECT_EQ(r.ScrollOffset, 0);
    EXPECT_FALSE(r.ShowUpArrow || r.ShowDownArrow);
}

TEST(BarLayout, EmptyAndFloatingViews) {
    // With no viewers shown, both sizes fall back to kEmptyViewSize, and a hidden button beside a
    // lone separator counts as nothing shown.
    TBarLayoutResult r = Row("").Run(Toolbar());
    EXPECT_EQ(r.UnwrappedSize, (gui::TSize{23, 22}));
    EXPECT_EQ(r.ContentSize, (gui::TSize{23, 22}));
    r = Row("hs").Run(Toolbar());
    EXPECT_EQ(r.ContentSize, (gui::TSize{23, 22}));

    TBarLayoutParams p = Toolbar();
    p.Orientation = boFloating;
    p.Margins = LayoutMargins(boFloating);
    // With margins of 4, 2, 4, 1 the first button starts at (4, 2). The width is 4 + 60 + 4 = 68
    // and the height is 2 + 22 + 1 = 25.
    r = Row("bb").Run(p);
    EXPECT_EQ(r.Records[0].Rect, gui::BoundsRect(4, 2, 30, 22));
    EXPECT_EQ(r.ContentSize, (gui::TSize{68, 25}));
    EXPECT_EQ(LayoutMargins(boHorizontal), gui::TRect{});
}

TEST(BarLayout, VerticalToolbars) {
    Row row("bsb");
    // Vertically the viewers stack. The 22x6 separator keeps its measured height, so the second
    // button starts at 22 + 6 = 28, and the width is the widest viewer, 30.
    row.sizes[1] = {22, 6};
    TBarLayoutParams p = Toolbar();
    p.Orientation = boVertical;
    const TBarLayoutResult r = row.Run(p);
    EXPECT_EQ(r.Records[0].Rect, gui::BoundsRect(0, 0, 30, 22));
    EXPECT_EQ(r.Records[2].Rect, gui::BoundsRect(0, 28, 30, 22));
    EXPECT_EQ(r.ContentSize, (gui::TSize{30, 50}));
    EXPECT_EQ(r.UnwrappedSize, (gui::TSize{30, 50}));
}

TEST(BarLayout, CommitReportsOnlyChanges) {
    const Row row("bsb");
    const TBarLayoutResult a = row.Run(Toolbar());
    // Identical runs compare equal. A one-pixel wider button changes a rectangle, a hidden one
    // changes the shown state, and an empty next list differs from three records.
    EXPECT_FALSE(LayoutChanged(a.Records, row.Run(Toolbar()).Records));
    Row wider = row;
    wider.sizes[2] = {31, 22};
    EXPECT_TRUE(LayoutChanged(a.Records, wider.Run(Toolbar()).Records));
    Row hidden = row;
    hidden.in[2].Visible = false;
    EXPECT_TRUE(LayoutChanged(a.Records, hidden.Run(Toolbar()).Records));
    EXPECT_TRUE(LayoutChanged(a.Records, {}));
}

}  // namespace
}  // namespace toolbar
