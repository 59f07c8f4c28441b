/*
 * Hosts a floating dockable window in a popup tool window that draws its own frame, caption and
 * close button. Client trimming (WMNCCalcSize), painting (PaintFloatingNC) and hit testing
 * (WMNCHitTest) all derive their geometry from the hosted window's FloatingFrame and
 * FloatingSystemMetrics, so what is drawn, what is clickable and where the client starts agree.
 * Non-client presses become the hosted window's SizeLoop, MoveLoop, CloseWindow or ToggleDocking,
 * and a right click becomes its WM_CONTEXTMENU. Activation is passed on to parentForm_, and
 * showing depends on both Visible and shown_. TrackButton runs the pressed-button mouse loop for
 * the close button.
 */
#include "controls/toolbar/docks/floathost_win.h"

#include <windowsx.h>

#include <algorithm>

#include "controls/toolbar/docks/dock_win.h"
#include "controls/toolbar/docks/dockable_win.h"
#include "controls/toolbar/docks/mouseloop_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "gui/application.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/screen.h"
#include "runtime/properties.h"

namespace toolbar {

RUNTIME_BEGIN_CLASS(TBarFloatingWindowParent, gui::TCustomForm)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarFloatingWindowParent)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_PRINT, WMPrint)
GUI_MESSAGE(WM_NCHITTEST, WMNCHitTest)
GUI_MESSAGE(WM_NCLBUTTONDOWN, WMNCLButtonDown)
GUI_MESSAGE(WM_NCLBUTTONDBLCLK, WMNCLButtonDblClk)
GUI_MESSAGE(WM_NCRBUTTONUP, WMNCRButtonUp)
GUI_MESSAGE(WM_NCACTIVATE, WMNCActivate)
GUI_MESSAGE(WM_ACTIVATE, WMActivate)
GUI_MESSAGE(WM_MOUSEACTIVATE, WMMouseActivate)
GUI_MESSAGE(WM_MOVE, WMMove)
GUI_MESSAGE(WM_CLOSE, WMClose)
GUI_MESSAGE(WM_GETMINMAXINFO, WMGetMinMaxInfo)
GUI_MESSAGE(gui::CM_SHOWINGCHANGED, CMShowingChanged)
GUI_MESSAGE(gui::CM_DIALOGKEY, CMDialogKey)
GUI_MESSAGE(gui::CM_TEXTCHANGED, CMTextChanged)
GUI_END_MESSAGE_MAP

namespace {

// True while the component is being designed; the activation handlers then fall back to inherited
// behaviour.
bool Designing(const runtime::TComponent& c) {
    return c.ComponentState().Contains(runtime::csDesigning);
}

// DrawCaptionTempW is user32's but not in every header set.
BOOL DrawSmallCaption(HWND window, HDC dc, const RECT* r, const wchar_t* text, UINT flags) {
    using Proc = BOOL(WINAPI*)(HWND, HDC, const RECT*, HFONT, HICON, const wchar_t*, UINT);
    // Looked up once per process through a function-local static; if user32 has no such export,
    // DrawCaption is used instead, and the text argument is not passed to it.
    static const Proc proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "DrawCaptionTempW")));
    if (proc == nullptr) return DrawCaption(window, dc, r, flags);
    return proc(window, dc, r, nullptr, nullptr, text, flags);
}

// Read again on every paint; if the query fails, the value stays FALSE and solid caption colours
// are used.
bool GradientCaptions() {
    BOOL gradient = FALSE;
    SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    return gradient != FALSE;
}

}  // namespace

TBarFloatingWindowParent::TBarFloatingWindowParent(runtime::TComponent* owner)
    : gui::TCustomForm(owner) {}

TBarFloatingWindowParent::~TBarFloatingWindowParent() = default;

void TBarFloatingWindowParent::CreateParams(gui::TCreateParams& params) {
    gui::TCustomForm::CreateParams(params);
    // Outside design mode, a resize does not trigger a full client repaint from the class styles.
    if (!Designing(*this)) params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The thick frame is added only when the hosted window is resizable at the moment the window
    // is created.
    if (window_ != nullptr && window_->Resizable()) params.Style |= WS_THICKFRAME;
    params.ExStyle = WS_EX_TOOLWINDOW;
    // Shown only through the hosted window's rules, never by being made.
    params.Style &= ~WS_VISIBLE;
    // The owner is the parent form's window when it exists, otherwise the application window, so
    // the popup stays above its owner.
    params.WndParent = parentForm_ != nullptr && parentForm_->HandleAllocated()
                           ? parentForm_->WindowHandle()
                           : gui::Application->Handle();
}

void TBarFloatingWindowParent::SetHostCaption(const std::u16string& value) {
    // Equal text returns early, so no CM_TEXTCHANGED is sent and the caption is not repainted.
    if (caption_ == value) return;
    caption_ = value;
    Perform(gui::CM_TEXTCHANGED);
}

void TBarFloatingWindowParent::SetClosePushed(bool value) {
    if (closePushed_ == value) return;
    closePushed_ = value;
    // Only the close-button part is repainted, to show the new pushed state.
    RedrawFloatingNC(kFloatingCloseButton);
}

gui::TRect TBarFloatingWindowParent::FloatingMargins() const {
    // An empty rectangle when nothing is hosted, so WMNCCalcSize then leaves the whole window as
    // client area.
    if (window_ == nullptr) return {};
    return toolbar::FloatingMargins(window_->FloatingFrame(), FloatingSystemMetrics());
}

gui::TRect TBarFloatingWindowParent::GetCaptionRect(bool addBorder, bool excludeCloseButton) const {
    if (window_ == nullptr) return {};
    return FloatingCaptionRect(window_->FloatingFrame(), FloatingSystemMetrics(),
                               {Width(), Height()}, addBorder, excludeCloseButton);
}

gui::TRect TBarFloatingWindowParent::GetCloseButtonRect(bool addBorder) const {
    if (window_ == nullptr) return {};
    return FloatingCloseButtonRect(window_->FloatingFrame(), FloatingSystemMetrics(),
                                   {Width(), Height()}, addBorder);
}

void TBarFloatingWindowParent::RedrawFloatingNC(unsigned parts) {
    // Drawing is skipped without a handle or while hidden; the next WM_NCPAINT draws everything
    // anyway.
    if (!HandleAllocated() || !IsWindowVisible(WindowHandle())) return;
    const gui::TWindowDC dc(WindowHandle(), true);
    if (dc) PaintFloatingNC(dc.Get(), parts);
}

// ---- frame ------------------------------------------------------------------------------------

void TBarFloatingWindowParent::WMNCCalcSize(gui::TMessage& msg) {
    // Both forms of WM_NCCALCSIZE point LParam at a rectangle to trim in place.
    auto* r = reinterpret_cast<RECT*>(msg.LParam);
    const gui::TRect m = FloatingMargins();
    r->left += m.Left;
    r->top += m.Top;
    r->right -= m.Right;
    r->bottom -= m.Bottom;
    // A window smaller than its margins gets an empty client rectangle instead of an inverted one,
    // e.g. width 10 with margins 6 and 6 gives right = left - 2, clamped to left.
    r->right = std::max(r->right, r->left);
    r->bottom = std::max(r->bottom, r->top);
    msg.Result = 0;
}

// The parts bitmask selects frame, caption and close button. Each part saves the DC, so clip
// exclusions made for one part do not affect the next.
void TBarFloatingWindowParent::PaintFloatingNC(HDC dc, unsigned parts) {
    if (window_ == nullptr) return;
    RECT window;
    GetWindowRect(WindowHandle(), &window);
    // Window-DC coordinates start at the window's own top-left corner.
    OffsetRect(&window, -window.left, -window.top);
    gui::TSaveDC saved(dc);
    IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
    const gui::TRect m = FloatingMargins();
    const bool active = !window_->InactiveCaption();
    const bool gradient = GradientCaptions();
    if ((parts & kFloatingFrame) != 0) {
        gui::TSaveDC frame(dc);
        // The client area and the caption are clipped out, so the frame fill cannot paint over
        // them. Caption.Bottom + 1 also spares the one-pixel line drawn below the caption.
        ExcludeClipRect(dc, m.Left, m.Top, window.right - m.Right, window.bottom - m.Bottom);
        if (window_->ShowCaption()) {
            const gui::TRect caption = GetCaptionRect(true, false);
            ExcludeClipRect(dc, caption.Left, caption.Top, caption.Right, caption.Bottom + 1);
        }
        RECT r = window;
        // BF_ADJUST shrinks r to the inside of the raised edge, so FillRect paints only the band
        // between the edge and the excluded areas.
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (!window_->ShowCaption()) return;
    const bool closeButton = window_->CloseButton();
    const RECT full = gui::ToRECT(GetCaptionRect(true, false));
    const RECT close = gui::ToRECT(GetCloseButtonRect(true));
    if ((parts & kFloatingCaption) != 0) {
        gui::TSaveDC caption(dc);
        // When the close button is not being redrawn, it is clipped out so drawing the caption
        // cannot erase it.
        if (closeButton && (parts & kFloatingCloseButton) == 0)
            ExcludeClipRect(dc, close.left, close.top, close.right, close.bottom);
        RECT text = gui::ToRECT(GetCaptionRect(true, closeButton));
        UINT flags = DC_SMALLCAP | DC_TEXT;
        if (active) flags |= DC_ACTIVE;
        if (gradient) flags |= DC_GRADIENT;
        // Each UTF-16 unit is copied into a wchar_t, which is also 16 bits on Windows, so the text
        // passes through unchanged.
        const std::wstring title(caption_.begin(), caption_.end());
        DrawSmallCaption(WindowHandle(), dc, &text, title.c_str(), flags);
        // Matches the extra pixel excluded from the frame fill beneath the caption.
        RECT line{full.left, full.bottom, full.right, full.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (closeButton) {
        RECT face = gui::ToRECT(FloatingCloseButtonFace(gui::ToTRect(close)));
        if ((parts & kFloatingCaption) != 0) {
            gui::TSaveDC around(dc);
            // The cell around the button face is filled with the caption colour for the current
            // gradient and activation state, while the face itself is left for DrawFrameControl.
            ExcludeClipRect(dc, face.left, face.top, face.right, face.bottom);
            const int colour =
                gradient ? (active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION)
                         : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            FillRect(dc, &close, GetSysColorBrush(colour));
        }
        if ((parts & kFloatingCloseButton) != 0)
            DrawFrameControl(dc, &face, DFC_CAPTION,
                             DFCS_CAPTIONCLOSE | (closePushed_ ? DFCS_PUSHED : 0));
    }
}

void TBarFloatingWindowParent::PaintNonClientOf(HWND, HDC dc, void* self) {
    // Trampoline for the painting helpers; self is the `this` that WMNCPaint and WMPrint pass in.
    static_cast<TBarFloatingWindowParent*>(self)->PaintFloatingNC(
        dc, kFloatingFrame | kFloatingCaption | kFloatingCloseButton);
}

void TBarFloatingWindowParent::WMNCPaint(gui::TMessage& msg) {
    PaintNonClientOnWindowDC(WindowHandle(), msg.WParam, PaintNonClientOf, this);
    msg.Result = 0;
}

void TBarFloatingWindowParent::WMPrint(gui::TMessage& msg) {
    msg.Result = PrintWindowContents(WindowHandle(), reinterpret_cast<HDC>(msg.WParam), msg.LParam,
                                     PaintNonClientOf, this);
}

// Returning TRUE also lets the activation change go ahead.
void TBarFloatingWindowParent::WMNCActivate(gui::TMessage& msg) {
    // The frame is ours: the system must not draw its own caption.
    msg.Result = 1;
}

void TBarFloatingWindowParent::WMNCHitTest(gui::TMessage& msg) {
    // Default processing runs first; anything the system calls client stays client. Other points
    // are remapped from window-relative coordinates, so border, caption and close-button codes
    // match what PaintFloatingNC drew.
    msg.Result = DefWindowProcW(WindowHandle(), WM_NCHITTEST, msg.WParam, msg.LParam);
    if (msg.Result == HTCLIENT || window_ == nullptr) return;
    RECT window;
    GetWindowRect(WindowHandle(), &window);
    msg.Result = FloatingHitTest(
        window_->FloatingFrame(), FloatingSystemMetrics(),
        {window.right - window.left, window.bottom - window.top},
        {GET_X_LPARAM(msg.LParam) - window.left, GET_Y_LPARAM(msg.LParam) - window.top});
}

void TBarFloatingWindowParent::WMNCLButtonDown(gui::TMessage& msg) {
    if (window_ == nullptr) {
        GUI_INHERITED(msg);
        return;
    }
    const int code = static_cast<int>(msg.WParam);
    // HTLEFT through HTBOTTOMRIGHT are the consecutive codes 10 to 17, so the edge index runs from
    // 0 to 7; e.g. HTRIGHT (11) gives 1. A non-resizable host swallows the press.
    if (code >= HTLEFT && code <= HTBOTTOMRIGHT) {
        if (window_->Resizable()) window_->SizeLoop(code - HTLEFT);
        return;
    }
    if (code == kHitCloseButton) {
        RECT window;
        GetWindowRect(WindowHandle(), &window);
        // TrackButton compares screen cursor positions, so the window-relative rectangle is moved
        // into screen space.
        const gui::TRect button = GetCloseButtonRect(true).Offset(window.left, window.top);
        TBarCustomDockableWindow* hosted = window_;
        // The loop pumps messages, so the window is closed only if the press was released over the
        // button, this host still exists, and it still hosts the same window.
        TAliveGuard alive(*this);
        const bool released =
            TrackButton(WindowHandle(), button, [this](bool pushed) { SetClosePushed(pushed); });
        if (released && alive.Alive() && window_ == hosted) hosted->CloseWindow();
        return;
    }
    if (code == kHitCaption) {
        // The move loop receives the grab point in the hosted window's client coordinates.
        const gui::TPoint p =
            window_->ScreenToClient({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
        window_->MoveLoop(p.X, p.Y);
        return;
    }
    GUI_INHERITED(msg);
}

void TBarFloatingWindowParent::WMNCLButtonDblClk(gui::TMessage& msg) {
    if (window_ != nullptr && msg.WParam == kHitCaption) {
        window_->ToggleDocking();
        return;
    }
    GUI_INHERITED(msg);
}

void TBarFloatingWindowParent::WMNCRButtonUp(gui::TMessage& msg) {
    if (window_ != nullptr && window_->HandleAllocated()) {
        // Sent to the hosted window with its own handle as WParam; LParam keeps the screen
        // position of the click.
        SendMessageW(window_->WindowHandle(), WM_CONTEXTMENU,
                     reinterpret_cast<WPARAM>(window_->WindowHandle()), msg.LParam);
        return;
    }
    GUI_INHERITED(msg);
}

// ---- activation -------------------------------------------------------------------------------

void TBarFloatingWindowParent::WMActivate(gui::TMessage& msg) {
    if (Designing(*this)) {
        GUI_INHERITED(msg);
        return;
    }
    const bool activating = LOWORD(msg.WParam) != WA_INACTIVE;
    // The parent form's caption mirrors the tool window's activation state.
    if (parentForm_ != nullptr && parentForm_->HandleAllocated())
        SendMessageW(parentForm_->WindowHandle(), WM_NCACTIVATE, activating ? TRUE : FALSE, 0);
    if (!activating) return;
    // The tool window never keeps the activation: it goes to its form.
    HWND previous = reinterpret_cast<HWND>(msg.LParam);
    // A hidden host hands the activation to a fallback window. A visible one gives it back to the
    // parent form, unless the form is the window that just lost it.
    if (!IsWindowVisible(WindowHandle())) {
        SetActiveWindow(FindFallbackActiveWindow(WindowHandle()));
    } else if (parentForm_ != nullptr && parentForm_->HandleAllocated() &&
               parentForm_->WindowHandle() != previous) {
        SetActiveWindow(parentForm_->WindowHandle());
    }
}

void TBarFloatingWindowParent::WMMouseActivate(gui::TMessage& msg) {
    if (Designing(*this)) {
        GUI_INHERITED(msg);
        return;
    }
    // A click neither activates the host nor is lost: the host is raised to the top without
    // activation.
    msg.Result = MA_NOACTIVATE;
    SetWindowPos(WindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Only in fmOnTopOfParentForm mode with ActivateParent set does the click also activate the
    // form; an MDI child form is brought to the top first.
    if (window_ == nullptr || window_->FloatingMode() != fmOnTopOfParentForm ||
        !window_->ActivateParent() || parentForm_ == nullptr || !parentForm_->HandleAllocated())
        return;
    if (GetActiveWindow() != WindowHandle()) {
        HWND form = parentForm_->WindowHandle();
        if (parentForm_->FormStyle() == gui::fsMDIChild) BringWindowToTop(form);
        if (GetActiveWindow() != form) SetActiveWindow(form);
    }
}

void TBarFloatingWindowParent::WMMove(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // The hosted window is told of every move, after the inherited handling.
    if (window_ != nullptr) window_->MoveEvent();
}

// The inherited handler is not called, so WM_CLOSE never destroys the host itself; the form's
// close is posted and runs later.
void TBarFloatingWindowParent::WMClose(gui::TMessage&) {
    // Closing the tool window closes its form.
    if (parentForm_ != nullptr && parentForm_->HandleAllocated())
        PostMessageW(parentForm_->WindowHandle(), WM_CLOSE, 0, 0);
}

void TBarFloatingWindowParent::WMGetMinMaxInfo(gui::TMessage& msg) {
    auto* info = reinterpret_cast<MINMAXINFO*>(msg.LParam);
    // The system minimum track size is replaced, so the host can be sized down to 1x1.
    info->ptMinTrackSize = {1, 1};
    info->ptMaxTrackSize = {32767, 32767};
    msg.Result = 0;
}

void TBarFloatingWindowParent::VisibleChanged() {
    // Showing follows the hosted window's rules and never activates.
    gui::TControl::VisibleChanged();
    Perform(gui::CM_SHOWINGCHANGED);
}

void TBarFloatingWindowParent::CMShowingChanged(gui::TMessage&) {
    // The window is shown only when both Visible and shown_ are set. Showing creates the handle,
    // hiding without a handle does nothing, and neither changes activation or z-order.
    const bool show = Visible() && shown_;
    if (show) HandleNeeded();
    if (!HandleAllocated()) return;
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TBarFloatingWindowParent::CMDialogKey(gui::TMessage& msg) {
    // GetKeyState is negative while a key is down, so only a bare Escape moves activation to the
    // parent form and is consumed.
    if (msg.WParam == VK_ESCAPE && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_MENU) >= 0 && parentForm_ != nullptr) {
        if (parentForm_->HandleAllocated()) SetActiveWindow(parentForm_->WindowHandle());
        msg.Result = 1;
        return;
    }
    GUI_INHERITED(msg);
}

void TBarFloatingWindowParent::CMTextChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    RedrawFloatingNC(kFloatingCaption);
}

// ---- shared -----------------------------------------------------------------------------------

bool TrackButton(HWND window, const gui::TRect& button,
                 const std::function<void(bool)>& setPushed) {
    // Tests the live cursor position, not the position reported by the loop.
    auto over = [&button] {
        POINT p;
        GetCursorPos(&p);
        return button.Contains({p.x, p.y});
    };
    struct Finish {
        HWND window;
        const std::function<void(bool)>& setPushed;
        // Runs on every way out, exceptions included: capture is released if still held, and the
        // button is drawn unpushed.
        ~Finish() {
            if (GetCapture() == window) ReleaseCapture();
            setPushed(false);
        }
    } finish{window, setPushed};
    setPushed(over());
    SetCapture(window);
    POINT start;
    GetCursorPos(&start);
    // Keys are swallowed: only the button decides.
    const bool released = RunMouseLoop(window, {start.x, start.y},
                                       {[&](gui::TPoint) { setPushed(over()); },
                                        [](const MSG&) { return false; }, [] { return true; }});
    // True only if the loop ended and the cursor is still over the button, e.g. pressing, dragging
    // off and releasing gives false.
    return released && over();
}

HWND FindFallbackActiveWindow(HWND except) {
    // Prefers the screen's active form if it is visible, enabled and not `except`. Otherwise it
    // takes the main form, which needs only to be visible, and it returns nullptr when neither
    // qualifies.
    if (gui::Screen != nullptr)
        if (gui::TCustomForm* form = gui::Screen->ActiveForm();
            form != nullptr && form->HandleAllocated() && form->WindowHandle() != except &&
            IsWindowVisible(form->WindowHandle()) && IsWindowEnabled(form->WindowHandle()))
            return form->WindowHandle();
    if (gui::Application != nullptr)
        if (gui::TCustomForm* main = gui::Application->MainForm();
            main != nullptr && main->HandleAllocated() && main->WindowHandle() != except &&
            IsWindowVisible(main->WindowHandle()))
            return main->WindowHandle();
    return nullptr;
}

}  // namespace toolbar
