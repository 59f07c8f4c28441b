/*
 * Binds the visual-styles functions of uxtheme.dll at run time and wraps each one in a method that
 * falls back when the library or a theme handle is missing. The constructor runs once through
 * Instance and resolves every entry point into one static table. It marks the services available
 * only when all twelve required ones were found; the two optional ones may stay null and are
 * checked at each call. Without the library, drawing methods answer E_NOTIMPL and queries answer
 * false or null, so callers take the classic path. TThemeHandle owns one opened theme and closes
 * it through the same services.
 */
#include "gui/themes.h"

#include "gui/controls.h"
#include "gui/geometry_win.h"

namespace gui {

namespace {

using OpenThemeDataFn = HTHEME_(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME_);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, const RECT*, const RECT*);
using DrawThemeTextFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, LPCWSTR, int, DWORD, DWORD,
                                         const RECT*);
using DrawThemeParentBackgroundFn = HRESULT(WINAPI*)(HWND, HDC, const RECT*);
using GetThemePartSizeFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, const RECT*, int, SIZE*);
using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
using IsThemeActiveFn = BOOL(WINAPI*)();
using IsAppThemedFn = BOOL(WINAPI*)();
using DrawThemeEdgeFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, const RECT*, UINT, UINT, RECT*);
using GetThemeBackgroundContentRectFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, const RECT*,
                                                         RECT*);
using GetThemeColorFn = HRESULT(WINAPI*)(HTHEME_, int, int, int, COLORREF*);
using GetThemeBackgroundRegionFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, const RECT*, HRGN*);
using GetThemeMarginsFn = HRESULT(WINAPI*)(HTHEME_, HDC, int, int, int, const RECT*,
                                           TThemeMargins*);

// Casts a looked-up export to the typed pointer F; a missing export comes back as a null F, which
// the constructor tests.
template <class F>
F Entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

// One pointer per uxtheme function used; entries_ points at the single static table only when the
// twelve required ones are all non-null.
struct TThemeServices::Entries {
    OpenThemeDataFn open;
    CloseThemeDataFn close;
    DrawThemeBackgroundFn drawBackground;
    DrawThemeTextFn drawText;
    DrawThemeParentBackgroundFn drawParentBackground;
    GetThemePartSizeFn partSize;
    SetWindowThemeFn setWindowTheme;
    IsThemeActiveFn isThemeActive;
    IsAppThemedFn isAppThemed;
    DrawThemeEdgeFn drawEdge;
    GetThemeBackgroundContentRectFn contentRect;
    GetThemeColorFn color;
    // Optional: their callers fall back when they are missing.
    GetThemeBackgroundRegionFn backgroundRegion;
    GetThemeMarginsFn margins;
};

// A function-local static, built on the first call; every later caller shares the same binding.
TThemeServices& TThemeServices::Instance() {
    static TThemeServices services;
    return services;
}

TThemeServices::TThemeServices() {
    // Loaded for the process's lifetime.
    HMODULE module = LoadLibraryW(L"uxtheme.dll");
    // Without the library available_ stays false and entries_ stays null, so every method below
    // takes its fallback.
    if (module == nullptr) return;
    // Static, so the table outlives the constructor and entries_ can point at it; the constructor
    // is private and Instance makes the only object, so the table is filled once.
    static Entries entries{
        Entry<OpenThemeDataFn>(module, "OpenThemeData"),
        Entry<CloseThemeDataFn>(module, "CloseThemeData"),
        Entry<DrawThemeBackgroundFn>(module, "DrawThemeBackground"),
        Entry<DrawThemeTextFn>(module, "DrawThemeText"),
        Entry<DrawThemeParentBackgroundFn>(module, "DrawThemeParentBackground"),
        Entry<GetThemePartSizeFn>(module, "GetThemePartSize"),
        Entry<SetWindowThemeFn>(module, "SetWindowTheme"),
        Entry<IsThemeActiveFn>(module, "IsThemeActive"),
        Entry<IsAppThemedFn>(module, "IsAppThemed"),
        Entry<DrawThemeEdgeFn>(module, "DrawThemeEdge"),
        Entry<GetThemeBackgroundContentRectFn>(module, "GetThemeBackgroundContentRect"),
        Entry<GetThemeColorFn>(module, "GetThemeColor"),
        Entry<GetThemeBackgroundRegionFn>(module, "GetThemeBackgroundRegion"),
        Entry<GetThemeMarginsFn>(module, "GetThemeMargins"),
    };
    // Without any one of them the classic drawing is used throughout.
    available_ = entries.open != nullptr && entries.close != nullptr &&
                 entries.drawBackground != nullptr && entries.drawText != nullptr &&
                 entries.drawParentBackground != nullptr && entries.partSize != nullptr &&
                 entries.setWindowTheme != nullptr && entries.isThemeActive != nullptr &&
                 entries.isAppThemed != nullptr && entries.drawEdge != nullptr &&
                 entries.contentRect != nullptr && entries.color != nullptr;
    // entries_ is set only here, so every method tests available_ before it calls through
    // entries_.
    if (available_) entries_ = &entries;
}

bool TThemeServices::Active() const {
    // Both must hold: the system's visual styles are running and this application is allowed to
    // use them.
    return available_ && entries_->isThemeActive() && entries_->isAppThemed();
}

HTHEME_ TThemeServices::Open(HWND window, const wchar_t* classList) const {
    return available_ ? entries_->open(window, classList) : nullptr;
}

void TThemeServices::Close(HTHEME_ theme) const {
    // Closing a null theme, or closing when the library is missing, does nothing.
    if (available_ && theme != nullptr) entries_->close(theme);
}

HRESULT TThemeServices::DrawBackground(HTHEME_ theme, HDC dc, int part, int state, const TRect& r,
                                       const TRect* clip) const {
    if (!available_ || theme == nullptr) return E_NOTIMPL;
    const RECT rc = ToRECT(r);
    // The clip is converted only when one is given; a null clip is passed on as null, so the
    // background is drawn unclipped within r.
    const RECT cl = clip != nullptr ? ToRECT(*clip) : RECT{};
    return entries_->drawBackground(theme, dc, part, state, &rc, clip != nullptr ? &cl : nullptr);
}

HRESULT TThemeServices::DrawText(HTHEME_ theme, HDC dc, int part, int state, const wchar_t* text,
                                 int length, DWORD flags, const TRect& r) const {
    if (!available_ || theme == nullptr) return E_NOTIMPL;
    const RECT rc = ToRECT(r);
    // The 0 is DrawThemeText's second flags word, which this wrapper leaves empty.
    return entries_->drawText(theme, dc, part, state, text, length, flags, 0, &rc);
}

HRESULT TThemeServices::DrawParentBackground(HWND window, HDC dc, const TRect* r) const {
    if (!available_) return E_NOTIMPL;
    // A null r is passed on as null rather than as an empty rectangle.
    const RECT rc = r != nullptr ? ToRECT(*r) : RECT{};
    return entries_->drawParentBackground(window, dc, r != nullptr ? &rc : nullptr);
}

bool TThemeServices::PartSize(HTHEME_ theme, HDC dc, int part, int state, TSize& size) const {
    if (!available_ || theme == nullptr) return false;
    SIZE s{};
    // TS_TRUE (1): the size the theme draws the part at.
    if (FAILED(entries_->partSize(theme, dc, part, state, nullptr, 1, &s))) return false;
    size = {s.cx, s.cy};
    return true;
}

HRESULT TThemeServices::SetWindowTheme(HWND window, const wchar_t* subAppName,
                                       const wchar_t* subIdList) const {
    return available_ ? entries_->setWindowTheme(window, subAppName, subIdList) : E_NOTIMPL;
}

HRESULT TThemeServices::DrawEdge(HTHEME_ theme, HDC dc, int part, int state, const TRect& r,
                                 UINT edge, UINT flags, TRect* content) const {
    if (!available_ || theme == nullptr) return E_NOTIMPL;
    const RECT rc = ToRECT(r);
    // inside starts as a copy of r, and content is written only when the call succeeds, so after a
    // failure the caller's rectangle is left as it was.
    RECT inside = rc;
    const HRESULT result = entries_->drawEdge(theme, dc, part, state, &rc, edge, flags, &inside);
    if (content != nullptr && SUCCEEDED(result)) *content = ToTRect(inside);
    return result;
}

bool TThemeServices::BackgroundContentRect(HTHEME_ theme, HDC dc, int part, int state,
                                           const TRect& r, TRect& content) const {
    if (!available_ || theme == nullptr) return false;
    const RECT rc = ToRECT(r);
    RECT inside{};
    // On failure content is left untouched and false is returned.
    if (FAILED(entries_->contentRect(theme, dc, part, state, &rc, &inside))) return false;
    content = ToTRect(inside);
    return true;
}

bool TThemeServices::Color(HTHEME_ theme, int part, int state, int property,
                           COLORREF& colour) const {
    if (!available_ || theme == nullptr) return false;
    return SUCCEEDED(entries_->color(theme, part, state, property, &colour));
}

HRGN TThemeServices::BackgroundRegion(HTHEME_ theme, HDC dc, int part, int state,
                                      const TRect& r) const {
    // This entry is optional: when the library lacks it the caller gets null, the same answer as a
    // theme without a region for the part.
    if (!available_ || theme == nullptr || entries_->backgroundRegion == nullptr) return nullptr;
    const RECT rc = ToRECT(r);
    HRGN region = nullptr;
    if (FAILED(entries_->backgroundRegion(theme, dc, part, state, &rc, &region))) return nullptr;
    return region;
}

bool TThemeServices::Margins(HTHEME_ theme, HDC dc, int part, int state, int property,
                             TThemeMargins& margins) const {
    // Also optional; no bounding rectangle is passed, so the margins come back as the theme
    // defines them.
    if (!available_ || theme == nullptr || entries_->margins == nullptr) return false;
    return SUCCEEDED(entries_->margins(theme, dc, part, state, property, nullptr, &margins));
}

bool TThemeServices::AppThemed() const {
    return available_ && entries_->isAppThemed();
}

bool TThemeServices::ThemeActive() const {
    return available_ && entries_->isThemeActive();
}

// Opens through the shared services; without theming the handle starts empty and tests false.
TThemeHandle::TThemeHandle(HWND window, const wchar_t* classList)
    : theme_(TThemeServices::Instance().Open(window, classList)) {}

// A move onto itself is skipped; otherwise the current theme is closed before other's is taken
// over, and other is emptied so its destructor closes nothing.
TThemeHandle& TThemeHandle::operator=(TThemeHandle&& other) noexcept {
    if (this != &other) {
        Reset();
        theme_ = other.theme_;
        other.theme_ = nullptr;
    }
    return *this;
}

void TThemeHandle::Reset() {
    // theme_ ends up null either way, so a second Reset or the destructor afterwards closes
    // nothing.
    if (theme_ != nullptr) TThemeServices::Instance().Close(theme_);
    theme_ = nullptr;
}

// The control keeps the setting and applies it to its window now, if it has one, and again
// whenever CreateWnd makes a new one.
void SetControlThemed(TWinControl& control, bool themed) {
    control.SetThemed(themed);
}

}  // namespace gui
