#include "controls/toolbar/themed/shadows_win.h"

#include <algorithm>

#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/themes/themedraw_win.h"
#include "gui/application.h"
#include "gui/dibsection.h"

namespace toolbar {

namespace {

constexpr wchar_t kShadowClass[] = L"TShadow";

using TUpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                             BLENDFUNCTION*, DWORD);

ATOM shadowClass = 0;

void RegisterShadowClass() {
    if (shadowClass != 0) return;
    WNDCLASSW wc{};
    // The pieces come and go with menus over other windows' pixels.
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kShadowClass;
    shadowClass = RegisterClassW(&wc);
}

// The pieces relative to their bounding rectangle: what a window's region
// and (with style and opacity) its layered image follow from.
std::vector<TShadowPiece> Shape(const std::vector<TShadowPiece>& pieces, const gui::TRect& bounds) {
    std::vector<TShadowPiece> shape = pieces;
    for (TShadowPiece& piece : shape) piece.Bounds = piece.Bounds.Offset(-bounds.Left, -bounds.Top);
    return shape;
}

// A hidden shadow window of this thread waiting for a popup, with the
// shape of its region and the image a layered one still holds. A few
// nested submenus' worth are kept; the rest are destroyed.
struct TPooledShadow {
    gui::TWindowHandle Window;
    bool Layered = false;
    int Opacity = 0;
    std::vector<TShadowPiece> Shape;
    gui::TRect Cut;  // what the region leaves out of the shape
};
constexpr size_t kPoolLimit = 6;
thread_local std::vector<TPooledShadow> pool;

bool SameImage(const TPooledShadow& a, const TPooledShadow& b) {
    return a.Layered && b.Layered && a.Opacity == b.Opacity && a.Shape == b.Shape;
}

// A pooled window still alive and of the same owner, one holding the
// wanted image first; Window is nullptr when there is none.
TPooledShadow TakePooledWindow(HWND owner, const TPooledShadow& wanted) {
    for (size_t i = pool.size(); i-- > 0;) {
        if (!SameImage(pool[i], wanted)) continue;
        std::swap(pool[i], pool.back());
        break;
    }
    while (!pool.empty()) {
        TPooledShadow taken = std::move(pool.back());
        pool.pop_back();
        // A window gone with its owner is no longer ours to destroy.
        if (!IsWindow(taken.Window.Get())) {
            (void)taken.Window.Release();
            continue;
        }
        if (static_cast<ATOM>(GetClassLongPtrW(taken.Window.Get(), GCW_ATOM)) == shadowClass &&
            GetWindow(taken.Window.Get(), GW_OWNER) == owner)
            return taken;
        // Any other window in the pool goes as `taken` does.
    }
    return {};
}

void GiveBackToPool(TPooledShadow shadow) {
    if (!IsWindow(shadow.Window.Get())) {
        (void)shadow.Window.Release();
        return;
    }
    // Past the limit the window goes with `shadow`.
    if (pool.size() >= kPoolLimit) return;
    SetWindowPos(shadow.Window.Get(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     SWP_NOOWNERZORDER);
    pool.push_back(std::move(shadow));
}

// Shapes `window` to the pieces of `shape` less `cut`; false when the
// system would not.
bool SetShapeRegion(HWND window, const std::vector<TShadowPiece>& shape, const gui::TRect& cut) {
    gui::TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
    if (!region) return false;
    const auto combine = [&](const gui::TRect& r, int mode) {
        const gui::TRegionHandle part(CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom));
        return part && CombineRgn(region.Get(), region.Get(), part.Get(), mode) != ERROR;
    };
    for (const TShadowPiece& piece : shape)
        if (!combine(piece.Bounds, RGN_OR)) return false;
    if (!cut.IsEmpty() && !combine(cut, RGN_DIFF)) return false;
    // The system takes the region when it accepts it.
    if (ShadowSystem().SetWindowRgn(window, region.Get(), FALSE) == 0) return false;
    (void)region.Release();
    return true;
}

// Calls `apply` with the index and the alpha of each pixel of the shape's
// pieces in an image of the shape's bounding size, `imageWidth` wide.
template <class Apply>
void ForEachShadePixel(const std::vector<TShadowPiece>& shape, int imageWidth, Apply apply) {
    for (const TShadowPiece& piece : shape) {
        const int width = piece.Bounds.Width();
        const int height = piece.Bounds.Height();
        const std::vector<uint32_t> alpha =
            FillShadowAlpha(piece.Horizontal, piece.Ends, width, height);
        for (int y = 0; y < height; ++y) {
            const size_t row =
                static_cast<size_t>(piece.Bounds.Top + y) * static_cast<size_t>(imageWidth) +
                static_cast<size_t>(piece.Bounds.Left);
            for (int x = 0; x < width; ++x)
                apply(row + static_cast<size_t>(x),
                      alpha[static_cast<size_t>(y) * static_cast<size_t>(width) +
                            static_cast<size_t>(x)] >>
                          24);
        }
    }
}

BLENDFUNCTION Blend(int opacity) {
    return {AC_SRC_OVER, 0, static_cast<BYTE>(opacity), AC_SRC_ALPHA};
}

constexpr UINT kShowFlags =
    SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW;
constexpr UINT kRaiseFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                             SWP_NOSENDCHANGING | SWP_NOREDRAW;

gui::TRect BoundsOf(const std::vector<TShadowPiece>& pieces) {
    gui::TRect all;
    for (const TShadowPiece& piece : pieces) all = all.Union(piece.Bounds);
    return all;
}

}  // namespace

TShadowSystem& ShadowSystem() {
    static TShadowSystem system;
    return system;
}

TShadows::TShadows(const gui::TRect& parentItem, bool lowColor, int opacity, int size,
                   const gui::TRect& popup)
    : opacity_(opacity) {
    const TDrawBindings& services = DrawBindings();
    const bool layered = services.UpdateLayeredWindow != nullptr && services.LayeredWindowsComposed;
    const bool blend = services.AlphaBlend != nullptr;
    style_ = ShadowStyleFor(lowColor, layered, blend);
    pieces_ = ShadowPieces(parentItem, popup, ShadowSize(size, lowColor, layered, blend));
    if (pieces_.empty()) return;
    bounds_ = BoundsOf(pieces_);
    // Under Wine a window made after the popup shows above it, whatever
    // place it is given: the popup's own place is left out of the shape.
    cut_ = popup.Offset(-bounds_.Left, -bounds_.Top);
    RegisterShadowClass();
    HWND owner = gui::Application != nullptr ? gui::Application->Handle() : nullptr;
    const TPooledShadow wanted{{}, style_ == ssLayered, opacity_, Shape(pieces_, bounds_), cut_};
    TPooledShadow taken = TakePooledWindow(owner, wanted);
    window_ = std::move(taken.Window);
    pooled_ = static_cast<bool>(window_);
    if (!window_) {
        window_ = gui::TWindowHandle(CreateWindowExW(
            WS_EX_TOOLWINDOW, kShadowClass, L"", WS_POPUP, bounds_.Left, bounds_.Top,
            bounds_.Width(), bounds_.Height(), owner, nullptr, GetModuleHandleW(nullptr), nullptr));
        if (!window_) return;
        SetWindowLongPtrW(window_.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    }
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A window of the same shape keeps its region: setting one is a trip
    // to the server. Unshaped, the window would cover the popup's corner
    // and the item: better no shadow.
    if ((taken.Shape != wanted.Shape || taken.Cut != wanted.Cut) &&
        !SetShapeRegion(window_.Get(), wanted.Shape, wanted.Cut)) {
        window_.Reset();
        return;
    }
    // A window taken from the pool is placed when it is shown: one call
    // instead of a move and a show, each a trip to the server under Wine.
    if (style_ == ssLayered) {
        // An image the window still holds stays.
        if (!SameImage(taken, wanted) && !PushLayeredImage()) window_.Reset();
        return;
    }
    const LONG_PTR ex = GetWindowLongPtrW(window_.Get(), GWL_EXSTYLE);
    if ((ex & WS_EX_LAYERED) != 0)
        SetWindowLongPtrW(window_.Get(), GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
}

TShadows::~TShadows() {
    if (!window_) return;
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
    GiveBackToPool(
        {std::move(window_), style_ == ssLayered, opacity_, Shape(pieces_, bounds_), cut_});
}

void TShadows::Show(HWND popup) {
    if (!window_) return;
    // A layered window holds its image already; any other is painted as it
    // shows, without the system's erase and paint, in one blit, on a
    // device context had before: without one it is not shown.
    gui::TWindowDC dc;
    if (style_ != ssLayered) {
        if (style_ == ssBlended && !TakeBelow()) {
            window_.Reset();
            return;
        }
        dc = gui::TWindowDC::Adopt(window_.Get(), ShadowSystem().GetDC(window_.Get()));
        if (!dc) {
            window_.Reset();
            return;
        }
    }
    // A pooled window keeps the place among the screen's windows it had
    // when it last showed, and any window raised since (the program's, by
    // the click that opened this popup) stands above it: shown there, it
    // would stay hidden behind that window. Wine's X11 driver restacks a
    // window only when nothing visible lies above it, never when it shows
    // behind its popup; so it first goes to the top while still hidden, as
    // a new window stands, and then shows behind the popup.
    if (pooled_) SetWindowPos(window_.Get(), HWND_TOPMOST, 0, 0, 0, 0, kRaiseFlags);
    SetWindowPos(window_.Get(), popup, bounds_.Left, bounds_.Top, bounds_.Width(), bounds_.Height(),
                 kShowFlags);
    if (!dc) return;
    Paint(dc.Get());
    ValidateRect(window_.Get(), nullptr);
}

void TShadows::Paint(HDC dc) {
    if (style_ == ssBlended) {
        if (blended_)
            BitBlt(dc, 0, 0, bounds_.Width(), bounds_.Height(), blended_.DC(), 0, 0, SRCCOPY);
        return;
    }
    // The region leaves only the pieces.
    const RECT all{0, 0, bounds_.Width(), bounds_.Height()};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
}

bool TShadows::PushLayeredImage() {
    auto update = reinterpret_cast<TUpdateLayeredWindowFn>(
        reinterpret_cast<void*>(DrawBindings().UpdateLayeredWindow));
    if (update == nullptr) return false;
    // Transparent where no piece lies: a new DIB section is cleared.
    gui::TDibSection image(bounds_.Width(), bounds_.Height());
    if (!image) return false;
    uint32_t* const pixels = image.Pixels();
    ForEachShadePixel(Shape(pieces_, bounds_), bounds_.Width(),
                      [&](size_t at, uint32_t alpha) { pixels[at] = alpha << 24; });
    HWND window = window_.Get();
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if ((ex & WS_EX_LAYERED) == 0) SetWindowLongPtrW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    const gui::TWindowDC screen(nullptr);
    POINT at{bounds_.Left, bounds_.Top};
    SIZE size{bounds_.Width(), bounds_.Height()};
    POINT origin{0, 0};
    BLENDFUNCTION blend = Blend(opacity_);
    return update(window, screen.Get(), &at, &size, image.DC(), &origin, 0, &blend, ULW_ALPHA) !=
           FALSE;
}

bool TShadows::TakeBelow() {
    // What lies below must have drawn itself before it is darkened.
    FlushPaintMessages();
    blended_ = gui::TDibSection(bounds_.Width(), bounds_.Height());
    const gui::TWindowDC screen = gui::TWindowDC::Adopt(nullptr, ShadowSystem().GetDC(nullptr));
    if (!blended_ || !screen) return false;
    // Only the pieces are read: the popup stands in the rest.
    for (const TShadowPiece& piece : pieces_)
        BitBlt(blended_.DC(), piece.Bounds.Left - bounds_.Left, piece.Bounds.Top - bounds_.Top,
               piece.Bounds.Width(), piece.Bounds.Height(), screen.Get(), piece.Bounds.Left,
               piece.Bounds.Top, SRCCOPY);
    GdiFlush();
    // A black source of alpha a at the opacity over what was below leaves
    // each channel at (255 - a * opacity / 255) / 255 of itself.
    uint32_t* const pixels = blended_.Pixels();
    const auto opacity = static_cast<uint32_t>(opacity_);
    ForEachShadePixel(Shape(pieces_, bounds_), bounds_.Width(), [&](size_t at, uint32_t alpha) {
        const uint32_t keep = 255 - (alpha * opacity + 127) / 255;
        const uint32_t p = pixels[at];
        const auto channel = [&](int shift) {
            return ((((p >> shift) & 0xFF) * keep + 127) / 255) << shift;
        };
        pixels[at] = channel(16) | channel(8) | channel(0);
    });
    return true;
}

LRESULT CALLBACK TShadows::WindowProc(HWND window, UINT msg, WPARAM wParam,
                                      LPARAM lParam) noexcept {
    try {
        auto* self = reinterpret_cast<TShadows*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (msg) {
            case WM_NCHITTEST:
                return HTTRANSPARENT;
            case WM_MOUSEACTIVATE:
                return MA_NOACTIVATE;
            case WM_ERASEBKGND:
                if (self == nullptr) break;
                self->Paint(reinterpret_cast<HDC>(wParam));
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                BeginPaint(window, &ps);
                EndPaint(window, &ps);
                return 0;
            }
            default:
                break;
        }
    } catch (...) {
        // A shadow that cannot draw stays as it is; the failure is told.
        HandleBarException();
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

std::vector<gui::TRect> ShownShadowRects(HWND window) {
    std::vector<gui::TRect> rects;
    RECT at{};
    const gui::TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
    if (!region || !GetWindowRect(window, &at) || GetWindowRgn(window, region.Get()) == ERROR)
        return rects;
    const DWORD bytes = GetRegionData(region.Get(), 0, nullptr);
    std::vector<char> data(bytes);
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    if (bytes == 0 || GetRegionData(region.Get(), bytes, header) != bytes) return rects;
    const auto* parts = reinterpret_cast<const RECT*>(header->Buffer);
    for (DWORD i = 0; i < header->rdh.nCount; ++i)
        rects.push_back({parts[i].left + at.left, parts[i].top + at.top, parts[i].right + at.left,
                         parts[i].bottom + at.top});
    return rects;
}

void DestroyShadowPool() {
    for (TPooledShadow& shadow : pool)
        if (!IsWindow(shadow.Window.Get())) (void)shadow.Window.Release();
    pool.clear();
}

}  // namespace toolbar
