/*
 * Draws drop shadows for popups as borderless tool windows placed just behind them, one window per
 * shadow piece. TShadows picks a style and width from the colour depth and from which drawing
 * functions DrawBindings offers, then makes a TShadow for each piece; Show slides every piece
 * under the popup. A TShadow paints in one of two ways: as a layered window handed its alpha image
 * once at construction, or by blending or filling its background on WM_ERASEBKGND. Windows are
 * pooled per thread: destroying a TShadow hides its window and keeps it for the next shadow with
 * the same owner, and DestroyShadowPool releases the rest.
 */
#include "controls/toolbar/shadows_win.h"

#include <cstring>

#include "controls/toolbar/barcommon_win.h"
#include "controls/toolbar/themedraw_win.h"
#include "gui/application.h"
#include "gui/dibsection.h"

namespace toolbar {

namespace {

// Class name the testing hook compares against, so both must stay the same.
constexpr wchar_t kShadowClass[] = L"TShadow";

using TUpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                             BLENDFUNCTION*, DWORD);
using TAlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                    BLENDFUNCTION);

// Registered once and shared by every thread; if RegisterClassW fails it stays 0 and the next
// shadow tries again.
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

// Hidden shadow windows of this thread waiting for a piece. A few nested
// submenus' worth are kept; the rest are destroyed.
constexpr size_t kPoolLimit = 18;
thread_local std::vector<HWND> pool;

// A pooled window still alive and of the same owner, or nullptr.
HWND TakePooledWindow(HWND owner) {
    // Pops until a usable window turns up: dead handles are skipped, and live ones of another
    // class or owner are destroyed, because a window's owner is fixed when it is created.
    while (!pool.empty()) {
        HWND window = pool.back();
        pool.pop_back();
        if (!IsWindow(window)) continue;
        if (static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM)) == shadowClass &&
            GetWindow(window, GW_OWNER) == owner)
            return window;
        DestroyWindow(window);
    }
    return nullptr;
}

// Hides the window without moving it or touching its z-order, then keeps it. Once the pool is
// full, the window is destroyed instead.
void GiveBackToPool(HWND window) {
    if (!IsWindow(window)) return;
    if (pool.size() >= kPoolLimit) {
        DestroyWindow(window);
        return;
    }
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     SWP_NOOWNERZORDER);
    pool.push_back(window);
}

// The piece's alpha image in a DIB section (premultiplied: black).
gui::TDibSection ShadowImage(const TShadowPiece& piece) {
    const int width = piece.Bounds.Width();
    const int height = piece.Bounds.Height();
    gui::TDibSection image(width, height);
    // A failed DIB section comes back empty and tests false, and each caller checks it before
    // drawing.
    if (!image) return image;
    const std::vector<uint32_t> pixels =
        FillShadowAlpha(piece.Horizontal, piece.Ends, width, height);
    // The copy takes pixels.size() values, so FillShadowAlpha must return no more than
    // width*height pixels.
    std::memcpy(image.Pixels(), pixels.data(), pixels.size() * sizeof(uint32_t));
    return image;
}

// Combines per-pixel alpha (AC_SRC_ALPHA) with a constant alpha of opacity. The cast keeps only
// 0..255; for example 255 uses the image's alpha alone, and 128 halves it.
BLENDFUNCTION Blend(int opacity) {
    return {AC_SRC_OVER, 0, static_cast<BYTE>(opacity), AC_SRC_ALPHA};
}

}  // namespace

TShadow::TShadow(const TShadowPiece& piece, int opacity, TShadowStyle style)
    : piece_(piece), opacity_(opacity), style_(style) {
    RegisterShadowClass();
    HWND owner = gui::Application != nullptr ? gui::Application->Handle() : nullptr;
    const gui::TRect& r = piece.Bounds;
    // A reused window already has WindowProc. It only needs its user data pointed at this object,
    // its layered style cleared when painting by erase, and moving to the piece's bounds.
    window_ = TakePooledWindow(owner);
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const LONG_PTR ex = GetWindowLongPtrW(window_, GWL_EXSTYLE);
        // Clearing WS_EX_LAYERED returns the window to normal painting, so the erase handler draws
        // it instead of the image it held while layered.
        if (style_ != ssLayered && (ex & WS_EX_LAYERED) != 0)
            SetWindowLongPtrW(window_, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
        SetWindowPos(window_, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    } else {
        window_ =
            CreateWindowExW(WS_EX_TOOLWINDOW, kShadowClass, L"", WS_POPUP, r.Left, r.Top, r.Width(),
                            r.Height(), owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        // On failure window_ stays nullptr, and every other method then does nothing.
        if (window_ == nullptr) return;
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    }
    if (style_ == ssLayered) PushLayeredImage();
}

TShadow::~TShadow() {
    if (window_ == nullptr) return;
    // Clearing the pointer before pooling means a message to the hidden window finds no object and
    // falls through to DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    GiveBackToPool(window_);
}

void TShadow::ShowBehind(HWND window) {
    if (window_ == nullptr) return;
    // Passing the popup as the insert-after window places the shadow directly below it in z-order
    // and shows it without activating.
    SetWindowPos(window_, window, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void TShadow::PushLayeredImage() {
    auto update = reinterpret_cast<TUpdateLayeredWindowFn>(
        reinterpret_cast<void*>(DrawBindings().UpdateLayeredWindow));
    gui::TDibSection image = ShadowImage(piece_);
    if (update == nullptr || !image) return;
    HWND window = window_;
    // The style must be set before UpdateLayeredWindow. The image is then placed at the piece's
    // screen position and blended by ULW_ALPHA.
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    HDC screen = GetDC(nullptr);
    POINT at{piece_.Bounds.Left, piece_.Bounds.Top};
    SIZE size{piece_.Bounds.Width(), piece_.Bounds.Height()};
    POINT origin{0, 0};
    BLENDFUNCTION blend = Blend(opacity_);
    update(window, screen, &at, &size, image.DC(), &origin, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
}

void TShadow::BlendOnErase(HDC dc) {
    auto alphaBlend =
        reinterpret_cast<TAlphaBlendFn>(reinterpret_cast<void*>(DrawBindings().AlphaBlend));
    // What lies below must have drawn itself before it is darkened.
    FlushPaintMessages();
    gui::TDibSection image = ShadowImage(piece_);
    if (alphaBlend == nullptr || !image) return;
    const int w = piece_.Bounds.Width();
    const int h = piece_.Bounds.Height();
    // Blends the premultiplied image at the opacity over whatever the erase DC holds.
    alphaBlend(dc, 0, 0, w, h, image.DC(), 0, 0, w, h, Blend(opacity_));
}

// noexcept with a catch-all, so no exception crosses the system callback; any message not handled
// here goes to DefWindowProcW.
LRESULT CALLBACK TShadow::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        auto* self = reinterpret_cast<TShadow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (msg) {
            case WM_NCHITTEST:
                // The shadow ignores the mouse, so hit tests pass through to the windows beneath
                // it.
                return HTTRANSPARENT;
            case WM_MOUSEACTIVATE:
                return MA_NOACTIVATE;
            case WM_ERASEBKGND:
                if (self == nullptr) break;
                if (self->style_ == ssBlended) {
                    self->BlendOnErase(reinterpret_cast<HDC>(wParam));
                } else {
                    RECT client;
                    GetClientRect(window, &client);
                    FillRect(reinterpret_cast<HDC>(wParam), &client,
                             GetSysColorBrush(COLOR_BTNSHADOW));
                }
                // Erase reports 1 (done) even when there is no object, so the background is never
                // left to the default erase.
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                // Validating the update region stops repeated WM_PAINT messages; all drawing
                // happens at erase.
                BeginPaint(window, &ps);
                EndPaint(window, &ps);
                return 0;
            }
            default:
                break;
        }
    } catch (...) {
        // A shadow that cannot draw stays as it is.
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

TShadows::TShadows(const gui::TRect& parentItem, bool lowColor, int opacity, int size,
                   const gui::TRect& popup) {
    const TDrawBindings& services = DrawBindings();
    // Both flags come from DrawBindings: a null entry means that function is unavailable, and the
    // style and width fall back accordingly.
    const bool layered = services.UpdateLayeredWindow != nullptr;
    const bool blend = services.AlphaBlend != nullptr;
    const TShadowStyle style = ShadowStyleFor(lowColor, layered, blend);
    const int width = ShadowSize(size, lowColor, layered, blend);
    for (const TShadowPiece& piece : ShadowPieces(parentItem, popup, width))
        pieces_.push_back(std::make_unique<TShadow>(piece, opacity, style));
}

void TShadows::Show(HWND popup) {
    // Call only after construction made the pieces; a piece whose window failed is skipped inside
    // ShowBehind.
    for (const auto& piece : pieces_) piece->ShowBehind(popup);
}

void DestroyShadowPool() {
    // Reaches only the calling thread's pool, since pool is thread_local.
    for (HWND window : pool)
        if (IsWindow(window)) DestroyWindow(window);
    pool.clear();
}

}  // namespace toolbar
