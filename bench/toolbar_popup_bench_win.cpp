// Popup menus and PNG image strips under Wine.
//
// Menu-open latency: from the call to the popup's first complete paint, for
// a 20-item menu with 16-pixel images and no animation, 50 openings; the
// peer in the same run is the platform's TrackPopupMenuEx with the same
// items and bitmaps, timed to its first WM_ENTERIDLE. Median and 95th
// percentile of each, and the ratio of the medians. Aim: within 1.5 times
// the platform's menu, and under 16 ms.
//
// Strip loading: the program's two strips (5 images of 32 x 32, 11 of
// 16 x 16) from "PngDIB", beside the class library's image list loading
// the same strip from a BMP. Medians of 200 runs. Aim: each under 1 ms.
//
//   cmake --build build/windows --target toolbar_popup_bench
//   DISPLAY=:99 build/windows/wine-run.sh build/windows/bench/toolbar_popup_bench.exe
//
// A Debug tree measures our code unoptimised against the platform's
// optimised menus; the figures then only bound ours from above.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbar/items/baractions_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/pictures/barimagelist_win.h"
#include "controls/toolbar/pictures/diblist.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "median.h"
#include "runtime/streams.h"

namespace {

constexpr int kItems = 20;
constexpr int kOpenings = 50;
constexpr int kStripRuns = 200;

using Clock = std::chrono::steady_clock;

using bench::Summarise;
using Figures = bench::TFigures;

using bench::Milliseconds;

// ---- our popup ------------------------------------------------------------------------------

Figures OurMenu(toolbar::TBarXImageList& images) {
    // The adapter outlives the items that point at it.
    toolbar::TBarImageListAdapter adapter(images);
    runtime::TComponent owner(nullptr);
    auto& root = runtime::NewComponent<toolbar::TBarRootItem>(owner);
    root.SetSubMenuImages(&adapter);
    for (int i = 0; i < kItems; ++i) {
        auto& item = runtime::NewComponent<toolbar::TBarCustomItem>(owner);
        item.SetCaption(u"Menu item " + std::u16string(1, char16_t(u'A' + i)));
        item.SetImageIndex(i % images.Count());
        root.Add(&item);
    }
    std::vector<double> times;
    for (int i = 0; i < kOpenings; ++i) {
        const auto start = Clock::now();
        toolbar::TBarPopupRequest request;
        request.Point = {100, 100};
        std::unique_ptr<toolbar::TBarPopupWindow> popup = toolbar::ShowPopup(root, request);
        UpdateWindow(popup->WindowHandle());  // its first complete paint
        times.push_back(Milliseconds(Clock::now() - start));
        popup.reset();
        gui::testing::Pump();
    }
    return Summarise(times);
}

// ---- the platform's popup menu ------------------------------------------------------------------

Clock::time_point enteredIdle;
bool idleSeen = false;

LRESULT CALLBACK OwnerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && !idleSeen) {
        idleSeen = true;
        enteredIdle = Clock::now();
        EndMenu();
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

Figures PlatformMenu(HBITMAP bitmap) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SerplowMenuBenchOwner";
    RegisterClassW(&wc);
    const gui::TWindowHandle ownerWindow(CreateWindowExW(0, wc.lpszClassName, L"",
                                                         WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                                         nullptr, nullptr, wc.hInstance, nullptr));
    HWND owner = ownerWindow.Get();
    ShowWindow(owner, SW_SHOWNOACTIVATE);
    const gui::TMenuHandle ownedMenu(CreatePopupMenu());
    HMENU menu = ownedMenu.Get();
    for (int i = 0; i < kItems; ++i) {
        std::wstring caption = L"Menu item " + std::wstring(1, wchar_t(L'A' + i));
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_ID | MIIM_BITMAP;
        info.wID = UINT(i + 1);
        info.dwTypeData = caption.data();
        info.hbmpItem = bitmap;
        InsertMenuItemW(menu, UINT(i), TRUE, &info);
    }
    std::vector<double> times;
    for (int i = 0; i < kOpenings; ++i) {
        idleSeen = false;
        SetForegroundWindow(owner);
        const auto start = Clock::now();
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, owner, nullptr);
        if (idleSeen) times.push_back(Milliseconds(enteredIdle - start));
        gui::testing::Pump();
    }
    if (times.empty()) return {0, 0};
    return Summarise(times);
}

// ---- strips -----------------------------------------------------------------------------------

void Strip(int size, int count, runtime::TMemoryStream& pngDib, runtime::TMemoryStream& bmp) {
    toolbar::TDIBList32 list(size, 0, size);
    toolbar::TDIB32 image(size, size);
    for (int k = 0; k < count; ++k) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.ScanLine(y)[x] = uint32_t((x * 8) << 24) | uint32_t(k * 0x102030 + y * 5);
        list.AddFromDIB(&image, image.Bounds());
    }
    toolbar::WritePngStrip(pngDib, list);
    gui::TBitmap bitmap(size * count, size);
    for (int k = 0; k < count; ++k)
        for (int y = 0; y < size; ++y)
            std::copy_n(list.Strip().ScanLine(k * size + y), size, bitmap.ScanLine(y) + k * size);
    bitmap.SaveToStream(bmp);
}

void Strips() {
    for (auto [size, count] : {std::pair{32, 5}, {16, 11}}) {
        runtime::TMemoryStream pngDib, bmp;
        Strip(size, count, pngDib, bmp);
        const double ours = bench::MedianSeconds(kStripRuns,
                                                 [&] {
                                                     pngDib.Seek(0, runtime::soFromBeginning);
                                                     toolbar::TBarXImageList list(nullptr);
                                                     list.SetWidth(size);
                                                     list.SetHeight(size);
                                                     list.LoadPngStrip(pngDib);
                                                 }) *
                            1000;
        const double peer = bench::MedianSeconds(kStripRuns,
                                                 [&] {
                                                     bmp.Seek(0, runtime::soFromBeginning);
                                                     gui::TBitmap bitmap;
                                                     bitmap.LoadFromStream(bmp);
                                                     gui::TImageList list(nullptr);
                                                     list.SetWidth(size);
                                                     list.SetHeight(size);
                                                     list.Add(bitmap);
                                                 }) *
                            1000;
        std::printf("strip %2d x %-2d  PngDIB %.3f ms  class library BMP %.3f ms  ratio %.2f\n",
                    count, size, ours, peer, ours / peer);
    }
}

}  // namespace

int main() {
    gui::testing::EnsureGui();
    toolbar::RegisterBarItemClasses();
    SystemParametersInfoW(SPI_SETMENUANIMATION, 0, nullptr, 0);
    toolbar::PopupSystem().SoundEventEnabled = [](const char*) { return false; };

    runtime::TMemoryStream pngDib, bmp;
    Strip(16, 11, pngDib, bmp);
    pngDib.Seek(0, runtime::soFromBeginning);
    toolbar::TBarXImageList images(nullptr);
    images.LoadPngStrip(pngDib);

    gui::TBitmap glyph(16, 16);
    glyph.Canvas().Brush().SetColor(gui::clNavy);
    glyph.Canvas().FillRect({0, 0, 16, 16});

    const Figures ours = OurMenu(images);
    const Figures peer = PlatformMenu(glyph.Handle());
    std::printf("menu open (%d items, 16-pixel images, %d openings)\n", kItems, kOpenings);
    std::printf("  ours      median %.2f ms  p95 %.2f ms\n", ours.median, ours.p95);
    std::printf("  platform  median %.2f ms  p95 %.2f ms\n", peer.median, peer.p95);
    if (peer.median > 0) std::printf("  ratio     %.2f\n", ours.median / peer.median);
    Strips();
    return 0;
}
