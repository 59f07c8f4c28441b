#pragma once

// For tests of shadows and popups: the shadow windows made on the calling
// thread, counted through a thread hook on window creation, whether two
// lists of rectangles cover the same area, rectangles with another taken
// out, and what the screen shows at a point.

#include <cstdint>
#include <cwchar>
#include <vector>

#include "gui/geometry.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "gui/win.h"

namespace toolbar::testing {

class TShadowWindowsMade {
  public:
    TShadowWindowsMade() {
        made = 0;
        hook_.Reset(SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId()));
    }
    bool Hooked() const { return static_cast<bool>(hook_); }
    int Count() const { return made; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            wchar_t name[16] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
            if (std::wcscmp(name, L"TShadow") == 0) ++made;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline int made = 0;
    gui::THookHandle hook_;
};

// Whether two lists of rectangles cover the same pixels (a window region
// may split or join the rectangles it was made of).
inline bool SameArea(const std::vector<gui::TRect>& a, const std::vector<gui::TRect>& b) {
    const auto regionOf = [](const std::vector<gui::TRect>& rects) {
        gui::TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
        for (const gui::TRect& r : rects) {
            const gui::TRegionHandle part(CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom));
            CombineRgn(region.Get(), region.Get(), part.Get(), RGN_OR);
        }
        return region;
    };
    const gui::TRegionHandle first = regionOf(a), second = regionOf(b);
    return EqualRgn(first.Get(), second.Get()) != FALSE;
}

// `rects` with `cut` taken out of each, as up to four rectangles around it.
inline std::vector<gui::TRect> Less(const std::vector<gui::TRect>& rects, const gui::TRect& cut) {
    std::vector<gui::TRect> out;
    for (const gui::TRect& r : rects) {
        const gui::TRect common = r.Intersect(cut);
        if (common.IsEmpty()) {
            out.push_back(r);
            continue;
        }
        for (const gui::TRect& part :
             {gui::TRect{r.Left, r.Top, r.Right, common.Top},
              gui::TRect{r.Left, common.Bottom, r.Right, r.Bottom},
              gui::TRect{r.Left, common.Top, common.Left, common.Bottom},
              gui::TRect{common.Right, common.Top, r.Right, common.Bottom}})
            if (!part.IsEmpty()) out.push_back(part);
    }
    return out;
}

inline bool AnyIntersects(const std::vector<gui::TRect>& rects, const gui::TRect& r) {
    for (const gui::TRect& each : rects)
        if (each.Intersects(r)) return true;
    return false;
}

// What the screen shows at a point as 0xRRGGBB, read after the queue has
// run empty: only what was invalidated has been repainted.
inline uint32_t ScreenPixel(gui::TPoint at) {
    gui::testing::Pump();
    gui::TBitmap bitmap(1, 1);
    gui::TWindowDC screen(nullptr);
    BitBlt(bitmap.Canvas().Handle(), 0, 0, 1, 1, screen.Get(), at.X, at.Y, SRCCOPY);
    GdiFlush();
    return gui::testing::PixelAt(bitmap, 0, 0);
}

}  // namespace toolbar::testing
