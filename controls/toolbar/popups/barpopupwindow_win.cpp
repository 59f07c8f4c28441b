/*
 * Implements the popup menu window of the toolbar and the code that opens one. ShowPopup builds a
 * TBarPopupWindow, or the item's own subclass, around a TBarPopupView. It lays out the view within
 * the monitor, works out a position with ProposePopupPosition and the item's PopupPosition, and
 * creates the handle at that place. It then shows the window with an optional sound. Show chooses
 * between a plain show and StartPopupAnimation. Painting, erasing, hiding and destroying the
 * window all finish any running animation. The frame is drawn by PaintPopupFrame, both in
 * WM_NCPAINT and in the WM_PRINT capture the animation uses.
 */
#include "controls/toolbar/popups/barpopupwindow_win.h"

#include <mmsystem.h>

#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/popups/baraccessible_win.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/popups/barpopupanim_win.h"
#include "gui/application.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/messages.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

void PlaySystemSound(const wchar_t* alias) {
    // Plays asynchronously, doesn't cut off a sound already playing, and stays silent when the
    // alias has no sound.
    PlaySoundW(alias, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}

bool SoundEventOn(const char* name) {
    return SoundEventEnabled(name);
}

bool SystemFlag(UINT action) {
    BOOL on = FALSE;
    // Reports false when the query fails as well as when the flag is off.
    return SystemParametersInfoW(action, 0, &on, 0) && on;
}

// Draws a one-pixel ring and shrinks `r` by one on each side, so repeated calls draw nested rings
// inward.
void FillFrame(HDC dc, RECT& r, HBRUSH brush) {
    FrameRect(dc, &r, brush);
    InflateRect(&r, -1, -1);
}

// The menu font of the system.
void AssignMenuFont(gui::TFont& font) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font.SetLogFont(metrics.lfMenuFont);
}

// Returns nullptr when the view's window isn't a TBarViewWindow.
gui::TWinControl* WindowControlOf(TBarView* view) {
    if (view == nullptr) return nullptr;
    auto* window = dynamic_cast<TBarViewWindow*>(view->Window());
    return window != nullptr ? &window->Control() : nullptr;
}

// A submenu a view opened, owned by that view.
class OpenPopupWindow : public IBarOpenPopup {
  public:
    // Owns the window, so dropping this object destroys the popup; Hide only hides it.
    explicit OpenPopupWindow(std::unique_ptr<TBarPopupWindow> window)
        : window_(std::move(window)) {}
    TBarView& PopupView() override { return window_->View(); }
    void Hide() override { window_->SetVisible(false); }

  private:
    std::unique_ptr<TBarPopupWindow> window_;
};

std::unique_ptr<IBarOpenPopup> OpenSubmenuWindow(TBarView& parent, TBarItemViewer& viewer,
                                                 bool selectFirst) {
    TBarPopupRequest request;
    request.ParentView = &parent;
    request.ParentViewer = &viewer;
    request.SelectFirst = selectFirst;
    // A submenu of a toolbar button drops down as a popup and is not opened as a cascading
    // submenu.
    request.AsSubmenu = !parent.IsToolbar();
    return std::make_unique<OpenPopupWindow>(ShowPopup(*viewer.Item(), request));
}

}  // namespace

TBarPopupSystem& PopupSystem() {
    // Created on first use with the system sound functions and shared by the whole process.
    static TBarPopupSystem system{PlaySystemSound, SoundEventOn};
    return system;
}

bool& MenuPopupSoundPlayed() {
    // Process-wide: set by the first popup that plays the menu sound.
    static bool played = false;
    return played;
}

// ---- view -----------------------------------------------------------------------------

TBarPopupView::TBarPopupView(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* item,
                             IBarViewWindow* viewWindow, TBarPopupWindow& window, bool customizing)
    : TBarView(owner, parentView, item, viewWindow, false, customizing, false), popup_(window) {}

// Keeps the left and top and adds the frame on both sides. For example, a 3×2 frame around 100×50
// of content gives 106×54.
void TBarPopupView::FitWindow(int width, int height) {
    const gui::TSize frame = popup_.NonClientSize();
    popup_.SetBounds(popup_.Left(), popup_.Top(), width + 2 * frame.Width,
                     height + 2 * frame.Height);
}

// ---- window ---------------------------------------------------------------------------

GUI_BEGIN_MESSAGE_MAP(TBarPopupWindow)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_PAINT, WMPaint)
GUI_MESSAGE(WM_PRINT, WMPrint)
GUI_MESSAGE(WM_CLOSE, WMClose)
GUI_MESSAGE(WM_GETOBJECT, WMGetObject)
GUI_MESSAGE(gui::CM_HINTSHOW, CMHintShow)
GUI_MESSAGE(AnimationStepMessage, AnimationStep)
GUI_MESSAGE(AnimationEndedMessage, AnimationEnded)
GUI_END_MESSAGE_MAP

RUNTIME_BEGIN_CLASS(TBarPopupWindow, gui::TCustomControl)
RUNTIME_END_CLASS

TBarPopupWindow::TBarPopupWindow(runtime::TComponent* owner, TBarView* parentView,
                                 TBarCustomItem* item, bool customizing)
    : TBarPopupWindow(owner, parentView, item, customizing, MakePopupViewOf<TBarPopupView>) {}

TBarPopupWindow::TBarPopupWindow(runtime::TComponent* owner, TBarView* parentView,
                                 TBarCustomItem* item, bool customizing,
                                 TBarPopupViewMaker makeView)
    : gui::TCustomControl(owner), parentView_(parentView) {
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    // Dropping csCaptureMouse keeps a click from capturing the mouse to the popup.
    SetControlStyle(ControlStyle() - gui::TControlStyle{gui::csCaptureMouse});
    SetShowHint(true);
    SetColor(gui::clMenu);
    view_ = makeView(parentView, item, &viewWindow_, *this, customizing);
    view_->SetTrackingFlag(tsTracking, true);
    // The font comes from the opener's view font, else from MenuFont(), else from the system menu
    // font.
    if (auto* opener = parentView != nullptr
                           ? dynamic_cast<const TBarViewWindow*>(parentView->Window())
                           : nullptr)
        Font()->Assign(&opener->ViewFont());
    else if (const gui::TFont* menu = MenuFont())
        Font()->Assign(menu);
    else
        AssignMenuFont(*Font());
    if (parentView != nullptr) {
        // A submenu copies whether its parent hides accelerators. A context menu starts hidden,
        // and CreateWnd may turn that over.
        view_->SetViewStyle((view_->ViewStyle() & ~vsHiddenAccels) |
                            (parentView->ViewStyle() & vsHiddenAccels));
        view_->SetTrackingFlag(tsAccelsVisible, parentView->HasTrackingFlag(tsAccelsVisible));
    } else {
        view_->SetViewStyle(view_->ViewStyle() | vsHiddenAccels);
    }
    SetParentWindow(gui::Application != nullptr && gui::Application->Handle() != nullptr
                        ? gui::Application->Handle()
                        : GetDesktopWindow());
}

// Submenus close first, and the parent is told while view_ still exists. The handle goes before
// view_, because DestroyWnd and message handlers use view_.
TBarPopupWindow::~TBarPopupWindow() {
    if (view_ != nullptr) view_->CloseSubmenu();
    if (parentView_ != nullptr && view_ != nullptr) parentView_->ChildPopupClosing(view_.get());
    if (HandleAllocated()) DestroyHandle();
    view_.reset();
}

void TBarPopupWindow::CreateParams(gui::TCreateParams& params) {
    gui::TCustomControl::CreateParams(params);
    // A top-level popup, not a child, so it can extend beyond any parent's area.
    params.Style = (params.Style & ~(WS_CHILD | WS_TABSTOP | WS_GROUP)) | WS_POPUP;
    // Stays above other windows; the tool-window style keeps it off the taskbar.
    params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS;
    if (IsXPOrLater()) params.WindowClass.style |= CS_DROPSHADOW;
}

void TBarPopupWindow::CreateWnd() {
    gui::TCustomControl::CreateWnd();
    // Only a context menu does this, and only once, even if the handle is recreated.
    if (parentView_ != nullptr || cuesInitialised_) return;
    // A context menu starts with the keyboard cues the system would give a
    // new window: the underlines show when the cues are on.
    cuesInitialised_ = true;
    HWND window = WindowHandle();
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    const LRESULT state = SendMessageW(window, WM_QUERYUISTATE, 0, 0);
    view_->SetAccelsVisible((state & UISF_HIDEACCEL) == 0);
}

void TBarPopupWindow::DestroyWnd() {
    // The animation must end while the handle is valid, because Restore changes the window's style
    // or region and draws into it.
    if (HandleAllocated()) FinishPopupAnimation(WindowHandle());
    if (view_ != nullptr) view_->StopAllTimers();
    if (HandleAllocated())
        NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPEND, WindowHandle(), OBJID_CLIENT, CHILDID_SELF);
    gui::TCustomControl::DestroyWnd();
}

// Without a handle there is nothing to show, so only the base bookkeeping runs.
void TBarPopupWindow::VisibleChanged() {
    if (!HandleAllocated()) {
        gui::TControl::VisibleChanged();
        return;
    }
    Show(Visible());
    gui::TControl::VisibleChanged();
}

void TBarPopupWindow::Show(bool visible) {
    HWND window = WindowHandle();
    // Animates only a window becoming visible that isn't already visible, has no selected item and
    // isn't reopened after a child closed, and only when system menu animation is on.
    const bool animate = (parentView_ == nullptr || !parentView_->HasTrackingFlag(tsChildClosed)) &&
                         visible && view_->Selected() == nullptr && !IsWindowVisible(window) &&
                         SystemFlag(SPI_GETMENUANIMATION);
    if (animate) {
        const bool fade = SystemFlag(SPI_GETMENUFADE);
        // A slide needs a direction. The window's PopupShowNotify handler for 1 can veto the
        // animation by returning non-zero. The animation shows the window itself, hence the
        // return.
        if ((fade || AnimationDirection != 0) && SendMessageW(window, PopupShowNotify, 1, 0) == 0) {
            StartPopupAnimation(window, fade, AnimationDirection);
            return;
        }
    }
    // Hiding ends any animation first, so no later step draws into a hidden window.
    if (!visible) FinishPopupAnimation(window);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // Code 3 follows a plain show; code 2 is posted by AnimationEnded after an animated one.
    if (visible) SendNotifyMessageW(window, PopupShowNotify, 3, 0);
}

void TBarPopupWindow::Paint() {
    if (view_ == nullptr) return;
    DrawViewers(*view_, Canvas(), *Font());
    PaintScrollArrows();
}

// Each arrow is a 3-pixel-tall triangle centred across the client area in a band at the top or
// bottom. The brush and pen selections are undone when the guards go out of scope.
void TBarPopupWindow::PaintScrollArrows() {
    HDC dc = Canvas().Handle();
    const gui::TRect client = ClientRect();
    HBRUSH brush = GetSysColorBrush(COLOR_MENUTEXT);
    const gui::TPenHandle pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_MENUTEXT)));
    const gui::TSelectObject brushIn(dc, brush);
    const gui::TSelectObject penIn(dc, pen.Get());
    // For a client area 0–100 wide, x is 50. The up arrow has its base at y+3 from 47 to 53 and
    // its tip at (50, y).
    auto arrow = [&](int bandTop, bool up) {
        const int x = (client.Left + client.Right) / 2;
        const int y = bandTop + kScrollArrowBand / 2 - 1;
        POINT points[3];
        if (up) {
            points[0] = {x - 3, y + 3};
            points[1] = {x + 3, y + 3};
            points[2] = {x, y};
        } else {
            points[0] = {x - 3, y};
            points[1] = {x + 3, y};
            points[2] = {x, y + 3};
        }
        Polygon(dc, points, 3);
    };
    if (view_->ShowUpArrow()) arrow(client.Top, true);
    if (view_->ShowDownArrow()) arrow(client.Bottom - kScrollArrowBand, false);
}

void TBarPopupWindow::PaintPopupFrame(HDC dc, const RECT& bounds) {
    RECT r = bounds;
    // Flat menus get a shadow ring and two rings of the window colour. Classic menus get a raised
    // edge, which BF_ADJUST takes out of `r`, and then a button-face ring.
    if (FlatMenusEnabled()) {
        FillFrame(dc, r, GetSysColorBrush(COLOR_BTNSHADOW));
        const gui::TBrushHandle inner(CreateSolidBrush(gui::ColorToRGB(Color())));
        FillFrame(dc, r, inner.Get());
        FillFrame(dc, r, inner.Get());
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FillFrame(dc, r, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// A static callback for PrintWindowContents; `self` is the window that asked. The rectangle is
// moved to 0,0 because window-DC coordinates start at the window's corner.
void TBarPopupWindow::PaintFrameOf(HWND window, HDC dc, void* self) {
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    static_cast<TBarPopupWindow*>(self)->PaintPopupFrame(dc, r);
}

void TBarPopupWindow::WMNCCalcSize(gui::TMessage& msg) {
    const gui::TSize frame = NonClientSize();
    RECT* r = reinterpret_cast<RECT*>(msg.LParam);  // the first of NCCALCSIZE_PARAMS too
    // Whatever LParam points to, the frame is taken off each side of the proposed rectangle, and
    // the rest becomes the client area.
    InflateRect(r, -frame.Width, -frame.Height);
    msg.Result = 0;
}

void TBarPopupWindow::WMNCPaint(gui::TMessage& msg) {
    HWND window = WindowHandle();
    const gui::TWindowDC windowDC(window, true);
    HDC dc = windowDC.Get();
    if (dc == nullptr) return;
    // WParam carries the region to update, and painting is clipped to it.
    ClipToNonClientUpdate(window, dc, reinterpret_cast<HRGN>(msg.WParam));
    const gui::TSize frame = NonClientSize();
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    // The client area is cut out, so only the frame is painted.
    ExcludeClipRect(dc, frame.Width, frame.Height, r.right - frame.Width, r.bottom - frame.Height);
    PaintPopupFrame(dc, r);
    msg.Result = 0;
}

void TBarPopupWindow::WMEraseBkgnd(gui::TMessage& msg) {
    // Any real erase or paint ends a running animation first, so normal painting doesn't mix with
    // the animation's alpha or region.
    FinishPopupAnimation(WindowHandle());
    GUI_INHERITED(msg);
}

void TBarPopupWindow::WMPaint(gui::TMessage& msg) {
    FinishPopupAnimation(WindowHandle());
    GUI_INHERITED(msg);
}

void TBarPopupWindow::WMPrint(gui::TMessage& msg) {
    // Serves StartPopupAnimation's capture too; PaintFrameOf draws the frame into the given DC.
    msg.Result = PrintWindowContents(WindowHandle(), reinterpret_cast<HDC>(msg.WParam), msg.LParam,
                                     PaintFrameOf, this);
}

// Close requests are swallowed without the inherited handler, so WM_CLOSE doesn't close the popup.
void TBarPopupWindow::WMClose(gui::TMessage&) {}

void TBarPopupWindow::WMGetObject(gui::TMessage& msg) {
    LRESULT result = 0;
    // The view answers accessibility queries it knows; anything else goes to the default handling.
    if (view_ != nullptr && HandleViewGetObject(*view_, msg.WParam, msg.LParam, result)) {
        msg.Result = result;
        return;
    }
    GUI_INHERITED(msg);
}

void TBarPopupWindow::CMHintShow(gui::TMessage& msg) {
    auto* info = reinterpret_cast<gui::THintInfo*>(msg.LParam);
    // Cleared first, so an unselected popup shows no hint.
    info->HintStr.clear();
    TBarItemViewer* selected = view_ != nullptr ? view_->Selected() : nullptr;
    if (selected == nullptr) return;
    // The hint's area is the selected viewer, so moving off it ends that hint.
    info->CursorRect = selected->BoundsRect;
    const bool shortCuts = gui::Application != nullptr && gui::Application->HintShortCuts;
    HandOverBarHint(*info, selected->HintText(shortCuts));
}

void TBarPopupWindow::AnimationStep(gui::TMessage& msg) {
    PopupAnimationStep(WindowHandle(), msg.LParam);
}

void TBarPopupWindow::AnimationEnded(gui::TMessage&) {
    // Posted, so the notification is handled after the animation's clean-up has returned.
    PostMessageW(WindowHandle(), PopupShowNotify, 2, 0);
}

// ---- opening ----------------------------------------------------------------------------

void UsePopupWindowsForSubmenus() {
    // Registers OpenSubmenuWindow as the opener views use for their submenus.
    SetBarPopupOpener(OpenSubmenuWindow);
}

namespace {

// The rectangle the popup opens from and the monitor it opens on: the
// parent viewer's on screen, or the request's point; with a parent view,
// the screen rectangles of its shown viewers.
std::vector<gui::TRect> PlaceAtParent(const TBarPopupRequest& request,
                                      gui::TWinControl* parentControl, TBarPopupPlacement& p) {
    std::vector<gui::TRect> viewerRects;
    TBarView* parentView = request.ParentView;
    if (parentView == nullptr) {
        // Without a parent view the popup opens from a zero-size rectangle at the requested point.
        p.ParentRect = {request.Point.X, request.Point.Y, request.Point.X, request.Point.Y};
        p.MonitorRect = MonitorRectOfPoint(request.Point, false);
        return viewerRects;
    }
    // Lays out the parent first, so the viewer bounds read below are current.
    parentView->EnsureLayout();
    gui::TRect bounds =
        request.ParentViewer != nullptr ? request.ParentViewer->BoundsRect : gui::TRect{};
    const gui::TPoint origin =
        parentControl != nullptr ? parentControl->ClientToScreen({0, 0}) : gui::TPoint{};
    // Viewer bounds are client coordinates of the parent control; the origin moves them to the
    // screen.
    p.ParentRect = bounds.Offset(origin.X, origin.Y);
    auto* parentPopup = dynamic_cast<TBarPopupView*>(parentView);
    // A submenu of a popup uses the monitor its parent popup was placed on, so a chain of menus
    // stays on one monitor.
    p.MonitorRect = parentPopup != nullptr && !parentPopup->MonitorRect.IsEmpty()
                        ? parentPopup->MonitorRect
                        : MonitorRectOfRect(p.ParentRect, false);
    for (int i = 0; i < parentView->ViewerCount(); ++i) {
        const TBarItemViewer* v = parentView->Viewers(i);
        if (v->Shown) viewerRects.push_back(v->BoundsRect.Offset(origin.X, origin.Y));
    }
    return viewerRects;
}

// Shows the window with the menu sound when asked and enabled.
void ShowWithSound(TBarPopupWindow& window, bool playSound) {
    TBarPopupSystem& system = PopupSystem();
    // No sound unless it was asked for and the MenuPopup event is enabled.
    if (!playSound || !system.SoundEventEnabled("MenuPopup")) {
        window.SetVisible(true);
    } else if (MenuPopupSoundPlayed()) {
        system.PlayMenuSound(L"MenuPopup");
        window.SetVisible(true);
    } else {
        // The first popup of the process is painted before its sound, which
        // takes a while to load the first time.
        MenuPopupSoundPlayed() = true;
        window.SetVisible(true);
        window.Update();
        system.PlayMenuSound(L"MenuPopup");
    }
}

}  // namespace

std::unique_ptr<TBarPopupWindow> ShowPopup(TBarCustomItem& item, const TBarPopupRequest& request) {
    // Views open their submenus through these windows from now on.
    UsePopupWindowsForSubmenus();
    // When the item's subitems come from another item, that source is notified with true before
    // the item itself is notified with false.
    TBarCustomItem* source = TBarCustomItem::SubitemSource(&item);
    if (source != &item) source->NotifyPopup(&item, true);
    item.NotifyPopup(&item, false);

    TBarView* parentView = request.ParentView;
    TBarView* chevron = item.ChevronParentViewOf();
    // For a chevron popup the view shows the chevron's parent's items.
    TBarCustomItem* viewItem = chevron != nullptr ? chevron->ParentItem() : &item;
    TBarPopupPlacement p;
    p.AsSubmenu = request.AsSubmenu;
    p.Alignment = request.Alignment;
    p.OpenLeftward = parentView != nullptr && parentView->HasTrackingFlag(tsOpenedLeftward);
    p.PlayPopupSound = request.PlayPopupSound;

    // The item's own window class, or the plain one.
    auto* owner = dynamic_cast<IBarPopupOwner*>(&item);
    // An item acting as IBarPopupOwner makes its own window class.
    std::unique_ptr<TBarPopupWindow> window =
        owner != nullptr
            ? owner->NewPopupWindow(parentView, viewItem, request.Customizing)
            : std::make_unique<TBarPopupWindow>(nullptr, parentView, viewItem, request.Customizing);
    TBarPopupView& view = window->View();
    if (chevron != nullptr) {
        // The buttons pushed off the tool bar, shown as tool bar buttons.
        view.SetChevronParentView(chevron);
        window->SetColor(gui::clBtnFace);
    }
    const gui::TSize frame = window->NonClientSize();
    p.FrameX = frame.Width;
    p.FrameY = frame.Height;
    gui::TWinControl* parentControl = WindowControlOf(parentView);
    const std::vector<gui::TRect> viewerRects = PlaceAtParent(request, parentControl, p);
    view.MonitorRect = p.MonitorRect;
    // A chevron popup wraps to the monitor's width. Other popups are limited to the monitor's
    // height, minus the frame, and scroll past it.
    if (chevron != nullptr)
        view.SetWrapOffset(p.MonitorRect.Width() - 2 * p.FrameX);
    else
        view.SetMaxHeight(p.MonitorRect.Height() - 2 * p.FrameY);
    // Only laid-out viewers can be selected.
    view.Relayout();
    if (request.SelectFirst || item.PopupSelectsFirst()) view.SelectFirstViewer();

    // Read after Relayout, which sizes the window to the view.
    p.Width = window->Width();
    p.Height = window->Height();
    TBarPopupOrigin origin;
    origin.HasParentView = parentView != nullptr;
    origin.AsSubmenu = request.AsSubmenu;
    origin.Chevron = chevron != nullptr;
    origin.ChevronVertical = chevron != nullptr && chevron->Orientation() == boVertical;
    origin.ParentVertical = parentView != nullptr && parentView->Orientation() == boVertical;
    origin.DropRightAligned = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0;
    origin.Point = request.Point;
    ProposePopupPosition(origin, p);
    TBarPopupParent parent;
    parent.Present = parentView != nullptr;
    parent.Vertical = origin.ParentVertical;
    parent.ViewerRects = viewerRects;
    // The item may adjust the proposed placement. A true result means it opened leftward, which
    // the flag passes on through p.OpenLeftward to this popup's own submenus.
    if (item.PopupPosition(parent, p)) view.SetTrackingFlag(tsOpenedLeftward, true);
    // Read by Show when it decides whether a slide is possible.
    window->AnimationDirection = p.AnimationDirection;
    window->SetBounds(p.X, p.Y, p.Width, p.Height);
    // Made at its place and size: each move or size of a window costs
    // the system a round of messages and a trip to the display server.
    window->HandleNeeded();
    if (parentView != nullptr) {
        parentView->ChildPopupOpened(request.ParentViewer, &view);
        // A toolbar parent repaints its pending changes now, before the popup covers it.
        if (parentView->IsToolbar() && parentControl != nullptr && parentControl->HandleAllocated())
            parentControl->Update();
    }

    view.SetTrackingFlag(tsFullRedraw, true);
    ShowWithSound(*window, p.PlayPopupSound);
    // Accessibility is told after the window is visible; the matching end event is sent in
    // DestroyWnd.
    NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPSTART, window->WindowHandle(), OBJID_CLIENT, CHILDID_SELF);
    if (view.Selected() != nullptr) view.NotifyFocus();
    // The caller owns the window, and destroying it closes the popup and its submenus.
    return window;
}

}  // namespace toolbar
