/*
 * Runs a modal menu loop for tool bar views and popup menus. A capture window, either its own
 * hidden popup window or the view's window, holds the mouse while TMenuLoopSession pulls messages
 * off the thread queue. Keys, characters, view timers, moves, the wheel and buttons go to the
 * innermost open view and its selected viewer, and after each message the hover state, the cursor
 * and both hints are refreshed. RunMenuTracking and TrackPopup wrap RunLoop, read the view's
 * outcome once the handler is gone, and hand it to ProcessTrackingOutcome. The file-wide
 * lastMousePos and the replaceable TrackingSystem entries are the state these pieces share.
 */
#include "controls/toolbar/popups/barmodal_win.h"

#include <imm.h>
#include <windowsx.h>

#include <vector>

#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/deferredclick.h"
#include "gui/application.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

// The position of the last mouse message tracking saw; X is kStale when
// it must be taken afresh.
constexpr int kStale = int(0x80000000);
// One value for the whole file: the handler's constructor seeds it from the message position,
// MouseMove and ButtonDown update it, and RefreshHoverAndHint tracks the view chain at it.
gui::TPoint lastMousePos{kStale, 0};

// GetMessagePos gives the screen position of the last message taken from the queue; GET_X_LPARAM
// sign-extends, so points on monitors left of or above the primary one stay negative.
gui::TPoint MessagePos() {
    const DWORD pos = GetMessagePos();
    return {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
}

// LockSetForegroundWindow is looked up by name, so the field stays null where user32 lacks it and
// every caller tests it first; the entries are pointers so they can be swapped and later put back
// by RestoreTrackingSystem.
TBarTrackingSystem SystemEntries() {
    TBarTrackingSystem system;
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll"))
        system.LockSetForegroundWindow = reinterpret_cast<BOOL(WINAPI*)(UINT)>(
            reinterpret_cast<void*>(GetProcAddress(user32, "LockSetForegroundWindow")));
    system.ImmGetVirtualKey = ::ImmGetVirtualKey;
    system.MessageBeep = ::MessageBeep;
    return system;
}

// Null when the view's window is not a TBarViewWindow, which callers treat as "not over the view".
HWND WindowOf(TBarView& view) {
    auto* window = dynamic_cast<TBarViewWindow*>(view.Window());
    return window != nullptr ? window->Control().WindowHandle() : nullptr;
}

// The popup window a screen window belongs to, if it is one.
TBarPopupWindow* PopupWindowOf(HWND window) {
    return dynamic_cast<TBarPopupWindow*>(gui::TWinControl::FindControl(window));
}

// A view counts as descending from itself, so a press on the tracked view's own popup keeps the
// loop going.
bool Descends(TBarView* view, TBarView* ancestor) {
    for (; view != nullptr; view = view->ParentView())
        if (view == ancestor) return true;
    return false;
}

// The tracked view and its open child views, outermost first.
std::vector<TBarView*> Chain(TBarView& tracked) {
    // Never empty, since the tracked view is always first; a tool bar with a submenu open that has
    // its own submenu open gives three entries.
    std::vector<TBarView*> chain;
    for (TBarView* v = &tracked; v != nullptr; v = v->OpenViewerView()) chain.push_back(v);
    return chain;
}

TBarView& InnermostView(TBarView& tracked) {
    return *Chain(tracked).back();
}

// The point in the view's client coordinates when it is over the view's
// own window.
bool ClientPointOver(TBarView& view, gui::TPoint screen, gui::TPoint& client) {
    // WindowFromPoint must return this exact window, so a point over another window lying on top
    // of the view, such as an open submenu, does not count as over it.
    HWND window = WindowOf(view);
    if (window == nullptr || WindowFromPoint({screen.X, screen.Y}) != window) return false;
    POINT p{screen.X, screen.Y};
    ScreenToClient(window, &p);
    client = gui::ToTPoint(p);
    return true;
}

void TrackView(TBarView& view, gui::TPoint screen, bool byButton) {
    gui::TPoint client;
    const bool over = ClientPointOver(view, screen, client);
    // A null point tells the view the pointer is elsewhere, so it can drop its hover state.
    view.TrackMouse(over ? &client : nullptr, byButton);
}

void TrackMouseInChain(TBarView& tracked, gui::TPoint screen, bool byButton) {
    // Innermost first: a view holding capture is tracked alone; otherwise every view in the chain
    // is tracked, from the innermost outward.
    std::vector<TBarView*> chain = Chain(tracked);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->Capture()) {
            TrackView(**it, screen, byButton);
            return;
        }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) TrackView(**it, screen, byButton);
}

struct MouseTarget {
    TBarView* View = nullptr;
    TBarItemViewer* Viewer = nullptr;
};

// Capture wins, then a selected viewer under the pointer, then a view flagged as under the pointer
// with no viewer; with none of these the target is empty.
MouseTarget FindMouseTarget(TBarView& tracked) {
    std::vector<TBarView*> chain = Chain(tracked);
    for (TBarView* v : chain)
        if (v->Capture()) return {v, v->Selected()};
    for (TBarView* v : chain)
        if (v->Selected() != nullptr && v->MouseOverSelected()) return {v, v->Selected()};
    for (TBarView* v : chain)
        if (v->HasTrackingFlag(tsMouseOverWindow)) return {v, nullptr};
    return {};
}

// The point relative to the viewer's rectangle in its view's window.
gui::TPoint ViewerPoint(TBarView& view, TBarItemViewer& viewer, gui::TPoint screen) {
    // With no window the point stays in screen coordinates before the viewer's offset is
    // subtracted.
    gui::TPoint client;
    HWND window = WindowOf(view);
    POINT p{screen.X, screen.Y};
    if (window != nullptr) ScreenToClient(window, &p);
    client = gui::ToTPoint(p);
    return {client.X - viewer.BoundsRect.Left, client.Y - viewer.BoundsRect.Top};
}

void CancelHint() {
    if (gui::Application != nullptr) gui::Application->CancelHint();
}

// The selected viewer of the innermost view shows its hint when its view
// shows hints or its item asks for it: the application's hint logic sees
// a move over the view's window, and the window answers CM_HINTSHOW with
// the viewer's hint. The viewer may choose the cursor.
void RefreshHoverAndHint(TBarView& tracked) {
    // Tracking the whole chain first makes Selected reflect the pointer before the hint and cursor
    // are chosen from it.
    TrackMouseInChain(tracked, lastMousePos, true);
    TBarView& inner = InnermostView(tracked);
    void* cursor = nullptr;
    if (TBarItemViewer* selected = inner.Selected()) {
        auto* window = dynamic_cast<TBarViewWindow*>(inner.Window());
        const bool hints = (inner.ViewStyle() & vsShowHints) != 0 ||
                           selected->Item()->EffectiveOptions().Contains(tboShowHint);
        // No hint while the view holds capture, as during a drag; otherwise a pending hint is
        // cancelled.
        if (hints && !inner.Capture() && window != nullptr && window->Control().HandleAllocated() &&
            gui::Application != nullptr) {
            gui::TWinControl& control = window->Control();
            HWND handle = control.WindowHandle();
            UpdateWindow(handle);
            POINT p{lastMousePos.X, lastMousePos.Y};
            ScreenToClient(handle, &p);
            // The synthetic move goes both to the application's hint logic, so it can start the
            // hint timer, and straight to the control by Perform, never through the queue, so the
            // loop does not see it again.
            const MSG move{handle, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y), 0, {}};
            gui::Application->IsHintMsg(move);
            control.Perform(WM_MOUSEMOVE, 0, move.lParam);
        } else {
            CancelHint();
        }
        const gui::TPoint at = ViewerPoint(inner, *selected, lastMousePos);
        // CursorAt may leave the cursor null, in which case the arrow is set below.
        selected->CursorAt(at.X, at.Y, cursor);
    }
    SetCursor(cursor != nullptr ? static_cast<HCURSOR>(cursor) : LoadCursorW(nullptr, IDC_ARROW));
}

// The long hint of the innermost selection becomes the application's hint.
void RefreshApplicationHint(TBarView& tracked) {
    if (gui::Application == nullptr) return;
    // The walk stops at the first open child without a selection: with a tool bar item selected
    // and its submenu open but nothing in it selected, the tool bar item's long hint is used.
    TBarView* view = &tracked;
    while (view->OpenViewerView() != nullptr && view->OpenViewerView()->Selected() != nullptr)
        view = view->OpenViewerView();
    std::string hint;
    if (TBarItemViewer* selected = view->Selected())
        hint = gui::GetLongHint(runtime::WideToAnsi(selected->Item()->Hint()));
    gui::Application->SetHint(hint);
}

// The selected viewer hears the key first, then its view.
void DispatchKeyToView(TBarView& tracked, uint16_t& key, runtime::TShiftState shift) {
    // The viewer may set the key to zero to consume it, or end the tracking; in either case the
    // view never sees it.
    TBarView& inner = InnermostView(tracked);
    if (TBarItemViewer* selected = inner.Selected()) {
        selected->KeyDown(key, shift);
        if (tracked.IsTrackingFinished() || key == 0) return;
    }
    inner.HandleKey(key, shift);
}

// GetKeyState returns a negative value while a key is down.
runtime::TShiftState KeyShift() {
    runtime::TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift = shift + runtime::TShiftState{runtime::ssShift};
    if (GetKeyState(VK_CONTROL) < 0) shift = shift + runtime::TShiftState{runtime::ssCtrl};
    if (GetKeyState(VK_MENU) < 0) shift = shift + runtime::TShiftState{runtime::ssAlt};
    return shift;
}

// WM_CANCELMODE ends the popup's tracking; the handler pointer is in GWLP_USERDATA, set only for
// the handler's own window. Exceptions are caught here because the procedure is noexcept and may
// not let one through.
LRESULT CALLBACK HandlerWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    // The loop chooses the cursor (a viewer may want its own); the capture
    // window, which has none, must not put its class cursor over it.
    if (msg == WM_SETCURSOR) return TRUE;
    if (msg == WM_CANCELMODE) {
        auto* handler =
            reinterpret_cast<TBarModalHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (handler != nullptr && handler->Popup != nullptr) {
            try {
                handler->Popup->View().EndTrackingAndHide();
            } catch (...) {
                if (gui::Application != nullptr) gui::Application->HandleException(nullptr);
            }
        }
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

// The class is registered once, on first use, by the static initializer; later calls return the
// same name.
const wchar_t* HandlerWindowClass() {
    static const wchar_t* name = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HandlerWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SerplowBarModalHandler";
        RegisterClassW(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

}  // namespace

// A function-local static, so entries swapped in stay until RestoreTrackingSystem reads them
// afresh.
TBarTrackingSystem& TrackingSystem() {
    static TBarTrackingSystem system = SystemEntries();
    return system;
}

void RestoreTrackingSystem() {
    TrackingSystem() = SystemEntries();
}

// ---- handler ------------------------------------------------------------------------------

TBarModalHandler::TBarModalHandler(HWND existing) {
    // Seeds the shared position so the first move compares against where the pointer was when
    // tracking began.
    lastMousePos = MessagePos();
    if (existing != nullptr) {
        window_ = existing;
    } else {
        // A zero-size popup window created without WS_VISIBLE, there only to hold capture and
        // receive WM_CANCELMODE.
        ownWindow_.Reset(CreateWindowExW(0, HandlerWindowClass(), L"", WS_POPUP, 0, 0, 0, 0,
                                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
        window_ = ownWindow_.Get();
        // Only the handler's own window runs HandlerWindowProc, so only it gets the back pointer;
        // an existing window keeps its user data.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Locks out foreground changes while the menu is up; the destructor unlocks in the same way.
    if (auto lock = TrackingSystem().LockSetForegroundWindow) lock(LSFW_LOCK);
    SetCapture(window_);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // The accessibility menu-start event is paired with a menu-end event in the destructor, which
    // the flag gates.
    NotifyWinEvent(EVENT_SYSTEM_MENUSTART, window_, OBJID_CLIENT, CHILDID_SELF);
    menuStartAnnounced_ = true;
}

TBarModalHandler::~TBarModalHandler() {
    if (auto lock = TrackingSystem().LockSetForegroundWindow) lock(LSFW_UNLOCK);
    // Capture is released only if this window still holds it, so capture taken by another window
    // in the meantime is left alone.
    if (GetCapture() == window_) ReleaseCapture();
    if (menuStartAnnounced_)
        NotifyWinEvent(EVENT_SYSTEM_MENUEND, window_, OBJID_CLIENT, CHILDID_SELF);
}

namespace {

// One run of the menu loop: the tracked view, how it was started, and what
// the loop learns on the way (the window active at its start, whether the
// last press landed on the menu).
class TMenuLoopSession {
  public:
    TMenuLoopSession(HWND captureWindow, TBarView& view, bool trackRightButton)
        : captureWindow_(captureWindow), view_(view), trackRightButton_(trackRightButton) {}

    // The press (or the unique accelerator) that opened the menu; false
    // when it already ended the tracking.
    bool Start(bool startedByMouse, bool noPriority, bool executeSelected);
    void Run();

  private:
    // The loop ends as soon as capture moves, another window becomes active, or the view reports
    // its tracking finished.
    bool MayContinue() const {
        return GetCapture() == captureWindow_ && GetActiveWindow() == active_ &&
               !view_.IsTrackingFinished();
    }
    // The right button counts as held only when this run tracks it.
    bool ButtonHeld() const {
        return GetKeyState(VK_LBUTTON) < 0 || (trackRightButton_ && GetKeyState(VK_RBUTTON) < 0);
    }
    // A press still in the queue that lands outside the menu ends the loop;
    // it is handled as usual once the loop has returned.
    bool PressEndsLoop(const MSG& msg);
    void Handle(MSG& msg, gui::TPoint pos);
    void KeyDown(MSG& msg);
    void Character(const MSG& msg);
    void Timer(MSG& msg);
    void MouseMove(gui::TPoint pos);
    void Wheel(const MSG& msg, gui::TPoint pos);
    void ButtonDown(const MSG& msg, gui::TPoint pos);
    void ButtonUp(const MSG& msg, gui::TPoint pos);

    HWND captureWindow_;
    TBarView& view_;
    bool trackRightButton_;
    // Both as they are once the opening press is handled.
    HWND trackedWindow_ = nullptr;
    HWND active_ = nullptr;
    // Set by a viewer's MouseDown through its reference parameter and read back by MouseReleased.
    bool mouseDownOnMenu_ = false;
};

// Messages the loop swallows: the system's F1 key and timer messages, which
// have no names in the headers.
constexpr UINT kKeyF1Message = 0x4D;
constexpr UINT kSystemTimerMessage = 0x118;

bool TMenuLoopSession::Start(bool startedByMouse, bool noPriority, bool executeSelected) {
    if (startedByMouse) {
        if (TBarItemViewer* selected = view_.Selected()) {
            const gui::TPoint p = ViewerPoint(view_, *selected, MessagePos());
            // The opening press is replayed to the selected viewer as a single press at its
            // position in the viewer.
            selected->MouseDown(false, p.X, p.Y, mouseDownOnMenu_);
        }
        if (view_.IsTrackingFinished()) return false;
        mouseDownOnMenu_ = false;
        // A handler of the press with a message loop of its own may have
        // taken the release: the thread's button state says so, and the
        // loop then gets a release where the pointer is instead of waiting
        // for one that has gone.
        MSG queued;
        if (GetKeyState(VK_LBUTTON) >= 0 &&
            !PeekMessageW(&queued, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) {
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(captureWindow_, &at);
            PostMessageW(captureWindow_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        }
    } else if (executeSelected) {
        // ExecuteSelected is given the negation of noPriority.
        view_.ExecuteSelected(!noPriority);
        if (view_.IsTrackingFinished()) return false;
    }
    // Taken after the opening press, which may itself change activation; MayContinue compares
    // against this window.
    active_ = GetActiveWindow();
    trackedWindow_ = WindowOf(view_);
    return true;
}

// The first peek leaves the message queued so that a press ending the loop stays there to be
// handled normally afterwards; WaitMessage blocks while the queue is empty.
void TMenuLoopSession::Run() {
    while (MayContinue()) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            WaitMessage();
            continue;
        }
        if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) && PressEndsLoop(msg))
            break;
        // Removes the first queued message of the peeked kind; if it has gone, the loop starts
        // over.
        if (!PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE | PM_NOYIELD))
            continue;
        const gui::TPoint pos = MessagePos();
        Handle(msg, pos);
        // Stops before hints are refreshed for a view whose tracking has ended.
        if (!MayContinue()) break;
        if (lastMousePos.X == kStale) {
            lastMousePos = pos;
            RefreshHoverAndHint(view_);
        }
        // The application hint follows the selection after every message handled.
        RefreshApplicationHint(view_);
    }
}

bool TMenuLoopSession::PressEndsLoop(const MSG& msg) {
    TBarPopupWindow* popup = PopupWindowOf(WindowFromPoint(msg.pt));
    // A press inside a popup of this view's chain keeps the loop; any other press ends a popup
    // view's loop.
    if (popup != nullptr && Descends(&popup->View(), &view_)) return false;
    if (view_.IsPopup()) return true;
    // For a tool bar, a press outside its window or its client area ends the loop, and a right
    // press inside it does not.
    if (WindowFromPoint(msg.pt) != trackedWindow_) return true;
    RECT client{};
    GetClientRect(trackedWindow_, &client);
    POINT c = msg.pt;
    ScreenToClient(trackedWindow_, &c);
    if (!PtInRect(&client, c)) return true;
    if (msg.message != WM_LBUTTONDOWN) return false;
    // A left press is tracked at its point first; it ends the loop when no viewer is selected, the
    // pointer is not over it, or its item has stylePassClicks, so the tool bar gets the click
    // itself.
    TrackMouseInChain(view_, {msg.pt.x, msg.pt.y}, true);
    TBarItemViewer* s = view_.Selected();
    return s == nullptr || !view_.MouseOverSelected() || s->Item()->HasItemStyle(stylePassClicks);
}

void TMenuLoopSession::Handle(MSG& msg, gui::TPoint pos) {
    switch (msg.message) {
        // These cases are swallowed: removed from the queue and never dispatched.
        case kKeyF1Message:
        case WM_CONTEXTMENU:
        case kSystemTimerMessage:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            KeyDown(msg);
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            Character(msg);
            break;
        case WM_TIMER:
            Timer(msg);
            break;
        case WM_MOUSEMOVE:
            MouseMove(pos);
            break;
        case WM_MOUSEWHEEL:
            Wheel(msg, pos);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            ButtonDown(msg, pos);
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            ButtonUp(msg, pos);
            break;
        // Other non-key messages, such as paint, are dispatched as usual so windows keep working
        // during the loop.
        default:
            // The other key messages (releases, dead keys) are dropped.
            if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
                CancelHint();
            else
                DispatchMessageW(&msg);
            break;
    }
}

void TMenuLoopSession::KeyDown(MSG& msg) {
    CancelHint();
    const bool buttonDown = ButtonHeld();
    uint16_t key = uint16_t(msg.wParam);
    // VK_PROCESSKEY means an input method took the key; ImmGetVirtualKey recovers the real key
    // when the entry is present.
    if (key == VK_PROCESSKEY && TrackingSystem().ImmGetVirtualKey != nullptr)
        key = uint16_t(TrackingSystem().ImmGetVirtualKey(msg.hwnd));
    // While a button is held, only F1 is acted on.
    if (buttonDown && key != VK_F1) return;
    DispatchKeyToView(view_, key, KeyShift());
    if (view_.IsTrackingFinished()) return;
    // Translated only if no one consumed the key, so WM_CHAR is generated just for keys left for
    // accelerators.
    if (key != 0) TranslateMessage(&msg);
}

void TMenuLoopSession::Character(const MSG& msg) {
    CancelHint();
    if (ButtonHeld()) return;
    TBarView& inner = InnermostView(view_);
    bool unique = false;
    // A unique accelerator executes at once; one shared by several viewers only moves the
    // selection to the match found.
    TBarItemViewer* found =
        inner.FindAccelerator(inner.Selected(), char16_t(msg.wParam), unique, false);
    if (found != nullptr) {
        inner.Select(found, false);
        inner.ScrollSelectedIntoView();
        if (unique) inner.ExecuteSelected(true);
    } else if ((msg.wParam == ' ' || msg.wParam == '-') && view_.IsToolbar() &&
               view_.OpenViewerView() == nullptr && active_ != nullptr) {
        view_.RequestSystemMenuOutcome(reinterpret_cast<uintptr_t>(active_), int32_t(msg.wParam));
    } else if (auto beep = TrackingSystem().MessageBeep) {
        beep(0);
    }
}

void TMenuLoopSession::Timer(MSG& msg) {
    // Timer IDs from kViewTimerBase to kViewTimerBase + vtScrollDown map to a view timer by
    // subtracting the base, so kViewTimerBase + vtScrollDown fires vtScrollDown; other timers are
    // dispatched.
    TBarPopupWindow* popup = PopupWindowOf(msg.hwnd);
    if (popup != nullptr && msg.wParam >= UINT_PTR(kViewTimerBase) &&
        msg.wParam <= UINT_PTR(kViewTimerBase + vtScrollDown))
        popup->View().TimerFired(TBarViewTimer(msg.wParam - kViewTimerBase));
    else
        DispatchMessageW(&msg);
}

void TMenuLoopSession::MouseMove(gui::TPoint pos) {
    // Hover and hints are refreshed only when the pointer moved, so a repeated move at the same
    // point does not restart the hint logic.
    if (pos != lastMousePos) {
        lastMousePos = pos;
        RefreshHoverAndHint(view_);
    }
    MouseTarget target = FindMouseTarget(view_);
    if (target.Viewer != nullptr) {
        const gui::TPoint p = ViewerPoint(*target.View, *target.Viewer, pos);
        target.Viewer->MouseMove(p.X, p.Y);
    }
}

void TMenuLoopSession::Wheel(const MSG& msg, gui::TPoint pos) {
    MouseTarget target = FindMouseTarget(view_);
    if (target.Viewer != nullptr) {
        const gui::TPoint p = ViewerPoint(*target.View, *target.Viewer, pos);
        target.Viewer->MouseWheel(GET_WHEEL_DELTA_WPARAM(msg.wParam), p.X, p.Y);
    }
}

void TMenuLoopSession::ButtonDown(const MSG& msg, gui::TPoint pos) {
    if (msg.message == WM_RBUTTONDOWN && !trackRightButton_) return;
    CancelHint();
    mouseDownOnMenu_ = false;
    // A real press inside the loop means the next release is not the opening one.
    view_.SetTrackingFlag(tsIgnoreFirstButtonUp, false);
    TrackMouseInChain(view_, pos, true);
    MouseTarget target = FindMouseTarget(view_);
    if (target.Viewer != nullptr) {
        const gui::TPoint p = ViewerPoint(*target.View, *target.Viewer, pos);
        target.Viewer->MouseDown(msg.message == WM_LBUTTONDBLCLK, p.X, p.Y, mouseDownOnMenu_);
    }
    // Recording the press point keeps a following move at the same point from refreshing hover
    // again.
    lastMousePos = pos;
}

void TMenuLoopSession::ButtonUp(const MSG& msg, gui::TPoint pos) {
    if (msg.message == WM_RBUTTONUP && !trackRightButton_) return;
    TrackMouseInChain(view_, pos, false);
    MouseTarget target = FindMouseTarget(view_);
    if (target.Viewer != nullptr) {
        const gui::TPoint p = ViewerPoint(*target.View, *target.Viewer, pos);
        target.Viewer->MouseReleased(p.X, p.Y, mouseDownOnMenu_);
    } else if ((target.View == nullptr || target.View == &view_) && view_.IsToolbar()) {
        if (view_.HasTrackingFlag(tsIgnoreFirstButtonUp))
            view_.SetTrackingFlag(tsIgnoreFirstButtonUp, false);
        else
            view_.CancelTracking();
    }
}

}  // namespace

void TBarModalHandler::RunLoop(TBarView& view, bool startedByMouse, bool trackRightButton,
                               bool noPriority, bool executeSelected) {
    // EndOfLoop's destructor also runs when a handler raises: it releases the mouse, clears the
    // application hint and discards queued messages from WM_CHAR to WM_SYSDEADCHAR and F1
    // messages, so keystrokes from the menu do not reach the window afterwards.
    view.ClearOutcome();
    view.EnsureLayout();
    struct EndOfLoop {
        TBarView& view;
        ~EndOfLoop() {
            view.ReleaseMouse();
            if (gui::Application != nullptr) gui::Application->SetHint("");
            DiscardMessages(WM_CHAR, WM_SYSDEADCHAR);
            DiscardMessages(kKeyF1Message, kKeyF1Message);
        }
    } end{view};
    TMenuLoopSession session(window_, view, trackRightButton);
    if (session.Start(startedByMouse, noPriority, executeSelected)) session.Run();
}

// ---- outcomes and popups -----------------------------------------------------------------

TBarCustomItem* ProcessTrackingOutcome(const TBarTrackingOutcome& outcome,
                                       bool returnClickedItemOnly) {
    // A system-menu outcome sends SC_KEYMENU to the recorded window with Extra as its parameter; a
    // help outcome shows popup help when the active form has the help border icon and the help
    // context otherwise.
    if (outcome.Action == toSystemMenu) {
        SendMessageW(reinterpret_cast<HWND>(outcome.Window), WM_SYSCOMMAND, SC_KEYMENU,
                     LPARAM(outcome.Extra));
        return nullptr;
    }
    if (outcome.Action == toHelpContext) {
        if (gui::Application == nullptr) return nullptr;
        auto* form = dynamic_cast<gui::TForm*>(gui::TWinControl::FindControl(GetActiveWindow()));
        if (form != nullptr && form->BorderIcons().Contains(gui::biHelp))
            gui::Application->HelpCommand(HELP_CONTEXTPOPUP, ULONG_PTR(outcome.Extra));
        else
            gui::Application->HelpContext(outcome.Extra);
        return nullptr;
    }
    // A click plays the menu sound if the system enables it and, unless only the item is wanted,
    // posts a deferred click; the clicked item is returned either way.
    if (outcome.Action != toClickItem || outcome.Target == nullptr) return nullptr;
    TBarPopupSystem& system = PopupSystem();
    if (outcome.PlaySound && system.SoundEventEnabled("MenuCommand"))
        system.PlayMenuSound(L"MenuCommand");
    if (!returnClickedItemOnly) PostDeferredClick(outcome.Target, 1);
    return outcome.Target;
}

TBarCustomItem* TrackPopup(TBarCustomItem& item, bool selectFirst, bool trackRightButton,
                           bool returnClickedItemOnly, int alignment, gui::TPoint point) {
    TBarTrackingOutcome outcome;
    {
        TBarModalHandler handler;
        TBarPopupRequest request;
        request.Alignment = alignment;
        request.Point = point;
        request.SelectFirst = selectFirst;
        std::unique_ptr<TBarPopupWindow> popup = ShowPopup(item, request);
        TBarPopupView& view = popup->View();
        view.SetTrackingFlag(tsIgnoreFirstButtonUp, true);
        handler.Popup = popup.get();
        // Declared after the popup, so it is destroyed first: the handler's popup pointer is
        // cleared before the popup is freed, and a late WM_CANCELMODE cannot reach it.
        struct Release {
            TBarModalHandler& handler;
            TBarPopupView& view;
            ~Release() {
                handler.Popup = nullptr;
                view.SetTrackingFlag(tsTracking, false);
            }
        } release{handler, view};
        handler.RunLoop(view, false, trackRightButton, false, false);
        outcome = view.Outcome();
    }
    return ProcessTrackingOutcome(outcome, returnClickedItemOnly);
}

TBarCustomItem* RunMenuTracking(TBarView& view, unsigned options) {
    // A view already tracking returns null instead of nesting a second loop.
    if (view.HasTrackingFlag(tsTracking)) return nullptr;
    TBarTrackingOutcome outcome;
    {
        // Capture goes to the view's own window, so HandlerWindowProc and its back pointer are not
        // used here.
        TBarModalHandler handler(WindowOf(view));
        const bool accels = view.HasTrackingFlag(tsAccelsVisible);
        // Clears each of the eight single-bit flags, stopping when the shift overflows to zero,
        // then restores tsAccelsVisible as it was.
        for (uint8_t flag = 1; flag != 0; flag = uint8_t(flag << 1))
            view.SetTrackingFlag(TBarTrackingFlag(flag), false);
        view.SetTrackingFlag(tsAccelsVisible, accels);
        view.SetTrackingFlag(tsTracking, true);
        view.ClearOutcome();
        // Also when a handler raises: no timer, popup or selection outlives
        // the tracking, and the hover state follows the real pointer.
        struct EndOfTracking {
            TBarView& view;
            ~EndOfTracking() {
                view.SetTrackingFlag(tsTracking, false);
                view.StopAllTimers();
                view.CloseSubmenu();
                POINT p;
                if (GetCursorPos(&p))
                    TrackView(view, {p.x, p.y}, false);
                else
                    view.TrackMouse(nullptr, false);
            }
        } end{view};
        // Destroyed before EndOfTracking, so the selection and accelerators are cleared before
        // timers stop, the submenu closes and hover is retracked at the real cursor.
        struct Deselect {
            TBarView& view;
            ~Deselect() {
                view.SetAccelsVisible(false);
                view.Select(nullptr, false);
            }
        } deselect{view};
        if (view.Selected() != nullptr) view.NotifyFocus();
        handler.RunLoop(view, (options & mtStartedByMouse) != 0, false,
                        (options & mtNoPriority) != 0, (options & mtExecuteSelected) != 0);
        outcome = view.Outcome();
    }
    return ProcessTrackingOutcome(outcome, false);
}

TBarCustomItem* PopupAt(TBarCustomItem& item, int x, int y, bool trackRightButton, int alignment,
                        bool returnClickedItemOnly) {
    return TrackPopup(item, false, trackRightButton, returnClickedItemOnly, alignment, {x, y});
}

// ---- popup menu ------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarPopupMenu, gui::TPopupMenu)
RUNTIME_PROPERTY(Images, Images, SetImages);
RUNTIME_PROPERTY(LinkSubitems, LinkSubitems, SetLinkSubitems);
RUNTIME_PROPERTY(Options, Options, SetOptions);
RUNTIME_END_CLASS

TBarPopupMenu::TBarPopupMenu(runtime::TComponent* owner)
    : TBarPopupMenu(owner, [](TBarPopupMenu& menu) -> TBarCustomItem& {
          // The default root is a TBarRootItem created with the menu passed to it.
          return runtime::NewComponent<TBarRootItem>(menu);
      }) {}

TBarPopupMenu::TBarPopupMenu(runtime::TComponent* owner, TRootItemMaker makeRoot)
    : gui::TPopupMenu(owner), root_(&makeRoot(*this)) {
    // The root's click is the menu's OnPopup, with the menu as the sender.
    root_->OnClick = [this](runtime::TObject*) {
        if (OnPopup) OnPopup(this);
    };
}

TBarPopupMenu::~TBarPopupMenu() = default;

void TBarPopupMenu::GetChildren(const runtime::TGetChildProc& proc, runtime::TComponent* root) {
    // Streaming sees the root's children as the menu's own.
    root_->GetChildren(proc, root);
}

bool TBarPopupMenu::IsShortCut(gui::TShortCut shortCut) {
    // Returns whether the root ran an item for the shortcut.
    return root_->RunShortCut(static_cast<TBarShortCut>(shortCut));
}

void TBarPopupMenu::Popup(int x, int y) {
    // The item returned is dropped; a click is posted as a deferred click instead.
    PopupEx(x, y, false);
}

TBarCustomItem* TBarPopupMenu::PopupEx(int x, int y, bool returnClickedItemOnly) {
    // The right button is tracked only when TrackButton is tbRightButton.
    return PopupAt(*root_, x, y, TrackButton() == gui::tbRightButton, int(Alignment()),
                   returnClickedItemOnly);
}

}  // namespace toolbar
