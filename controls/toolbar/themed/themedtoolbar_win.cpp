/*
 * Implements the themed tool bar, its view and its floating host: colours, margins and frames come
 * from CurrentTheme(), and each painting or measuring path falls back to the plain base class when
 * no theme is current. A bar's background is painted by PaintBackground from both WM_ERASEBKGND
 * and Paint. Its docked frame is described by GetToolbarFrameState and drawn by the theme in
 * PaintNonClient. The bar hands its snap distance to a themed floating host through
 * SetSnapDistance and SetParent, and the host uses it in WMWindowPosChanging. Theme notices
 * bracket view updates with BeginUpdate and EndUpdate, then refresh the colour, the frame and the
 * layout.
 */
#include "controls/toolbar/themed/themedtoolbar_win.h"

#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/docknc.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/popups/barviewwindow_win.h"
#include "controls/toolbar/themed/themeddock_win.h"
#include "controls/toolbar/themed/themeditem_win.h"
#include "controls/toolbar/themed/themedparent_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// A themed dock that paints its background through the tool bars on it.
bool DockShowsThrough(const TBarDock* dock) {
    // A null dock gives false; the dock must both use a background and extend it onto its tool
    // bars.
    return dock != nullptr && dock->UsingBackground() && dock->BackgroundOnToolbars();
}

// A docked bar that follows the theme colour, under a theme that does not fill with that colour,
// lets what lies behind it show instead; both paint paths then use clNone.
bool DockedWithThemeColour(const TBarXToolbar& bar, TBarXTheme& theme) {
    return bar.Docked() && bar.UseThemeColor() && !theme.GetMetricBool(tmbFillThemeColor);
}

}  // namespace

// ---- view -------------------------------------------------------------------------------

gui::TRect TBarXToolbarView::LayoutMargins(TBarOrientation orientation) const {
    TBarXTheme* theme = CurrentTheme();
    // Without a theme the plain view's margins apply.
    if (theme == nullptr) return TBarToolbarView::LayoutMargins(orientation);
    auto* themed = dynamic_cast<TBarXToolbar*>(&Toolbar());
    // A themed bar answers its own view type directly; any other bar is asked through
    // GetWinViewType.
    int32_t viewType = themed != nullptr ? themed->ViewType() : GetWinViewType(Toolbar());
    const int viewClass = ViewClassOf(viewType);
    // For view classes 1 and 4 the floating bit follows the orientation being laid out rather than
    // the bar's current state.
    if (viewClass == 1 || viewClass == 4)
        viewType = orientation == boFloating ? viewType | vtFloating : viewType & ~vtFloating;
    const TEdgeMargins m = theme->GetViewInnerMargins(viewType);
    // The theme's edge margins are reordered into a rectangle as left, top, right, bottom.
    return {m.LeftWidth, m.TopHeight, m.RightWidth, m.BottomHeight};
}

// ---- floating host ----------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXFloatingWindowParent, TBarFloatingWindowParent)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarXFloatingWindowParent)
GUI_MESSAGE(WM_WINDOWPOSCHANGING, WMWindowPosChanging)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_NCMOUSEMOVE, WMNCMouseMove)
GUI_MESSAGE(WM_NCMOUSELEAVE, WMNCMouseLeave)
GUI_MESSAGE(gui::CM_MOUSELEAVE, CMMouseLeave)
GUI_MESSAGE(kMsgGetViewType, ViewTypeQuery)
GUI_END_MESSAGE_MAP

TBarXFloatingWindowParent::TBarXFloatingWindowParent(runtime::TComponent* owner)
    : TBarFloatingWindowParent(owner) {}

void TBarXFloatingWindowParent::WMWindowPosChanging(gui::TMessage& msg) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(msg.LParam);
    // Snapping runs only for a positive distance, an existing window and a change that moves the
    // window.
    if (snapDistance_ > 0 && HandleAllocated() && (pos->flags & SWP_NOMOVE) == 0) {
        RECT now;
        GetWindowRect(WindowHandle(), &now);
        // A change without SWP_NOSIZE that keeps the current size still counts as a move.
        const bool sizing = (pos->flags & SWP_NOSIZE) == 0 &&
                            (pos->cx != now.right - now.left || pos->cy != now.bottom - now.top);
        // Under SWP_NOSIZE the cx and cy fields carry no size, so the current window size is used.
        const int width = (pos->flags & SWP_NOSIZE) != 0 ? now.right - now.left : pos->cx;
        const int height = (pos->flags & SWP_NOSIZE) != 0 ? now.bottom - now.top : pos->cy;
        // The work area of the form the tool bar belongs to.
        HWND anchor = ParentForm() != nullptr && ParentForm()->HandleAllocated()
                          ? ParentForm()->WindowHandle()
                          : WindowHandle();
        MONITORINFO info{};
        info.cbSize = sizeof info;
        // If the monitor info cannot be read, the requested position is left as it is.
        if (GetMonitorInfoW(MonitorFromWindow(anchor, MONITOR_DEFAULTTONEAREST), &info)) {
            // The sizing flag lets SnapToWorkArea tell a resize from a move; the test expects a
            // resize not to snap.
            const gui::TPoint at = SnapToWorkArea({pos->x, pos->y, width, height},
                                                  gui::ToTRect(info.rcWork), snapDistance_, sizing);
            pos->x = at.X;
            pos->y = at.Y;
        }
    }
    // The base handler runs after the adjustment, so it sees the snapped position.
    GUI_INHERITED(msg);
}

void TBarXFloatingWindowParent::WMEraseBkgnd(gui::TMessage& msg) {
    // A nonzero result reports the background as erased without filling it; the frame and the tool
    // bar paint the whole window.
    msg.Result = 1;
}

void TBarXFloatingWindowParent::SetCloseHot(bool value) {
    // Skipping an unchanged value avoids repainting the frame on every mouse move.
    if (closeHot_ == value) return;
    closeHot_ = value;
    // Only the close button part of the frame is repainted, and only while the window is visible.
    if (HandleAllocated() && IsWindowVisible(WindowHandle()))
        RedrawFloatingNC(kFloatingCloseButton);
}

void TBarXFloatingWindowParent::WMNCMouseMove(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Leave tracking is requested again on each move so that WM_NCMOUSELEAVE arrives once the
    // pointer leaves the frame.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, WindowHandle(), 0};
    TrackMouseEvent(&track);
    // For WM_NCMOUSEMOVE the WParam carries the hit-test code.
    SetCloseHot(static_cast<LRESULT>(msg.WParam) == kHitCloseButton);
}

void TBarXFloatingWindowParent::WMNCMouseLeave(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // While this window holds the mouse capture the close button keeps its hot state.
    if (GetCapture() != WindowHandle()) SetCloseHot(false);
}

void TBarXFloatingWindowParent::CMMouseLeave(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    SetCloseHot(false);
}

void TBarXFloatingWindowParent::ViewTypeQuery(gui::TMessage& msg) {
    // A host without a docked window answers 0.
    msg.Result = DockableWindow() != nullptr ? GetWinViewType(*DockableWindow()) : 0;
}

void TBarXFloatingWindowParent::PaintFloatingNC(HDC dc, unsigned parts) {
    TBarXTheme* theme = CurrentTheme();
    auto* bar = dynamic_cast<TBarXToolbar*>(DockableWindow());
    // Only a themed bar under a current theme gets the themed frame; every other case gets the
    // plain frame.
    if (theme == nullptr || bar == nullptr) {
        TBarFloatingWindowParent::PaintFloatingNC(dc, parts);
        return;
    }
    RECT window;
    GetWindowRect(WindowHandle(), &window);
    // The window rectangle is moved to the origin because a window DC is addressed from the
    // window's top-left corner.
    OffsetRect(&window, -window.left, -window.top);
    gui::TSaveDC saved(dc);
    IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
    TFloatingFrameState state;
    state.WindowHandle = WindowHandle();
    state.ToolbarHandle = bar->HandleAllocated() ? bar->WindowHandle() : nullptr;
    state.ViewType = GetWinViewType(*bar);
    state.ClientWidth = ClientWidth();
    state.ClientHeight = ClientHeight();
    state.ShowCaption = bar->ShowCaption();
    const gui::TSize border = bar->GetFloatingBorderSize();
    state.BorderSize = {border.Width, border.Height};
    if (bar->CloseButton() && bar->ShowCaption())
        state.CloseButtonState = ClosePushed() ? 5 : closeHot_ ? 3 : 1;
    state.RedrawParts = static_cast<int32_t>(parts);
    state.Caption = HostCaption().c_str();
    state.Color = bar->Color();
    state.Active = !bar->InactiveCaption();
    theme->DrawFloatingFrame(dc, gui::ToTRect(window), state);
}

// ---- tool bar ---------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXToolbar, TBarToolbar)
RUNTIME_PROPERTY(Color, Color, SetColor)
    .Default(gui::clBtnFace)
    .Stored(&TBarXToolbar::IsColorStored);
RUNTIME_PROPERTY(ItemTransparency, ItemTransparency, SetItemTransparency).Default(itAuto);
RUNTIME_PROPERTY(SnapDistance, SnapDistance, SetSnapDistance).Default(0);
RUNTIME_PROPERTY(UseThemeColor, UseThemeColor, SetUseThemeColor).Default(true);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarXToolbar)
GUI_MESSAGE(kMsgComponentThemeNotice, ThemeNotice)
GUI_MESSAGE(kMsgGetViewType, ViewTypeQuery)
GUI_MESSAGE(gui::CM_COLORCHANGED, CMColorChanged)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_END_MESSAGE_MAP

TBarXToolbar::TBarXToolbar(runtime::TComponent* owner) : TBarToolbar(owner) {
    // The chevron and the view factory are replaced so the bar's view is a TBarXToolbarView with
    // the theme's margins.
    ReplaceChevronAndView(
        runtime::NewComponent<TBarXChevronItem>(*this),
        [](TBarCustomToolbar& bar, IBarViewWindow* window) -> std::unique_ptr<TBarToolbarView> {
            return std::make_unique<TBarXToolbarView>(nullptr, bar, window);
        });
    // The bar is registered for theme notices here and removed again in the destructor.
    AddThemeNotification(this);
    gui::TControlStyle style = ControlStyle();
    // The bar is not opaque because the parent's background may be painted through it.
    style.Exclude(gui::csOpaque);
    SetControlStyle(style);
    SetDblClickUndock(false);
    SetParentBackground(false);
    SetParentColor(false);
    // The theme's fill colour is taken straight away when a theme is current.
    UpdateThemeColor();
}

TBarXToolbar::~TBarXToolbar() {
    RemoveThemeNotification(this);
}

void TBarXToolbar::SetItemTransparency(TBarXItemTransparency value) {
    if (itemTransparency_ == value) return;
    itemTransparency_ = value;
    // Item transparency feeds ViewType, so the bar repaints.
    Invalidate();
}

void TBarXToolbar::SetSnapDistance(int value) {
    // Negative values clamp to 0, which turns snapping off; a themed host the bar is already
    // floating in gets the value at once.
    snapDistance_ = value < 0 ? 0 : value;
    if (auto* host = dynamic_cast<TBarXFloatingWindowParent*>(FloatingHost()))
        host->SetSnapDistance(snapDistance_);
}

void TBarXToolbar::SetUseThemeColor(bool value) {
    if (useThemeColor_ == value) return;
    useThemeColor_ = value;
    // Turning the option on pulls the theme colour at once; turning it off keeps whatever colour
    // the bar has.
    UpdateThemeColor();
    Invalidate();
}

int32_t TBarXToolbar::ViewType() const {
    // Resizing is a floating host's: a docked bar is sized by its dock.
    return ToolbarViewType(
        {MenuBar(), Docked(), Floating(), Floating() && Resizable(), itemTransparency_});
}

void TBarXToolbar::UpdateThemeColor() {
    TBarXTheme* theme = CurrentTheme();
    // Nothing changes while the bar keeps its own colour or no theme is current.
    if (!useThemeColor_ || theme == nullptr) return;
    // CMColorChanged returns early while colorFromTheme_ is set, so a colour set along this path
    // leaves UseThemeColor on.
    SetThemeColor(*this, colorFromTheme_, theme->GetViewFillColor(ViewType()));
}

TToolbarFrameState TBarXToolbar::GetToolbarFrameState() {
    TToolbarFrameState state;
    TBarDock* dock = CurrentDock();
    // An undocked or dock-less bar gets a default frame state.
    if (!Docked() || dock == nullptr) return state;
    // The colour is refreshed before the state that carries it is built.
    UpdateThemeColor();
    state.WindowHandle = HandleAllocated() ? WindowHandle() : nullptr;
    state.ViewType = GetWinViewType(*this);
    state.IsVertical = dock->Vertical();
    state.AllowDrag = dock->AllowsDrag(this);
    state.BorderStyle = BorderStyle() == gui::bsSingle ? 1 : 0;
    if (TBarXTheme* theme = CurrentTheme())
        state.BorderSize = theme->GetViewBorderSize(state.ViewType);
    state.ClientWidth = ClientWidth();
    state.ClientHeight = ClientHeight();
    switch (DragHandleStyle()) {
        case TBarDragHandleStyle::dhNone:
            state.DragHandleStyle = dhsNone;
            break;
        case TBarDragHandleStyle::dhSingle:
            state.DragHandleStyle = dhsSingle;
            break;
        // Every drag handle style other than none and single maps to double.
        default:
            state.DragHandleStyle = dhsDouble;
            break;
    }
    // A close button is shown in the docked frame only when the dock allows dragging.
    if (state.AllowDrag && CloseButtonWhenDocked()) state.CloseButtonState = 1;
    // clDefault tells the theme to use its own colour.
    state.Color = useThemeColor_ ? gui::clDefault : Color();
    return state;
}

void TBarXToolbar::SetParent(gui::TWinControl* parent) {
    TBarToolbar::SetParent(parent);
    // A themed host set as parent later than SetSnapDistance still receives the distance.
    if (auto* host = dynamic_cast<TBarXFloatingWindowParent*>(parent))
        host->SetSnapDistance(snapDistance_);
}

gui::TSize TBarXToolbar::GetFloatingBorderSize() const {
    TBarXTheme* theme = CurrentTheme();
    if (theme == nullptr) return TBarToolbar::GetFloatingBorderSize();
    // The floating bit is always set here, because this border belongs to the floating frame
    // whatever the bar's current state.
    const gui::TPoint size = theme->GetViewBorderSize(ViewType() | vtFloating);
    return {size.X, size.Y};
}

const runtime::TClassInfo& TBarXToolbar::GetFloatingWindowParentClass() const {
    // The test expects a floating themed bar's host to be a TBarXFloatingWindowParent.
    return TBarXFloatingWindowParent::StaticClassInfo();
}

void TBarXToolbar::ThemeNotice(gui::TMessage& msg) {
    // WParam 1 suspends view updates, 3 resumes them and refreshes colour, frame and layout, 4 and
    // 5 repaint menu bars only, and any other value is ignored.
    switch (msg.WParam) {
        case 1:
            View().BeginUpdate();
            break;
        case 3: {
            View().EndUpdate();
            UpdateThemeColor();
            HWND frame = nullptr;
            // A floating bar's frame belongs to its host window, so the host gets the frame
            // change.
            if (Floating() && FloatingHost() != nullptr && FloatingHost()->HandleAllocated())
                frame = FloatingHost()->WindowHandle();
            else if (HandleAllocated())
                frame = WindowHandle();
            if (frame != nullptr)
                SetWindowPos(
                    frame, nullptr, 0, 0, 0, 0,
                    SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            Invalidate();
            Arrange();
            break;
        }
        case 4:
        case 5:
            if (MenuBar()) Invalidate();
            break;
        default:
            break;
    }
}

void TBarXToolbar::ViewTypeQuery(gui::TMessage& msg) {
    msg.Result = ViewType();
}

void TBarXToolbar::CMColorChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Colour changes made while the theme sets the colour are ignored here.
    if (colorFromTheme_) return;
    // A colour of its own: the theme no longer decides it.
    useThemeColor_ = false;
    // RDW_FRAME also repaints the docked frame, whose state carries this colour.
    if (Docked() && HandleAllocated())
        RedrawWindow(WindowHandle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

void TBarXToolbar::PaintBackground(HDC dc) {
    TBarXTheme* theme = CurrentTheme();
    const gui::TRect client = ClientRect();
    // Without a theme the client area is filled with the bar's Color.
    if (theme == nullptr) {
        gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(Color())));
        const RECT all = gui::ToRECT(client);
        FillRect(dc, &all, brush.Get());
        return;
    }
    UpdateThemeColor();
    TColor colour = useThemeColor_ ? gui::clDefault : Color();
    TBarDock* dock = Docked() ? CurrentDock() : nullptr;
    // Unless the theme fills with its own colour, the parent's background goes down first; clNone
    // then lets it show through the theme's drawing.
    if (!theme->GetMetricBool(tmbFillThemeColor)) {
        if (DockShowsThrough(dock) || DockedWithThemeColour(*this, *theme)) colour = gui::clNone;
        PaintParentBackground(*this, dc, client);
    }
    gui::TRect dockRect;
    // The dock's client rectangle is moved into the bar's client coordinates, e.g. dock origin
    // (0,60) and bar origin (10,62) give dx -10 and dy -2, so dock (0,0,500,30) becomes
    // (-10,-2,490,28).
    if (dock != nullptr) {
        const gui::TPoint origin = ClientOrigin();
        const gui::TPoint dockOrigin = dock->ClientOrigin();
        const gui::TRect d = dock->ClientRect();
        const int dx = dockOrigin.X - origin.X;
        const int dy = dockOrigin.Y - origin.Y;
        dockRect = {d.Left + dx, d.Top + dy, d.Right + dx, d.Bottom + dy};
    }
    // A bar with no dock passes an empty dock rectangle.
    theme->DrawViewBackground(dc, dockRect, client, client, colour, ViewType());
}

void TBarXToolbar::WMEraseBkgnd(gui::TMessage& msg) {
    // For WM_ERASEBKGND the WParam carries the device context.
    PaintBackground(reinterpret_cast<HDC>(msg.WParam));
    msg.Result = 1;
}

void TBarXToolbar::Paint() {
    PaintBackground(Canvas().Handle());
    // The layout is ensured before drawing, so items are drawn where the view has placed them.
    View().EnsureLayout();
    DrawViewers(View(), Canvas());
}

void TBarXToolbar::PaintNonClient(HDC dc) {
    TBarXTheme* theme = CurrentTheme();
    // The themed frame needs a theme, a dock and a window handle; otherwise the plain frame is
    // drawn.
    if (theme == nullptr || !Docked() || CurrentDock() == nullptr || !HandleAllocated()) {
        TBarToolbar::PaintNonClient(dc);
        return;
    }
    TToolbarFrameState state = GetToolbarFrameState();
    const auto [window, client, offset] = NonClientRects(WindowHandle());
    const gui::TPoint clientOffset{offset.x, offset.y};

    gui::TSaveDC saved(dc);
    // Excluding the client rectangle keeps frame painting out of the area the bar paints itself.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    const bool showThrough =
        DockShowsThrough(CurrentDock()) || DockedWithThemeColour(*this, *theme);
    // The parent's background goes under the frame unless the theme's metric forbids it, but a
    // show-through bar always gets it.
    if (!theme->GetMetricBool(tmbNoNCParentBackground) || showThrough) {
        if (showThrough) state.Color = gui::clNone;
        // The parent's background lies against the client origin.
        gui::TSaveDC aligned(dc);
        // With the viewport at the client offset, the window rectangle is shifted back by that
        // offset, e.g. offset (2,2) turns (0,0,100,30) into (-2,-2,98,28).
        SetViewportOrgEx(dc, clientOffset.X, clientOffset.Y, nullptr);
        const gui::TRect r = gui::ToTRect(window);
        PaintParentBackground(*this, dc,
                              {r.Left - clientOffset.X, r.Top - clientOffset.Y,
                               r.Right - clientOffset.X, r.Bottom - clientOffset.Y});
    }
    theme->DrawToolbarNonClient(dc, gui::ToTRect(window), state);
}

void RegisterThemedBarClasses() {
    // Registration lets layouts find these classes by name, as LayoutsFindTheClasses checks.
    runtime::RegisterClassInfo<TBarXToolbar>();
    runtime::RegisterClassInfo<TBarXDock>();
    runtime::RegisterClassInfo<TBarXFloatingWindowParent>();
}

}  // namespace toolbar
