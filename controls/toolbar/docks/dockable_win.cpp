/*
 * Implements the window that holds tool bar content and can sit in a TBarDock, lie on a form, or
 * float inside a TBarFloatingWindowParent host. Every move between these places goes through
 * SetParent. It announces the change, hides the window, holds back both docks' layouts, updates
 * their dock and visible lists, reparents while keeping the window handle, and then re-registers
 * the window's floating state. While any window floats, a thread-local list and thread hooks
 * follow activation, application activation and changes to the owner form, and re-check each
 * window against ShouldBeShown. Docked, the window paints and hit-tests its own frame, drag handle
 * and optional close button, and at design time a move becomes a new row and position.
 */
#include "controls/toolbar/docks/dockable_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "controls/common/threadhooks_win.h"
#include "controls/toolbar/docks/floathost_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "gui/application.h"
#include "gui/geometry_win.h"
#include "runtime/exceptions.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace toolbar {

using controls::common::AddThreadHookUser;
using controls::common::HookCodeBit;
using controls::common::RemoveThreadHookUser;
using controls::common::THookCode;
using controls::common::THookCodes;
using enum controls::common::THookCode;

RUNTIME_BEGIN_CLASS(TBarCustomDockableWindow, gui::TCustomControl)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarCustomDockableWindow)
GUI_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize)
GUI_MESSAGE(WM_NCHITTEST, WMNCHitTest)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_PRINT, WMPrint)
GUI_MESSAGE(WM_SETCURSOR, WMSetCursor)
GUI_MESSAGE(WM_NCLBUTTONDOWN, WMNCLButtonDown)
GUI_MESSAGE(WM_NCLBUTTONDBLCLK, WMNCLButtonDblClk)
GUI_MESSAGE(WM_NCMOUSEMOVE, WMNCMouseMove)
GUI_MESSAGE(WM_NCMOUSELEAVE, WMNCMouseLeave)
GUI_MESSAGE(WM_NCRBUTTONUP, WMNCRButtonUp)
GUI_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd)
GUI_MESSAGE(WM_MOVE, WMMove)
GUI_MESSAGE(WM_WINDOWPOSCHANGED, WMWindowPosChanged)
GUI_MESSAGE(WM_ENABLE, WMEnable)
GUI_MESSAGE(gui::CM_TEXTCHANGED, CMTextChanged)
GUI_MESSAGE(gui::CM_VISIBLECHANGED, CMVisibleChanged)
GUI_MESSAGE(gui::CM_COLORCHANGED, CMColorChanged)
GUI_MESSAGE(gui::CM_SHOWINGCHANGED, CMShowingChanged)
GUI_MESSAGE(gui::CM_MOUSELEAVE, CMMouseLeave)
GUI_END_MESSAGE_MAP

namespace {

bool Designing(const runtime::TComponent& c) {
    return c.ComponentState().Contains(runtime::csDesigning);
}

// SetParent and DoDockChangingHidden use this to skip the user's events while the component is
// being torn down.
bool BeingDestroyed(const runtime::TComponent& c) {
    return c.ComponentState().Contains(runtime::csDestroying);
}

// The thread's floating windows, and whether the program is the active
// one as the last WM_ACTIVATEAPP told. That is known only while the hook
// listens: once every dockable window of the thread has gone, the next one
// asks the system again.
struct FloatingThreadState {
    // Each window that currently floats. FloatingRegistration adds it once and removes it when the
    // window stops floating; the destructor also erases it.
    std::vector<TBarCustomDockableWindow*> windows;
    bool appActiveKnown = false;
    // Used only once appActiveKnown is true; ApplicationActive fills it in from the system when it
    // is not.
    bool appActive = true;
};

// thread_local, so each GUI thread has its own list and its own idea of whether the application is
// active.
FloatingThreadState& ThreadState() {
    thread_local FloatingThreadState state;
    return state;
}

// Lazily answers from the foreground window's process: with no foreground window the process id
// stays 0, which counts as inactive. The answer is cached until a WM_ACTIVATEAPP from the hook
// replaces it or FloatingRegistration clears appActiveKnown.
bool ApplicationActive() {
    FloatingThreadState& state = ThreadState();
    if (!state.appActiveKnown) {
        DWORD process = 0;
        if (HWND foreground = GetForegroundWindow()) GetWindowThreadProcessId(foreground, &process);
        state.appActive = process == GetCurrentProcessId();
        state.appActiveKnown = true;
    }
    return state.appActive;
}

void UpdateAllVisibility() {
    // Iterates over a copy, so a window that joins or leaves the list while its visibility is
    // being updated does not disturb the loop.
    for (TBarCustomDockableWindow* w : std::vector(ThreadState().windows)) w->UpdateVisibility();
}

// Starts with the window itself, so a minimised form also counts.
bool HasMinimizedAncestor(HWND window) {
    for (HWND w = window; w != nullptr; w = GetParent(w))
        if (IsIconic(w)) return true;
    return false;
}

// Follows the owner chain, not the parent chain; it is also true when window is owner itself.
bool OwnedThrough(HWND owner, HWND window) {
    for (HWND w = window; w != nullptr; w = GetWindow(w, GW_OWNER))
        if (w == owner) return true;
    return false;
}

// Just below the nearest window above the form that the form does not own.
HWND FindFloatingInsertAfter(HWND form, bool topmost) {
    // GW_HWNDPREV steps upward in the z-order from the form. Windows owned through the form, such
    // as its own floating hosts, are skipped, and with topmost only other topmost windows count.
    // When no window qualifies, the result is HWND_TOP.
    for (HWND w = GetWindow(form, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
        if (OwnedThrough(form, w)) continue;
        if (topmost && (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) continue;
        return w;
    }
    return HWND_TOP;
}

// Called only for the codes in kFloatingHookCodes. Activation changes of any kind make every
// floating window re-check whether it should show, and WM_ACTIVATEAPP also records the new
// application state first.
void FloatingWindowsHook(THookCode code, HWND window, WPARAM wParam, LPARAM lParam) {
    FloatingThreadState& state = ThreadState();
    switch (code) {
        case hcActivate:
            UpdateAllVisibility();
            break;
        case hcActivateApp:
            state.appActive = wParam != 0;
            state.appActiveKnown = true;
            UpdateAllVisibility();
            break;
        case hcWindowPosChanged: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            // Only showing, hiding or a frame change of some window matters here; other position
            // changes are ignored.
            if (pos == nullptr ||
                (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) == 0)
                break;
            for (TBarCustomDockableWindow* w : std::vector(state.windows)) {
                if (w->FloatingMode() != fmOnTopOfParentForm || !w->HandleAllocated()) continue;
                gui::TCustomForm* form = w->GetHostForm();
                if (form == nullptr || !form->HandleAllocated()) continue;
                HWND formWindow = form->WindowHandle();
                // The changed window may be the form itself or one of its ancestors (the form is
                // its child); only windows in fmOnTopOfParentForm mode depend on this.
                if (formWindow == window || IsChild(window, formWindow)) w->UpdateVisibility();
            }
            break;
        }
        case hcWindowDestroying:
            for (TBarCustomDockableWindow* w : state.windows) {
                TBarFloatingWindowParent* host = w->FloatingHost();
                if (host == nullptr || !host->HandleAllocated()) continue;
                // The system destroys owned windows with their owner, so a host owned by the
                // window being destroyed is handed to the application window first and outlives
                // it.
                if (GetWindow(host->WindowHandle(), GW_OWNER) == window)
                    SetWindowLongPtrW(host->WindowHandle(), GWLP_HWNDPARENT,
                                      reinterpret_cast<LONG_PTR>(gui::Application->Handle()));
            }
            break;
        case hcMessageRetrieved:
            break;
    }
}

constexpr THookCodes kFloatingHookCodes = HookCodeBit(hcActivate) | HookCodeBit(hcActivateApp) |
                                          HookCodeBit(hcWindowPosChanged) |
                                          HookCodeBit(hcWindowDestroying);

// The monochrome cross of the docked close button, one byte a row.
constexpr uint8_t kCloseGlyph[8] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00, 0x00};

// Draws an 8x8 glyph centred in r, one bit per pixel with the high bit leftmost. When pushed, it
// shifts one pixel right and down. Example: r from 0 to 16 across gives left = (0 + 16 - 8) / 2 =
// 4, or 5 when pushed.
void DrawCloseGlyph(HDC dc, const RECT& r, bool pushed) {
    const int left = (r.left + r.right - 8) / 2 + (pushed ? 1 : 0);
    const int top = (r.top + r.bottom - 8) / 2 + (pushed ? 1 : 0);
    const COLORREF colour = GetSysColor(COLOR_BTNTEXT);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((kCloseGlyph[y] & (0x80 >> x)) != 0) SetPixelV(dc, left + x, top + y, colour);
}

}  // namespace

// Read-only view of the thread's floating windows.
const std::vector<TBarCustomDockableWindow*>& FloatingWindows() {
    return ThreadState().windows;
}

// ---- construction ---------------------------------------------------------------------------

TBarCustomDockableWindow::TBarCustomDockableWindow(runtime::TComponent* owner)
    : gui::TCustomControl(owner) {
    // Accepts child controls and click and double-click events, keeps a caption, does not capture
    // the mouse on its own, and is not opaque.
    gui::TControlStyle style = ControlStyle();
    style.Include(gui::csAcceptsControls)
        .Include(gui::csClickEvents)
        .Include(gui::csDoubleClicks)
        .Include(gui::csSetCaption);
    style.Exclude(gui::csCaptureMouse).Exclude(gui::csOpaque);
    SetControlStyle(style);
    SetColor(gui::clBtnFace);
}

// The destructor first leaves the hooks and the thread list, so no hook reaches the window while
// it is being torn down.
TBarCustomDockableWindow::~TBarCustomDockableWindow() {
    RemoveThreadHookUser(this, FloatingWindowsHook);
    std::erase(ThreadState().windows, this);
    if (hostFormWatched_ != nullptr) hostFormWatched_->RemoveFreeNotification(this);
    // Out of the host before the host goes: it would take this window down
    // with it.
    if (floating_ && Parent() != nullptr) gui::TCustomControl::SetParent(nullptr);
    floatingParent_.reset();
    // Leaving the visible list lets the current dock lay out its remaining windows again.
    if (currentDock_ != nullptr) currentDock_->ChangeVisibleList(this, true);
    // Both the current and the last dock drop every pointer to this window directly from their
    // lists, without going through ChangeDockList.
    for (TBarDock* dock : {currentDock_, lastDock_}) {
        if (dock == nullptr) continue;
        std::erase(dock->dockList_, this);
        std::erase(dock->visibleList_, this);
    }
}

// ---- properties -----------------------------------------------------------------------------

template <class T>
void TBarCustomDockableWindow::SetRowValue(T& field, T value) {
    // Shared by the row properties: an unchanged value does nothing, and a change relays the whole
    // dock only while docked.
    if (field == value) return;
    field = value;
    if (docked_) currentDock_->LayoutRows();
}

void TBarCustomDockableWindow::SetAutoResize(bool value) {
    if (autoResize_ == value) return;
    autoResize_ = value;
    // Turning it on sizes the window to its content at once; turning it off keeps the current
    // size.
    if (value) Arrange();
}

void TBarCustomDockableWindow::SetBorderStyle(gui::TBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    if (docked_) RefreshFrame();
}

void TBarCustomDockableWindow::SetCaption(const std::u16string& value) {
    if (caption_ == value) return;
    caption_ = value;
    // The control text is set after a round trip through ANSI, which can differ from value. While
    // this flag is set, CMTextChanged leaves caption_ as given instead of reading that text back.
    settingCaption_ = true;
    // The guard clears the flag even when SetTextW or the message throws.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{settingCaption_};
    gui::TCustomControl::SetTextW(runtime::AnsiToWide(runtime::WideToAnsi(value)));
    Perform(gui::CM_TEXTCHANGED);
}

void TBarCustomDockableWindow::CMTextChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Text changed by any other path becomes the caption, and an existing floating host shows the
    // new caption either way.
    if (!settingCaption_) caption_ = gui::TCustomControl::TextW();
    if (floatingParent_ != nullptr) floatingParent_->SetHostCaption(caption_);
}

void TBarCustomDockableWindow::SetCloseButton(bool value) {
    if (closeButton_ == value) return;
    closeButton_ = value;
    if (floating_ && floatingParent_ != nullptr)
        floatingParent_->RedrawFloatingNC(kFloatingCaption | kFloatingCloseButton);
}

void TBarCustomDockableWindow::SetCloseButtonWhenDocked(bool value) {
    if (closeButtonWhenDocked_ == value) return;
    closeButtonWhenDocked_ = value;
    if (docked_) RefreshFrame();
}

void TBarCustomDockableWindow::SetCurrentDock(TBarDock* value) {
    // Ignored while loading; streaming restores the place through the parent instead.
    if (ComponentState().Contains(runtime::csLoading)) return;
    if (value != nullptr) {
        SetParent(value);
        return;
    }
    // nullptr means no dock: the window goes onto its host form, and EInvalidOperation is thrown
    // when it has none.
    SetParent(&GetHostFormOrRaise());
}

void TBarCustomDockableWindow::SetDefaultDock(TBarDock* value) {
    if (defaultDock_ == value) return;
    defaultDock_ = value;
    // Registering for free notification lets Notification clear defaultDock_ when that dock is
    // destroyed.
    if (value != nullptr) value->FreeNotification(this);
}

void TBarCustomDockableWindow::SetDockPos(int value) {
    SetRowValue(dockPos_, value);
}

void TBarCustomDockableWindow::SetDockRow(int value) {
    SetRowValue(dockRow_, value);
}

void TBarCustomDockableWindow::SetDragHandleStyle(TBarDragHandleStyle value) {
    if (dragHandleStyle_ == value) return;
    dragHandleStyle_ = value;
    if (docked_) RefreshFrame();
}

void TBarCustomDockableWindow::SetFloatingMode(TBarFloatingMode value) {
    if (floatingMode_ == value) return;
    floatingMode_ = value;
    if (floating_ && HandleAllocated()) Perform(gui::CM_SHOWINGCHANGED);
}

void TBarCustomDockableWindow::SetFullSize(bool value) {
    SetRowValue(fullSize_, value);
}

void TBarCustomDockableWindow::SetHideWhenInactive(bool value) {
    if (hideWhenInactive_ == value) return;
    hideWhenInactive_ = value;
    UpdateVisibility();
}

void TBarCustomDockableWindow::SetLastDock(TBarDock* value) {
    // While useLastDock_ is on and the window is docked, the last dock is always the current dock,
    // whatever was passed.
    if (useLastDock_ && currentDock_ != nullptr) value = currentDock_;
    if (lastDock_ == value) return;
    // The old last dock drops the window from its dock list unless it is still the window's
    // parent, where it keeps its entry as the current dock.
    if (lastDock_ != nullptr && lastDock_ != Parent()) lastDock_->ChangeDockList(false, this);
    lastDock_ = value;
    if (value != nullptr) {
        // Any non-null last dock also switches useLastDock_ on.
        useLastDock_ = true;
        value->ChangeDockList(true, this);
    }
}

void TBarCustomDockableWindow::SetResizable(bool value) {
    if (resizable_ == value) return;
    resizable_ = value;
    // The host window is recreated, since resizability is part of its window style.
    if (floating_ && floatingParent_ != nullptr && floatingParent_->HandleAllocated())
        floatingParent_->RecreateWnd();
}

void TBarCustomDockableWindow::SetShowCaption(bool value) {
    if (showCaption_ == value) return;
    showCaption_ = value;
    // SWP_FRAMECHANGED makes the host recompute its non-client area for the caption that appears
    // or disappears.
    if (floating_ && floatingParent_ != nullptr && floatingParent_->HandleAllocated())
        SetWindowPos(floatingParent_->WindowHandle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Arrange();
}

void TBarCustomDockableWindow::SetStretch(bool value) {
    SetRowValue(stretch_, value);
}

void TBarCustomDockableWindow::SetUseLastDock(bool value) {
    if (useLastDock_ == value) return;
    useLastDock_ = value;
    // Turning it off calls SetLastDock(nullptr) with useLastDock_ already false, which clears
    // lastDock_. Turning it on makes the current dock (possibly null) the last one.
    SetLastDock(value ? currentDock_ : nullptr);
}

void TBarCustomDockableWindow::Notification(runtime::TComponent* component,
                                            runtime::TOperation operation) {
    gui::TCustomControl::Notification(component, operation);
    // Only removals matter: every stored component pointer that refers to the removed component is
    // cleared.
    if (operation != runtime::opRemove) return;
    if (component == defaultDock_) defaultDock_ = nullptr;
    if (component == lastDock_) lastDock_ = nullptr;
    if (component == currentDock_) currentDock_ = nullptr;
    if (component == hostFormWatched_) {
        hostFormWatched_ = nullptr;
        HostFormDestroyed();
    }
}

void TBarCustomDockableWindow::HostFormDestroyed() {
    // There are three outcomes. A host not holding this window is simply dropped. An all-forms
    // host lives on without a form. Otherwise the window leaves the host altogether.
    if (floatingParent_ == nullptr) return;
    if (!floating_ || Parent() != floatingParent_.get()) {
        floatingParent_.reset();
        return;
    }
    if (floatingMode_ == fmOnTopOfAllForms) {
        floatingParent_->SetParentForm(nullptr);
        return;
    }
    SetParent(nullptr);
}

// ---- host form ------------------------------------------------------------------------------

gui::TCustomForm* TBarCustomDockableWindow::GetHostForm() const {
    // A floating window's parent is its host, a window of its own, so the form comes from the
    // host's ParentForm rather than from the parent chain.
    if (floating_) {
        if (auto* host = dynamic_cast<TBarFloatingWindowParent*>(Parent()))
            return host->ParentForm();
        return nullptr;
    }
    return gui::GetParentForm(this);
}

gui::TCustomForm& TBarCustomDockableWindow::GetHostFormOrRaise() const {
    gui::TCustomForm* form = GetHostForm();
    if (form == nullptr)
        throw runtime::EInvalidOperation("Control '" + Name() + "' has no parent window");
    return *form;
}

// ---- transitions ----------------------------------------------------------------------------

void TBarCustomDockableWindow::DoDockChangingHidden(bool floating, TBarDock* dockingTo) {
    // Suppressed while the window is being destroyed, like the other move events.
    if (!BeingDestroyed(*this)) OnDockChangingHidden(this, floating, dockingTo);
}

void TBarCustomDockableWindow::SetParent(gui::TWinControl* parent) {
    TBarDock* oldDock = dynamic_cast<TBarDock*>(Parent());
    TBarDock* newDock = dynamic_cast<TBarDock*>(parent);
    const bool newFloating = dynamic_cast<TBarFloatingWindowParent*>(parent) != nullptr;
    // Moving to the current parent only re-derives the flags and the hook registration; no events
    // are raised and no lists change.
    if (parent == Parent()) {
        currentDock_ = newDock;
        docked_ = newDock != nullptr;
        floating_ = newFloating;
        FloatingRegistration();
        return;
    }
    const bool destroying = BeingDestroyed(*this);
    // Events are raised only for a real destination and never during destruction; OnRecreated and
    // OnDockChanged at the end follow the same flag.
    const bool announce = !destroying && parent != nullptr;
    if (announce) {
        OnDockChanging(this, newFloating, newDock);
        OnRecreating(this);
    }
    // hiddenForReparent_ makes ShouldBeShown false, so the UpdateVisibility below hides the window
    // for the move. moveEventLock_ keeps WM_MOVE from firing OnMove meanwhile.
    ++hiddenForReparent_;
    ++moveEventLock_;
    UpdateVisibility();
    // Both docks postpone layout until their EndUpdate in endMove, so neither lays out a
    // half-moved window.
    if (oldDock != nullptr) oldDock->BeginUpdate();
    if (newDock != nullptr) newDock->BeginUpdate();
    // While arranging_ is raised, SetBounds neither calls SizeChanging nor turns moves into
    // designer row changes.
    ++arranging_;
    // What the move undoes when it ends, whether or not it throws.
    const auto endMove = [&] {
        --arranging_;
        if (newDock != nullptr) newDock->EndUpdate();
        if (oldDock != nullptr) oldDock->EndUpdate();
        --moveEventLock_;
        --hiddenForReparent_;
        UpdateVisibility();
    };
    try {
        // Raised after the window has been hidden, so a handler sees it off screen; the tests
        // expect "hidden invisible".
        if (parent != nullptr) DoDockChangingHidden(newFloating, newDock);
        // Arrange calls made during the move are only recorded; EndArrangeLock runs one at the
        // end.
        BeginArrangeLock();
        try {
            shrunkSize_ = 0;
            if (oldDock != nullptr) {
                // The old dock keeps the window on its dock list only when it is the last dock in
                // use, so the window can return there; it always leaves the visible list.
                if (!useLastDock_ || oldDock != lastDock_) oldDock->ChangeDockList(false, this);
                oldDock->ChangeVisibleList(this, true);
            }
            try {
                ReparentWindow(parent);
            } catch (...) {
                currentDock_ = dynamic_cast<TBarDock*>(Parent());
                docked_ = currentDock_ != nullptr;
                floating_ = dynamic_cast<TBarFloatingWindowParent*>(Parent()) != nullptr;
                throw;
            }
            currentDock_ = newDock;
            docked_ = newDock != nullptr;
            floating_ = newFloating;
            // The effective row is unknown until the new dock's next layout assigns one.
            effectiveRow_ = -1;
            // A host the window no longer lives in is freed, except while SmoothDragging is set.
            if (!SmoothDragging && floatingParent_ != nullptr &&
                Parent() != floatingParent_.get()) {
                floatingParent_.reset();
            }
            if (newDock != nullptr) {
                // The new dock lists the window either directly or through SetLastDock, which also
                // records it as the last dock.
                if (!useLastDock_ || SmoothDragging)
                    newDock->ChangeDockList(true, this);
                else
                    SetLastDock(newDock);
                newDock->ChangeVisibleList(this, false);
            }
            FloatingRegistration();
            Arrange();
        } catch (...) {
            EndArrangeLock();
            throw;
        }
        EndArrangeLock();
    } catch (...) {
        endMove();
        throw;
    }
    endMove();
    // One OnMove for the whole move, since the WM_MOVE messages during it were suppressed.
    if (Parent() != nullptr) MoveEvent();
    if (announce) {
        OnRecreated(this);
        OnDockChanged(this);
    }
}

// The thread's hooks serve floating windows alone, and a hook makes every
// message of the thread a trip to the system (about 0.1 ms under Wine): a
// window listens while it floats. The first listener drops the activity
// seen last, which no hook kept current meanwhile.
void TBarCustomDockableWindow::FloatingRegistration() {
    // The list entry is added at most once. The hook user is added only outside design mode. The
    // host is moved to the stored floating position.
    auto& list = ThreadState().windows;
    if (floating_) {
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
        // When AddThreadHookUser reports true, the cached application activity is discarded, so
        // ApplicationActive asks the system again.
        if (!Designing(*this) && AddThreadHookUser(this, FloatingWindowsHook, kFloatingHookCodes))
            ThreadState().appActiveKnown = false;
        if (auto* host = dynamic_cast<TBarFloatingWindowParent*>(Parent()))
            host->SetBounds(floatingPosition_.X, floatingPosition_.Y, host->Width(),
                            host->Height());
    } else {
        std::erase(list, this);
        RemoveThreadHookUser(this, FloatingWindowsHook);
    }
}

void TBarCustomDockableWindow::SetFloating(bool value) {
    // false, and any request at design time, puts the window onto its host form instead; this
    // throws when there is no form.
    if (!value || Designing(*this)) {
        SetParent(&GetHostFormOrRaise());
        return;
    }
    gui::TCustomForm& form = GetHostFormOrRaise();
    // An existing host is reused unless it was made for another form.
    if (floatingParent_ == nullptr || floatingParent_->ParentForm() != &form) {
        const runtime::TClassInfo& hostClass = GetFloatingWindowParentClass();
        // The host class comes from the virtual GetFloatingWindowParentClass. An object of the
        // wrong type stays owned by made and is freed when the exception leaves, and ownership
        // passes to host only after the check.
        std::unique_ptr<runtime::TObject> made = hostClass.Create();
        std::unique_ptr<TBarFloatingWindowParent> host(
            dynamic_cast<TBarFloatingWindowParent*>(made.get()));
        if (host == nullptr)
            throw runtime::EInvalidOperation("Floating window class is no floating host");
        made.release();
        host->SetParentForm(&form);
        host->SetDockableWindow(this);
        char name[48];
        // The host is named after its own address in hex, so each host gets a distinct name.
        std::snprintf(name, sizeof name, "NBFloatingWindowParent_%.8llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(host.get())));
        host->SetName(name);
        host->SetHostCaption(caption_);
        host->SetBorderStyle(gui::bsToolWindow);
        // The host is sized to the window's client area plus its own frame margins, at the stored
        // floating position.
        const gui::TRect margins = host->FloatingMargins();
        host->SetBounds(floatingPosition_.X, floatingPosition_.Y,
                        ClientWidth() + margins.Left + margins.Right,
                        ClientHeight() + margins.Top + margins.Bottom);
        host->SetShowHint(true);
        host->SetVisible(true);
        floatingParent_ = std::move(host);
    }
    // Watching the form routes its destruction through Notification to HostFormDestroyed.
    if (hostFormWatched_ != &form) {
        if (hostFormWatched_ != nullptr) hostFormWatched_->RemoveFreeNotification(this);
        hostFormWatched_ = &form;
        form.FreeNotification(this);
    }
    SetParent(floatingParent_.get());
    // Inside the host, the window always sits at the host's client origin.
    gui::TCustomControl::SetBounds(0, 0, Width(), Height());
}

void TBarCustomDockableWindow::SetFloatingPosition(const gui::TRect& rect) {
    // Only the top-left of the rectangle is kept.
    floatingPosition_ = {rect.Left, rect.Top};
    if (floating_ && Parent() != nullptr)
        Parent()->SetBounds(rect.Left, rect.Top, Parent()->Width(), Parent()->Height());
}

void TBarCustomDockableWindow::ToggleDocking() {
    if (docked_) {
        // Undocking by toggle needs both dblClickUndock_ and dmCanFloat. The window floats where
        // its client origin is now, and is pulled onto a monitor only when it lies wholly off
        // every one.
        if (!dblClickUndock_ || dockMode_ != dmCanFloat) return;
        const gui::TPoint origin = ClientToScreen({0, 0});
        SetFloatingPosition({origin.X, origin.Y, origin.X, origin.Y});
        SetFloating(true);
        KeepOnScreen(true);
        return;
    }
    // A window lying on a form, neither docked nor floating, is left alone.
    if (!floating_) return;
    if (lastDock_ != nullptr) {
        SetParent(lastDock_);
    } else if (defaultDock_ != nullptr) {
        // Row and position are set before SetParent, so the default dock's layout places the
        // window by them.
        dockRow_ = 0;
        dockPos_ = -8;
        SetParent(defaultDock_);
    }
}

void TBarCustomDockableWindow::CloseWindow() {
    bool canClose = true;
    // OnCloseQuery can veto; only then is OnClose skipped, and the window is hidden before OnClose
    // runs.
    OnCloseQuery(this, canClose);
    if (!canClose) return;
    Hide();
    OnClose(this);
}

void TBarCustomDockableWindow::KeepOnScreen(bool onlyIfFullyOff) {
    if (!floating_ || Parent() == nullptr) return;
    gui::TWinControl& host = *Parent();
    gui::TRect r = host.BoundsRect();
    // The right and bottom edges are pulled in first, then the left and top, so the left and top
    // edges win when the host is larger than work. Example: work running from 0 to 1000 and a host
    // from 950 to 1100 gives an offset of -100, so the host runs from 850 to 1000.
    const gui::TRect work = MonitorRectOfRect(r, true);
    if (onlyIfFullyOff && r.Intersects(work)) return;
    if (r.Right > work.Right) r = r.Offset(work.Right - r.Right, 0);
    if (r.Bottom > work.Bottom) r = r.Offset(0, work.Bottom - r.Bottom);
    if (r.Left < work.Left) r = r.Offset(work.Left - r.Left, 0);
    if (r.Top < work.Top) r = r.Offset(0, work.Top - r.Top);
    SetFloatingPosition(r);
}

bool TBarCustomDockableWindow::CanDrag() const {
    // Docked, the dock must allow the drag; floating, the window can always be dragged.
    return (docked_ && currentDock_->AllowsDrag(const_cast<TBarCustomDockableWindow*>(this))) ||
           floating_;
}

// ---- content --------------------------------------------------------------------------------

void TBarCustomDockableWindow::Arrange() {
    // The arrange is deferred while locked, loading or without a parent; needsArrange_ records it
    // for EndArrangeLock or the next call.
    if (arrangeLock_ > 0 || ComponentState().Contains(runtime::csLoading) || Parent() == nullptr) {
        needsArrange_ = true;
        return;
    }
    needsArrange_ = false;
    // The content is told the dock kind, dock and floating state. Its size is applied only when
    // WantsAutoResize says so.
    const gui::TSize size =
        OrderContents(true, DockKindOf(currentDock_, floating_), currentDock_, floating_);
    if (WantsAutoResize()) ApplyContentSize(size);
}

void TBarCustomDockableWindow::EndArrangeLock() {
    // Only the outermost unlock runs an arrange that was asked for meanwhile.
    if (arrangeLock_ > 0 && --arrangeLock_ == 0 && needsArrange_) Arrange();
}

void TBarCustomDockableWindow::ApplyContentSize(gui::TSize size) {
    // Docked, the dock decides the window's size through its row layout.
    if (docked_) {
        currentDock_->LayoutRows();
        return;
    }
    const gui::TSize nc = GetDockedNCArea();
    int width = size.Width + nc.Width;
    int height = size.Height + nc.Height;
    if (!floating_) {
        const gui::TAnchors anchors = Anchors();
        // On a form, an axis anchored on both sides keeps its current extent.
        if (anchors.Contains(gui::akLeft) && anchors.Contains(gui::akRight)) width = Width();
        if (anchors.Contains(gui::akTop) && anchors.Contains(gui::akBottom)) height = Height();
    }
    // SetBounds sees arranging_ raised and skips SizeChanging; the guard lowers it even if
    // SetBounds throws.
    ++arranging_;
    struct Lower {
        int& n;
        ~Lower() { --n; }
    } lower{arranging_};
    SetBounds(Left(), Top(), width, height);
}

void TBarCustomDockableWindow::SetBounds(int left, int top, int width, int height) {
    // Floating, left and top are ignored: the host is resized to width and height plus its frame
    // margins, and the window stays at 0,0 inside it.
    if (floating_ && !Designing(*this) && Parent() != nullptr) {
        if (!Arranging() && (width != Width() || height != Height())) SizeChanging(width, height);
        gui::TWinControl& host = *Parent();
        const gui::TRect m = toolbar::FloatingMargins(FloatingFrame(), FloatingSystemMetrics());
        host.SetBounds(host.Left(), host.Top(), width + m.Left + m.Right,
                       height + m.Top + m.Bottom);
        gui::TCustomControl::SetBounds(0, 0, width, height);
        return;
    }
    // At design time, moving a docked window changes its row and position instead of its bounds.
    if (DesignerMovesRows() && (left != Left() || top != Top())) {
        DesignerMoved({left, top, left + width, top + height});
        return;
    }
    if (!Arranging() && (width != Width() || height != Height())) SizeChanging(width, height);
    gui::TCustomControl::SetBounds(left, top, width, height);
}

bool TBarCustomDockableWindow::DesignerMovesRows() const {
    return docked_ && Designing(*this) && !Arranging() &&
           !ComponentState().Contains(runtime::csLoading);
}

void TBarCustomDockableWindow::DesignerMoved(const gui::TRect& bounds) {
    // A docked window's place is its row and position: the dock lays it
    // out from them, so that is what a designer's move changes.
    const bool vertical = currentDock_->Vertical();
    // The row is found at the centre across the dock. Example: on a top dock whose rows are 26
    // thick, a window put at top 30 with height 26 has its centre at 43, which falls in row 1.
    dockRow_ = currentDock_->RowAtPosition(vertical ? (bounds.Left + bounds.Right) / 2
                                                    : (bounds.Top + bounds.Bottom) / 2);
    dockPos_ = vertical ? bounds.Top : bounds.Left;
    if (bounds.Width() != Width() || bounds.Height() != Height()) {
        SizeChanging(bounds.Width(), bounds.Height());
        ++arranging_;
        struct Lower {
            int& n;
            ~Lower() { --n; }
        } lower{arranging_};
        gui::TCustomControl::SetBounds(Left(), Top(), bounds.Width(), bounds.Height());
    }
    // The layout then puts the window where the new row and position say.
    currentDock_->LayoutRows();
}

void TBarCustomDockableWindow::WMWindowPosChanged(gui::TMessage& msg) {
    // A designer may move the window itself rather than through SetBounds.
    const gui::TPoint before{Left(), Top()};
    GUI_INHERITED(msg);
    if (DesignerMovesRows() && before != gui::TPoint{Left(), Top()}) DesignerMoved(BoundsRect());
}

// ---- on screen ------------------------------------------------------------------------------

bool TBarCustomDockableWindow::ShouldBeShown() const {
    // Never shown during a move, while hidden, or without a parent.
    if (hiddenForReparent_ > 0 || !Visible() || Parent() == nullptr) return false;
    // Docked or on a form, the window shows with its parent.
    if (!floating_ || Designing(*this)) return true;
    if (floatingMode_ == fmOnTopOfParentForm) {
        gui::TCustomForm* form = GetHostForm();
        // In parent-form mode the window hides with its form, and while the form or any window
        // above it is minimised.
        if (form == nullptr || !form->Visible()) return false;
        if (form->HandleAllocated() && HasMinimizedAncestor(form->WindowHandle())) return false;
    }
    if (hideWhenInactive_ && !ApplicationActive()) return false;
    return true;
}

void TBarCustomDockableWindow::UpdateVisibility() {
    // A floating window that should show creates its handle here, which also makes its host's.
    if (!HandleAllocated()) {
        // A window moved into a host that has no window yet makes both now.
        if (!floating_ || !ShouldBeShown()) return;
        HandleNeeded();
    }
    auto styled = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    // A floating window counts as visible only if its host is visible too, whenever the host has a
    // handle.
    const bool visible = styled(WindowHandle()) &&
                         (!floating_ || Parent() == nullptr || !Parent()->HandleAllocated() ||
                          styled(Parent()->WindowHandle()));
    // A showing change is sent only on a mismatch; otherwise a shown floating window just
    // refreshes its caption state.
    if (visible != ShouldBeShown()) {
        Perform(gui::CM_SHOWINGCHANGED);
    } else if (visible && floating_) {
        UpdateCaptionState();
    }
}

void TBarCustomDockableWindow::CMShowingChanged(gui::TMessage&) {
    if (!HandleAllocated()) return;
    const bool show = ShouldBeShown();
    auto* host = floating_ ? dynamic_cast<TBarFloatingWindowParent*>(Parent()) : nullptr;
    if (host != nullptr && show) {
        gui::TCustomForm* form = GetHostForm();
        // The owner is the form in parent-form mode and the application window otherwise; the
        // system keeps owned windows above their owner.
        HWND owner = gui::Application->Handle();
        if (floatingMode_ == fmOnTopOfParentForm && form != nullptr) owner = form->Handle();
        HWND hostWindow = host->Handle();
        if (GetWindow(hostWindow, GW_OWNER) != owner) {
            SetWindowLongPtrW(hostWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
            if (form != nullptr && form->HandleAllocated()) {
                const bool topmost = (GetWindowLongW(hostWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                // After a change of owner, the host is placed just below the nearest window above
                // the form that the form does not own.
                SetWindowPos(hostWindow, FindFloatingInsertAfter(form->WindowHandle(), topmost), 0,
                             0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
        UpdateCaptionState();
    }
    if (host != nullptr) {
        // The host learns the new state and gets the matching topmost flag before this window's
        // own showing changes.
        UpdateTopmost();
        host->SetShownFlag(show);
        host->Perform(gui::CM_SHOWINGCHANGED);
    }
    // If this window held activation and is being hidden, activation moves to the window
    // FindFallbackActiveWindow picks.
    const bool wasActive = GetActiveWindow() == WindowHandle();
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (!show && wasActive) SetActiveWindow(FindFallbackActiveWindow(WindowHandle()));
}

void TBarCustomDockableWindow::UpdateTopmost() {
    auto* host = floating_ ? dynamic_cast<TBarFloatingWindowParent*>(Parent()) : nullptr;
    if (host == nullptr || !host->HandleAllocated()) return;
    HWND hostWindow = host->WindowHandle();
    bool topmost;
    // In all-forms mode the host is topmost while the window is enabled; otherwise it follows its
    // owner's topmost style.
    if (floatingMode_ == fmOnTopOfAllForms) {
        topmost = Enabled();
    } else {
        HWND owner = GetWindow(hostWindow, GW_OWNER);
        topmost = owner != nullptr && (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }
    const bool is = (GetWindowLongW(hostWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (is != topmost)
        SetWindowPos(hostWindow, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TBarCustomDockableWindow::UpdateCaptionState() {
    auto* host = dynamic_cast<TBarFloatingWindowParent*>(Parent());
    if (host == nullptr || !host->HandleAllocated()) return;
    HWND active = GetActiveWindow();
    // A popup of the item library is open: the caption keeps its state.
    if (active != nullptr && active != host->WindowHandle()) {
        if (auto* c = gui::TWinControl::FindControl(active);
            c != nullptr && c->ClassName().starts_with("TBar") &&
            c->ClassName().find("Popup") != std::string::npos)
            return;
    }
    // Inactive while the application is. In parent-form mode, it is also inactive when neither the
    // host nor its owner is the active window or one of its parents. The active window is first
    // replaced by another host's form when a different host is active.
    bool inactive = !ApplicationActive();
    if (!inactive && floatingMode_ == fmOnTopOfParentForm) {
        HWND owner = GetWindow(host->WindowHandle(), GW_OWNER);
        if (owner != nullptr && owner != gui::Application->Handle()) {
            HWND probe = active;
            if (auto* otherHost =
                    dynamic_cast<TBarFloatingWindowParent*>(gui::TWinControl::FindControl(active));
                otherHost != nullptr && otherHost->ParentForm() != nullptr &&
                otherHost->ParentForm()->HandleAllocated())
                probe = otherHost->ParentForm()->WindowHandle();
            bool found = false;
            for (HWND w = probe; w != nullptr; w = GetParent(w))
                if (w == host->WindowHandle() || w == owner) found = true;
            inactive = !found;
        }
    }
    // The host's frame, caption and close button are redrawn only when the state flips.
    if (inactive == inactiveCaption_) return;
    inactiveCaption_ = inactive;
    host->RedrawFloatingNC(kFloatingFrame | kFloatingCaption | kFloatingCloseButton);
}

void TBarCustomDockableWindow::WMEnable(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Enabled state matters to topmost only in all-forms mode.
    if (floatingMode_ == fmOnTopOfAllForms) UpdateTopmost();
}

void TBarCustomDockableWindow::CMVisibleChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    if (Designing(*this)) return;
    // At run time, the dock's visible list follows the new Visible value.
    if (currentDock_ != nullptr) currentDock_->ChangeVisibleList(this, false);
    OnVisibleChanged(this);
}

// Calls TControl's VisibleChanged directly, skipping TCustomControl's, and lets UpdateVisibility
// decide whether the window shows.
void TBarCustomDockableWindow::VisibleChanged() {
    // Showing goes through the on-screen rules, not straight to the window.
    gui::TControl::VisibleChanged();
    UpdateVisibility();
}

void TBarCustomDockableWindow::CreateParams(gui::TCreateParams& params) {
    gui::TCustomControl::CreateParams(params);
    // Outside design mode, CS_HREDRAW and CS_VREDRAW are removed, so a resize does not repaint the
    // whole window.
    if (!Designing(*this)) params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    // The window is created visible only when ShouldBeShown allows it.
    if (!ShouldBeShown())
        params.Style &= ~WS_VISIBLE;
    else
        params.Style |= WS_VISIBLE;
}

// ---- docked frame ---------------------------------------------------------------------------

int TBarCustomDockableWindow::HandleSize() const {
    return DragHandleSize(dragHandleStyle_, closeButtonWhenDocked_);
}

// Without a dock, the frame keeps its defaults, with only the handle style and the close button
// flag set.
TDockedFrame TBarCustomDockableWindow::DockedFrame() const {
    TDockedFrame f;
    if (currentDock_ != nullptr) {
        f.Vertical = currentDock_->Vertical();
        f.AllowDrag = currentDock_->AllowsDrag(const_cast<TBarCustomDockableWindow*>(this));
    }
    f.HandleStyle = dragHandleStyle_;
    f.CloseButtonWhenDocked = closeButtonWhenDocked_;
    return f;
}

gui::TSize TBarCustomDockableWindow::GetDockedNCArea() const {
    // Floating or on a form, there is no docked non-client area.
    if (!docked_) return {0, 0};
    return DockedNCArea(DockedFrame());
}

TFloatingMetrics FloatingSystemMetrics() {
    return {{GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME)},
            {GetSystemMetrics(SM_CXSIZEFRAME), GetSystemMetrics(SM_CYSIZEFRAME)},
            GetSystemMetrics(SM_CYSMCAPTION)};
}

TFloatingFrame TBarCustomDockableWindow::FloatingFrame() const {
    return {showCaption_, closeButton_, resizable_, cornerSizing_};
}

gui::TSize TBarCustomDockableWindow::GetFloatingBorderSize() const {
    return FloatingBorderSize(FloatingFrame(), FloatingSystemMetrics());
}

// Virtual, so a subclass can choose the host class that SetFloating creates.
const runtime::TClassInfo& TBarCustomDockableWindow::GetFloatingWindowParentClass() const {
    return TBarFloatingWindowParent::StaticClassInfo();
}

bool TBarCustomDockableWindow::IsDockableTo(const TBarDock* dock) const {
    // dock must not be null; the test is whether the dock's position is in dockableTo_.
    return dockableTo_.Contains(dock->Position());
}

bool TBarCustomDockableWindow::IsPointOnChild(gui::TPoint p) const {
    for (int i = 0; i < ControlCount(); ++i) {
        gui::TControl* c = Controls(i);
        // Only visible children that IsIgnoredChild does not exclude count.
        if (c->Visible() && !IsIgnoredChild(c) && c->BoundsRect().Contains(p)) return true;
    }
    return false;
}

gui::TRect TBarCustomDockableWindow::GetDockedCloseButtonRect(bool vertical) const {
    TDockedFrame f = DockedFrame();
    f.Vertical = vertical;
    return DockedCloseButtonRect(f, {Width(), Height()});
}

void TBarCustomDockableWindow::RefreshFrame() {
    if (!HandleAllocated()) return;
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (docked_) currentDock_->LayoutRows();
}

void TBarCustomDockableWindow::RedrawNCArea() {
    if (HandleAllocated() && IsWindowVisible(WindowHandle()))
        RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TBarCustomDockableWindow::WMNCCalcSize(gui::TMessage& msg) {
    // Floating or on a form, the window has no non-client area of its own: the result is 0 and the
    // rectangle stays the same.
    msg.Result = 0;
    if (!docked_) return;
    auto* r = reinterpret_cast<RECT*>(msg.LParam);
    const gui::TRect m = DockedMargins(DockedFrame());
    r->left += m.Left;
    r->top += m.Top;
    // The clamps keep the client rectangle from turning inside out when the window is smaller than
    // its margins.
    r->right = std::max(r->left, r->right - m.Right);
    r->bottom = std::max(r->top, r->bottom - m.Bottom);
}

void TBarCustomDockableWindow::WMNCHitTest(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Docked only, and the client area stays HTCLIENT. Any other point is tested against the
    // docked frame in window coordinates, and plain frame area counts as drag handle.
    if (!docked_ || msg.Result == HTCLIENT) return;
    RECT window;
    GetWindowRect(WindowHandle(), &window);
    const gui::TPoint p{GET_X_LPARAM(msg.LParam) - window.left,
                        GET_Y_LPARAM(msg.LParam) - window.top};
    msg.Result =
        DockedHitTest(DockedFrame(), {window.right - window.left, window.bottom - window.top}, p);
    if (msg.Result == kHitClient) msg.Result = kHitDragHandle;
}

void TBarCustomDockableWindow::WMSetCursor(gui::TMessage& msg) {
    if (docked_ && LOWORD(msg.LParam) == kHitDragHandle) {
        POINT p;
        GetCursorPos(&p);
        RECT window;
        GetWindowRect(WindowHandle(), &window);
        // The size-all cursor shows only over the grip itself, not over the whole handle area.
        if (DockedPointOnGrip(DockedFrame(), {p.x - window.left, p.y - window.top})) {
            ::SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            msg.Result = 1;
            return;
        }
    }
    GUI_INHERITED(msg);
}

void TBarCustomDockableWindow::SetClosePushed(bool value) {
    if (closePushed_ == value) return;
    closePushed_ = value;
    RedrawNCArea();
}

void TBarCustomDockableWindow::SetCloseHot(bool value) {
    if (closeHot_ == value) return;
    closeHot_ = value;
    RedrawNCArea();
}

void TBarCustomDockableWindow::WMNCLButtonDown(gui::TMessage& msg) {
    if (msg.WParam == kHitDragHandle) {
        // The point is in client coordinates, so it is negative over a left or top handle.
        if (!CanDrag()) return;
        const gui::TPoint p = ScreenToClient({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
        MoveLoop(p.X, p.Y);
        return;
    }
    if (msg.WParam == kHitCloseButton && docked_) {
        RECT window;
        GetWindowRect(WindowHandle(), &window);
        const gui::TRect close =
            GetDockedCloseButtonRect(currentDock_->Vertical()).Offset(window.left, window.top);
        // TrackButton runs its own loop, in which the window may be destroyed; CloseWindow runs
        // only if it is still alive and the button was released over it.
        TAliveGuard alive(*this);
        if (TrackButton(WindowHandle(), close, [this](bool pushed) { SetClosePushed(pushed); }) &&
            alive.Alive())
            CloseWindow();
        return;
    }
    GUI_INHERITED(msg);
}

void TBarCustomDockableWindow::WMNCLButtonDblClk(gui::TMessage& msg) {
    if (msg.WParam == kHitDragHandle && CanDrag()) {
        ToggleDocking();
        return;
    }
    GUI_INHERITED(msg);
}

void TBarCustomDockableWindow::WMNCMouseMove(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Asks for WM_NCMOUSELEAVE, so the close button's hot state can be cleared when the pointer
    // leaves.
    toolbar::TrackMouseLeave(WindowHandle(), TME_LEAVE | TME_NONCLIENT);
    SetCloseHot(docked_ && msg.WParam == kHitCloseButton);
}

void TBarCustomDockableWindow::WMNCMouseLeave(gui::TMessage& msg) {
    // While the window has capture, as inside TrackButton, the hot state stays.
    if (GetCapture() != WindowHandle()) SetCloseHot(false);
    GUI_INHERITED(msg);
}

void TBarCustomDockableWindow::CMMouseLeave(gui::TMessage& msg) {
    SetCloseHot(false);
    GUI_INHERITED(msg);
}

void TBarCustomDockableWindow::MouseMove(runtime::TShiftState shift, int x, int y) {
    SetCloseHot(false);
    gui::TCustomControl::MouseMove(shift, x, y);
}

void TBarCustomDockableWindow::WMNCRButtonUp(gui::TMessage& msg) {
    SendMessageW(WindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowHandle()),
                 MAKELPARAM(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)));
}

void TBarCustomDockableWindow::MouseDown(runtime::TMouseButton button, runtime::TShiftState shift,
                                         int x, int y) {
    // A left press on the window itself, not on a child, drags or, when doubled, toggles docking.
    // The base then gets the down and up as a pair.
    if (button == runtime::mbLeft && !IsPointOnChild({x, y}) && CanDrag()) {
        if (shift.Contains(runtime::ssDouble)) {
            ToggleDocking();
        } else {
            MoveLoop(x, y);
        }
        // The loop took the button up; the base must not wait for it.
        gui::TCustomControl::MouseDown(button, shift, x, y);
        if (HandleAllocated()) gui::TCustomControl::MouseUp(button, shift, x, y);
        return;
    }
    gui::TCustomControl::MouseDown(button, shift, x, y);
}

void TBarCustomDockableWindow::PaintNonClient(HDC dc) {
    if (!docked_ || !HandleAllocated()) return;
    // Both rectangles are in window coordinates, and clientOffset is where the client area starts.
    const auto [window, client, clientOffset] = NonClientRects(WindowHandle());

    gui::TSaveDC saved(dc);
    // The client area is excluded, so only the frame is painted.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(Color())));
    RECT r = window;
    // bsSingle draws a raised edge; any other style gets a one-pixel frame in the control's
    // colour.
    if (borderStyle_ == gui::bsSingle)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    else {
        FrameRect(dc, &r, brush.Get());
        InflateRect(&r, -1, -1);
    }
    const bool background = currentDock_->UsingBackground() && currentDock_->BackgroundOnToolbars();
    if (background) {
        // The dock's picture, aligned to the dock.
        POINT offset{0, 0};
        // offset is this window's client origin in the dock's client coordinates.
        MapWindowPoints(WindowHandle(), currentDock_->WindowHandle(), &offset, 1);
        RECT dockWindow;
        GetWindowRect(WindowHandle(), &dockWindow);
        gui::TSaveDC inner(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        // Window coordinates of this window start at its window rectangle.
        SetViewportOrgEx(dc, -(offset.x - clientOffset.x), -(offset.y - clientOffset.y), nullptr);
        currentDock_->DrawBackground(dc, currentDock_->ClientRect());
    } else {
        FrameRect(dc, &r, brush.Get());
    }
    // No handle is painted when the dock does not allow dragging.
    if (!currentDock_->AllowsDrag(this)) return;
    const bool vertical = currentDock_->Vertical();
    const int size = HandleSize();
    if (!background) {
        RECT handle = r;
        // Without the dock's picture, the handle strip (its size plus one) is filled with the
        // control's colour.
        if (vertical)
            handle.bottom = handle.top + size + 1;
        else
            handle.right = handle.left + size + 1;
        FillRect(dc, &handle, brush.Get());
    }
    if (dragHandleStyle_ != TBarDragHandleStyle::dhNone) {
        const bool twin = dragHandleStyle_ == TBarDragHandleStyle::dhDouble;
        const int bars = twin ? 2 : 1;
        int offset = twin ? 2 : 1;
        // Example: a single bar without a close button gives offset 1, so the bar spans 3 to 6; a
        // double style gives bars at 4 to 7 and 7 to 10.
        if (closeButtonWhenDocked_) offset = twin ? 3 : 5;
        const int extent = vertical ? client.right - client.left : client.bottom - client.top;
        int from = 2;
        int to = extent + 2;
        // With a docked close button, a horizontal dock's grip starts at size, past the button,
        // and a vertical dock's grip ends size - 2 sooner.
        if (closeButtonWhenDocked_) {
            if (vertical)
                to -= size - 2;
            else
                from = size;
        }
        for (int i = 0; i < bars; ++i) {
            const int at = 2 + offset + i * 3;
            RECT bar = vertical ? RECT{from, at, to, at + 3} : RECT{at, from, at + 3, to};
            DrawEdge(dc, &bar, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
            // One highlight pixel at a corner of each bar.
            SetPixelV(dc, vertical ? bar.right - 1 : bar.left, vertical ? bar.top : bar.bottom - 1,
                      GetSysColor(COLOR_BTNHIGHLIGHT));
        }
    }
    if (closeButtonWhenDocked_) {
        const gui::TRect b = GetDockedCloseButtonRect(vertical);
        RECT button = gui::ToRECT(b);
        if (closePushed_)
            DrawEdge(dc, &button, BDR_SUNKENOUTER, BF_RECT);
        else if (closeHot_)
            DrawEdge(dc, &button, BDR_RAISEDINNER, BF_RECT);
        // The glyph is centred two pixels inside the button's edge.
        InflateRect(&button, -2, -2);
        DrawCloseGlyph(dc, button, closePushed_);
    }
}

void TBarCustomDockableWindow::PaintNonClientOf(HWND, HDC dc, void* self) {
    static_cast<TBarCustomDockableWindow*>(self)->PaintNonClient(dc);
}

void TBarCustomDockableWindow::WMNCPaint(gui::TMessage& msg) {
    if (!docked_) {
        GUI_INHERITED(msg);
        return;
    }
    // Docked, the frame is painted on the window DC, limited to the update region.
    PaintNonClientOnWindowDC(WindowHandle(), msg.WParam, PaintNonClientOf, this);
    msg.Result = 0;
}

void TBarCustomDockableWindow::WMPrint(gui::TMessage& msg) {
    msg.Result = PrintWindowContents(WindowHandle(), reinterpret_cast<HDC>(msg.WParam), msg.LParam,
                                     PaintNonClientOf, this);
}

void TBarCustomDockableWindow::WMEraseBkgnd(gui::TMessage& msg) {
    // The dock's picture is drawn so it lines up with the dock. Example: a dock origin of
    // (200,230) and a window origin of (210,232) give a viewport origin of (-10,-2).
    if (docked_ && currentDock_->UsingBackground() && currentDock_->BackgroundOnToolbars()) {
        HDC dc = reinterpret_cast<HDC>(msg.WParam);
        gui::TSaveDC saved(dc);
        const gui::TPoint origin = ClientOrigin();
        const gui::TPoint dockOrigin = currentDock_->ClientOrigin();
        SetViewportOrgEx(dc, dockOrigin.X - origin.X, dockOrigin.Y - origin.Y, nullptr);
        currentDock_->DrawBackground(dc, currentDock_->ClientRect());
        msg.Result = 1;
        return;
    }
    GUI_INHERITED(msg);
}

void TBarCustomDockableWindow::WMMove(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // moved_ records that the window has moved.
    moved_ = true;
    // With a dock picture, the client area depends on the position, so it is repainted.
    if (docked_ && currentDock_->UsingBackground()) Invalidate();
    MoveEvent();
}

void TBarCustomDockableWindow::MoveEvent() {
    // OnMove is suppressed while loading and during SetParent, which fires one at its end.
    if (ComponentState().Contains(runtime::csLoading) || moveEventLock_ > 0) return;
    OnMove(this);
}

void TBarCustomDockableWindow::CMColorChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // The frame and all children are redrawn in the new colour.
    if (HandleAllocated())
        RedrawWindow(WindowHandle(), nullptr, nullptr,
                     RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- streaming ------------------------------------------------------------------------------

void TBarCustomDockableWindow::DefineProperties(runtime::TFiler& filer) {
    gui::TCustomControl::DefineProperties(filer);
    // Written as true only when saving outside design mode; Loaded reads it to decide how to treat
    // a floating window's position.
    filer.DefineProperty(
        "SavedAtRunTime", [this](runtime::TReader& r) { savedAtRunTime_ = r.ReadBoolean(); },
        [](runtime::TWriter& w) { w.WriteBoolean(true); }, !Designing(*this));
    // The caption is streamed as a wide string, and only when it is not empty.
    filer.DefineProperty(
        "Caption", [this](runtime::TReader& r) { SetCaption(r.ReadWideString()); },
        [this](runtime::TWriter& w) { w.WriteWideString(caption_); }, !caption_.empty());
}

runtime::TComponent* TBarCustomDockableWindow::GetParentComponent() const {
    // A floating window streams as a child of its form, not of its host.
    if (floating_) return GetHostForm();
    return gui::TCustomControl::GetParentComponent();
}

void TBarCustomDockableWindow::ReparentWindow(gui::TWinControl* parent) {
    ReparentKeepingHandle(parent);
}

void TBarCustomDockableWindow::Loaded() {
    gui::TCustomControl::Loaded();
    // A floating window saved at design time has Left and Top relative to its form's client area;
    // these become a screen floating position, pulled onto a monitor only if wholly off.
    if (!savedAtRunTime_ && floating_) {
        if (gui::TCustomForm* form = GetHostForm()) {
            const gui::TPoint p = form->ClientToScreen({Left(), Top()});
            SetFloatingPosition({p.X, p.Y, p.X, p.Y});
            KeepOnScreen(true);
        }
    }
    AfterLoaded();
    // Arrange was deferred while loading; this runs it with the loaded state.
    Arrange();
}

}  // namespace toolbar
