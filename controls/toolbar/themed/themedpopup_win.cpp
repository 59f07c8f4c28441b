/*
 * Themed popup windows: the current theme supplies their fill colour, border size, background and
 * non-client frame. A view type, chosen by chevron or tool-box popup, selects each of these.
 * Shadows come in two forms. Kind 1 is the system's drop-shadow class style, set in CreateParams.
 * Kinds 2 and 3 build a TShadows object when PopupShown arrives; it is rebuilt when the window
 * moves or resizes and dropped when it hides. A theme notice refreshes the colour and frame,
 * relays out and redraws, then rebuilds the shadows through PopupShown. The themed root item
 * creates these windows and, for overlapping themes, refines the base popup position; the themed
 * popup menu builds that root item.
 */
#include "controls/toolbar/themed/themedpopup_win.h"

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/popups/barpopupanim_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themedview_win.h"
#include "controls/toolbar/themed/viewtype.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/classinfo.h"
#include "runtime/os/windows_version_win.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// Returns null when there is no view or its window is not a TBarViewWindow.
gui::TWinControl* WindowControlOf(const TBarView* view) {
    if (view == nullptr) return nullptr;
    auto* window = dynamic_cast<const TBarViewWindow*>(view->Window());
    return window != nullptr ? &window->Control() : nullptr;
}

// Whether the viewer is a themed item's, whose outline the popup joins.
bool IsThemedItemViewer(const TBarItemViewer* viewer) {
    return dynamic_cast<const TBarXItemViewer*>(viewer) != nullptr;
}

// Whether the item shows its submenu as a tool box.
bool IsToolBoxItem(const TBarCustomItem* item) {
    auto* themed = dynamic_cast<const TBarXCustomItem*>(item);
    return themed != nullptr && themed->ToolBoxPopup();
}

// Kind 3 shadows are made only when this holds.
bool NtAtLeast5() {
    return runtime::os::WindowsVersion().NtAtLeast(5, 0);
}

}  // namespace

// A function-local static, built once on first use. WMNCPaint obtains its window DC through the
// GetWindowDC it holds.
TBarXPopupSystem& XPopupSystem() {
    static TBarXPopupSystem system{::GetWindowDC};
    return system;
}

// ---- window ---------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXPopupWindow, TBarPopupWindow)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarXChevronPopupWindow, TBarXPopupWindow)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarXPopupWindow)
GUI_MESSAGE(PopupShowNotify, PopupShown)
GUI_MESSAGE(WM_WINDOWPOSCHANGED, WMWindowPosChanged)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(kMsgGetViewType, ViewTypeQuery)
GUI_MESSAGE(kMsgComponentThemeNotice, ThemeNotice)
GUI_END_MESSAGE_MAP

TBarXPopupWindow::TBarXPopupWindow(runtime::TComponent* owner, TBarView* parentView,
                                   TBarCustomItem* item, bool customizing)
    : TBarPopupWindow(owner, parentView, item, customizing, MakePopupViewOf<TBarXPopupView>) {
    // Paired with RemoveThemeNotification in the destructor. The colour is set now so the first
    // erase already has the theme's fill.
    AddThemeNotification(this);
    UpdatePopupColor();
}

TBarXPopupWindow::~TBarXPopupWindow() {
    // Shadows go before the notification is removed.
    DestroyShadows();
    RemoveThemeNotification(this);
}

// View() is non-const, hence the const_cast. Only the chevron flag and the parent item's tool-box
// setting decide the type.
int32_t TBarXPopupWindow::ViewType() const {
    auto& self = const_cast<TBarXPopupWindow&>(*this);
    return PopupViewType({dynamic_cast<const TBarXChevronPopupWindow*>(this) != nullptr,
                          IsToolBoxItem(self.View().ParentItem())});
}

// List popups are the only type drawn without shadows.
bool TBarXPopupWindow::WantsShadows() const {
    return ViewType() != vtListPopup;
}

// Without a theme the base window's frame size applies.
gui::TSize TBarXPopupWindow::NonClientSize() const {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return TBarPopupWindow::NonClientSize();
    const gui::TPoint border = theme->GetViewBorderSize(ViewType());
    return {border.X, border.Y};
}

void TBarXPopupWindow::UpdatePopupColor() {
    if (TBarXTheme* theme = CurrentTheme()) SetColor(theme->GetViewFillColor(ViewType()));
}

void TBarXPopupWindow::CreateParams(gui::TCreateParams& params) {
    TBarPopupWindow::CreateParams(params);
    // Both styles are cleared first, so a class style is only present when the branch below adds
    // it.
    params.WindowClass.style &= ~(CS_DROPSHADOW | CS_DBLCLKS);
    TBarXTheme* theme = CurrentTheme();
    if (WantsShadows() && theme != nullptr && theme->GetShadowKind() == 1 && IsXPOrLater()) {
        // The system's shadow is a class style: shadowed popups get a class
        // of their own.
        params.WindowClass.style |= CS_DROPSHADOW;
        // Shadowed windows register under a class name with an extra "S", keeping them apart from
        // unshadowed ones of the same class.
        params.WinClassName += u"S";
    }
}

// Returns the open viewer's bounds in screen coordinates. The result is empty without a parent
// viewer or allocated window, when the viewer is neither themed nor a chevron's, or when toolbar
// style is required and missing.
gui::TRect TBarXPopupWindow::ParentViewerRect(bool needToolbarStyle) const {
    auto& self = const_cast<TBarXPopupWindow&>(*this);
    TBarView* parent = self.View().ParentView();
    TBarItemViewer* viewer = parent != nullptr ? parent->OpenViewer() : nullptr;
    gui::TWinControl* control = WindowControlOf(parent);
    if (viewer == nullptr || control == nullptr || !control->HandleAllocated()) return {};
    const bool chevron = dynamic_cast<const TBarXChevronPopupWindow*>(this) != nullptr;
    if (!IsThemedItemViewer(viewer) && !chevron) return {};
    if (needToolbarStyle && !viewer->UsesToolbarStyle()) return {};
    const gui::TPoint origin = control->ClientToScreen({0, 0});
    return viewer->BoundsRect.Offset(origin.X, origin.Y);
}

void TBarXPopupWindow::CreateShadows() {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr || !HandleAllocated()) return;
    const int kind = theme->GetShadowKind();
    // Kind 3 needs NT 5.0 or later; earlier systems get no shadow at all.
    if (kind == 3 && !NtAtLeast5()) return;
    gui::TRect item;
    // Only kind 2 cuts out the parent item's rect. It stays empty for popups opened from a popup
    // menu, unless this is a chevron popup.
    if (kind == 2) {
        const bool chevron = dynamic_cast<const TBarXChevronPopupWindow*>(this) != nullptr;
        TBarView* parent = View().ParentView();
        gui::TWinControl* control = WindowControlOf(parent);
        const bool fromMenu =
            control != nullptr && ViewKindOf(GetWinViewType(*control)) == ViewKindOf(vtPopupMenu);
        if (chevron || !fromMenu) item = ParentViewerRect(false);
    }
    RECT bounds;
    GetWindowRect(WindowHandle(), &bounds);
    // The window rect is in screen coordinates, like the parent item rect.
    shadows_ = std::make_unique<TShadows>(item, ThemeEnv().LowColorDisplay, kPopupShadowOpacity,
                                          kPopupShadowSize, gui::ToTRect(bounds));
    shadows_->Show(WindowHandle());
}

void TBarXPopupWindow::DestroyShadows() {
    shadows_.reset();
}

void TBarXPopupWindow::PopupShown(gui::TMessage& msg) {
    msg.Result = 0;
    // Only notices with WParam 2 or 3 act. ThemeNotice sends 3.
    if (msg.WParam != 2 && msg.WParam != 3) return;
    if (ComponentState().Contains(runtime::csDestroying) || !HandleAllocated()) return;
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr || !WantsShadows()) return;
    const int kind = theme->GetShadowKind();
    // Kind 1 shadows come from the class style, so only kinds 2 and 3 build a TShadows here.
    if (kind == 2 || kind == 3) CreateShadows();
}

void TBarXPopupWindow::WMWindowPosChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(msg.LParam);
    if (shadows_ == nullptr) return;
    // Hidden, the popup leaves no shadow behind.
    if ((pos->flags & SWP_HIDEWINDOW) != 0) {
        DestroyShadows();
        return;
    }
    // Showing is left to PopupShown, which creates the shadows.
    if ((pos->flags & SWP_SHOWWINDOW) != 0) return;
    // A change that neither moves nor resizes keeps the shadows as they are.
    if ((pos->flags & SWP_NOMOVE) != 0 && (pos->flags & SWP_NOSIZE) != 0) return;
    DestroyShadows();
    CreateShadows();
}

void TBarXPopupWindow::PaintBackground(HDC dc, const gui::TRect& paint) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return;
    const gui::TRect client = ClientRect();
    theme->DrawViewBackground(dc, client, client, paint, Color(), ViewType());
}

void TBarXPopupWindow::WMEraseBkgnd(gui::TMessage& msg) {
    // Any popup animation is finished before erasing, and the colour is refreshed in case the
    // theme changed.
    FinishPopupAnimation(WindowHandle());
    UpdatePopupColor();
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    RECT clip;
    // If the clip box fails, the whole client area is painted instead.
    if (GetClipBox(dc, &clip) == ERROR) GetClientRect(WindowHandle(), &clip);
    PaintBackground(dc, gui::ToTRect(clip));
    // A nonzero result tells Windows the background is erased.
    msg.Result = 1;
}

void TBarXPopupWindow::Paint() {
    // The buffer starts in the window's colour; the theme may paint more.
    PaintBackground(Canvas().Handle(), ClientRect());
    TBarPopupWindow::Paint();
}

// Without a theme the base frame is drawn. Otherwise the parent item rect is moved into window
// coordinates, and the interior inside the border is clipped out so only the frame is painted.
void TBarXPopupWindow::PaintPopupNC(HDC dc, const RECT& window) {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) {
        TBarPopupWindow::PaintPopupFrame(dc, window);
        return;
    }
    TPopupFrameState state;
    state.WindowHandle = WindowHandle();
    state.ViewType = ViewType();
    state.BorderSize = theme->GetViewBorderSize(state.ViewType);
    // Only a toolbar-style parent item is passed to the frame drawing.
    gui::TRect item = ParentViewerRect(true);
    if (!item.IsEmpty()) {
        RECT at;
        GetWindowRect(WindowHandle(), &at);
        item = item.Offset(-at.left, -at.top);
    }
    state.ParentItemRect = item;
    gui::TSaveDC saved(dc);
    ExcludeClipRect(dc, window.left + state.BorderSize.X, window.top + state.BorderSize.Y,
                    window.right - state.BorderSize.X, window.bottom - state.BorderSize.Y);
    theme->DrawPopupNonClient(dc, gui::ToTRect(window), state);
}

// The base class's frame request is routed to the themed non-client paint.
void TBarXPopupWindow::PaintPopupFrame(HDC dc, const RECT& bounds) {
    PaintPopupNC(dc, bounds);
}

void TBarXPopupWindow::WMNCPaint(gui::TMessage& msg) {
    msg.Result = 0;
    HWND window = WindowHandle();
    // Without a device context there is nothing to paint the frame on; the
    // next WM_NCPAINT paints it.
    const gui::TWindowDC windowDC =
        gui::TWindowDC::Adopt(window, XPopupSystem().GetWindowDC(window));
    HDC dc = windowDC.Get();
    if (dc == nullptr) return;
    // WParam carries the update region of WM_NCPAINT.
    ClipToNonClientUpdate(window, dc, reinterpret_cast<HRGN>(msg.WParam));
    RECT r;
    GetWindowRect(window, &r);
    // Window coordinates: the rect starts at 0, 0, matching the window DC.
    OffsetRect(&r, -r.left, -r.top);
    PaintPopupNC(dc, r);
}

void TBarXPopupWindow::ViewTypeQuery(gui::TMessage& msg) {
    msg.Result = ViewType();
}

void TBarXPopupWindow::ThemeNotice(gui::TMessage& msg) {
    // Only theme notice 3 is handled, and only once the window exists.
    if (msg.WParam != 3 || !HandleAllocated()) return;
    HWND window = WindowHandle();
    UpdatePopupColor();
    // The new theme's frame may be of another width.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    View().Relayout();
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    DestroyShadows();
    // The shadows are rebuilt for the new theme through the same path as a shown popup, and only
    // while the window is visible.
    gui::TMessage shown{PopupShowNotify, 3, 0, 0};
    if (IsWindowVisible(window)) PopupShown(shown);
}

// ---- popup menu -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXRootItem, TBarRootItem)
RUNTIME_END_CLASS

std::unique_ptr<TBarPopupWindow> TBarXRootItem::NewPopupWindow(TBarView* parentView,
                                                               TBarCustomItem* viewItem,
                                                               bool customizing) {
    // The window is created without an owner.
    return std::make_unique<TBarXPopupWindow>(nullptr, parentView, viewItem, customizing);
}

// The base position comes first. Overlapping themes then adjust from it, and the result is
// leftward if either step placed the popup leftward.
bool TBarXRootItem::PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    bool leftward = TBarRootItem::PopupPosition(parent, p);
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr || !theme->GetMetricBool(tmbOverlapParentItem)) return leftward;
    // The overlap starts from the place the plain popup took.
    leftward = ThemedPopupPosition(parent, p, false) || leftward;
    // A popup menu that joins its point opens silently.
    p.PlayPopupSound = false;
    return leftward;
}

RUNTIME_BEGIN_CLASS(TBarXPopupMenu, TBarPopupMenu)
RUNTIME_END_CLASS

TBarXPopupMenu::TBarXPopupMenu(runtime::TComponent* owner)
    : TBarPopupMenu(owner, [](TBarPopupMenu& menu) -> TBarCustomItem& {
          // The menu's root item is a TBarXRootItem, so its popups are themed windows.
          return runtime::NewComponent<TBarXRootItem>(menu);
      }) {}

void TBarXPopupMenu::ThemedMessage(TThemeNotice& message) {
    // Only the view-type query is answered, with vtPopupMenu; other notices are ignored.
    if (message.Msg == kMsgGetViewType) message.Result = vtPopupMenu;
}

void RegisterThemedPopupClasses() {
    runtime::RegisterClassInfo<TBarXPopupMenu>();
    runtime::RegisterClassInfo<TBarXRootItem>();
}

}  // namespace toolbar
