/*
 * Binds the control family to the system's visual-style services and gives a custom control a
 * themed frame of bevels and borders. A lazy probe runs at most once and records whether styles
 * can be used and whether a theme is applied; the free functions and the control both read those
 * flags. A control opens its theme handle after its window is created, if UseXPThemes is set, and
 * closes it on DestroyWnd, WM_DESTROY or destruction, whichever comes first. The bevel and border
 * settings feed FrameExtent, WM_NCCALCSIZE, which shrinks the client area, and WM_NCPAINT, which
 * draws the edge and themed background around it. Every setter ends in FrameChanged so the system
 * measures and paints the frame again.
 */
#include "controls/tree/xpthemed.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/os/windows_version_win.h"
#include "runtime/properties.h"

namespace controls::tree {

namespace {

// The binding's state: made once at start-up, cleared at shutdown.
bool bound = false;
// True only when the system version supports visual styles and the services report themselves
// usable.
bool available = false;
// True when a trial theme open at binding time succeeded, meaning a theme is currently applied.
bool active = false;

// Visual styles need NT 5.1 or later.
bool StylesSupported() {
    return runtime::os::WindowsVersion().NtAtLeast(5, 1);
}

const gui::TThemeServices& Services() {
    return gui::TThemeServices::Instance();
}

}  // namespace

// Runs once: `bound` stays set even after DoneThemes, so later calls never probe again.
void InitThemes() {
    if (bound) return;
    bound = true;
    // Every entry point the family calls is checked by the binding: one
    // missing means no themes at all.
    available = StylesSupported() && Services().Available();
    if (!available) return;
    // A trial open with no window tells whether a theme is applied; the handle is closed straight
    // away.
    if (HTHEME_ probe = Services().Open(nullptr, L"WINDOW")) {
        active = true;
        Services().Close(probe);
    }
}

// Leaves `bound` set, so after shutdown ThemesAvailable answers false instead of re-running
// InitThemes.
void DoneThemes() {
    available = false;
    active = false;
}

bool ThemesAvailable() {
    // The first query triggers the probe, so callers need no explicit InitThemes.
    if (!bound) InitThemes();
    return available;
}

bool ThemeActive() {
    return available && active;
}

HRESULT DrawThemedBackground(const wchar_t* className, HDC dc, int part, int state,
                             const gui::TRect& r, const gui::TRect* clip) {
    // E_NOTIMPL for no themes, or no theme data for the class, lets callers fall back to classic
    // drawing.
    if (!ThemesAvailable()) return E_NOTIMPL;
    gui::TThemeHandle theme(nullptr, className);
    if (!theme) return E_NOTIMPL;
    return Services().DrawBackground(theme.Get(), dc, part, state, r, clip);
}

// ---- TGtXPThemedControl ------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TGtXPThemedControl, gui::TCustomControl)
RUNTIME_PROPERTY(UseXPThemes, UseXPThemes, SetUseXPThemes).Default(true);
RUNTIME_PROPERTY(BevelKind, BevelKind, SetBevelKind).Default(bkNone);
RUNTIME_PROPERTY(BevelInner, BevelInner, SetBevelInner).Default(bvRaised);
RUNTIME_PROPERTY(BevelOuter, BevelOuter, SetBevelOuter).Default(bvLowered);
RUNTIME_PROPERTY(BevelEdges, BevelEdges, SetBevelEdges);
RUNTIME_PROPERTY(BevelWidth, BevelWidth, SetBevelWidth).Default(1);
RUNTIME_PROPERTY(BorderWidth, BorderWidth, SetBorderWidth).Default(0);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TGtXPThemedControl)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_THEMECHANGED, WMThemeChanged)
GUI_MESSAGE(WM_DESTROY, WMDestroy)
GUI_MESSAGE(gui::CM_CTL3DCHANGED, CMCtl3DChanged)
GUI_END_MESSAGE_MAP

TGtXPThemedControl::TGtXPThemedControl(runtime::TComponent* owner) : gui::TCustomControl(owner) {}

TGtXPThemedControl::~TGtXPThemedControl() {
    // Set first, so a SetUseXPThemes call reached during teardown stores the flag without
    // recreating the window.
    destroying_ = true;
    if (theme_ != nullptr) CloseThemeHandle();
}

void TGtXPThemedControl::OpenThemeHandle() {
    // Null when themes are unavailable or no window exists yet; the theme class comes from
    // ThemeClassName.
    theme_ = ThemesAvailable() && HandleAllocated()
                 ? Services().Open(WindowHandle(), ThemeClassName())
                 : nullptr;
}

void TGtXPThemedControl::CloseThemeHandle() {
    // Close goes to the services only while the binding is usable; after DoneThemes the handle is
    // just dropped.
    if (ThemesAvailable()) Services().Close(theme_);
    theme_ = nullptr;
}

void TGtXPThemedControl::CreateWnd() {
    // The base call comes first so a window handle exists for Open.
    gui::TCustomControl::CreateWnd();
    // Opens only if no theme is already in use, so a second CreateWnd does not leak an open
    // handle.
    if (useXPThemes_ && !ThemeInUse()) OpenThemeHandle();
}

void TGtXPThemedControl::DestroyWnd() {
    // The window goes first, then its theme handle.
    gui::TCustomControl::DestroyWnd();
    if (ThemeInUse()) CloseThemeHandle();
}

void TGtXPThemedControl::WMDestroy(gui::TMessage& msg) {
    // The window can go without DestroyWnd (its parent's went): the handle
    // belongs to the window.
    if (theme_ != nullptr) CloseThemeHandle();
    // The handle is released before the window's own destroy handling runs.
    GUI_INHERITED(msg);
}

void TGtXPThemedControl::SetUseXPThemes(bool value) {
    if (value == useXPThemes_) return;
    // The flag is stored even with no window; CreateWnd honours it later.
    useXPThemes_ = value;
    if (!ThemesAvailable() || !HandleAllocated() || destroying_) return;
    if (value)
        OpenThemeHandle();
    else
        CloseThemeHandle();
    // The window is rebuilt so it takes on, or drops, the theme.
    RecreateWnd();
}

// ---- the frame -------------------------------------------------------------------------------

void TGtXPThemedControl::SetBevelKind(TBevelKind value) {
    if (value == bevelKind_) return;
    bevelKind_ = value;
    FrameChanged();
}

void TGtXPThemedControl::SetBevelInner(TBevelCut value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    FrameChanged();
}

void TGtXPThemedControl::SetBevelOuter(TBevelCut value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    FrameChanged();
}

void TGtXPThemedControl::SetBevelEdges(TBevelEdges value) {
    if (value == bevelEdges_) return;
    bevelEdges_ = value;
    FrameChanged();
}

void TGtXPThemedControl::SetBevelWidth(int value) {
    // Widths under 1 are ignored, so a bevel always has some thickness.
    if (value < 1 || value == bevelWidth_) return;
    bevelWidth_ = value;
    FrameChanged();
}

void TGtXPThemedControl::SetBorderWidth(int value) {
    // Negative widths are ignored; 0 means no border.
    if (value < 0 || value == borderWidth_) return;
    borderWidth_ = value;
    FrameChanged();
}

void TGtXPThemedControl::CMCtl3DChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    FrameChanged();
}

void TGtXPThemedControl::FrameChanged() {
    // Without a window there is no frame to recompute; the next WM_NCCALCSIZE uses the new values.
    if (!HandleAllocated()) return;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again without moving, sizing or
    // activating the window.
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // RDW_FRAME repaints the non-client area, so the new bevel shows at once.
    RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

// For a given kind, each cut that is not bvNone adds one width. Width 2 with both cuts set gives
// 4; with the inner cut bvNone it gives 2.
int TGtXPThemedControl::BevelSize() const {
    if (bevelKind_ == bkNone) return 0;
    return (bevelInner_ != bvNone ? bevelWidth_ : 0) + (bevelOuter_ != bvNone ? bevelWidth_ : 0);
}

gui::TSize TGtXPThemedControl::FrameExtent() const {
    gui::TSize frame = gui::TCustomControl::FrameExtent();
    const int bevel = BevelSize();
    // The border counts on both sides and the bevel only on chosen edges. Border 1, bevel 4 on the
    // left only gives width +6 and height +2.
    frame.Width += 2 * borderWidth_ + (bevelEdges_.Contains(beLeft) ? bevel : 0) +
                   (bevelEdges_.Contains(beRight) ? bevel : 0);
    frame.Height += 2 * borderWidth_ + (bevelEdges_.Contains(beTop) ? bevel : 0) +
                    (bevelEdges_.Contains(beBottom) ? bevel : 0);
    return frame;
}

void TGtXPThemedControl::WMNCCalcSize(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    const int bevel = BevelSize();
    // Nothing to add: the inherited client rectangle stands.
    if (bevel == 0 && borderWidth_ == 0) return;
    // The first rectangle is the client area either way.
    RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(msg.LParam)->rgrc[0];
    r.left += borderWidth_ + (bevelEdges_.Contains(beLeft) ? bevel : 0);
    r.top += borderWidth_ + (bevelEdges_.Contains(beTop) ? bevel : 0);
    r.right -= borderWidth_ + (bevelEdges_.Contains(beRight) ? bevel : 0);
    r.bottom -= borderWidth_ + (bevelEdges_.Contains(beBottom) ? bevel : 0);
    // A frame wider than the window would invert the rectangle. A 10-pixel-wide window with border
    // 3 and bevel 4 on both sides gets left +7 and right -7, so right is clamped to left, giving
    // an empty client area.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
}

void TGtXPThemedControl::WMNCPaint(gui::TMessage& msg) {
    // With no theme, or no bevel and no border, the inherited non-client painting is used.
    if (!ThemeInUse() || (bevelKind_ == bkNone && borderWidth_ <= 0)) {
        GUI_INHERITED(msg);
        return;
    }
    HWND window = WindowHandle();
    {
        gui::TWindowDC windowDC(window);
        HDC dc = windowDC.Get();
        RECT client, bounds;
        GetClientRect(window, &client);
        GetWindowRect(window, &bounds);
        // The window rectangle is mapped into client coordinates. Its negated origin then moves
        // the client rectangle into window-DC coordinates.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
        OffsetRect(&client, -bounds.left, -bounds.top);
        // The client area is excluded so only the frame gets painted.
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
        // `c` is the client area grown by the border; `b` grows further by the bevel on each
        // chosen edge.
        gui::TRect c = gui::ToTRect(client).Inflate(borderWidth_, borderWidth_);
        gui::TRect b = c;
        if (bevelKind_ != bkNone) {
            const int bevel = BevelSize();
            if (bevelEdges_.Contains(beLeft)) b.Left -= bevel;
            if (bevelEdges_.Contains(beTop)) b.Top -= bevel;
            if (bevelEdges_.Contains(beRight)) b.Right += bevel;
            if (bevelEdges_.Contains(beBottom)) b.Bottom += bevel;
            // The system's own scroll bars lie inside the bevel.
            const LONG style = GetWindowLongW(window, GWL_STYLE);
            if ((style & WS_VSCROLL) != 0) b.Right += GetSystemMetrics(SM_CXVSCROLL);
            if ((style & WS_HSCROLL) != 0) b.Bottom += GetSystemMetrics(SM_CYHSCROLL);
            // These tables turn the cut and kind enum values into edge flags; a 0 entry adds no
            // flag.
            static constexpr UINT kInner[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
            static constexpr UINT kOuter[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
            static constexpr UINT kKind[] = {0, 0, BF_SOFT, BF_FLAT};
            UINT edges = 0;
            if (bevelEdges_.Contains(beLeft)) edges |= BF_LEFT;
            if (bevelEdges_.Contains(beTop)) edges |= BF_TOP;
            if (bevelEdges_.Contains(beRight)) edges |= BF_RIGHT;
            if (bevelEdges_.Contains(beBottom)) edges |= BF_BOTTOM;
            // Without Ctl3D the edge is drawn mono.
            const UINT flags = edges | kKind[bevelKind_] | (Ctl3D() ? 0 : BF_MONO) | BF_ADJUST;
            Services().DrawEdge(theme_, dc, 0, 0, b, kInner[bevelInner_] | kOuter[bevelOuter_],
                                flags, &c);
        }
        // Clipping to the outer bounds keeps the background fill inside the frame.
        IntersectClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
        Services().DrawBackground(theme_, dc, 0, 0, c, nullptr);
    }
    // The default window procedure still runs after the custom frame is drawn.
    DefaultHandler(msg);
}

void TGtXPThemedControl::WMThemeChanged(gui::TMessage& msg) {
    // The old handle is dropped and a new one opened so the new theme's data is used, then the
    // frame is redrawn.
    if (ThemesAvailable() && useXPThemes_) {
        CloseThemeHandle();
        OpenThemeHandle();
        FrameChanged();
    }
    // The message counts as handled whether or not a theme was reopened.
    msg.Result = 1;
}

}  // namespace controls::tree
