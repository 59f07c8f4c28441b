#include "controls/toolbar/themed/shadows_win.h"

#include <cstring>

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

// Hidden shadow windows of this thread waiting for a piece, with the image
// a layered one still holds. A few nested submenus' worth are kept; the
// rest are destroyed.
struct TPooledShadow {
    gui::TWindowHandle Window;
    bool Layered = false;
    bool Horizontal = false;
    uint8_t Ends = 0;
    int Opacity = 0;
    int Width = 0, Height = 0;
};
constexpr size_t kPoolLimit = 18;
thread_local std::vector<TPooledShadow> pool;

TPooledShadow PooledShape(gui::TWindowHandle window, const TShadowPiece& piece, int opacity,
                          TShadowStyle style) {
    return {std::move(window), style == ssLayered,   piece.Horizontal,     piece.Ends,
            opacity,           piece.Bounds.Width(), piece.Bounds.Height()};
}

bool SameImage(const TPooledShadow& a, const TPooledShadow& b) {
    return a.Layered && b.Layered && a.Horizontal == b.Horizontal && a.Ends == b.Ends &&
           a.Opacity == b.Opacity && a.Width == b.Width && a.Height == b.Height;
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

// The piece's alpha image in a DIB section (premultiplied: black).
gui::TDibSection ShadowImage(const TShadowPiece& piece) {
    const int width = piece.Bounds.Width();
    const int height = piece.Bounds.Height();
    gui::TDibSection image(width, height);
    if (!image) return image;
    const std::vector<uint32_t> pixels =
        FillShadowAlpha(piece.Horizontal, piece.Ends, width, height);
    std::memcpy(image.Pixels(), pixels.data(), pixels.size() * sizeof(uint32_t));
    return image;
}

BLENDFUNCTION Blend(int opacity) {
    return {AC_SRC_OVER, 0, static_cast<BYTE>(opacity), AC_SRC_ALPHA};
}

}  // namespace

TShadow::TShadow(const TShadowPiece& piece, int opacity, TShadowStyle style)
    : piece_(piece), opacity_(opacity), style_(style) {
    RegisterShadowClass();
    HWND owner = gui::Application != nullptr ? gui::Application->Handle() : nullptr;
    const gui::TRect& r = piece.Bounds;
    const TPooledShadow wanted = PooledShape({}, piece, opacity, style);
    TPooledShadow taken = TakePooledWindow(owner, wanted);
    window_ = std::move(taken.Window);
    if (!window_) {
        window_ = gui::TWindowHandle(CreateWindowExW(WS_EX_TOOLWINDOW, kShadowClass, L"", WS_POPUP,
                                                     r.Left, r.Top, r.Width(), r.Height(), owner,
                                                     nullptr, GetModuleHandleW(nullptr), nullptr));
        if (!window_) return;
        SetWindowLongPtrW(window_.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    }
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A window taken from the pool is placed when it is shown: one call
    // instead of a move and a show, each a trip to the server under Wine.
    if (style_ == ssLayered) {
        // An image the window still holds stays.
        if (!SameImage(taken, wanted)) PushLayeredImage();
        return;
    }
    const LONG_PTR ex = GetWindowLongPtrW(window_.Get(), GWL_EXSTYLE);
    if ((ex & WS_EX_LAYERED) != 0)
        SetWindowLongPtrW(window_.Get(), GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
}

TShadow::~TShadow() {
    if (!window_) return;
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
    GiveBackToPool(PooledShape(std::move(window_), piece_, opacity_, style_));
}

namespace {
constexpr UINT kShowFlags =
    SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW;
}  // namespace

void TShadow::ShowBehind(HWND window) {
    if (!window_) return;
    const gui::TRect& r = piece_.Bounds;
    SetWindowPos(window_.Get(), window, r.Left, r.Top, r.Width(), r.Height(), kShowFlags);
    PaintShown();
}

// Shown without the system's erase and paint: the piece paints itself at
// once, in one blit (a layered window shows the image it holds).
void TShadow::PaintShown() {
    if (!window_ || style_ == ssLayered) return;
    {
        const gui::TWindowDC dc(window_.Get());
        Paint(dc.Get());
    }
    ValidateRect(window_.Get(), nullptr);
}

void TShadow::Paint(HDC dc) {
    if (style_ == ssBlended) {
        PaintBlended(dc);
        return;
    }
    const RECT all{0, 0, piece_.Bounds.Width(), piece_.Bounds.Height()};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
}

void TShadow::PushLayeredImage() {
    auto update = reinterpret_cast<TUpdateLayeredWindowFn>(
        reinterpret_cast<void*>(DrawBindings().UpdateLayeredWindow));
    if (update == nullptr) return;
    gui::TDibSection image = ShadowImage(piece_);
    if (!image) return;
    HWND window = window_.Get();
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if ((ex & WS_EX_LAYERED) == 0) SetWindowLongPtrW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    const gui::TWindowDC screen(nullptr);
    POINT at{piece_.Bounds.Left, piece_.Bounds.Top};
    SIZE size{piece_.Bounds.Width(), piece_.Bounds.Height()};
    POINT origin{0, 0};
    BLENDFUNCTION blend = Blend(opacity_);
    update(window, screen.Get(), &at, &size, image.DC(), &origin, 0, &blend, ULW_ALPHA);
}

void TShadow::TakeBelow(HDC screen) {
    const int w = piece_.Bounds.Width();
    const int h = piece_.Bounds.Height();
    blended_ = gui::TDibSection(w, h);
    if (!blended_) return;
    BitBlt(blended_.DC(), 0, 0, w, h, screen, piece_.Bounds.Left, piece_.Bounds.Top, SRCCOPY);
    GdiFlush();
    // A black source of alpha a at the piece's opacity over what was below
    // leaves each channel at (255 - a * opacity / 255) / 255 of itself.
    const std::vector<uint32_t> shade = FillShadowAlpha(piece_.Horizontal, piece_.Ends, w, h);
    uint32_t* pixels = blended_.Pixels();
    for (size_t i = 0; i < shade.size(); ++i) {
        const uint32_t alpha = shade[i] >> 24;
        const uint32_t keep = 255 - (alpha * static_cast<uint32_t>(opacity_) + 127) / 255;
        const uint32_t p = pixels[i];
        const auto channel = [&](int shift) {
            return ((((p >> shift) & 0xFF) * keep + 127) / 255) << shift;
        };
        pixels[i] = channel(16) | channel(8) | channel(0);
    }
}

void TShadow::PaintBlended(HDC dc) {
    if (!blended_) return;
    BitBlt(dc, 0, 0, piece_.Bounds.Width(), piece_.Bounds.Height(), blended_.DC(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK TShadow::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        auto* self = reinterpret_cast<TShadow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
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
        // A shadow that cannot draw stays as it is.
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

TShadows::TShadows(const gui::TRect& parentItem, bool lowColor, int opacity, int size,
                   const gui::TRect& popup) {
    const TDrawBindings& services = DrawBindings();
    const bool layered = services.UpdateLayeredWindow != nullptr && services.LayeredWindowsComposed;
    const bool blend = services.AlphaBlend != nullptr;
    const TShadowStyle style = ShadowStyleFor(lowColor, layered, blend);
    const int width = ShadowSize(size, lowColor, layered, blend);
    for (const TShadowPiece& piece : ShadowPieces(parentItem, popup, width))
        pieces_.push_back(std::make_unique<TShadow>(piece, opacity, style));
}

void TShadows::Show(HWND popup) {
    bool blended = false;
    for (const auto& piece : pieces_) blended = blended || piece->Style() == ssBlended;
    if (blended) {
        // What lies below must have drawn itself before it is darkened.
        FlushPaintMessages();
        const gui::TWindowDC screen(nullptr);
        for (const auto& piece : pieces_)
            if (piece->Style() == ssBlended) piece->TakeBelow(screen.Get());
    }
    // One batch for all the pieces: each move and show is a trip to the
    // window server.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(pieces_.size()));
    for (const auto& piece : pieces_) {
        const gui::TRect& r = piece->Piece().Bounds;
        if (batch != nullptr && piece->Handle() != nullptr)
            batch = DeferWindowPos(batch, piece->Handle(), popup, r.Left, r.Top, r.Width(),
                                   r.Height(), kShowFlags);
    }
    if (batch == nullptr || !EndDeferWindowPos(batch)) {
        for (const auto& piece : pieces_) piece->ShowBehind(popup);
        return;
    }
    for (const auto& piece : pieces_) piece->PaintShown();
}

void DestroyShadowPool() {
    for (TPooledShadow& shadow : pool)
        if (!IsWindow(shadow.Window.Get())) (void)shadow.Window.Release();
    pool.clear();
}

}  // namespace toolbar
