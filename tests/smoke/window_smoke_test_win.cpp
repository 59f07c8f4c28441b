/*
 * Checks that a real top-level window paints its client area into a 32-bit top-down memory bitmap
 * through WM_PRINTCLIENT and reads the centre pixel back to confirm the fill colour. The window
 * procedure paints the same solid brush for WM_PAINT and WM_PRINTCLIENT, so the test drives the
 * painting code directly instead of waiting for a WM_PAINT.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "gui/handles.h"

namespace {

// RGB puts red in the low byte, giving the COLORREF 0xC08020, which the 32-bit DIB reads back as
// 0x2080C0.
constexpr COLORREF kFill = RGB(0x20, 0x80, 0xC0);

void paint(HWND hwnd, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const gui::TBrushHandle brush(CreateSolidBrush(kFill));
    FillRect(dc, &rc, brush.Get());
}

LRESULT CALLBACK smokeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PRINTCLIENT:
            // For WM_PRINTCLIENT the device context comes in wParam.
            paint(hwnd, reinterpret_cast<HDC>(wp));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

// A real window on the test display, painted into a 32-bit memory bitmap.
TEST(WindowSmoke, PaintsIntoMemoryBitmap) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = smokeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SerplowSmoke";
    ASSERT_NE(RegisterClassW(&wc), 0);

    const gui::TWindowHandle window(CreateWindowExW(0, L"SerplowSmoke", L"smoke",
                                                    WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                                    nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(window) << "no display: is Xvfb running and DISPLAY set?";
    HWND hwnd = window.Get();

    RECT rc;
    GetClientRect(hwnd, &rc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    // A negative height makes the bitmap top-down, so row 0 is the top and a pixel is at row *
    // width + column.
    bi.bmiHeader.biWidth = rc.right;
    bi.bmiHeader.biHeight = -rc.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const gui::TDCHandle mem(CreateCompatibleDC(gui::TWindowDC(nullptr).Get()));
    const gui::TBitmapHandle dib(
        CreateDIBSection(mem.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(dib);
    const gui::TSelectObject selected(mem.Get(), dib.Get());

    // Sent, not posted, so painting is finished when the call returns; GdiFlush then makes sure
    // batched drawing has reached the bits before they are read.
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.Get()), PRF_CLIENT);
    GdiFlush();

    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The top byte is masked off, so only the colour bytes are compared.
    const uint32_t centre = pixels[(rc.bottom / 2) * rc.right + rc.right / 2] & 0xFFFFFF;
    EXPECT_EQ(centre, 0x2080C0u);  // DIB pixels are 00RRGGBB
}
