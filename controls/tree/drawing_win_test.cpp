// The tree's own drawing helpers: its flat standard scroll bars and the
// keyboard timing, by their pixels and the system's settings.
#include <gtest/gtest.h>

#include <memory>

#include "controls/tree/drawing.h"
#include "controls/tree/windowtest_win.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/testing.h"

namespace controls::tree {
namespace {

using testing::Px;

using gui::testing::PixelAt;

// A bitmap filled with one colour, white by default, so each pixel a drawing call sets can be told
// apart from the fill.
std::unique_ptr<gui::TBitmap> Blank(int w, int h, gui::TColor fill = gui::clWhite) {
    auto b = std::make_unique<gui::TBitmap>(w, h);
    b->Canvas().Brush().SetColor(fill);
    b->Canvas().FillRect({0, 0, w, h});
    return b;
}

class GtDrawing : public testing::GtWindowTest {};

// The expected values are worked out from the system's current settings: speed s gives 1000 / (s +
// 1) ms and delay d gives 250 d + 250 ms, so delay 1 expects 500.
TEST_F(GtDrawing, KeyboardTiming) {
    int speed = 0, delay = 0;
    SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    EXPECT_EQ(KeyboardTiming(SPI_GETKEYBOARDSPEED), 1000 / (speed + 1));
    EXPECT_EQ(KeyboardTiming(SPI_GETKEYBOARDDELAY), delay * 250 + 250);
}

TEST_F(GtDrawing, FlatStandardScrollBars) {
    // A popup STATIC window is used only for its scroll-bar state; the drawing itself goes to the
    // bitmap.
    const gui::TWindowHandle owned(CreateWindowExW(0, L"STATIC", L"",
                                                   WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 200,
                                                   150, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(owned);
    HWND window = owned.Get();
    // The fields in order are cbSize, fMask, nMin 0, nMax 99, nPage 10 and nPos 0, so the vertical
    // thumb sits at the top, right below the top button.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 0, 0};
    SetScrollInfo(window, SB_VERT, &si, FALSE);
    auto b = Blank(200, 150);
    const int v = GetSystemMetrics(SM_CXVSCROLL);
    const int h = GetSystemMetrics(SM_CYHSCROLL);
    const int button = GetSystemMetrics(SM_CYVSCROLL);
    // With exStyle 0 there is no edge, so the bars touch the bitmap's right and bottom. Both bars
    // are drawn, not tracking, with raised frames.
    DrawFlatScrollBars(window, b->Canvas().Handle(), {0, 0, 200, 150}, 0, WS_VSCROLL | WS_HSCROLL,
                       false, false, true, 3);
    EXPECT_EQ(PixelAt(*b, 199 - v / 2, 149 - h / 2), Px(gui::clBtnFace)) << "the corner square";
    EXPECT_EQ(PixelAt(*b, 200 - v, 0), Px(gui::clBtnFace)) << "top button, raised";
    // The pixel at the bottom right of the top button takes the raised frame's dark shadow, and
    // the one just inside its top left takes the highlight.
    EXPECT_EQ(PixelAt(*b, 199, button - 1), Px(gui::cl3DDkShadow));
    EXPECT_EQ(PixelAt(*b, 201 - v, 1), Px(gui::clBtnHighlight));
    EXPECT_EQ(PixelAt(*b, 200 - v, button), Px(gui::clBtnFace)) << "the thumb at the top";
    EXPECT_EQ(PixelAt(*b, 0, 150 - h), Px(gui::clBtnFace)) << "the horizontal bar's left button";
}

}  // namespace
}  // namespace controls::tree
