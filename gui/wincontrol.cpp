/*
 * Implements the windowed control: one system window per control, made on demand and bound to the
 * object. Each library class is registered once with StdWndProc, keeping the system or default
 * procedure for DefaultHandler. StdWndProc finds the control through a per-thread cache, the
 * window's user data, or the control being created; MainWndProc then runs it under an alive guard
 * and a dispatch depth. Children sit in controls_ in z-order and in tabList_ in tab order. A
 * control destroyed while its window is busy detaches the window and leaves it for the application
 * to destroy later.
 */
#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "gui/actions.h"
#include "gui/application.h"
#include "gui/controls.h"
#include "gui/errors.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/menus.h"
#include "gui/screen.h"
#include "gui/themes.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

namespace {

// Views a UTF-16 string's buffer as wchar_t text, which is 16 bits wide on Windows; the pointer is
// valid only as long as s is unchanged.
const wchar_t* W(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

// Visual styles on or off for one window. Names that match no theme class
// switch the styles off; none gives the default back. Common controls
// change their border with the styles (a progress bar takes a static edge
// when classic) without working out their frame again: the frame is
// recomputed here, or the old border stays.
void SwitchWindowTheme(HWND window, bool themed) {
    if (themed)
        TThemeServices::Instance().SetWindowTheme(window, nullptr, nullptr);
    else
        TThemeServices::Instance().SetWindowTheme(window, L" ", L" ");
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The property that marks a window as made by the class library.
constexpr const wchar_t* kControlProp = L"SerplowControl";

// The window classes the class library registered, with the window
// procedure each came with. Windows are made on the main thread only.
struct ClassEntry {
    // The atom RegisterClassW returned for the class.
    ATOM atom;
    // The procedure the class came with, which DefaultHandler passes unhandled messages to:
    // DefWindowProcW for the library's own classes, the control's procedure for a system class.
    WNDPROC defProc;
};

// Keyed by the library's class name; a class is registered once per process and reused for every
// later window of it.
std::map<std::u16string, ClassEntry>& RegisteredClasses() {
    static std::map<std::u16string, ClassEntry> classes;
    return classes;
}

// The window whose messages came last and its control: most messages come
// in runs to one window, and the lookup through the window is not free.
// Every place that detaches a control from its window forgets it.
thread_local HWND t_lastWindow = nullptr;
thread_local TWinControl* t_lastControl = nullptr;

// Clears the cache only when it names this window, so a later window with the same handle value
// does not reach the old control.
void ForgetLastWindow(HWND window) {
    if (t_lastWindow == window) {
        t_lastWindow = nullptr;
        t_lastControl = nullptr;
    }
}

// The control whose window CreateWindowExW is making: its first message
// (which may come before WM_NCCREATE) attaches it.
thread_local TWinControl* t_creating = nullptr;

// Windows whose control went while one of their messages was being
// handled: detached and hidden, destroyed by the application once that
// is done. Windows are made and destroyed on the main thread only.
std::vector<HWND>& DeferredWindows() {
    static std::vector<HWND> windows;
    // Handles of windows already destroyed are pruned on every access, so readers see only windows
    // that still exist.
    windows.erase(
        std::remove_if(windows.begin(), windows.end(), [](HWND w) { return !IsWindow(w); }),
        windows.end());
    return windows;
}

// A window no control answers for any more: its own procedure back, no
// link to the object.
void Detach(HWND window, WNDPROC defProc) {
    // Each step removes one way back to the object: the message cache, the user data StdWndProc
    // reads, the property FindControl reads, and the procedure that routes into the library.
    ForgetLastWindow(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    RemovePropW(window, kControlProp);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defProc));
}

void DestroyLater(HWND window) {
    // Hidden at once so it leaves the screen now; the window itself lasts until the application
    // destroys it.
    ShowWindow(window, SW_HIDE);
    DeferredWindows().push_back(window);
    Application->DestroyWindowLater(window);
}

// Child ids run from 0x101 on the first call up to 0xEFFF; the call after 0xEFFF gives 0x100, and
// values from 0xF000 up are never handed out.
uint16_t NextControlId() {
    static uint16_t id = 0x100;
    if (++id >= 0xF000) id = 0x100;
    return id;
}

}  // namespace

// Finds the control cheapest way first: the cache of the last window, then the window's user data,
// then, for a window still being made, the control CreateWindowExW was called for, which is
// attached on this first message.
LRESULT CALLBACK StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    TWinControl* control = window == t_lastWindow ? t_lastControl : nullptr;
    if (control == nullptr) {
        control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (control == nullptr) {
            control = t_creating;
            if (control == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
            // Taken once: any later window without user data goes to DefWindowProcW instead of
            // being bound to this control.
            t_creating = nullptr;
            // handle_ is set before CreateWindowExW returns, so the control's handlers of the
            // creation messages already see it.
            control->handle_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
            SetPropW(window, kControlProp, control);
        }
        t_lastWindow = window;
        t_lastControl = control;
    }
    // The handle may name another window once this one is gone.
    if (msg == WM_NCDESTROY) ForgetLastWindow(window);
    return control->MainWndProc(msg, wParam, lParam);
}

// Runs the control's current WindowProc; an exception is reported through the application and does
// not cross the system's callback, and Result stays 0 unless a handler set it.
LRESULT TWinControl::MainWndProc(UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    TMessage m{msg, wParam, lParam, 0};
    TAliveGuard guard(*this);
    // Counts messages in progress on this control; SubtreeBusy reads it to put off destroying a
    // window that is still inside one.
    ++dispatchDepth_;
    try {
        WindowProc()(m);
    } catch (...) {
        try {
            if (Application != nullptr)
                Application->HandleException(guard.Alive() ? this : nullptr);
        } catch (...) {
            // Reporting failed too; the message loop still goes on.
        }
    }
    // If a handler deleted this control the counter went with it, so it is touched only while the
    // control is alive.
    if (guard.Alive()) --dispatchDepth_;
    return m.Result;
}

// Reads the property set on attach; a window not made by the library, or already detached, gives
// null.
TWinControl* TWinControl::FindControl(HWND window) {
    if (window == nullptr) return nullptr;
    return static_cast<TWinControl*>(GetPropW(window, kControlProp));
}

// ---- class information and handlers ----------------------------------------------------

RUNTIME_BEGIN_CLASS(TWinControl, TControl)
RUNTIME_PROPERTY(ParentCtl3D, ParentCtl3D, SetParentCtl3D).Default(true);
RUNTIME_PROPERTY(Ctl3D, Ctl3D, SetCtl3D).Default(true);
RUNTIME_PROPERTY(BevelKind, BevelKind, SetBevelKind).Default(bkNone);
RUNTIME_PROPERTY(TabOrder, TabOrder, SetTabOrder);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(false);
RUNTIME_FIELD(OnEnter);
RUNTIME_FIELD(OnExit);
RUNTIME_FIELD(OnKeyDown);
RUNTIME_FIELD(OnKeyPress);
RUNTIME_FIELD(OnWideKeyPress);
RUNTIME_FIELD(OnKeyUp);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TWinControl)
GUI_MESSAGE(WM_PAINT, WMPaint)
GUI_MESSAGE(WM_PRINTCLIENT, WMPrintClient)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_COMMAND, WMCommand)
GUI_MESSAGE(WM_NOTIFY, WMNotify)
GUI_MESSAGE(WM_DRAWITEM, WMDrawItem)
GUI_MESSAGE(WM_MEASUREITEM, WMMeasureItem)
GUI_MESSAGE(WM_CTLCOLORBTN, WMCtlColor)
GUI_MESSAGE(WM_CTLCOLOREDIT, WMCtlColor)
GUI_MESSAGE(WM_CTLCOLORLISTBOX, WMCtlColor)
GUI_MESSAGE(WM_CTLCOLORSCROLLBAR, WMCtlColor)
GUI_MESSAGE(WM_CTLCOLORSTATIC, WMCtlColor)
GUI_MESSAGE(WM_HSCROLL, WMScroll)
GUI_MESSAGE(WM_VSCROLL, WMScroll)
GUI_MESSAGE(WM_SETFOCUS, WMSetFocus)
GUI_MESSAGE(WM_KILLFOCUS, WMKillFocus)
GUI_MESSAGE(WM_KEYDOWN, WMKeyDown)
GUI_MESSAGE(WM_SYSKEYDOWN, WMKeyDown)
GUI_MESSAGE(WM_CHAR, WMChar)
GUI_MESSAGE(WM_KEYUP, WMKeyUp)
GUI_MESSAGE(WM_SYSKEYUP, WMKeyUp)
GUI_MESSAGE(WM_WINDOWPOSCHANGED, WMWindowPosChanged)
GUI_MESSAGE(WM_SETCURSOR, WMSetCursor)
GUI_MESSAGE(WM_NCDESTROY, WMNCDestroy)
GUI_MESSAGE(WM_MOUSELEAVE, WMMouseLeave)
GUI_MESSAGE(WM_CONTEXTMENU, WMContextMenu)
GUI_MESSAGE(WM_SYSCOMMAND, WMSysCommand)
GUI_MESSAGE(WM_SETTINGCHANGE, WMSettingChange)
GUI_MESSAGE(CN_KEYDOWN, CNKeyDown)
GUI_MESSAGE(CN_SYSKEYDOWN, CNKeyDown)
GUI_MESSAGE(CN_CHAR, CNChar)
GUI_MESSAGE(CN_SYSCHAR, CNSysChar)
GUI_MESSAGE(CM_DIALOGKEY, CMDialogKey)
GUI_MESSAGE(CM_DIALOGCHAR, CMDialogChar)
GUI_MESSAGE(CM_FOCUSCHANGED, CMFocusChanged)
GUI_MESSAGE(CM_COLORCHANGED, CMColorChanged)
GUI_MESSAGE(CM_FONTCHANGED, CMFontChanged)
GUI_MESSAGE(CM_SHOWHINTCHANGED, CMShowHintChanged)
GUI_MESSAGE(CM_CTL3DCHANGED, CMCtl3DChanged)
GUI_MESSAGE(CM_PARENTCTL3DCHANGED, CMParentCtl3DChanged)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(CN_CTLCOLORBTN, CMCtlColor)
GUI_MESSAGE(CN_CTLCOLOREDIT, CMCtlColor)
GUI_MESSAGE(CN_CTLCOLORLISTBOX, CMCtlColor)
GUI_MESSAGE(CN_CTLCOLORSCROLLBAR, CMCtlColor)
GUI_MESSAGE(CN_CTLCOLORSTATIC, CMCtlColor)
GUI_MESSAGE(CM_ENTER, CMEnter)
GUI_MESSAGE(CM_EXIT, CMExit)
GUI_END_MESSAGE_MAP

// ---- construction and destruction ----------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    // The background brush starts in the control's colour; CMColorChanged keeps it in step.
    brush_->SetColor(color_);
}

TWinControl::~TWinControl() {
    // Marks this component as destroying before its children go, so the RemoveControl calls their
    // removal makes neither notify nor realign this half-destroyed parent.
    Destroying();
    // Out of the parent's tab order now: by the time TControl's destructor
    // leaves the parent, this is no longer known as a windowed control.
    if (TWinControl* parent = Parent())
        parent->tabList_.erase(std::remove(parent->tabList_.begin(), parent->tabList_.end(), this),
                               parent->tabList_.end());
    // The children this control still places go with it.
    while (!controls_.empty()) delete controls_.back();
    if (handle_ != nullptr) {
        // The window goes as a plain window of its class: none of its last
        // messages reaches this half-destroyed object.
        const bool busy = SubtreeBusy();
        TWindowHandle window(std::exchange(handle_, nullptr));
        Detach(window.Get(), defWndProc_);
        // While a message still runs in this window or one inside it, the window is handed over
        // with Release and destroyed later by the application; otherwise it goes with window at
        // the end of this block.
        if (busy && Application != nullptr) DestroyLater(window.Release());
    }
}

// True while this control or any windowed descendant is handling a message, or while a window
// waiting for deferred destruction still sits inside this one.
bool TWinControl::SubtreeBusy() const {
    if (dispatchDepth_ > 0) return true;
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child); win != nullptr && win->SubtreeBusy())
            return true;
    for (HWND w : DeferredWindows())
        if (handle_ != nullptr && IsChild(handle_, w)) return true;
    return false;
}

// Lets go of the window: destroyed now, or, while the subtree is busy, detached and left to the
// application as in the destructor.
void TWinControl::ReleaseWindow() {
    if (handle_ == nullptr) return;
    if (SubtreeBusy() && Application != nullptr) {
        // The children keep their windows inside it until they go.
        HWND window = handle_;
        handle_ = nullptr;
        Detach(window, defWndProc_);
        DestroyLater(window);
        return;
    }
    // The windows inside go with it; each control lets go of its own (its
    // handle_ is cleared as its window goes).
    TWindowHandle(handle_).Reset();
}

// ---- the window ----------------------------------------------------------------------------

HWND TWinControl::Handle() {
    // Makes the window first if there is none, so callers always get a handle or an exception.
    HandleNeeded();
    return handle_;
}

// A child asks its parent first, whose creation makes every child window, and returns if that
// already made this one.
void TWinControl::HandleNeeded() {
    if (handle_ != nullptr) return;
    if (Parent() != nullptr) {
        // The parent's window is made first; it makes its children's.
        Parent()->HandleNeeded();
        if (handle_ != nullptr) return;
    }
    CreateWnd();
    // Order: this window, then the descendants' windows, then the hook that pushes the control's
    // state into the new window.
    CreateChildHandles();
    CreateHandleDone();
}

void TWinControl::CreateChildHandles() {
    // A copy: a child's window creation may add controls.
    const std::vector<TControl*> children = controls_;
    for (TControl* child : children) {
        auto* win = dynamic_cast<TWinControl*>(child);
        // Graphic children, and windowed ones that already have a window, are skipped.
        if (win == nullptr || win->handle_ != nullptr) continue;
        win->CreateWnd();
        win->CreateChildHandles();
        win->CreateHandleDone();
    }
}

std::unique_ptr<TControlActionLink> TWinControl::CreateActionLink() {
    return std::make_unique<TWinControlActionLink>(*this);
}

// Base creation parameters: a clipped child window at the control's bounds; subclasses add styles
// and may name a system class to use.
void TWinControl::CreateParams(TCreateParams& params) {
    params.Caption = text_;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    // Containers clip their children's windows out of their own painting.
    if (ControlStyle().Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN;
    if (Visible()) params.Style |= WS_VISIBLE;
    if (!Enabled()) params.Style |= WS_DISABLED;
    if (tabStop_) params.Style |= WS_TABSTOP;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    // Without a library parent the window goes under parentWindow_, which may be null for a
    // top-level window; CreateWnd rejects a child style with no parent.
    params.WndParent = Parent() != nullptr ? Parent()->WindowHandle() : parentWindow_;
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    params.WindowClass.lpfnWndProc = DefWindowProcW;
    // The library's window class is named after the runtime class name, so each control class gets
    // its own registration.
    params.WinClassName = runtime::AnsiToWide(ClassName());
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // Checked before anything is registered, so a control without a parent fails here rather than
    // in CreateWindowExW.
    if ((params.Style & WS_CHILD) != 0 && params.WndParent == nullptr)
        throw runtime::EInvalidOperation("Control '" + Name() + "' has no parent window");

    auto& classes = RegisteredClasses();
    auto it = classes.find(params.WinClassName);
    // First window of this class: register it, starting from a system class's attributes and
    // procedure when one is named.
    if (it == classes.end()) {
        WNDCLASSW wc = params.WindowClass;
        if (!params.SystemClassName.empty()) {
            if (!GetClassInfoW(nullptr, W(params.SystemClassName), &wc))
                RaiseLastWin32Error("Cannot find the window class");
            // The copy is registered as a local class of this module.
            wc.style &= ~CS_GLOBALCLASS;
        }
        // Saved before StdWndProc replaces it, so DefaultHandler can still reach the class's own
        // behaviour.
        const WNDPROC defProc = wc.lpfnWndProc;
        // Own classes get the arrow cursor when none was given; a system class keeps the cursor it
        // came with.
        if (wc.hCursor == nullptr && params.SystemClassName.empty())
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpfnWndProc = StdWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = W(params.WinClassName);
        const ATOM atom = RegisterClassW(&wc);
        if (atom == 0) RaiseLastWin32Error("Cannot register the window class");
        it = classes.emplace(params.WinClassName, ClassEntry{atom, defProc}).first;
    }
    // Every control of a class uses the procedure recorded at its registration, also when another
    // control registered it.
    defWndProc_ = it->second.defProc;
    MakeWindowHandle(params);
    // Every new window gets the control's font at once, without a redraw.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
    // Only the non-default setting needs applying: a new window is themed unless this control
    // switched it off.
    if (!themed_) SwitchWindowTheme(handle_, false);
}

void TWinControl::MakeWindowHandle(const TCreateParams& params) {
    // Only child windows get an id; for a top-level window the HMENU parameter would name a menu,
    // so it stays null.
    HMENU id = (params.Style & WS_CHILD) != 0
                   ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextControlId()))
                   : nullptr;
    // Set just before the call so StdWndProc can attach this control on the window's first
    // message, and cleared after whether or not that happened.
    t_creating = this;
    HWND window = CreateWindowExW(params.ExStyle, W(params.WinClassName), W(params.Caption),
                                  params.Style, params.X, params.Y, params.Width, params.Height,
                                  params.WndParent, id, GetModuleHandleW(nullptr), params.Param);
    t_creating = nullptr;
    if (window == nullptr) RaiseLastWin32Error("Cannot create window");
    handle_ = window;
}

// Children first, then this window; while destroyingHandle_ is set, RemoveControl leaves child
// windows alone.
void TWinControl::DestroyHandle() {
    if (handle_ == nullptr) return;
    destroyingHandle_ = true;
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->DestroyHandle();
    DestroyWnd();
    destroyingHandle_ = false;
}

void TWinControl::DestroyWnd() {
    // The text is read from the window before it goes, so CreateParams gives it to the next
    // window.
    text_ = TextW();
    // handle_ stays while the window goes: its last messages reach this
    // control, which lets go of it on WM_NCDESTROY.
    if (handle_ != nullptr) TWindowHandle(handle_).Reset();
    handle_ = nullptr;
}

// The frame is added to the requested client size: measured from the live window, or worked out
// from the creation styles; a 200×100 client with a 2-pixel border on each side asks for 204×104
// bounds.
void TWinControl::SetClientSize(int width, int height) {
    TSize frame;
    if (handle_ != nullptr) {
        RECT window;
        RECT client;
        GetWindowRect(handle_, &window);
        GetClientRect(handle_, &client);
        frame = {(window.right - window.left) - client.right,
                 (window.bottom - window.top) - client.bottom};
    } else {
        frame = FrameExtent();
    }
    SetBounds(Left(), Top(), width + frame.Width, height + frame.Height);
}

// The default procedure runs while the window is still linked; then the links go and handle_ is
// cleared, which is how child controls learn their window went with the parent's.
void TWinControl::WMNCDestroy(TMessage& msg) {
    DefaultHandler(msg);
    if (handle_ != nullptr) {
        ForgetLastWindow(handle_);
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        RemovePropW(handle_, kControlProp);
        handle_ = nullptr;
    }
    // A destroyed window has no mouse tracking left, so the next window must ask for it again.
    trackingMouse_ = false;
}

// Destroys and remakes the whole subtree with fresh creation parameters, giving the focus back if
// this control had it and can still take it.
void TWinControl::RecreateWnd() {
    if (handle_ == nullptr) return;
    const bool focused = Focused();
    DestroyHandle();
    HandleNeeded();
    if (focused && CanFocus()) ::SetFocus(handle_);
}

void TWinControl::BeginRedrawLock() {
    // Only the first of nested locks sends the message; the counter runs with or without a window.
    if (redrawLocks_++ == 0 && handle_ != nullptr) SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
}

void TWinControl::EndRedrawLock() {
    // Only the last unlock redraws; an unlock at zero does nothing, and without a window only the
    // count changes.
    if (redrawLocks_ == 0 || --redrawLocks_ > 0 || handle_ == nullptr) return;
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::SetThemed(bool value) {
    if (themed_ == value) return;
    themed_ = value;
    if (handle_ == nullptr) return;
    SwitchWindowTheme(handle_, value);
    // RDW_FRAME repaints the border too, which changes with the styles.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TWinControl::SetParentWindow(HWND value) {
    if (parentWindow_ == value) return;
    parentWindow_ = value;
    // Only a control without a library parent uses parentWindow_, so only its window is made
    // again.
    if (Parent() == nullptr && handle_ != nullptr) RecreateWnd();
}

void TWinControl::DefaultHandler(TMessage& msg) {
    // Library messages in the CM_ and CN_ ranges never reach the window's procedure.
    if (msg.Msg >= CM_BASE && msg.Msg < CN_BASE + 0x1000) {
        // Notifications among controls; an unhandled colour request gets
        // the parent window's default colours.
        if (msg.Msg >= CN_CTLCOLORMSGBOX && msg.Msg <= CN_CTLCOLORSTATIC && handle_ != nullptr)
            msg.Result =
                DefWindowProcW(GetParent(handle_), msg.Msg - CN_BASE, msg.WParam, msg.LParam);
        return;
    }
    if (handle_ == nullptr) {
        // Without a window the message goes to TControl's windowless handling.
        TControl::DefaultHandler(msg);
        return;
    }
    // Everything else goes to the procedure the class came with.
    msg.Result = CallWindowProcW(defWndProc_, handle_, msg.Msg, msg.WParam, msg.LParam);
}

// ---- children ------------------------------------------------------------------------------

void TWinControl::InsertControl(TControl* control) {
    // The order: announce, link, inherit the parent's settings, make the window, lay out, then
    // announce the finished change.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    control->parent_ = this;
    controls_.push_back(control);
    // Windowed children join the end of the tab order; Loaded may sort it again.
    if (auto* win = dynamic_cast<TWinControl*>(control)) tabList_.push_back(win);
    control->ApplyParentFont();
    if (control->ParentColor()) control->Perform(CM_PARENTCOLORCHANGED);
    if (control->ParentShowHint()) control->Perform(CM_PARENTSHOWHINTCHANGED);
    if (auto* win = dynamic_cast<TWinControl*>(control); win != nullptr && win->parentCtl3D_)
        win->Perform(CM_PARENTCTL3DCHANGED);
    control->UpdateAnchorOrigin();
    // A window moved here whole (ReparentKeepingHandle) already has one.
    if (auto* win = dynamic_cast<TWinControl*>(control);
        win != nullptr && handle_ != nullptr && win->handle_ == nullptr) {
        win->CreateWnd();
        win->CreateChildHandles();
        win->CreateHandleDone();
    }
    // Only an aligned child can move its siblings, so realignment is skipped otherwise.
    if (control->Align() != alNone) Realign();
    ChildBoundsChanged(nullptr);
    control->Invalidate();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    // Removing a control that is not a child does nothing.
    if (it == controls_.end()) return;
    // A parent on its way out is told nothing: its own classes are gone.
    const bool tell = !ComponentState().Contains(runtime::csDestroying);
    if (tell) Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
    control->Invalidate();
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        // A child window cannot outlive its place in the parent.
        if (win->handle_ != nullptr && !destroyingHandle_) win->DestroyHandle();
        tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), win), tabList_.end());
    }
    // Found again rather than reusing it, as the notifications and DestroyHandle above may have
    // changed controls_.
    controls_.erase(std::find(controls_.begin(), controls_.end(), control));
    control->parent_ = nullptr;
    if (!tell) return;
    if (control->Align() != alNone) Realign();
    ChildBoundsChanged(nullptr);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
}

// Moves a control to a new parent without destroying its window: the window is re-parented with
// ::SetParent, and InsertControl keeps it because handle_ is set.
void TWinControl::ReparentKeepingHandle(TWinControl* parent) {
    if (parent == Parent()) return;
    if (parent == nullptr || handle_ == nullptr) {
        // The class library's own move: a control that overrides SetParent
        // calls this from there.
        TWinControl::SetParent(parent);
        return;
    }
    // Placing a control inside its own descendant would make a cycle.
    if (ContainsControl(parent))
        throw runtime::EInvalidOperation("A control cannot be placed inside itself");
    // The new parent's window first: if it cannot be made nothing has moved.
    HWND newParentWindow = parent->Handle();
    // Without its window the control leaves its parent as a windowless one
    // would, so the parent destroys nothing; the window stays bound to it.
    HWND window = handle_;
    handle_ = nullptr;
    try {
        if (Parent() != nullptr) Parent()->RemoveControl(this);
    } catch (...) {
        // If leaving the old parent throws, handle_ is restored and the control stays where it
        // was.
        handle_ = window;
        throw;
    }
    handle_ = window;
    ::SetParent(window, newParentWindow);
    // The window recomputes its frame under the new parent without moving, sizing or activating.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    parent->InsertControl(this);
}

bool TWinControl::ContainsControl(const TControl* control) const {
    // Walks up from control, so a control counts as containing itself.
    for (; control != nullptr; control = control->Parent())
        if (control == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls) const {
    // From the top of the z-order down: the last child added is tested first, so the topmost wins
    // where bounds overlap.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!allowWinControls && dynamic_cast<TWinControl*>(c) != nullptr) continue;
        if (!c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
        if (c->BoundsRect().Contains(p) &&
            c->Perform(CM_HITTEST, 0, PointToLParam({p.X - c->Left(), p.Y - c->Top()})) != 0)
            return c;
    }
    return nullptr;
}

// Sends msg to each child in turn until one sets a non-zero Result; the copy keeps the walk valid
// if a handler changes the children.
void TWinControl::Broadcast(TMessage& msg) {
    const std::vector<TControl*> children = controls_;
    for (TControl* child : children) {
        child->WindowProc()(msg);
        if (msg.Result != 0) return;
    }
}

void TWinControl::EnableAlign() {
    // Only the outermost EnableAlign realigns, and only if a realignment was asked for meanwhile.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) {
        alignPending_ = false;
        Realign();
    }
}

void TWinControl::Realign() {
    if (alignDisabled_ > 0) {
        alignPending_ = true;
        return;
    }
    // Nothing to lay out (most containers) costs no client area query.
    if (!ArrangesChildren() && std::none_of(controls_.begin(), controls_.end(),
                                            [](const TControl* c) { return c->Align() != alNone; }))
        return;
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    // Alignment is blocked while it runs, so Realign calls from the children's SetBounds only mark
    // it pending, and that mark is then dropped.
    ++alignDisabled_;
    try {
        AlignControls(nullptr, rect);
    } catch (...) {
        // On failure the block and the pending mark are undone before the exception goes on.
        --alignDisabled_;
        alignPending_ = false;
        throw;
    }
    --alignDisabled_;
    alignPending_ = false;
}

// Hidden, unaligned and alCustom children stay where they are; the others are placed by
// AlignItems, and rect becomes the area it returns.
void TWinControl::AlignControls(TControl*, TRect& rect) {
    std::vector<TAlignItem> items;
    std::vector<TControl*> aligned;
    for (TControl* c : controls_) {
        if (!c->Visible() || c->Align() == alNone || c->Align() == alCustom) continue;
        items.push_back({c->Align(),
                         {c->Left(), c->Top(), c->Width(), c->Height()},
                         c->Constraints()->Limits()});
        aligned.push_back(c);
    }
    if (items.empty()) return;
    rect = AlignItems(items, rect);
    for (size_t i = 0; i < items.size(); ++i) {
        const TBounds& b = items[i].Bounds;
        TControl* c = aligned[i];
        // SetBounds only for children whose bounds changed, so the rest get no messages.
        if (b.X != c->Left() || b.Y != c->Top() || b.Width != c->Width() || b.Height != c->Height())
            c->SetBounds(b.X, b.Y, b.Width, b.Height);
    }
}

void TWinControl::ApplyAnchors() {
    if (ComponentState().Contains(runtime::csLoading)) return;
    // Quick exit when no unaligned child has anchors other than the default.
    if (std::none_of(controls_.begin(), controls_.end(), [](const TControl* c) {
            return c->Align() == alNone && c->Anchors() != kDefaultAnchors;
        }))
        return;
    const TRect client = ClientRect();
    const TSize size{client.Width(), client.Height()};
    anchoring_ = true;
    try {
        for (TControl* c : controls_) {
            if (c->Align() != alNone || c->Anchors() == kDefaultAnchors) continue;
            // Each position comes from the child's anchor origin and the current client size, not
            // from its present bounds.
            const TBounds b =
                AnchorBounds(c->AnchorOrigin(), size, c->Anchors(), c->Constraints()->Limits());
            c->SetBounds(b.X, b.Y, b.Width, b.Height);
        }
    } catch (...) {
        anchoring_ = false;
        throw;
    }
    anchoring_ = false;
}

// ---- bounds --------------------------------------------------------------------------------

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
}

void TWinControl::UpdateBoundsRect(int left, int top, int width, int height) {
    // With a window, SetWindowPos is the whole work: the fields and BoundsChanged follow from
    // WMWindowPosChanged.
    if (handle_ != nullptr) {
        // WM_WINDOWPOSCHANGED takes the window's real bounds.
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // Without a window the fields change directly; resized is worked out before they are
    // overwritten.
    const bool resized = width != Width() || height != Height();
    SetBoundsFields(left, top, width, height);
    BoundsChanged(resized);
}

void TWinControl::BoundsChanged(bool resized) {
    // Only a size change lays the children out again; a move leaves the client area as it was.
    if (resized) {
        Realign();
        ApplyAnchors();
    }
    TControl::BoundsChanged(resized);
}

void TWinControl::WMWindowPosChanged(TMessage& msg) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(msg.LParam);
    bool changed = false;
    bool resized = false;
    // Changes carrying both no-move and no-size flags are ignored, as are minimised windows, whose
    // rectangle is not their restored one.
    if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) &&
        !IsIconic(handle_)) {
        RECT r;
        GetWindowRect(handle_, &r);
        // A child's rectangle is mapped from screen coordinates into its parent's client
        // coordinates, the space Left and Top use.
        if ((GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD) != 0)
            MapWindowPoints(HWND_DESKTOP, GetAncestor(handle_, GA_PARENT),
                            reinterpret_cast<POINT*>(&r), 2);
        const TRect b = ToTRect(r);
        changed =
            b.Left != Left() || b.Top != Top() || b.Width() != Width() || b.Height() != Height();
        resized = b.Width() != Width() || b.Height() != Height();
        SetBoundsFields(b.Left, b.Top, b.Width(), b.Height());
    }
    // The default procedure may send messages that delete this control; BoundsChanged runs only if
    // it survived.
    TAliveGuard guard(*this);
    DefaultHandler(msg);
    if (changed && guard.Alive()) BoundsChanged(resized);
}

TRect TWinControl::ClientRect() const {
    if (handle_ != nullptr) {
        RECT r;
        GetClientRect(handle_, &r);
        return ToTRect(r);
    }
    // Without a window: the bounds less the frame the window will have.
    const TSize frame = FrameExtent();
    // Clamped at zero: a 2×2 control with a 4-pixel frame has a 0×0 client, not a negative one.
    return {0, 0, std::max(0, Width() - frame.Width), std::max(0, Height() - frame.Height)};
}

TSize TWinControl::FrameExtent() const {
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    RECT frame{0, 0, 0, 0};
    // The frame comes from the styles the window would be created with; scroll bar styles are
    // masked out so their space is not counted as frame.
    AdjustWindowRectEx(&frame, params.Style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, params.ExStyle);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void TWinControl::GetChildren(const runtime::TGetChildProc& proc, TComponent* root) {
    TControl::GetChildren(proc, root);
    // Only children this root owns are reported; the copy guards against the callback changing
    // controls_.
    for (TControl* child : std::vector<TControl*>(controls_))
        if (child->Owner() == root) proc(*child);
}

TPoint TWinControl::ClientOrigin() const {
    if (handle_ != nullptr) {
        POINT p{0, 0};
        ::ClientToScreen(handle_, &p);
        return ToTPoint(p);
    }
    return TControl::ClientOrigin();
}

bool TWinControl::Showing() const {
    // Showing needs a window, Visible and, up the chain, a showing parent; at the top the real
    // window state decides.
    if (handle_ == nullptr || !Visible()) return false;
    // A drawing lock (WM_SETREDRAW) takes WS_VISIBLE away for the time; the
    // window is still on the screen.
    return Parent() != nullptr ? Parent()->Showing()
                               : IsWindowVisible(handle_) != FALSE || RedrawLocked();
}

void TWinControl::VisibleChanged() {
    // SW_SHOWNA shows the window without activating it.
    if (handle_ != nullptr) ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
    TControl::VisibleChanged();
}

void TWinControl::EnabledChanged() {
    if (handle_ != nullptr) EnableWindow(handle_, Enabled());
    TControl::EnabledChanged();
}

void TWinControl::FontChanged() {
    Perform(CM_FONTCHANGED);
}

void TWinControl::Invalidate() {
    // Opaque controls paint every pixel, so their background is not erased first.
    if (handle_ != nullptr) InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
    if (handle_ != nullptr) UpdateWindow(handle_);
}

// Reads the live window text when there is a window, else the stored copy; a failed read gives an
// empty string.
std::u16string TWinControl::TextW() const {
    if (handle_ == nullptr) return text_;
    const int length = GetWindowTextLengthW(handle_);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    // The buffer has room for the terminator; the string is then cut to the length actually
    // copied.
    const int got = GetWindowTextW(handle_, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<size_t>(std::max(0, got)));
    return text;
}

void TWinControl::SetTextW(const std::u16string& value) {
    if (handle_ == nullptr) {
        TControl::SetTextW(value);
        return;
    }
    // Unchanged text sends nothing and raises no change notifications.
    if (TextW() == value) return;
    SetWindowTextW(handle_, W(value));
    text_ = value;
    TextChanged();
    Perform(CM_TEXTCHANGED);
}

// ---- notifications to the children -----------------------------------------------------------

void TWinControl::CMColorChanged(TMessage&) {
    brush_->SetColor(Color());
    Invalidate();
    // The copy lets a child's handler add or remove children without breaking the loop.
    for (TControl* child : std::vector<TControl*>(controls_)) child->Perform(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage&) {
    // TRUE redraws the window at once with the new font; the children then hear of it in turn.
    if (handle_ != nullptr)
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
    for (TControl* child : std::vector<TControl*>(controls_)) child->Perform(CM_PARENTFONTCHANGED);
    Invalidate();
}

void TWinControl::CMShowHintChanged(TMessage&) {
    for (TControl* child : std::vector<TControl*>(controls_))
        child->Perform(CM_PARENTSHOWHINTCHANGED);
}

void TWinControl::SetCtl3D(bool value) {
    SetOwnValue(ctl3D_, parentCtl3D_, value, CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
    SetFromParent(parentCtl3D_, value, CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) {
    // Only windowed children, taken from the tab list, follow the Ctl3D setting.
    for (TWinControl* child : std::vector<TWinControl*>(tabList_))
        child->Perform(CM_PARENTCTL3DCHANGED);
}

namespace {

int BevelWidth(TBevelKind kind) {
    // Pixels of bevel per side: 0 for none, 1 for flat, 2 for any other kind.
    return kind == bkNone ? 0 : kind == bkFlat ? 1 : 2;
}

}  // namespace

void TWinControl::SetBevelKind(TBevelKind value) {
    if (bevelKind_ == value) return;
    bevelKind_ = value;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so WMNCCalcSize below applies
    // the new width.
    if (handle_ != nullptr)
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::WMNCCalcSize(TMessage& msg) {
    DefaultHandler(msg);
    const int width = BevelWidth(bevelKind_);
    if (width == 0) return;
    // The first rectangle is the client area either way (wParam only says
    // whether more follow).
    RECT& r = *reinterpret_cast<RECT*>(msg.LParam);
    r.left += width;
    r.top += width;
    // The max keeps the client rectangle from turning inside out: a client 3 pixels wide with a
    // 2-pixel bevel becomes 0 wide.
    r.right = std::max(r.left, r.right - width);
    r.bottom = std::max(r.top, r.bottom - width);
}

void TWinControl::WMNCPaint(TMessage& msg) {
    DefaultHandler(msg);
    const int width = BevelWidth(bevelKind_);
    if (width == 0) return;
    // The frame lies just outside the client area, inside any border.
    RECT window, client;
    GetWindowRect(handle_, &window);
    GetClientRect(handle_, &client);
    MapWindowPoints(handle_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The bevel in window coordinates: the client rectangle mapped into window space and grown by
    // the bevel width on every side, the strip WMNCCalcSize took away.
    RECT frame{client.left - window.left - width, client.top - window.top - width,
               client.right - window.left + width, client.bottom - window.top + width};
    const TWindowDC dc(handle_, true);
    if (dc.Get() == nullptr) return;
    // Flat draws a one-pixel outline in the shadow colour; any other kind draws a sunken edge,
    // softened for bkSoft.
    if (bevelKind_ == bkFlat) {
        HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
        FrameRect(dc.Get(), &frame, shadow);
    } else {
        DrawEdge(dc.Get(), &frame, EDGE_SUNKEN, BF_RECT | (bevelKind_ == bkSoft ? BF_SOFT : 0));
    }
}

void TWinControl::CMParentCtl3DChanged(TMessage&) {
    // Only a control that follows its parent takes the parent's setting; parentCtl3D_ is set back
    // to true afterwards, as SetCtl3D is given that flag.
    if (!parentCtl3D_ || Parent() == nullptr) return;
    SetCtl3D(Parent()->Ctl3D());
    parentCtl3D_ = true;
}

// Answers a reflected colour request: text and background in the control's colours, and its brush
// for the rest of the area.
void TWinControl::CMCtlColor(TMessage& msg) {
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    SetBkColor(dc, ColorToRGB(Color()));
    msg.Result = reinterpret_cast<LRESULT>(brush_->Handle());
}

// ---- reflection ----------------------------------------------------------------------------

void TWinControl::ReflectToChild(HWND child, TMessage& msg) {
    // Only a library control other than this one gets the reflected CN_ message; a foreign window,
    // or this one, gets default handling.
    TWinControl* control = FindControl(child);
    if (control != nullptr && control != this) {
        msg.Result = control->Perform(CN_BASE + msg.Msg, msg.WParam, msg.LParam);
        return;
    }
    DefaultHandler(msg);
}

void TWinControl::WMCommand(TMessage& msg) {
    // LParam 0 means a menu or accelerator command, which has no child to reflect to.
    if (msg.LParam != 0)
        ReflectToChild(reinterpret_cast<HWND>(msg.LParam), msg);
    else
        DefaultHandler(msg);
}

void TWinControl::WMNotify(TMessage& msg) {
    ReflectToChild(reinterpret_cast<const NMHDR*>(msg.LParam)->hwndFrom, msg);
}

void TWinControl::WMDrawItem(TMessage& msg) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
    // Owner-drawn menu items are this window's to draw; other items go back to the control they
    // belong to.
    if (item->CtlType == ODT_MENU) {
        if (DrawMenuItem(*item))
            msg.Result = TRUE;
        else
            DefaultHandler(msg);
    } else
        ReflectToChild(item->hwndItem, msg);
}

void TWinControl::WMMeasureItem(TMessage& msg) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(msg.LParam);
    if (item->CtlType == ODT_MENU && MeasureMenuItem(*item))
        msg.Result = TRUE;
    else if (item->CtlType == ODT_MENU || handle_ == nullptr)
        DefaultHandler(msg);
    else
        ReflectToChild(GetDlgItem(handle_, static_cast<int>(item->CtlID)), msg);
}

void TWinControl::WMCtlColor(TMessage& msg) {
    ReflectToChild(reinterpret_cast<HWND>(msg.LParam), msg);
}

void TWinControl::WMScroll(TMessage& msg) {
    // LParam 0 is this window's own scroll bar; otherwise the child control that sent it, such as
    // a trackbar, gets CN_HSCROLL or CN_VSCROLL.
    if (msg.LParam != 0)
        ReflectToChild(reinterpret_cast<HWND>(msg.LParam), msg);
    else
        DefaultHandler(msg);
}

// ---- painting ------------------------------------------------------------------------------

bool TWinControl::HasGraphicChildren() const {
    // Graphic children are the visible windowless ones; only they force a system control to paint
    // through the library.
    return std::any_of(controls_.begin(), controls_.end(), [](TControl* c) {
        return c->Visible() && dynamic_cast<TWinControl*>(c) == nullptr;
    });
}

void TWinControl::WMPaint(TMessage& msg) {
    PaintHandler(msg);
}

void TWinControl::WMPrintClient(TMessage& msg) {
    // Printing without the client part, or of a hidden window when asked to check, goes to the
    // default procedure.
    if ((msg.LParam & PRF_CLIENT) == 0 ||
        (msg.LParam & PRF_CHECKVISIBLE && !IsWindowVisible(handle_))) {
        DefaultHandler(msg);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    if (msg.LParam & PRF_ERASEBKGND) Perform(WM_ERASEBKGND, msg.WParam);
    // The given device context travels in WParam, and PaintHandler draws into it instead of
    // calling BeginPaint.
    TMessage paint{WM_PAINT, msg.WParam, 0, 0};
    PaintHandler(paint);
    (void)dc;
}

void TWinControl::PaintHandler(TMessage& msg) {
    // A system control paints itself unless windowless children must be drawn on top of it.
    const bool ownClass = defWndProc_ == DefWindowProcW;
    if (!ownClass && !HasGraphicChildren()) {
        DefaultHandler(msg);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    PAINTSTRUCT ps{};
    if (dc == nullptr) dc = BeginPaint(handle_, &ps);
    PaintWindow(dc);
    PaintControls(dc, nullptr);
    // EndPaint only when BeginPaint was called, that is when no device context came with the
    // message.
    if (msg.WParam == 0) EndPaint(handle_, &ps);
}

void TWinControl::PaintWindow(HDC dc) {
    // For a system control the default procedure draws into dc first, so the graphic children land
    // on top.
    if (defWndProc_ == DefWindowProcW) return;
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(paint);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    // first limits the pass to children from that one up the z-order; a first that is not a child
    // draws nothing.
    auto it =
        first != nullptr ? std::find(controls_.begin(), controls_.end(), first) : controls_.begin();
    for (; it != controls_.end(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || dynamic_cast<TWinControl*>(c) != nullptr) continue;
        const RECT bounds = ToRECT(c->BoundsRect());
        // Children outside the clip region are skipped.
        if (!RectVisible(dc, &bounds)) continue;
        const int saved = SaveDC(dc);
        POINT origin;
        GetViewportOrgEx(dc, &origin);
        // Each child draws at its own origin and is clipped to its bounds; SaveDC and RestoreDC
        // undo both changes.
        SetViewportOrgEx(dc, origin.x + bounds.left, origin.y + bounds.top, nullptr);
        IntersectClipRect(dc, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, saved);
    }
}

void TWinControl::WMEraseBkgnd(TMessage& msg) {
    if (defWndProc_ != DefWindowProcW) {
        DefaultHandler(msg);
        return;
    }
    RECT r;
    GetClientRect(handle_, &r);
    // Own classes fill the client area with the control's brush and report the background as
    // erased.
    FillRect(reinterpret_cast<HDC>(msg.WParam), &r, brush_->Handle());
    msg.Result = 1;
}

// Draws this window and every visible windowed descendant into dc at x,y by asking each to print
// its client area, the offsets adding up down the tree.
void TWinControl::PaintTo(HDC dc, int x, int y) {
    if (handle_ == nullptr) return;
    const int saved = SaveDC(dc);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    SetViewportOrgEx(dc, origin.x + x, origin.y + y, nullptr);
    SendMessageW(handle_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
    RestoreDC(dc, saved);
    for (TControl* c : controls_) {
        auto* win = dynamic_cast<TWinControl*>(c);
        if (win != nullptr && win->Visible()) win->PaintTo(dc, x + win->Left(), y + win->Top());
    }
}

// ---- mouse ---------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage& msg) {
    // Mouse messages other than the wheel, whose point is in screen coordinates, record the cursor
    // position and may go to a windowless child.
    if (msg.Msg >= WM_MOUSEFIRST && msg.Msg <= WM_MOUSELAST && msg.Msg != WM_MOUSEWHEEL &&
        msg.Msg != WM_MOUSEHWHEEL) {
        if (Application != nullptr && handle_ != nullptr) {
            POINT p = ToPOINT(PointFromLParam(msg.LParam));
            ::ClientToScreen(handle_, &p);
            Application->SetMousePos(ToTPoint(p));
        }
        // A windowless child under the point takes the message and this control's own handling is
        // skipped.
        if (IsControlMouseMsg(msg)) return;
        if (msg.Msg == WM_MOUSEMOVE && Application != nullptr) {
            Application->SetMouseControl(this);
            TrackMouseLeave();
        }
    }
    TControl::WndProc(msg);
}

bool TWinControl::IsControlMouseMsg(TMessage& msg) {
    const TPoint p = PointFromLParam(msg.LParam);
    TControl* capture = Application != nullptr ? Application->CaptureControl() : nullptr;
    TControl* target = nullptr;
    if (capture != nullptr) {
        // While a windowless child of this control holds the capture it gets every message
        // wherever the point is; capture by any other control leaves the message here.
        if (capture->Parent() == this && dynamic_cast<TWinControl*>(capture) == nullptr)
            target = capture;
    } else {
        target = ControlAtPos(p, false);
    }
    if (target == nullptr) return false;
    if (msg.Msg == WM_MOUSEMOVE && Application != nullptr) {
        Application->SetMouseControl(target);
        TrackMouseLeave();
    }
    // The point is shifted into the child's coordinates: (50,30) over a child at (40,20) arrives
    // as (10,10).
    msg.Result = target->Perform(msg.Msg, msg.WParam,
                                 PointToLParam({p.X - target->Left(), p.Y - target->Top()}));
    return true;
}

void TWinControl::TrackMouseLeave() {
    if (trackingMouse_ || handle_ == nullptr) return;
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, handle_, 0};
    // Records success, so one request covers the window until WM_MOUSELEAVE or destruction clears
    // the flag.
    trackingMouse_ = TrackMouseEvent(&tme) != FALSE;
}

void TWinControl::WMMouseLeave(TMessage& msg) {
    trackingMouse_ = false;
    if (Application != nullptr) {
        TControl* mouse = Application->MouseControl();
        // The mouse control is cleared only if it is this window or one of its windowless
        // children; a windowed child handles its own leaving.
        if (mouse == this || (mouse != nullptr && mouse->Parent() == this &&
                              dynamic_cast<TWinControl*>(mouse) == nullptr))
            Application->SetMouseControl(nullptr);
    }
    DefaultHandler(msg);
}

void TWinControl::WMSetCursor(TMessage& msg) {
    // Only for the client area of this very window; child windows and the frame keep default
    // handling.
    if (LOWORD(msg.LParam) == HTCLIENT && reinterpret_cast<HWND>(msg.WParam) == handle_) {
        // A screen-wide cursor overrides everything; otherwise the windowless child under the
        // pointer, or this control, chooses.
        TCursor cursor = Screen != nullptr ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(handle_, &p);
            TControl* c = ControlAtPos(ToTPoint(p), false);
            cursor = c != nullptr ? c->Cursor() : Cursor();
        }
        if (cursor != crDefault && Screen != nullptr) {
            ::SetCursor(Screen->Cursors(cursor));
            msg.Result = 1;
            return;
        }
    }
    DefaultHandler(msg);
}

// The system tells top-level windows only: the windowed controls inside
// hear it from their parent (fonts and metrics they measure with change).
void TWinControl::WMSettingChange(TMessage& msg) {
    DefaultHandler(msg);
    for (TControl* child : std::vector<TControl*>(controls_))
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            windowed->Perform(WM_SETTINGCHANGE, msg.WParam, msg.LParam);
}

void TWinControl::WMContextMenu(TMessage& msg) {
    // LParam -1 is the keyboard's context-menu request, which carries no point and so goes
    // straight to this control.
    if (msg.LParam != -1) {
        const TPoint client = ScreenToClient(PointFromLParam(msg.LParam));
        if (TControl* c = ControlAtPos(client, false)) {
            msg.Result = c->Perform(WM_CONTEXTMENU, msg.WParam, msg.LParam);
            // A child that handles it with a non-zero result ends the search.
            if (msg.Result != 0) return;
        }
    }
    GUI_INHERITED(msg);
}

// ---- focus ---------------------------------------------------------------------------------

void TWinControl::SetTabStop(bool value) {
    if (tabStop_ == value) return;
    tabStop_ = value;
    if (handle_ != nullptr) {
        // The style is changed in place, so a tab stop change does not need the window made again.
        LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
        SetWindowLongPtrW(handle_, GWL_STYLE, value ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

int TWinControl::TabOrder() const {
    // -1 for a control with no parent, or one missing from its parent's tab list.
    if (Parent() == nullptr) return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    // The value read during loading is kept for Loaded, which sorts by it once every sibling
    // exists.
    if (ComponentState().Contains(runtime::csLoading)) loadTabOrder_ = value;
    if (Parent() == nullptr) return;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped into the list: 0 puts it first, any value past the end puts it last.
    value = std::clamp(value, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + value, this);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Every child is read by now: the tab order the layout gave replaces
    // the order the children arrived in.
    std::stable_sort(tabList_.begin(), tabList_.end(),
                     [](const TWinControl* a, const TWinControl* b) {
                         // Controls without a loaded order (-1) sort after those with one;
                         // stable_sort keeps arrival order among equals.
                         const int ka = a->loadTabOrder_ < 0 ? INT_MAX : a->loadTabOrder_;
                         const int kb = b->loadTabOrder_ < 0 ? INT_MAX : b->loadTabOrder_;
                         return ka < kb;
                     });
    // Reset so a later Loaded does not sort by stale values.
    for (TWinControl* child : tabList_) child->loadTabOrder_ = -1;
}

void TWinControl::UpdateActionState() {
    TControl::UpdateActionState();
    for (TControl* child : std::vector<TControl*>(controls_)) child->UpdateActionState();
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    // Depth first: each child is followed by its own tab-order descendants, which is the order
    // SelectNext walks.
    for (TWinControl* child : tabList_) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

bool TWinControl::Focused() const {
    return handle_ != nullptr && GetFocus() == handle_;
}

bool TWinControl::CanFocus() const {
    // Every control up the chain must be visible and enabled.
    for (const TControl* c = this; c != nullptr; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    // Inside a form the form moves the focus, so its record of the focused control stays in step.
    if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this) {
        form->FocusControl(this);
        return;
    }
    if (CanFocus()) ::SetFocus(Handle());
}

bool TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return false;
    const int count = static_cast<int>(list.size());
    auto at = std::find(list.begin(), list.end(), current);
    // With no current control the walk starts just before the first, going forward, or just after
    // the last, going back.
    int start = at == list.end() ? (forward ? count - 1 : 0) : static_cast<int>(at - list.begin());
    for (int step = 1; step <= count; ++step) {
        // Wraps both ways: with 4 controls, forward from 3 gives 0 and backward from 0 gives 3.
        const int i = ((start + (forward ? step : -step)) % count + count) % count;
        TWinControl* c = list[static_cast<size_t>(i)];
        // Reaching current again means a full turn found nothing.
        if (c == current) break;
        if (c->CanFocus() && (!checkTabStop || c->TabStop())) {
            c->SetFocus();
            return true;
        }
    }
    return false;
}

void TWinControl::WMSetFocus(TMessage& msg) {
    DefaultHandler(msg);
    // The form records which of its controls has the focus.
    if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this)
        form->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& msg) {
    DefaultHandler(msg);
}

void TWinControl::CMFocusChanged(TMessage& msg) {
    Broadcast(msg);
}

void TWinControl::CMEnter(TMessage&) {
    DoEnter();
}

void TWinControl::CMExit(TMessage&) {
    DoExit();
}

void TWinControl::DoEnter() {
    OnEnter(this);
}

void TWinControl::DoExit() {
    OnExit(this);
}

// ---- keyboard ------------------------------------------------------------------------------

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
    OnKeyPress(this, key);
}

bool TWinControl::DoKeyDown(TMessage& msg) {
    TCustomForm* form = GetParentForm(this);
    TAliveGuard guard(*this);
    // With KeyPreview on the form sees the key first and may take it; any handler may free this
    // control, which ends the handling.
    if (form != nullptr && form != this && form->KeyPreview() && form->DoKeyDown(msg)) return true;
    if (!guard.Alive()) return true;
    uint16_t key = static_cast<uint16_t>(msg.WParam);
    KeyDown(key, KeyDataToShiftState(msg.LParam));
    // A handler sets key to 0 to take it; any other value it leaves goes on in WParam.
    if (!guard.Alive() || key == 0) return true;
    msg.WParam = key;
    return false;
}

bool TWinControl::DoKeyUp(TMessage& msg) {
    TCustomForm* form = GetParentForm(this);
    TAliveGuard guard(*this);
    if (form != nullptr && form != this && form->KeyPreview() && form->DoKeyUp(msg)) return true;
    if (!guard.Alive()) return true;
    uint16_t key = static_cast<uint16_t>(msg.WParam);
    KeyUp(key, KeyDataToShiftState(msg.LParam));
    if (!guard.Alive() || key == 0) return true;
    msg.WParam = key;
    return false;
}

bool TWinControl::DoKeyPress(TMessage& msg) {
    TCustomForm* form = GetParentForm(this);
    TAliveGuard guard(*this);
    if (form != nullptr && form != this && form->KeyPreview() && form->DoKeyPress(msg)) return true;
    if (!guard.Alive()) return true;
    char16_t wide = static_cast<char16_t>(msg.WParam);
    OnWideKeyPress(this, wide);
    if (!guard.Alive() || wide == 0) return true;
    // 8-bit handlers see only characters the system code page has.
    const std::string ansi = runtime::WideToAnsi(std::u16string(1, wide));
    if (ansi.size() == 1 && (ansi[0] != '?' || wide == u'?')) {
        char key = ansi[0];
        KeyPress(key);
        if (!guard.Alive() || key == 0) return true;
        // A changed key is converted back, so the rest of the handling sees the handler's choice.
        if (key != ansi[0]) wide = runtime::AnsiToWide(std::string(1, key)).front();
    }
    msg.WParam = wide;
    return false;
}

void TWinControl::WMKeyDown(TMessage& msg) {
    TAliveGuard guard(*this);
    // Default handling only when the key was not taken and this control still exists.
    if (!DoKeyDown(msg) && guard.Alive()) DefaultHandler(msg);
}

void TWinControl::WMKeyUp(TMessage& msg) {
    TAliveGuard guard(*this);
    if (!DoKeyUp(msg) && guard.Alive()) DefaultHandler(msg);
}

void TWinControl::WMChar(TMessage& msg) {
    TAliveGuard guard(*this);
    if (!DoKeyPress(msg) && guard.Alive()) DefaultHandler(msg);
}

void TWinControl::CNKeyDown(TMessage& msg) {
    // Result 1 means handled; every early return keeps it, and only a key nobody took reaches the
    // reset to 0.
    msg.Result = 1;
    const auto key = static_cast<uint16_t>(msg.WParam);
    const TShortCut shortCut = MakeShortCut(key, KeyDataToShiftState(msg.LParam));
    // The context menu of the control with the focus (or of the nearest
    // control around it that has one) first: its commands are this
    // control's, as the shortcuts it shows say.
    for (TWinControl* c = this; c != nullptr; c = c->Parent()) {
        if (c->PopupMenu() == nullptr) continue;
        if (c->PopupMenu()->IsShortCut(shortCut)) return;
        // Only the nearest popup menu is asked; if it lacks the shortcut, menus further out are
        // not tried.
        break;
    }
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->IsShortCut(shortCut)) return;
    // The program's own shortcuts (the main form's, a tool bar's) next.
    if (Application != nullptr &&
        SendMessageW(Application->Handle(), CM_APPKEYDOWN, key, msg.LParam) != 0)
        return;
    if (Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0) return;
    // Tab, arrows, Enter and Escape go to the form as dialog keys unless this control asks for
    // them through CM_WANTSPECIALKEY or its dialog code.
    LRESULT mask = 0;
    switch (key) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, msg.LParam) == 0 &&
        (Perform(WM_GETDLGCODE) & mask) == 0 && form != nullptr &&
        form->Perform(CM_DIALOGKEY, key, msg.LParam) != 0)
        return;
    msg.Result = 0;
}

void TWinControl::WMSysCommand(TMessage& msg) {
    // Alt, F10 or an Alt+letter no accelerator took (the system sends it to
    // the window that had the key): a menu bar of the program's own (a tool
    // bar) may take it before the system's menu handling does.
    if ((msg.WParam & 0xFFF0) == SC_KEYMENU && Application != nullptr &&
        SendMessageW(Application->Handle(), CM_APPSYSCOMMAND, msg.WParam, msg.LParam) != 0) {
        // Result 0 tells the system the command was handled.
        msg.Result = 0;
        return;
    }
    DefaultHandler(msg);
}

void TWinControl::CNChar(TMessage& msg) {
    // A letter typed on a control that takes no characters (a button) may
    // be an accelerator of the form ("&Yes").
    msg.Result = 0;
    // A control that wants characters keeps them.
    if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) != 0) return;
    if (TCustomForm* form = GetParentForm(this))
        msg.Result = form->Perform(CM_DIALOGCHAR, msg.WParam, msg.LParam);
}

void TWinControl::CNSysChar(TMessage& msg) {
    // Alt+letter: always the form's accelerators.
    msg.Result = 0;
    if (TCustomForm* form = GetParentForm(this))
        msg.Result = form->Perform(CM_DIALOGCHAR, msg.WParam, msg.LParam);
}

void TWinControl::CMDialogKey(TMessage& msg) {
    // Each child gets the dialog key in turn until one claims it with a non-zero result.
    Broadcast(msg);
}

void TWinControl::CMDialogChar(TMessage& msg) {
    Broadcast(msg);
}

}  // namespace gui
