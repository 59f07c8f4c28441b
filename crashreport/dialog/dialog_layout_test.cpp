#include "crashreport/dialog/dialog_layout.h"

#include <gtest/gtest.h>

namespace crashreport {
namespace {

// Every combination of the optional tabs and every first tab: the tab
// selected shows the page opened, which is the one asked for when it has a
// tab and General otherwise.
TEST(DialogLayout, TheSelectedTabAlwaysShowsThePageOpened) {
    for (int mask = 0; mask < 8; ++mask) {
        const TDialogTabs tabs{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
        const bool present[] = {true,       true,  tabs.Modules, tabs.Cpu,
                                tabs.Other, false, false,        false};
        for (int first = 0; first < 8; ++first) {
            for (const uint8_t flags :
                 {static_cast<uint8_t>(first), static_cast<uint8_t>(first | 0x80)}) {
                const int page = FirstPage(flags, tabs);
                EXPECT_EQ(page, present[first] ? first : pgGeneral) << mask << " " << first;
                const int tab = TabOfPage(page, tabs);
                ASSERT_GE(tab, 0);
                EXPECT_EQ(PageOfTab(tab, tabs), page) << mask << " " << first;
            }
        }
        const std::vector<int> pages = TabPages(tabs);
        for (int tab = 0; tab < static_cast<int>(pages.size()); ++tab)
            EXPECT_EQ(TabOfPage(PageOfTab(tab, tabs), tabs), tab);
        EXPECT_EQ(PageOfTab(static_cast<int>(pages.size()), tabs), pgGeneral);
    }
    // The CPU page without the modules tab sits on the third tab.
    const TDialogTabs noModules{false, true, false};
    EXPECT_EQ(TabOfPage(FirstPage(3, noModules), noModules), 2);
    EXPECT_EQ(TabOfPage(pgModules, noModules), -1);
}

TEST(DialogLayout, TheBottomStripFitsTheBoxesShown) {
    struct Case {
        bool send, screenshot, copy, link;
        int height;
    };
    const Case cases[] = {
        {false, false, false, false, 0}, {true, false, false, false, 20},
        {false, false, true, false, 20}, {true, true, false, false, 34},
        {false, false, true, true, 34},  {true, false, true, false, 20},
        {false, false, false, true, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BottomHeight(c.send, c.screenshot, c.copy, c.link), c.height);
}

TEST(DialogLayout, TheCompactFormGrowsWithItsMessageWithinTheWorkArea) {
    const TCompactMetrics m{13, 3, 3, 18};
    // The text box may be 640 - (6 + 58) = 576 wide.
    {
        const TCompactForm f = CompactForm({100, 40}, 150, m, 1000, 20);
        EXPECT_EQ(f.TextWidth, 166);
        EXPECT_EQ(f.TextHeight, 39);
        EXPECT_EQ(f.Width, 250);  // never narrower
        EXPECT_EQ(f.Height, 0 + 6 + 18 + 86);
        EXPECT_EQ(f.Lines, 2u);
        EXPECT_FALSE(f.Cut);
    }
    {
        // 1200 pixels wrap into 1 + (1200 - 576 + 16) / 576 + 1 = 3 rows.
        const TCompactForm f = CompactForm({1200, 300}, 150, m, 1000, 20);
        EXPECT_EQ(f.TextWidth, 576);
        EXPECT_EQ(f.Width, 576 + 6 + 58);
        EXPECT_EQ(f.TextHeight, 5 * 13);
        EXPECT_EQ(f.Height, 5 * 13 - 39 + 6 + 18 + 86);
        EXPECT_EQ(f.LastLineRows, 1);
    }
    {
        // A thousand lines: the window stops at the work area, and one row
        // is left for the ellipsis.
        const std::vector<int> lines(1000, 50);
        const TCompactForm f = CompactForm(lines, 150, m, 600, 20);
        EXPECT_TRUE(f.Cut);
        EXPECT_LE(f.Height + 20, 600);
        EXPECT_GT(f.Height + 20 + 13, 600);
        EXPECT_EQ(f.TextHeight, static_cast<int>(f.Lines + 2) * 13);
    }
    {
        // One endless line is cut to the rows that fit.
        const TCompactForm f = CompactForm({576 * 500}, 150, m, 600, 20);
        EXPECT_TRUE(f.Cut);
        EXPECT_EQ(f.Lines, 1u);
        EXPECT_EQ(f.TextHeight, (f.LastLineRows + 2) * 13);
        EXPECT_LE(f.Height + 20, 600);
    }
}

TEST(DialogLayout, TheSavedPlaceIsPulledOntoTheWorkArea) {
    const gui::TRect area{0, 0, 1280, 994};
    struct Case {
        TSavedPlace saved;
        TPlacement expected;
    };
    const Case cases[] = {
        // Nothing saved: centred, at the default size.
        {{}, {267, 253, 745, 468, wsNormal}},
        {{800, 500, 10, 20, 1}, {10, 20, 800, 500, wsNormal}},
        // Off the right and the bottom, and off the left and the top.
        {{800, 500, 5000, 5000, 1}, {480, 474, 800, 500, wsNormal}},
        {{800, 500, -300, -40, 3}, {0, 0, 800, 500, wsMaximized}},
        // Sizes that are not positive or larger than the area.
        {{0, -5, 10, 10, 1}, {10, 10, 745, 468, wsNormal}},
        {{2000, 990, 10, 10, 1}, {10, 10, 745, 468, wsNormal}},
        // A minimised window would hide the report.
        {{800, 500, 10, 10, wsMinimized}, {10, 10, 800, 500, wsNormal}},
    };
    for (const Case& c : cases) {
        const TPlacement p = DetailedPlacement(c.saved, area, 20);
        EXPECT_EQ(p.Left, c.expected.Left);
        EXPECT_EQ(p.Top, c.expected.Top);
        EXPECT_EQ(p.Width, c.expected.Width);
        EXPECT_EQ(p.Height, c.expected.Height);
        EXPECT_EQ(p.State, c.expected.State);
    }
    // A second monitor's work area left of the first.
    const TPlacement p = DetailedPlacement({800, 500, -1500, 100, 1}, {-1280, 0, 0, 1024}, 0);
    EXPECT_EQ(p.Left, -1280);
    EXPECT_EQ(p.Top, 100);

    const std::pair<std::string_view, std::optional<int>> numbers[] = {
        {"745", 745},          {" 12 ", 12},
        {"-40", -40},          {"", std::nullopt},
        {"abc", std::nullopt}, {"12px", std::nullopt},
        {"-", std::nullopt},   {"99999999999", std::nullopt},
    };
    for (const auto& [text, value] : numbers) EXPECT_EQ(ParseProfileNumber(text), value) << text;
}

TEST(DialogLayout, ControlsKeepTheirPlacesAsTheWindowIsSized) {
    const TDialogLayout l = LayoutDialog(466, 252, 34, 80, 100, true);
    EXPECT_EQ(l.Tab, (gui::TBounds{4, 52, 458, 128}));
    EXPECT_EQ(l.TabInside, (gui::TRect{6, 80, 456, 166}));
    EXPECT_EQ(l.Text, (gui::TBounds{48, 8, 410, 42}));
    EXPECT_EQ(l.Ok, (gui::TBounds{193, 186, 80, 25}));
    EXPECT_EQ(l.Terminate, (gui::TBounds{5, 186, 80, 25}));
    EXPECT_EQ(l.Details, (gui::TBounds{381, 186, 80, 25}));
    EXPECT_EQ(l.Send, (gui::TBounds{4, 220, 229, 16}));
    EXPECT_EQ(l.Copy, (gui::TBounds{233, 220, 229, 16}));
    EXPECT_EQ(l.Screenshot, (gui::TBounds{23, 236, 210, 16}));
    EXPECT_EQ(l.Link, (gui::TRect{362, 236, 462, 249}));

    // A larger window moves the buttons and boxes and stretches the rest.
    const TDialogLayout big = LayoutDialog(766, 552, 20, 80, 100, false);
    EXPECT_EQ(big.Tab, (gui::TBounds{4, 52, 758, 442}));
    EXPECT_EQ(big.Details, (gui::TBounds{681, 500, 80, 25}));
    EXPECT_EQ(big.Link, (gui::TRect{662, 534, 762, 547}));
}

TEST(DialogLayout, TheCaptionDarkensTowardsItsMiddle) {
    const std::vector<TCaptionBand> bands = CaptionBands(17, OwnLookColours(true).CaptionStart);
    ASSERT_EQ(bands.size(), 3u);
    // RGB 130, 155, 194 times 0.96, rounded each time.
    EXPECT_EQ(bands[0].Colour, 0xBA957Du);  // 125, 149, 186
    EXPECT_EQ(bands[1].Colour, 0xB38F78u);  // 120, 143, 179
    EXPECT_EQ(bands[2].Colour, 0xAC8973u);  // 115, 137, 172
    EXPECT_EQ(bands[0].Top, 0);
    EXPECT_EQ(bands[0].Bottom, 17);
    EXPECT_EQ(bands[2].Top, 4);
    EXPECT_EQ(bands[2].Bottom, 13);
    EXPECT_TRUE(CaptionBands(4, 0xFFFFFF).empty());
}

TEST(DialogLayout, TheSupportLinkOpensOnlyWebAndMailAddresses) {
    const std::pair<std::string_view, bool> cases[] = {
        {"http://example.com/help", true},
        {"HTTPS://example.com", true},
        {" mailto:help@example.com ", true},
        {"file:///C:/Windows/notepad.exe", false},
        {"C:\\Windows\\notepad.exe", false},
        {"notepad", false},
        {"http://", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [url, opened] : cases) EXPECT_EQ(IsSupportAddress(url), opened) << url;
}

}  // namespace
}  // namespace crashreport
