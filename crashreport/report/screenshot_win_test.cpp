/*
 * Drives a real popup window holding a focused edit and two coloured squares. It waits until the
 * window is foreground, focused and painted, then captures it through CaptureScreen with the
 * current thread. The PNG is decoded with ReadPng so that single pixels can be compared. Screen
 * positions become picture positions by subtracting the captured area's origin. TearDown releases
 * the picture and destroys the window, so no test sees an earlier test's capture.
 */
#include "crashreport/report/screenshot_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "crashreport/testing/file_readers.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"

namespace crashreport {
namespace {

using Color = std::array<uint8_t, 3>;
// Red is also the focus frame's colour, so frame pixels are checked against it.
constexpr Color red{255, 0, 0};
// Both keep their colour in the 8-bit table the system gives a screen
// bitmap read at 8 bits (a halftone palette under Wine).
constexpr Color green{0, 160, 0};

// A window with an edit and two coloured squares on white, in client
// coordinates: red at (20, 60) and green at (80, 60), 40 and 80 wide.
constexpr RECT redSquare{20, 60, 60, 100};
// Both squares lie inside the 300 × 200 window, clear of the edit, which spans (20, 10) to (170,
// 34).
constexpr RECT greenSquare{80, 60, 160, 140};

LRESULT CALLBACK paintSquares(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        RECT client;
        ::GetClientRect(window, &client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        const gui::TBrushHandle r(::CreateSolidBrush(RGB(255, 0, 0)));
        const gui::TBrushHandle g(::CreateSolidBrush(RGB(0, 160, 0)));
        ::FillRect(dc, &redSquare, r.Get());
        ::FillRect(dc, &greenSquare, g.Get());
        ::EndPaint(window, &ps);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 1);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::testing::EnsureGui();
        WNDCLASSW wc{};
        wc.lpfnWndProc = paintSquares;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"SerplowScreenshotTest";
        ::RegisterClassW(&wc);
        // A popup has no frame, so client coordinates equal window coordinates. This lets
        // window-only captures be checked at the squares' client positions.
        window_.Reset(::CreateWindowExW(0, wc.lpszClassName, L"Squares", WS_POPUP | WS_VISIBLE, 100,
                                        100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr));
        ASSERT_TRUE(window_);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"typed", WS_CHILD | WS_VISIBLE, 20, 10, 150, 24,
                                  window_.Get(), nullptr, wc.hInstance, nullptr);
        ::SetForegroundWindow(window_.Get());
        ::SetFocus(edit_);
        // Messages are pumped until all three conditions hold; the set-up fails otherwise.
        ASSERT_TRUE(gui::testing::PumpUntil([&] {
            return ::GetForegroundWindow() == window_.Get() && ::GetFocus() == edit_ &&
                   ::GetWindowLongPtrW(window_.Get(), GWLP_USERDATA) == 1;
        }));
    }
    void TearDown() override {
        ReleaseScreenshot();
        window_.Reset();
    }

    // EXPECT is used rather than ASSERT, since gtest's ASSERT macros only work in functions that
    // return void.
    static testing::TPngContents capture(uint16_t sendFlags) {
        TVvModuleOptions options("test.exe", false);
        options.SetSendFlags(sendFlags);
        EXPECT_TRUE(CaptureScreen(options, ::GetCurrentThreadId()));
        runtime::TStringStream png;
        WriteScreenshotPNG(png);
        return testing::ReadPng(png.DataString());
    }

    // Asked of the system directly, so it can be compared with the area CaptureScreen chose.
    RECT monitor() const {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ::GetMonitorInfoW(::MonitorFromWindow(window_.Get(), MONITOR_DEFAULTTONEAREST), &info);
        return info.rcMonitor;
    }

    gui::TWindowHandle window_;
    HWND edit_ = nullptr;
};

TEST_F(ScreenshotTest, TheMonitorIsTakenWithTheFocusFramedAndTheCursorDrawn) {
    // The cursor over the green square, its image inside it.
    RECT window;
    ::GetWindowRect(window_.Get(), &window);
    // The cursor sits ten pixels into the green square, at client (90, 70). A 32 × 32 square from
    // there ends at (122, 102), still inside the green square's (80, 60) to (160, 140).
    const POINT cursor{window.left + greenSquare.left + 10, window.top + greenSquare.top + 10};
    ::SetCursorPos(cursor.x, cursor.y);
    ASSERT_TRUE(gui::testing::PumpUntil([&] {
        POINT at;
        return ::GetCursorPos(&at) && at.x == cursor.x && at.y == cursor.y;
    }));

    const testing::TPngContents png = capture(sfScreenshot);
    ASSERT_EQ(png.Error, "");
    const RECT m = monitor();
    EXPECT_EQ(png.Width, m.right - m.left);
    EXPECT_EQ(png.Height, m.bottom - m.top);
    // at(x, y) takes screen coordinates; subtracting m.left and m.top moves them into the picture.
    const auto at = [&](LONG x, LONG y) { return png.Color(x - m.left, y - m.top); };

    // Two red outlines around the edit, and its inside left as it was.
    RECT edit;
    ::GetWindowRect(edit_, &edit);
    const LONG midX = (edit.left + edit.right) / 2, midY = (edit.top + edit.bottom) / 2;
    // The right and bottom edges are exclusive, so the outer outline lies at right − 1 and bottom
    // − 1, and the inner one a pixel further in.
    for (const POINT p :
         {POINT{edit.left, midY}, POINT{edit.left + 1, midY}, POINT{edit.right - 1, midY},
          POINT{edit.right - 2, midY}, POINT{midX, edit.top}, POINT{midX, edit.top + 1},
          POINT{midX, edit.bottom - 1}, POINT{midX, edit.bottom - 2}}) {
        EXPECT_EQ(at(p.x, p.y), red) << p.x << "," << p.y;
    }
    // Three pixels in is the edit's own inside, and one pixel out lies outside both outlines.
    EXPECT_NE(at(edit.left + 3, midY), red);
    EXPECT_NE(at(edit.left - 1, midY), red);

    // Client (40, 80) is inside the red square.
    EXPECT_EQ(at(window.left + 40, window.top + 80), red);
    // Client (155, 135) is green and lies outside the cursor's 32 × 32 area.
    EXPECT_EQ(at(window.left + greenSquare.right - 5, window.top + greenSquare.bottom - 5), green);

    // The cursor covers part of the 32 x 32 square at its position.
    int covered = 0;
    for (LONG y = cursor.y; y < cursor.y + 32; ++y) {
        for (LONG x = cursor.x; x < cursor.x + 32; ++x) covered += at(x, y) != green;
    }
    // A drawn cursor turns more than 20 of the 1024 pixels away from green.
    EXPECT_GT(covered, 20);
}

TEST_F(ScreenshotTest, TheForegroundWindowAloneWhenAsked) {
    const testing::TPngContents png = capture(sfScreenshot | sfForegroundWindowOnly);
    ASSERT_EQ(png.Error, "");
    RECT window;
    ::GetWindowRect(window_.Get(), &window);
    EXPECT_EQ(png.Width, window.right - window.left);
    EXPECT_EQ(png.Height, window.bottom - window.top);
    // A window-only capture starts at the window's corner, so client (40, 80) is red, (150, 130)
    // is green and (5, 5) is the white background.
    EXPECT_EQ(png.Color(40, 80), red);
    EXPECT_EQ(png.Color(150, 130), green);
    EXPECT_EQ(png.Color(5, 5), (Color{255, 255, 255}));
}

TEST_F(ScreenshotTest, AWindowWithoutWidthGivesAPictureOnePixelWide) {
    const gui::TWindowHandle thin(::CreateWindowExW(0, L"SerplowScreenshotTest", L"Thin",
                                                    WS_POPUP | WS_VISIBLE, 10, 10, 0, 50, nullptr,
                                                    nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ::SetForegroundWindow(thin.Get());
    ASSERT_TRUE(gui::testing::PumpUntil([&] { return ::GetForegroundWindow() == thin.Get(); }));
    const testing::TPngContents png = capture(sfScreenshot | sfForegroundWindowOnly);
    ASSERT_EQ(png.Error, "");
    // The zero width is raised to one pixel, while the height is kept.
    EXPECT_EQ(png.Width, 1);
    EXPECT_EQ(png.Height, 50);
}

TEST_F(ScreenshotTest, ThePictureIsSavedOnlyWhereItCanBe) {
    // Kept in the build tree: the reporter's own picture of the window.
    const std::u16string kept = u"crashreport_screenshot.png";
    // Removes a file left by an earlier run, so the existence checks start from nothing.
    std::filesystem::remove(std::filesystem::path(kept));
    // TearDown released any earlier picture, so none is held here.
    EXPECT_FALSE(SaveScreenshotPNG(kept)) << "nothing taken yet";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(kept)));

    TVvModuleOptions options("test.exe", false);
    ASSERT_TRUE(CaptureScreen(options, ::GetCurrentThreadId()));
    EXPECT_TRUE(ScreenshotTaken());
    EXPECT_FALSE(SaveScreenshotPNG(u""));
    // The folder does not exist, so writing fails and nothing is created there.
    EXPECT_FALSE(SaveScreenshotPNG(u"missing\\folder\\Screenshot.png"));
    EXPECT_FALSE(std::filesystem::exists("missing"));
    ASSERT_TRUE(SaveScreenshotPNG(kept));
    std::ifstream in(std::filesystem::path(kept), std::ios::binary);
    const testing::TPngContents png =
        testing::ReadPng(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(png.Error, "");
    // The saved file holds the picture at the size ScreenshotSize reports.
    EXPECT_EQ(png.Width, ScreenshotSize().cx);

    ReleaseScreenshot();
    EXPECT_FALSE(ScreenshotTaken());
    runtime::TStringStream stream;
    EXPECT_THROW(WriteScreenshotPNG(stream), runtime::EInvalidOperation);
}

}  // namespace
}  // namespace crashreport
