/*
 * Holds the base behaviour every control shares: placement, appearance taken from the parent,
 * mouse handling, actions and message dispatch. A message sent with Perform goes through
 * windowProc_, which starts as WndProc. WndProc hands it to the handler the class registered in
 * its TMessageMap, or to DefaultHandler when there is none. SetBounds clamps the size to the
 * constraints, then UpdateBoundsRect and BoundsChanged repaint the area, realign the parent and
 * fire OnResize. Font, colour and hint follow the parent through CM_PARENT* messages. Any step
 * that calls out to a handler checks a TAliveGuard afterwards, because the handler may have
 * deleted the control.
 */
#include <algorithm>

#include "gui/actions.h"
#include "gui/application.h"
#include "gui/controls.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/menus.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace gui {

using runtime::TOperation;

// MK_ flags in a mouse message's wParam cover Shift, Ctrl and the three buttons but not Alt, so
// Alt is read from the live keyboard state.
TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(runtime::ssShift);
    if (keys & MK_CONTROL) s.Include(runtime::ssCtrl);
    if (keys & MK_LBUTTON) s.Include(runtime::ssLeft);
    if (keys & MK_RBUTTON) s.Include(runtime::ssRight);
    if (keys & MK_MBUTTON) s.Include(runtime::ssMiddle);
    // GetKeyState returns a negative value while the key is held down, because the high bit of its
    // result is set.
    if (GetKeyState(VK_MENU) < 0) s.Include(runtime::ssAlt);
    return s;
}

// Shift and Ctrl come from the live keyboard state. Alt comes from the message itself, so a key
// message handled late still reports the Alt state it was sent with.
TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(runtime::ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(runtime::ssCtrl);
    if ((keyData & 0x20000000) != 0) s.Include(runtime::ssAlt);  // context code
    return s;
}

// Climbs to the topmost ancestor and returns it only when it is a form. A null control, or a chain
// whose top is not a form, gives nullptr.
TCustomForm* GetParentForm(const TControl* control) {
    while (control != nullptr && control->Parent() != nullptr) control = control->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

TControl* FindControlAtPoint(TPoint screen, bool allowDisabled) {
    const POINT p = ToPOINT(screen);
    HWND window = WindowFromPoint(p);
    if (window == nullptr) return nullptr;
    // WindowFromPoint passes over disabled windows; look into them.
    if (allowDisabled) {
        // Goes down one child window per pass, in client coordinates. It stops when no child lies
        // under the point (nullptr), or when the call returns the window itself. Invisible and
        // transparent children are skipped; disabled ones are not.
        for (;;) {
            POINT client = p;
            ::ScreenToClient(window, &client);
            HWND child =
                ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
            if (child == nullptr || child == window) break;
            window = child;
        }
    }
    // A window not made by the class library (the inner window of a system control, say) resolves
    // to the nearest ancestor window that has a TWinControl.
    TWinControl* control = nullptr;
    for (; window != nullptr && control == nullptr; window = GetParent(window))
        control = TWinControl::FindControl(window);
    if (control == nullptr) return nullptr;
    // A windowless child under the point takes precedence over the windowed control that contains
    // it.
    TControl* child = control->ControlAtPos(control->ScreenToClient(screen), allowDisabled);
    return child != nullptr ? child : control;
}

// ---- TSizeConstraints ------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TSizeConstraints, runtime::TPersistent)
RUNTIME_PROPERTY(MaxHeight, MaxHeight, SetMaxHeight).Default(0);
RUNTIME_PROPERTY(MaxWidth, MaxWidth, SetMaxWidth).Default(0);
RUNTIME_PROPERTY(MinHeight, MinHeight, SetMinHeight).Default(0);
RUNTIME_PROPERTY(MinWidth, MinWidth, SetMinWidth).Default(0);
RUNTIME_END_CLASS

void TSizeConstraints::Set(int& field, int value) {
    // Negative limits clamp to 0, which means no limit. OnChange fires only on a real change, so
    // SetMinWidth(-5) while MinWidth is 0 does nothing.
    value = std::max(0, value);
    if (field == value) return;
    field = value;
    OnChange(this);
}
void TSizeConstraints::SetMinWidth(int value) {
    Set(limits_.MinWidth, value);
}
void TSizeConstraints::SetMinHeight(int value) {
    Set(limits_.MinHeight, value);
}
void TSizeConstraints::SetMaxWidth(int value) {
    Set(limits_.MaxWidth, value);
}
void TSizeConstraints::SetMaxHeight(int value) {
    Set(limits_.MaxHeight, value);
}

// Copies all four limits at once and fires OnChange a single time, even when nothing differs.
// Other source classes fall through to TPersistent::Assign.
void TSizeConstraints::Assign(const runtime::TPersistent* source) {
    if (const auto* other = dynamic_cast<const TSizeConstraints*>(source)) {
        limits_ = other->limits_;
        OnChange(this);
        return;
    }
    runtime::TPersistent::Assign(source);
}

// ---- TControl: class information and handlers -------------------------------------------------

RUNTIME_BEGIN_CLASS(TControl, runtime::TComponent)
RUNTIME_PROPERTY(Left, Left, SetLeft);
RUNTIME_PROPERTY(Top, Top, SetTop);
RUNTIME_PROPERTY(Width, Width, SetWidth);
RUNTIME_PROPERTY(Height, Height, SetHeight);
RUNTIME_PROPERTY(Align, Align, SetAlign).Default(alNone);
RUNTIME_PROPERTY(Anchors, Anchors, SetAnchors).Default(kDefaultAnchors);
RUNTIME_READONLY(Constraints, Constraints);
RUNTIME_PROPERTY(Action, Action, SetAction);
RUNTIME_PROPERTY(Enabled, Enabled, SetEnabled).Default(true);
RUNTIME_PROPERTY(ParentColor, ParentColor, SetParentColor).Default(false);
RUNTIME_PROPERTY(Color, Color, SetColor).Default(clBtnFace);
RUNTIME_PROPERTY(ParentFont, ParentFont, SetParentFont).Default(true);
RUNTIME_READONLY(Font, Font);
RUNTIME_PROPERTY(Cursor, Cursor, SetCursor).Default(crDefault);
RUNTIME_PROPERTY(DragCursor, DragCursor, SetDragCursor).Default(crDrag);
RUNTIME_PROPERTY(DragMode, DragMode, SetDragMode).Default(dmManual);
RUNTIME_PROPERTY(DragKind, DragKind, SetDragKind).Default(dkDrag);
RUNTIME_PROPERTY(DockOrientation, DockOrientation, SetDockOrientation).Default(doNoOrient);
RUNTIME_READONLY(Floating, Floating);
RUNTIME_PROPERTY(Hint, Hint, SetHint);
RUNTIME_PROPERTY(ParentShowHint, ParentShowHint, SetParentShowHint).Default(true);
RUNTIME_PROPERTY(ShowHint, ShowHint, SetShowHint).Default(false);
RUNTIME_PROPERTY(PopupMenu, PopupMenu, SetPopupMenu);
RUNTIME_PROPERTY(Visible, Visible, SetVisible).Default(true);
RUNTIME_FIELD(OnClick);
RUNTIME_FIELD(OnDblClick);
RUNTIME_FIELD(OnMouseDown);
RUNTIME_FIELD(OnMouseMove);
RUNTIME_FIELD(OnMouseUp);
RUNTIME_FIELD(OnMouseWheel);
RUNTIME_FIELD(OnMouseEnter);
RUNTIME_FIELD(OnMouseLeave);
RUNTIME_FIELD(OnResize);
RUNTIME_FIELD(OnContextPopup);
RUNTIME_FIELD(OnStartDrag);
RUNTIME_FIELD(OnDragOver);
RUNTIME_FIELD(OnDragDrop);
RUNTIME_FIELD(OnEndDrag);
RUNTIME_FIELD(OnStartDock);
RUNTIME_FIELD(OnEndDock);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TControl)
GUI_MESSAGE(WM_LBUTTONDOWN, WMLButtonDown)
GUI_MESSAGE(WM_RBUTTONDOWN, WMRButtonDown)
GUI_MESSAGE(WM_MBUTTONDOWN, WMMButtonDown)
GUI_MESSAGE(WM_LBUTTONDBLCLK, WMLButtonDblClk)
GUI_MESSAGE(WM_RBUTTONDBLCLK, WMRButtonDblClk)
GUI_MESSAGE(WM_MBUTTONDBLCLK, WMMButtonDblClk)
GUI_MESSAGE(WM_LBUTTONUP, WMLButtonUp)
GUI_MESSAGE(WM_RBUTTONUP, WMRButtonUp)
GUI_MESSAGE(WM_MBUTTONUP, WMMButtonUp)
GUI_MESSAGE(WM_MOUSEMOVE, WMMouseMove)
GUI_MESSAGE(WM_MOUSEWHEEL, WMMouseWheel)
GUI_MESSAGE(WM_CONTEXTMENU, WMContextMenu)
GUI_MESSAGE(CM_MOUSEENTER, CMMouseEnter)
GUI_MESSAGE(CM_MOUSELEAVE, CMMouseLeave)
GUI_MESSAGE(CM_PARENTFONTCHANGED, CMParentFontChanged)
GUI_MESSAGE(CM_PARENTCOLORCHANGED, CMParentColorChanged)
GUI_MESSAGE(CM_PARENTSHOWHINTCHANGED, CMParentShowHintChanged)
GUI_MESSAGE(CM_HITTEST, CMHitTest)
GUI_MESSAGE(CM_ENABLEDCHANGED, CMEnabledChanged)
GUI_MESSAGE(CM_HINTSHOW, CMHintShow)
GUI_MESSAGE(CM_DRAG, CMDrag)
GUI_END_MESSAGE_MAP

const TMessageMap& TNoMessages::StaticMessageMap() {
    // The root of every map chain: no parent and no entries.
    static const TMessageMap map(nullptr, {});
    return map;
}

// Starts from the parent's entries and merges this class's own entries in, keeping entries_
// ordered by message number. An own entry with a number already present replaces the inherited
// handler rather than adding a duplicate. For example, a parent map holding WM_PAINT and WM_SIZE
// plus an own WM_SIZE gives two entries, with the new WM_SIZE handler.
TMessageMap::TMessageMap(const TMessageMap* parent, std::initializer_list<Entry> own) {
    if (parent != nullptr) entries_ = parent->entries_;
    for (const Entry& e : own) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), e.first,
                                   [](const Entry& x, UINT m) { return x.first < m; });
        if (it != entries_.end() && it->first == e.first)
            it->second = e.second;
        else
            entries_.insert(it, e);
    }
}

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TComponent* owner)
    : TComponent(owner),
      constraints_(std::make_unique<TSizeConstraints>()),
      font_(std::make_unique<TFont>()),
      controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks},
      windowProc_([this](TMessage& msg) { WndProc(msg); }) {
    // Any font change not made by ApplyParentFont switches ParentFont off. Every change, including
    // one made there, is still reported through FontChanged.
    font_->OnChange = [this](TObject*) {
        if (!applyingParentFont_) parentFont_ = false;
        FontChanged();
    };
    // Changing a limit reapplies the current bounds, so the control conforms at once; for example,
    // raising MinWidth to 50 widens a 20-pixel control to 50.
    constraints_->OnChange = [this](TObject*) { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
    // Marks every guard on the stack dead, so calls still in progress stop touching the control.
    // Their destructors then leave guards_ alone, because they check alive_.
    for (TAliveGuard* guard = guards_; guard != nullptr; guard = guard->next_)
        guard->alive_ = false;
    guards_ = nullptr;
    if (Application != nullptr) Application->ControlDestroying(this);
    actionLink_.reset();
    // The control leaves its parent's lists before it goes.
    if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::InheritedMessage(const TMessageMap& parentMap, TMessage& msg) {
    // Runs the base class's handler for the message, falling back to DefaultHandler just as
    // Dispatch does.
    if (!parentMap.Dispatch(*this, msg)) DefaultHandler(msg);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Result starts at 0, so a message nobody answers returns 0. Sending through windowProc_ lets
    // a replaced WindowProc see messages the code sends to itself.
    TMessage m{msg, wParam, lParam, 0};
    windowProc_(m);
    return m.Result;
}

void TControl::WndProc(TMessage& msg) {
    Dispatch(msg);
}

void TControl::Dispatch(TMessage& msg) {
    if (!MessageMap().Dispatch(*this, msg)) DefaultHandler(msg);
}

void TControl::DefaultHandler(TMessage& msg) {
    switch (msg.Msg) {
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            // A windowless control answers for its caption.
            if (msg.Msg == WM_GETTEXTLENGTH) {
                // The length in characters, without the terminator.
                msg.Result = static_cast<LRESULT>(text_.size());
            } else if (msg.WParam > 0) {
                // WParam is the buffer size in characters, terminator included. For a text "Hello"
                // and WParam 4, n is 3, so "Hel" plus a terminator is copied and Result is 3. With
                // WParam 0 nothing is written and Result is left as it was.
                const size_t n = std::min<size_t>(text_.size(), msg.WParam - 1);
                auto* out = reinterpret_cast<char16_t*>(msg.LParam);
                std::copy_n(text_.data(), n, out);
                out[n] = u'\0';
                msg.Result = static_cast<LRESULT>(n);
            }
            break;
        default:
            break;
    }
}

// ---- placement -----------------------------------------------------------------------------

void TControl::SetParent(TWinControl* parent) {
    // parent_ is not assigned here: RemoveControl and InsertControl keep it and the parent's lists
    // in step. The old parent is always left before the new one is joined.
    if (parent_ == parent) return;
    if (parent == this)
        throw runtime::EInvalidOperation("A control cannot have itself as its parent");
    if (parent_ != nullptr) parent_->RemoveControl(this);
    if (parent != nullptr) parent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const {
    return parent_;
}

void TControl::SetParentComponent(TComponent* parent) {
    // A streamed parent that is not windowed is ignored.
    if (auto* winParent = dynamic_cast<TWinControl*>(parent)) SetParent(winParent);
}

void TControl::Loaded() {
    TComponent::Loaded();
    // Records the anchor origin once the streamed bounds and anchors are all in place.
    UpdateAnchorOrigin();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Only the size is clamped, first to at least 0 and then to the constraints; the position is
    // taken as given. For example, with MinWidth 50, SetBounds(10, 10, 20, 30) gives a width of
    // 50.
    const TSize size =
        ConstrainSize({std::max(0, width), std::max(0, height)}, constraints_->Limits());
    if (left != left_ || top != top_ || size.Width != width_ || size.Height != height_)
        UpdateBoundsRect(left, top, size.Width, size.Height);
    // While the parent is applying anchors, the origin is kept, so that moves made by anchoring do
    // not become the new reference point.
    if (parent_ == nullptr || !parent_->anchoring_) UpdateAnchorOrigin();
}

void TControl::SetBoundsFields(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::UpdateBoundsRect(int left, int top, int width, int height) {
    const bool resized = width != width_ || height != height_;
    const bool showing = parent_ != nullptr && visible_;
    // Invalidates the old area before the fields change and the new area after, so both the
    // uncovered and the covered parts repaint.
    if (showing) Invalidate();
    SetBoundsFields(left, top, width, height);
    if (showing) Invalidate();
    BoundsChanged(resized);
}

void TControl::BoundsChanged(bool resized) {
    if (parent_ != nullptr) {
        // A parent lays out aligned children, so a change to an aligned child makes the parent lay
        // them out again.
        if (align_ != alNone) parent_->Realign();
        parent_->ChildBoundsChanged(this);
    }
    if (resized) Resize();
}

void TControl::Resize() {
    OnResize(this);
}

TRect TControl::ClientRect() const {
    return {0, 0, width_, height_};
}

void TControl::SetClientSize(int width, int height) {
    const TRect client = ClientRect();
    // Adds the frame, the difference between the bounds and the client area, to the requested
    // client size. The base ClientRect equals the bounds, so the difference is 0 here. If a width
    // of 100 had a client width of 96, asking for a client width of 200 would give a width of 204.
    SetBounds(left_, top_, width_ + width - client.Width(), height_ + height - client.Height());
}

TPoint TControl::ClientOrigin() const {
    // A control without a parent counts its own position as the origin; otherwise positions add up
    // the parent chain.
    if (parent_ == nullptr) return {left_, top_};
    const TPoint p = parent_->ClientOrigin();
    return {p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
    const TPoint o = ClientOrigin();
    return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    const TPoint o = ClientOrigin();
    return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign value) {
    if (align_ == value) return;
    const TAlign old = align_;
    align_ = value;
    // Only aligned layouts change, and a control switching to or from alignment does so, so the
    // parent realigns whenever the value really changes.
    if (parent_ != nullptr && (old != alNone || value != alNone)) parent_->Realign();
}

void TControl::SetAnchors(TAnchors value) {
    anchors_ = value;
    UpdateAnchorOrigin();
}

void TControl::UpdateAnchorOrigin() {
    // Only controls anchored otherwise than top-left move with their parent.
    if (parent_ == nullptr || anchors_ == kDefaultAnchors) return;
    const TRect client = parent_->ClientRect();
    // Stores the bounds together with the parent's client size at this moment; anchoring later
    // measures the parent's growth against this size.
    anchorOrigin_ = {{left_, top_, width_, height_}, {client.Width(), client.Height()}};
}

// ---- state -------------------------------------------------------------------------------------

void TControl::SetVisible(bool value) {
    if (visible_ == value) return;
    // Invalidate does nothing once visible_ is false, so the area is invalidated while the control
    // still counts as visible.
    if (!value && parent_ != nullptr) Invalidate();
    visible_ = value;
    VisibleChanged();
}

void TControl::VisibleChanged() {
    if (visible_ && parent_ != nullptr) Invalidate();
    // wParam carries the new state: 1 for shown, 0 for hidden.
    Perform(CM_VISIBLECHANGED, visible_ ? 1 : 0);
    if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
    // A control with no parent never counts as showing.
    return visible_ && parent_ != nullptr && parent_->Showing();
}

void TControl::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    EnabledChanged();
}

void TControl::EnabledChanged() {
    Perform(CM_ENABLEDCHANGED);
}

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

std::string TControl::Text() const {
    return runtime::WideToAnsi(TextW());
}

void TControl::SetText(const std::string& value) {
    SetTextW(runtime::AnsiToWide(value));
}

void TControl::SetTextW(const std::u16string& value) {
    // Setting the same text does nothing. Otherwise TextChanged runs first, then CM_TEXTCHANGED is
    // sent, then the control repaints.
    if (text_ == value) return;
    text_ = value;
    TextChanged();
    Perform(CM_TEXTCHANGED);
    Invalidate();
}

void TControl::SetFont(TFont* value) {
    // Copies the other font's settings into the control's own font and never takes ownership of
    // it; nullptr is ignored.
    if (value != nullptr) font_->Assign(value);
}

void TControl::SetParentFont(bool value) {
    if (parentFont_ == value) return;
    parentFont_ = value;
    // Switching ParentFont on takes the parent's font at once; switching it off keeps the font as
    // it is.
    if (value) ApplyParentFont();
}

void TControl::ApplyParentFont() {
    if (!parentFont_ || parent_ == nullptr) return;
    // While the flag is set, the font's OnChange leaves ParentFont on. The flag is also cleared
    // when Assign throws, before rethrowing, so later font changes are not mistaken for inherited
    // ones.
    applyingParentFont_ = true;
    try {
        font_->Assign(parent_->Font());
    } catch (...) {
        applyingParentFont_ = false;
        throw;
    }
    applyingParentFont_ = false;
}

void TControl::FontChanged() {
    Perform(CM_FONTCHANGED);
    Invalidate();
}

void TControl::CMParentFontChanged(TMessage&) {
    ApplyParentFont();
}

void TControl::SetColor(TColor value) {
    // Any explicit colour ends inheritance, even one equal to the current colour.
    parentColor_ = false;
    if (color_ == value) return;
    color_ = value;
    Perform(CM_COLORCHANGED);
    Invalidate();
}

void TControl::SetParentColor(bool value) {
    SetFromParent(parentColor_, value, CM_PARENTCOLORCHANGED);
}

void TControl::CMParentColorChanged(TMessage&) {
    if (!parentColor_ || parent_ == nullptr) return;
    // SetColor clears parentColor_, so the flag is restored afterwards.
    SetColor(parent_->Color());
    parentColor_ = true;
}

void TControl::SetParentBackground(bool value) {
    if (ParentBackground() == value) return;
    if (value)
        controlStyle_.Include(csParentBackground);
    else
        controlStyle_.Exclude(csParentBackground);
    Invalidate();
}

void TControl::SetCursor(TCursor value) {
    if (cursor_ == value) return;
    cursor_ = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetHint(const std::string& value) {
    hint_ = value;
}

void TControl::SetShowHint(bool value) {
    SetOwnValue(showHint_, parentShowHint_, value, CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    SetFromParent(parentShowHint_, value, CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetFromParent(bool& fromParent, bool value, UINT parentChanged) {
    if (fromParent == value) return;
    fromParent = value;
    // Switching inheritance on sends parentChanged to this control, whose handler pulls the
    // parent's value. Switching it off keeps the current value.
    if (value && parent_ != nullptr) Perform(parentChanged);
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (!parentShowHint_ || parent_ == nullptr) return;
    // SetShowHint clears parentShowHint_ through SetOwnValue, so the flag is restored afterwards.
    SetShowHint(parent_->ShowHint());
    parentShowHint_ = true;
}

void TControl::SetPopupMenu(TPopupMenu* value) {
    if (popupMenu_ == value) return;
    if (popupMenu_ != nullptr) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = value;
    // The free notification lets Notification clear popupMenu_ when the menu is destroyed, so no
    // dangling pointer remains.
    if (value != nullptr) value->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Only removals matter: a destroyed popup menu or linked action stops being referenced.
    if (operation != runtime::opRemove) return;
    if (component == popupMenu_) popupMenu_ = nullptr;
    if (actionLink_ && component == actionLink_->Action()) SetAction(nullptr);
}

// ---- painting ------------------------------------------------------------------------------

void TControl::Invalidate() {
    // A windowless control has no window of its own, so its bounds are invalidated on the parent's
    // window. Nothing happens while that window does not exist or the control is hidden.
    if (parent_ == nullptr || !parent_->HandleAllocated() || !visible_) return;
    const RECT r = ToRECT(BoundsRect());
    // The background is erased unless the control paints all of its area (csOpaque).
    InvalidateRect(parent_->WindowHandle(), &r, !controlStyle_.Contains(csOpaque));
}

void TControl::Update() {
    if (parent_ != nullptr) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (parent_ == nullptr) return;
    auto& list = parent_->controls_;
    // The end of the parent's controls_ list is where this control goes for the top.
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    // A windowed control also moves its window to the top of the window order, without activating
    // it.
    if (auto* win = dynamic_cast<TWinControl*>(this); win != nullptr && win->HandleAllocated())
        SetWindowPos(win->WindowHandle(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

void TControl::SendToBack() {
    if (parent_ == nullptr) return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The start of the list is the bottom; the window, if any, moves to the bottom of the window
    // order.
    list.insert(list.begin(), this);
    if (auto* win = dynamic_cast<TWinControl*>(this); win != nullptr && win->HandleAllocated())
        SetWindowPos(win->WindowHandle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

// ---- mouse ---------------------------------------------------------------------------------

bool TControl::MouseCapture() const {
    return Application != nullptr && Application->CaptureControl() == this;
}

void TControl::SetMouseCapture(bool value) {
    // Without an Application nothing is captured, and setting the current state again does
    // nothing.
    if (Application == nullptr || MouseCapture() == value) return;
    Application->SetCaptureControl(value ? this : nullptr);
}

void TControl::MouseButtonDown(TMessage& msg, TMouseButton button, bool doubleClick) {
    // Each call out (cancel mode, default handling, DblClick, MouseDown) may delete the control,
    // so the guard is checked after each one.
    TAliveGuard guard(*this);
    if (TCustomForm* form = GetParentForm(this)) form->SendCancelMode(this);
    if (!guard.Alive()) return;
    DefaultHandler(msg);
    if (!guard.Alive()) return;
    if (Application != nullptr) Application->CancelHint();
    if (button == runtime::mbLeft) {
        if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
        // clicked_ marks a press that began here; MouseButtonUp turns it into a Click.
        if (controlStyle_.Contains(csClickEvents)) clicked_ = true;
    }
    const TPoint p = PointFromLParam(msg.LParam);
    TShiftState shift = KeysToShiftState(msg.WParam);
    if (doubleClick) {
        shift.Include(runtime::ssDouble);
        // ssDouble is added for every button, but DblClick fires only for the left one, and only
        // with csDoubleClicks.
        if (button == runtime::mbLeft && controlStyle_.Contains(csDoubleClicks)) DblClick();
        if (!guard.Alive()) return;
    }
    MouseDown(button, shift, p.X, p.Y);
    // An automatic drag starts on a single left press, never on a double click.
    if (guard.Alive() && button == runtime::mbLeft && !doubleClick && dragMode_ == dmAutomatic)
        BeginDrag(false);
}

void TControl::MouseButtonUp(TMessage& msg, TMouseButton button) {
    TAliveGuard guard(*this);
    DefaultHandler(msg);
    if (!guard.Alive()) return;
    const TPoint p = PointFromLParam(msg.LParam);
    if (button == runtime::mbLeft) {
        // Capture is released before Click runs.
        if (MouseCapture()) SetMouseCapture(false);
        if (clicked_) {
            clicked_ = false;
            // Click fires only when the button comes up inside the client area. With a width of
            // 80, a release at (85, 10) gives no Click, but MouseUp still fires.
            if (ClientRect().Contains(p)) Click();
            if (!guard.Alive()) return;
        }
    }
    MouseUp(button, KeysToShiftState(msg.WParam), p.X, p.Y);
}

void TControl::WMLButtonDown(TMessage& msg) {
    MouseButtonDown(msg, runtime::mbLeft, false);
}
void TControl::WMRButtonDown(TMessage& msg) {
    MouseButtonDown(msg, runtime::mbRight, false);
}
void TControl::WMMButtonDown(TMessage& msg) {
    MouseButtonDown(msg, runtime::mbMiddle, false);
}
void TControl::WMLButtonDblClk(TMessage& msg) {
    MouseButtonDown(msg, runtime::mbLeft, true);
}
void TControl::WMRButtonDblClk(TMessage& msg) {
    MouseButtonDown(msg, runtime::mbRight, true);
}
void TControl::WMMButtonDblClk(TMessage& msg) {
    MouseButtonDown(msg, runtime::mbMiddle, true);
}
void TControl::WMLButtonUp(TMessage& msg) {
    MouseButtonUp(msg, runtime::mbLeft);
}
void TControl::WMRButtonUp(TMessage& msg) {
    MouseButtonUp(msg, runtime::mbRight);
}
void TControl::WMMButtonUp(TMessage& msg) {
    MouseButtonUp(msg, runtime::mbMiddle);
}

void TControl::WMMouseMove(TMessage& msg) {
    TAliveGuard guard(*this);
    DefaultHandler(msg);
    if (!guard.Alive()) return;
    const TPoint p = PointFromLParam(msg.LParam);
    MouseMove(KeysToShiftState(msg.WParam), p.X, p.Y);
}

void TControl::WMMouseWheel(TMessage& msg) {
    const TPoint screen = PointFromLParam(msg.LParam);
    // The wheel delta is the signed high word of wParam; for example, a high word of 0xFF88 gives
    // -120. The low word holds the key flags, and lParam a screen point.
    const int delta = static_cast<short>(HIWORD(msg.WParam));
    TAliveGuard guard(*this);
    if (DoMouseWheel(KeysToShiftState(LOWORD(msg.WParam)), delta, screen)) {
        msg.Result = 1;
        return;
    }
    if (!guard.Alive()) return;
    // Not used here: the parent may scroll.
    if (parent_ != nullptr) {
        // A turn the control did not use goes to the parent; a non-zero answer from the parent
        // ends the handling.
        msg.Result = parent_->Perform(msg.Msg, msg.WParam, msg.LParam);
        if (msg.Result != 0) return;
    }
    DefaultHandler(msg);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    bool handled = false;
    // handled starts false, so with no OnMouseWheel handler set the turn counts as unused.
    OnMouseWheel(this, shift, wheelDelta, mousePos.X, mousePos.Y, handled);
    return handled;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
    OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseUp(this, button, shift, x, y);
}

void TControl::WMContextMenu(TMessage& msg) {
    TPoint screen = PointFromLParam(msg.LParam);
    if (msg.LParam == -1) {
        // From the keyboard: the middle of the control.
        screen = ClientToScreen({width_ / 2, height_ / 2});
    }
    bool handled = false;
    TAliveGuard guard(*this);
    DoContextPopup(screen, handled);
    // Result 1 also covers a control deleted by its handler, so DefaultHandler is never reached on
    // a dead object.
    if (handled || !guard.Alive()) {
        msg.Result = 1;
        return;
    }
    DefaultHandler(msg);
}

void TControl::DoContextPopup(TPoint screenPos, bool& handled) {
    const TPoint client = ScreenToClient(screenPos);
    // OnContextPopup gets client coordinates, while the menu pops up at the screen point. The menu
    // shows only when the handler left handled false and the menu has AutoPopup.
    OnContextPopup(this, client.X, client.Y, handled);
    if (handled || popupMenu_ == nullptr || !popupMenu_->AutoPopup()) return;
    handled = true;
    popupMenu_->SetPopupComponent(this);
    popupMenu_->Popup(screenPos.X, screenPos.Y);
}

void TControl::CMMouseEnter(TMessage&) {
    OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage&) {
    OnMouseLeave(this);
}

void TControl::CMHintShow(TMessage& msg) {
    // lParam points to the THintInfo being prepared; its hint string is rebuilt with the linked
    // action, which may be nullptr.
    auto* info = reinterpret_cast<THintInfo*>(msg.LParam);
    info->HintStr = HintWithShortCut(info->HintStr, Action());
}

void TControl::CMHitTest(TMessage& msg) {
    // Every point of the control counts as client area.
    msg.Result = HTCLIENT;
}

void TControl::Release() {
    if (Application != nullptr) Application->ReleaseComponent(this);
}

// ---- clicks and actions -----------------------------------------------------------------------

void TControl::Click() {
    TBasicAction* action = Action();
    const bool sameAsAction = IsActionExecute(OnClick, action);
    // OnClick runs when it is set and is not the action's own execute handler. Otherwise a linked
    // action executes, and with no link OnClick is called anyway.
    if (OnClick && !sameAsAction)
        OnClick(this);
    else if (actionLink_)
        actionLink_->Execute(this);
    else
        OnClick(this);
}

void TControl::DblClick() {
    OnDblClick(this);
}

TBasicAction* TControl::Action() const {
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* value) {
    // Setting nullptr drops the link altogether.
    if (value == nullptr) {
        actionLink_.reset();
        return;
    }
    // The link is made only once, through the virtual CreateActionLink, so a subclass can supply
    // its own link class.
    if (!actionLink_) actionLink_ = CreateActionLink();
    actionLink_->SetAction(value);
    value->FreeNotification(this);
    // During streaming, checkDefaults is true, so values the layout gave the control itself are
    // kept.
    const bool loading = ComponentState().Contains(runtime::csLoading);
    ActionChange(value, loading);
}

void TControl::UpdateActionState() {
    if (!actionLink_) return;
    auto* contained = dynamic_cast<TContainedAction*>(actionLink_->Action());
    // An action inside an action list is updated by its list, so it is skipped here.
    if (contained != nullptr && contained->ActionList() != nullptr) return;
    actionLink_->Update();
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
    return std::make_unique<TControlActionLink>(*this);
}

void TControl::ActionChange(TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    // Only TCustomAction carries the caption, hint and states copied below; other action classes
    // change nothing.
    if (action == nullptr) return;
    // While loading, what the layout gave the control itself wins.
    if (!checkDefaults || Text().empty()) SetText(action->Caption());
    if (!checkDefaults || Hint().empty()) SetHint(action->Hint());
    // Enabled and Visible are copied only while still true, so a false one set by the layout wins.
    // While loading, a control set disabled stays disabled even when its action is enabled.
    if (!checkDefaults || Enabled()) SetEnabled(action->Enabled());
    if (!checkDefaults || Visible()) SetVisible(action->Visible());
}

}  // namespace gui
