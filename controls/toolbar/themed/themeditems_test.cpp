/*
 * Checks the pure arithmetic of themed items against fixed numbers. It feeds plain fact structs
 * and a fake caption measurer into ThemedItemMeasureSize, PopupMargin, ThemedSeparatorSize,
 * BuildItemPaintState and StateFlagsOf, then compares the results. OverlapParentItem is tested
 * through a placer lambda that copies the placement it is handed. That shows what the base
 * placement sees, separately from what the caller's struct keeps afterwards. The last test chains
 * the real ProposePopupPosition and PopupPosition, so a menu-bar drop-down is checked end to end.
 */
#include "controls/toolbar/themed/themeditems.h"

#include <gtest/gtest.h>

#include <memory>

#include "controls/common/textlayout.h"
#include "controls/toolbar/themes/themeofficexp.h"

namespace toolbar {
namespace {

using controls::common::kDtSingleLine;

// A theme's measuring numbers, set apart from any real theme so a wrong
// metric index shows.
constexpr TThemedItemMetrics kFake{.SplitArrowWidth = 12,
                                   .DropArrowWidth = 8,
                                   .ArrowMargin = 3,
                                   .MenuImageGap = 5,
                                   .MenuTextGap = 7,
                                   .MenuRightGap = 11,
                                   .MenuMargins = {1, 2, 3, 4}};

// A caption of `text` pixels drawn in a font `fontHeight` high; rotated the
// two swap. Remembers the flags it was asked with.
struct FakeCaption {
    // The upright size the caption reports; each row of the measuring table sets its own.
    gui::TSize text;
    int fontHeight = 13;
    // ~0u marks "never asked"; the table's default flags match it for rows whose caption is not
    // measured.
    unsigned flags = ~0u;
    bool rotated = false;
    // The lambda captures `this`, so the FakeCaption must outlive every call to the returned
    // measurer. It records the last flags and rotation it was asked with. Rotated, the width comes
    // from the font height: with a 40 by 13 caption it returns 13 by 40.
    TCaptionMeasure Measure() {
        return [this](bool rot, unsigned f) {
            rotated = rot;
            flags = f;
            return rot ? gui::TSize{fontHeight, text.Width} : text;
        };
    }
};

// Long: a table with a row per kind of button and menu line.
TEST(ThemedItemMeasure, ToolbarButtonsAndMenuLines) {
    // With kFake, a 32-pixel image gives 32 + 6 = 38 for the height of an image-only button, plus
    // 1 for the wide pixel in the width (39).
    const gui::TSize img32{32, 32};
    // A 40 by 13 caption. Beside no image it measures 6 + 40 + 4 = 50 wide and 6 + 13 = 19 high,
    // as the no-image rows expect.
    const gui::TSize caption{40, 13};
    struct Case {
        const char* name;
        TThemedItemFacts facts;
        gui::TSize text;
        gui::TSize expected;
        // 0 means the caption was measured upright with no flags (horizontal toolbar).
        // kDtSingleLine appears for menu lines and rotated vertical captions.
        unsigned flags = ~0u;  // ~0: not measured
        bool rotated = false;
    } cases[] = {
        {"glyph-left, 32-pixel image, no caption",
         {.ToolbarStyle = true, .ShowsImage = true, .Layout = barxlGlyphLeft, .Image = img32},
         {},
         {39, 38}},
        {"the same without the wide pixel",
         {.ToolbarStyle = true, .ShowsImage = true, .Wide = false, .Image = img32},
         {},
         {38, 38}},
        {"glyph-left with a caption",
         {.ToolbarStyle = true, .ShowsCaption = true, .ShowsImage = true, .Image = img32},
         caption,
         {6 + 40 + 4 + 32 + 1, 38},
         0},
        {"glyph-top with a caption",
         {.ToolbarStyle = true,
          .ShowsCaption = true,
          .ShowsImage = true,
          .Layout = barxlGlyphTop,
          .Image = img32},
         caption,
         {50, 6 + 13 + 32},
         0},
        {"an image list but no image shown",
         {.ToolbarStyle = true, .ShowsCaption = true, .Image = img32},
         caption,
         {50, 19},
         0},
        {"split submenu", {.ToolbarStyle = true, .Submenu = true, .Split = true}, {}, {6 + 12, 6}},
        {"drop-down arrow beside a caption",
         {.ToolbarStyle = true, .ShowsCaption = true, .DropdownArrow = true, .Submenu = true},
         caption,
         {50 + 8, 19},
         0},
        {"drop-down arrow under a glyph-top image",
         {.ToolbarStyle = true,
          .ShowsImage = true,
          .DropdownArrow = true,
          .Submenu = true,
          .Layout = barxlGlyphTop,
          .Image = img32},
         {},
         {32 + 8 + 9, 38}},
        {"drop-down arrow in a vertical view",
         {.ToolbarStyle = true,
          .VerticalView = true,
          .ShowsCaption = true,
          .DropdownArrow = true,
          .Submenu = true},
         caption,
         {19, 6 + 40 + 4 + 8},
         kDtSingleLine,
         true},
        {"vertical view rotates an automatic layout",
         {.ToolbarStyle = true, .VerticalView = true, .ShowsCaption = true},
         caption,
         {19, 50},
         kDtSingleLine,
         true},
        {"an explicit layout keeps the caption upright",
         {.ToolbarStyle = true,
          .VerticalView = true,
          .ShowsCaption = true,
          .Layout = barxlGlyphLeft},
         caption,
         {50, 19},
         0},
        {"menu line without image: 16 pixels plus margins",
         {.ShowsCaption = true, .PopupMargin = 22},
         caption,
         {40 + 3 + 5 + 22 + 7 + 11 + 23, 16 + 7},
         kDtSingleLine},
        {"menu line of a tall font",
         {.ShowsCaption = true, .ExternalLeading = 2, .PopupMargin = 22},
         {40, 20},
         {40 + 3 + 5 + 22 + 7 + 11 + 29, 22 + 7},
         kDtSingleLine},
        {"menu line with a shortcut",
         {.ShowsCaption = true, .PopupMargin = 22, .ShortCutText = {30, 13}},
         caption,
         {88 + 23 + 30 + 13 - 6, 23},
         kDtSingleLine},
        {"MinWidth and MinHeight win",
         {.ToolbarStyle = true, .ShowsCaption = true, .MinWidth = 200, .MinHeight = 40},
         caption,
         {200, 40},
         0},
        {"only for themed items",
         {.ToolbarStyle = true, .ShowsCaption = true, .ThemedItem = false, .MinWidth = 200},
         caption,
         {50, 19},
         0},
    };
    // A fresh FakeCaption per row, so the flags and rotation checked are the ones this row
    // produced. Rows with an empty text keep ~0u unless the caption is measured. Menu rows count
    // the line height in the width as well: 23 in the plain row and 29 in the tall-font row, 16 +
    // 7 and 22 + 7 high. The shortcut row adds its 30 by 13 text and takes 6 off: 88 + 23 + 30 +
    // 13 - 6 = 148.
    for (const Case& c : cases) {
        FakeCaption fake{c.text};
        EXPECT_EQ(ThemedItemMeasureSize(c.facts, kFake, fake.Measure()), c.expected) << c.name;
        EXPECT_EQ(fake.flags, c.flags) << c.name;
        EXPECT_EQ(fake.rotated, c.rotated) << c.name;
    }
}

// Office XP's values differ from kFake in MenuTextGap and MenuRightGap, both 3 rather than 7 and
// 11. The margin set is compared against the theme's own mkMenuItem set rather than fixed numbers.
TEST(ThemedItemMeasure, ReadsTheThemesMetrics) {
    std::unique_ptr<TBarXTheme> theme = CreateOfficeXPTheme(kOfficeXPThemeName);
    TThemedItemMetrics m = ThemedItemMetricsOf(*theme);
    EXPECT_EQ(m.SplitArrowWidth, 12);
    EXPECT_EQ(m.DropArrowWidth, 8);
    EXPECT_EQ(m.ArrowMargin, 3);
    EXPECT_EQ(m.MenuImageGap, 5);
    EXPECT_EQ(m.MenuTextGap, 3);
    EXPECT_EQ(m.MenuRightGap, 3);
    EXPECT_EQ(m.MenuMargins, theme->GetMarginSet(mkMenuItem));
}

// Margins {1, 1, 3, 3} add 6 to a 16 or 32 pixel image: 22 and 38. A missing image list counts as
// 16 by 16, so it also gives 22.
TEST(ThemedItemMeasure, PopupMarginWidensWithTheLine) {
    // The margins are shared by every row, so only the image and the line height vary.
    const TEdgeMargins margins{1, 1, 3, 3};
    struct Case {
        gui::TSize image;
        int fontHeight, leading;
        int expected;
    } cases[] = {
        {{16, 16}, 13, 0, 22}, {{}, 13, 0, 22},  // no image list: 16 by 16
        {{32, 32}, 13, 0, 38}, {{16, 16}, 20, 2, 28}, {{16, 12}, 13, 0, 19 * 22 / 18},
    };
    // The 20-pixel font with leading 2 widens the column to 28. The 16 by 12 row expects 19 * 22 /
    // 18 in integer division, which is 23.
    for (const Case& c : cases)
        EXPECT_EQ(PopupMargin(c.image, c.fontHeight, c.leading, margins), c.expected)
            << c.image.Width << "x" << c.image.Height << " font " << c.fontHeight;
}

// An explicit size wins over the theme's. Only a toolbar separator takes the size in both
// directions; a menu separator gets width 0.
TEST(ThemedSeparator, SizeFromItemOrTheme) {
    using S = std::optional<gui::TSize>;
    // Size 30 in a toolbar gives 30 by 30.
    EXPECT_EQ(ThemedSeparatorSize(30, true, 6), S(gui::TSize{30, 30}));
    EXPECT_EQ(ThemedSeparatorSize(30, false, 3), S(gui::TSize{0, 30}));
    // -1 takes the theme size for both sides, 6 by 6 here.
    EXPECT_EQ(ThemedSeparatorSize(-1, true, 6), S(gui::TSize{6, 6}));
    EXPECT_EQ(ThemedSeparatorSize(-1, false, 3), S(gui::TSize{3, 3}));
    // Both -1: nullopt, so the base separator measure applies.
    EXPECT_EQ(ThemedSeparatorSize(-1, false, -1), std::nullopt);
    // A size of 0 is kept as 0 by 0, not treated as "use the theme".
    EXPECT_EQ(ThemedSeparatorSize(0, true, 6), S(gui::TSize{0, 0}));
}

// Long: a table with a row per rule of the paint state.
TEST(ThemedPaintState, BuiltFromTheViewersState) {
    // Each row gives the expected item options, enabled and pushed states, hover kind, popup
    // ownership, arrow press and event flags.
    struct Case {
        const char* name;
        TThemedPaintFacts facts;
        int options;
        bool enabled, pushed;
        uint8_t hover;
        bool owns, arrowPressed;
        int flags;
    } cases[] = {
        {"hot toolbar button",
         {.ToolbarStyle = true, .ItemEnabled = true, .Selected = true},
         ioToolbarStyle,
         true,
         false,
         2,
         false,
         false,
         sfHot},
        {"disabled, reached by the keyboard",
         {.Selected = true},
         0,
         false,
         false,
         1,
         false,
         false,
         sfDisabled},
        {"disabled under the mouse",
         {.Selected = true, .ViewSelectsOnMouseOver = true},
         0,
         false,
         false,
         0,
         false,
         false,
         sfDisabled},
        {"customising enables",
         {.Customizing = true, .Checked = true},
         0,
         true,
         false,
         0,
         false,
         false,
         sfChecked},
        {"pressed drop-down owns its popup",
         {.ToolbarStyle = true,
          .Submenu = true,
          .ItemEnabled = true,
          .Pushed = true,
          .ViewHasCapture = true},
         ioToolbarStyle | ioSubmenu,
         true,
         true,
         0,
         true,
         false,
         sfPushed},
        {"pressed menu line does not",
         {.Submenu = true, .ItemEnabled = true, .Pushed = true, .ViewHasCapture = true},
         ioSubmenu,
         true,
         true,
         0,
         false,
         false,
         sfPushed},
        {"split pressed without capture: the arrow",
         {.ToolbarStyle = true,
          .Split = true,
          .Submenu = true,
          .ItemEnabled = true,
          .Pushed = true},
         ioToolbarStyle | ioCombo | ioSubmenu,
         true,
         false,
         0,
         true,
         true,
         0},
        {"split pressed with capture: the button",
         {.ToolbarStyle = true,
          .Split = true,
          .Submenu = true,
          .ItemEnabled = true,
          .Pushed = true,
          .ViewHasCapture = true},
         ioToolbarStyle | ioCombo | ioSubmenu,
         true,
         true,
         0,
         false,
         false,
         sfPushed},
        {"designing in an active application",
         {.Designing = true, .AppActive = true, .ItemEnabled = true},
         ioDesigning | ioAppActive,
         true,
         false,
         0,
         false,
         false,
         0},
    };
    // Hover kind traced from the rows: 2 for a selected enabled item, 1 for a selected disabled
    // one reached by keyboard, 0 when the view selects on mouse-over. A disabled item under the
    // mouse is not hot. Customizing yields Enabled true even when ItemEnabled is false. A pushed
    // toolbar-style submenu holding the capture owns its popup; a menu line does not. A split item
    // pressed without capture shows the arrow pressed with the button unpushed, so its flags are
    // 0.
    for (const Case& c : cases) {
        TThemedPaintStart start = BuildItemPaintState(c.facts);
        const TItemPaintState& s = start.State;
        EXPECT_EQ(s.ItemOptions, c.options) << c.name;
        EXPECT_EQ(s.Enabled, c.enabled) << c.name;
        EXPECT_EQ(s.Pushed, c.pushed) << c.name;
        EXPECT_EQ(s.HoverKind, c.hover) << c.name;
        EXPECT_EQ(s.OwnsOpenPopup, c.owns) << c.name;
        EXPECT_EQ(start.ArrowPressed, c.arrowPressed) << c.name;
        EXPECT_EQ(StateFlagsOf(s), c.flags) << c.name;
    }
    // The view type, image size and popup margin are passed through unchanged into the paint
    // state.
    TThemedPaintStart vertical = BuildItemPaintState({.ViewType = vtToolbar,
                                                      .ShowsImage = true,
                                                      .Image = {16, 15},
                                                      .VerticalView = true,
                                                      .PopupMargin = 22});
    EXPECT_EQ(vertical.State.ViewType, vtToolbar);
    EXPECT_TRUE(vertical.State.IsVertical);
    EXPECT_TRUE(vertical.State.ImageShown);
    EXPECT_EQ(vertical.State.ImageWidth, 16);
    EXPECT_EQ(vertical.State.ImageHeight, 15);
    EXPECT_EQ(vertical.State.PopupMargin, 22);
    // A split item is never drawn vertical, even in a vertical view.
    EXPECT_FALSE(BuildItemPaintState({.Split = true, .VerticalView = true}).State.IsVertical);
}

// The base placer gets 97 + 3 = 100 and 47 + 3 = 50: the frame offset is folded into the position
// and then zeroed.
TEST(OverlapParentItem, SubmenusLoseTheirFrameOffset) {
    TBarPopupPlacement p;
    p.AsSubmenu = true;
    p.X = 97;
    p.Y = 47;
    p.FrameX = p.FrameY = 3;
    // Set to false first, so the check after the call shows that the themed item turned the sound
    // on.
    p.PlayPopupSound = false;
    TBarPopupPlacement seen;
    // The lambda only copies what the base placement receives, so `seen` holds the adjusted input.
    OverlapParentItem(p, true, [&](TBarPopupPlacement& q) { seen = q; });
    EXPECT_EQ(seen.X, 100);
    EXPECT_EQ(seen.Y, 50);
    EXPECT_EQ(seen.FrameX, 0);
    EXPECT_EQ(seen.FrameY, 0);
    // PlayPopupSound is checked on `p`, the caller's struct, after the call.
    EXPECT_TRUE(p.PlayPopupSound);
}

// In every direction the position moves one pixel toward the item. The parent rect and the width
// shrink by one only in the copy the placer sees.
TEST(OverlapParentItem, DropDownsOverlapTheItemByOnePixel) {
    struct Case {
        const char* name;
        gui::TPoint proposed;
        gui::TPoint seen;
    } cases[] = {
        {"below the item", {10, 20}, {10, 19}},
        {"right of the item", {60, 0}, {59, 0}},
        {"left of the item", {-90, 0}, {-89, 0}},
        {"above the item", {10, -50}, {10, -49}},
    };
    for (const Case& c : cases) {
        TBarPopupPlacement p;
        // The item spans x 10 to 60 and y 0 to 20. The placer sees it as {10, 0, 59, 19} and a
        // 100-wide popup as 99.
        p.ParentRect = {10, 0, 60, 20};
        p.X = c.proposed.X;
        p.Y = c.proposed.Y;
        p.Width = 100;
        p.Height = 50;
        p.FrameX = p.FrameY = 3;
        // themedItem is false below, so the sound must stay off.
        p.PlayPopupSound = false;
        TBarPopupPlacement seen;
        // Passing false makes this a non-themed item's popup, which leaves the sound unchanged.
        OverlapParentItem(p, false, [&](TBarPopupPlacement& q) { seen = q; });
        EXPECT_EQ(seen.X, c.seen.X) << c.name;
        EXPECT_EQ(seen.Y, c.seen.Y) << c.name;
        EXPECT_EQ(seen.ParentRect, (gui::TRect{10, 0, 59, 19})) << c.name;
        EXPECT_EQ(seen.Width, 99) << c.name;
        EXPECT_EQ(seen.FrameX + seen.FrameY, 0) << c.name;
        // The caller's width and height stay 100 and 50 after the call, though the placer saw 99.
        EXPECT_EQ(p.Width, 100) << c.name;
        EXPECT_EQ(p.Height, 50) << c.name;
        EXPECT_FALSE(p.PlayPopupSound) << c.name;
    }
}

// The real placement puts the popup at y 20 under the entry. After the overlap it sits at y 19, on
// the entry's last row, and keeps its full 100-pixel width.
TEST(OverlapParentItem, AMenuBarDropDownJoinsItsEntry) {
    // A menu placed by the real placement under a menu-bar entry shares the
    // entry's bottom pixel row.
    TBarPopupPlacement p;
    // A monitor large enough that the popup fits below the entry without being flipped.
    p.MonitorRect = {0, 0, 1024, 768};
    p.ParentRect = {10, 0, 60, 20};
    p.Width = 100;
    p.Height = 50;
    TBarPopupOrigin origin;
    origin.HasParentView = true;
    // Proposes the first position under the entry before the overlap adjusts it.
    ProposePopupPosition(origin, p);
    // Two adjoining menu-bar entries; the popup drops from the first.
    const gui::TRect bar[] = {{10, 0, 60, 20}, {60, 0, 110, 20}};
    OverlapParentItem(p, true, [&](TBarPopupPlacement& q) {
        PopupPosition({.Present = true, .ViewerRects = bar}, q);
    });
    // X stays at the entry's left edge, 10.
    EXPECT_EQ(p.X, 10);
    EXPECT_EQ(p.Y, 19);
    EXPECT_EQ(p.Width, 100);
    EXPECT_TRUE(p.PlayPopupSound);
}

}  // namespace
}  // namespace toolbar
