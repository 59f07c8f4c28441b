/*
 * Implements themed controls that share one hover timer, a text object that measures and paints
 * its caption, and a label built on that object. TBarXControl replaces the class library's mouse
 * enter and leave messages: MouseMove claims the single process-wide hover target and enables the
 * timer, and each tick calls Leave once the cursor is over some other control. TBarXTextObject
 * keeps a wide caption and hint and draws text through DrawLabelText with flags from GetTextFlags;
 * with AutoSize on, it refits its height whenever text, font, margins, wrapping or direction
 * change. TBarXCustomLabel adds an underline and a focus control that its accelerator focuses, and
 * TBarXLabel publishes the properties.
 */
#include "controls/toolbar/themed/barlabel_win.h"

#include "controls/common/textlayout.h"
#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/popups/barhint_win.h"
#include "controls/toolbar/themed/themedparent_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "gui/extctrls.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

namespace cc = controls::common;

// The label's alignment reads as the text flags' in the same order.
static_assert(gui::taLeftJustify == static_cast<int>(laLeft) &&
              gui::taRightJustify == static_cast<int>(laRight) &&
              gui::taCenter == static_cast<int>(laCenter));

// Interval of the shared hover timer; each tick checks whether the cursor is still over the
// target.
constexpr uint32_t kHoverInterval = 125;

// The timer all themed controls share and the control it watches.
struct THoverState {
    // Exists only while at least one TBarXControl lives: the first constructor makes it and the
    // last destructor frees it.
    std::unique_ptr<gui::TTimer> Timer;
    // The one hovered control across all themed controls. Leave and the target's destructor both
    // clear it, so a tick never reaches a destroyed control.
    TBarXControl* Target = nullptr;
    // Number of live TBarXControl objects.
    int Count = 0;
};

// A function-local static, so the state is built on first use whatever the order of static
// initialization.
THoverState& Hover() {
    static THoverState state;
    return state;
}

// Hit tests at the screen cursor position instead of relying on a mouse message, so a tick can
// find the cursor gone even when no message arrives.
gui::TControl* ControlUnderCursor() {
    POINT p{};
    GetCursorPos(&p);
    return gui::FindControlAtPoint({p.x, p.y}, true);
}

// Shrinks each side by its own amount; for example {0,0,100,20} deflated by 2,1,2,1 gives
// {2,1,98,19}.
gui::TRect Deflate(const gui::TRect& r, int left, int top, int right, int bottom) {
    return {r.Left + left, r.Top + top, r.Right - right, r.Bottom - bottom};
}

}  // namespace

// ---- margins ----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXControlMargins, runtime::TPersistent)
RUNTIME_PROPERTY(Left, Left, SetLeft).Default(0);
RUNTIME_PROPERTY(Top, Top, SetTop).Default(0);
RUNTIME_PROPERTY(Right, Right, SetRight).Default(0);
RUNTIME_PROPERTY(Bottom, Bottom, SetBottom).Default(0);
RUNTIME_END_CLASS

void TBarXControlMargins::Set(int& field, int value) {
    // Equal values return early, so OnChange, which refits a text object, fires only on a real
    // change.
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
}

void TBarXControlMargins::Assign(const runtime::TPersistent* source) {
    // Copies all four sides and fires OnChange once instead of once per side; any other source
    // goes to the base Assign.
    if (const auto* other = dynamic_cast<const TBarXControlMargins*>(source)) {
        left_ = other->left_;
        top_ = other->top_;
        right_ = other->right_;
        bottom_ = other->bottom_;
        if (OnChange) OnChange();
        return;
    }
    runtime::TPersistent::Assign(source);
}

// ---- the themed control -----------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXControl, gui::TCustomControl)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarXControl)
GUI_MESSAGE(gui::CM_MOUSEENTER, CMMouseEnter)
GUI_MESSAGE(gui::CM_MOUSELEAVE, CMMouseLeave)
GUI_MESSAGE(gui::CM_ENABLEDCHANGED, CMEnabledChanged)
GUI_MESSAGE(WM_SETFOCUS, WMSetFocus)
GUI_MESSAGE(WM_KILLFOCUS, WMKillFocus)
GUI_MESSAGE(WM_UPDATEUISTATE, WMUpdateUIState)
GUI_MESSAGE(kMsgComponentThemeNotice, ThemeChanged)
GUI_END_MESSAGE_MAP

TBarXControl::TBarXControl(runtime::TComponent* owner) : gui::TCustomControl(owner) {
    gui::TControlStyle style = ControlStyle();
    style.Include(gui::csAcceptsControls);
    style.Include(gui::csClickEvents);
    style.Include(gui::csDoubleClicks);
    // Not opaque, so with ParentBackground the parent's pixels show behind the control.
    style.Exclude(gui::csOpaque);
    SetControlStyle(style);
    SetParentBackground(true);
    // Theme notices arrive as kMsgComponentThemeNotice and go to ThemeChanged; the destructor
    // unregisters.
    AddThemeNotification(this);
    THoverState& hover = Hover();
    // Post-increment, so only the first control creates the timer. The timer starts disabled until
    // some control becomes the hover target.
    if (hover.Count++ == 0) {
        hover.Timer = std::make_unique<gui::TTimer>(nullptr);
        hover.Timer->SetEnabled(false);
        hover.Timer->SetInterval(kHoverInterval);
        hover.Timer->OnTimer = &TBarXControl::HoverTick;
    }
}

TBarXControl::~TBarXControl() {
    THoverState& hover = Hover();
    // A destroyed target must not stay in the shared state, where the next tick would call Leave
    // on it.
    if (hover.Target == this) {
        hover.Target = nullptr;
        if (hover.Timer) hover.Timer->SetEnabled(false);
    }
    RemoveThemeNotification(this);
    // The last control frees the timer, and the next control constructed makes a new one.
    if (--hover.Count == 0) hover.Timer.reset();
}

void TBarXControl::MouseEntered() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TBarXControl::MouseLeft() {
    if (OnMouseLeave) OnMouseLeave(this);
}

// The class library's own enter and leave tracking is replaced by the
// shared timer's.
void TBarXControl::CMMouseEnter(gui::TMessage&) {}
void TBarXControl::CMMouseLeave(gui::TMessage&) {}

void TBarXControl::MouseMove(runtime::TShiftState shift, int x, int y) {
    gui::TCustomControl::MouseMove(shift, x, y);
    THoverState& hover = Hover();
    gui::TControl* under = ControlUnderCursor();
    if (under == this) {
        // Already the target, so nothing is done and OnMouseEnter does not fire again on each
        // move.
        if (hover.Target == this) return;
        // When the cursor moves straight from one control to another, the old one leaves first, so
        // only one control is ever hovered.
        if (hover.Target != nullptr) hover.Target->Leave();
        hover.Target = this;
        if (hover.Timer) hover.Timer->SetEnabled(true);
        // A disabled control still becomes the target, but it neither fires OnMouseEnter nor marks
        // itself hovered.
        if (Enabled() && !hovered_) {
            hovered_ = true;
            MouseEntered();
        }
    } else if (hovered_ && MouseCapture()) {
        Leave();
    }
}

void TBarXControl::HoverTick(runtime::TObject*) {
    TBarXControl* target = Hover().Target;
    // Covers the case where the cursor is over no control at all: that also counts as leaving.
    if (target != nullptr && ControlUnderCursor() != target) target->Leave();
}

void TBarXControl::Leave() {
    THoverState& hover = Hover();
    // Clears the shared target only when it is this control. OnMouseLeave and the repaint happen
    // only if the control was hovered.
    if (hover.Target == this) {
        hover.Target = nullptr;
        if (hover.Timer) hover.Timer->SetEnabled(false);
    }
    if (!hovered_) return;
    hovered_ = false;
    MouseLeft();
    Invalidate();
}

void TBarXControl::CMEnabledChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Disabling a hovered control leaves it and sends WM_CANCELMODE, which ends any mouse capture
    // that is under way.
    if (!Enabled() && hovered_) {
        Leave();
        if (HandleAllocated()) SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
    }
    Invalidate();
}

void TBarXControl::MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                             int y) {
    // A left press shows the pressed look. It also counts as entering when no move came first, and
    // it takes focus if the control can.
    if (button == runtime::mbLeft) {
        pressed_ = true;
        Invalidate();
        if (Enabled() && !hovered_) {
            hovered_ = true;
            MouseEntered();
        }
        if (CanFocus()) SetFocus();
    }
    gui::TCustomControl::MouseDown(button, shift, x, y);
}

void TBarXControl::MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) {
    if (button == runtime::mbLeft && pressed_) {
        pressed_ = false;
        Invalidate();
    }
    gui::TCustomControl::MouseUp(button, shift, x, y);
}

void TBarXControl::WMSetFocus(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    Invalidate();
}

void TBarXControl::WMKillFocus(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Losing focus in the middle of a click drops the pressed look, since no matching MouseUp may
    // come.
    pressed_ = false;
    Invalidate();
}

void TBarXControl::SetBiDiMode(TBiDiMode value) {
    // Setting BiDiMode directly detaches the control from its parent's mode, even when the value
    // is unchanged.
    parentBiDiMode_ = false;
    if (biDiMode_ == value) return;
    biDiMode_ = value;
    BiDiModeChanged();
}

void TBarXControl::SetParentBiDiMode(bool value) {
    if (parentBiDiMode_ == value) return;
    parentBiDiMode_ = value;
    // Turning ParentBiDiMode on copies the parent's mode only when the parent is also a
    // TBarXControl; any other parent leaves the current mode.
    if (!value) return;
    if (const auto* parent = dynamic_cast<const TBarXControl*>(Parent());
        parent != nullptr && parent->biDiMode_ != biDiMode_) {
        biDiMode_ = parent->biDiMode_;
        BiDiModeChanged();
    }
}

void TBarXControl::BiDiModeChanged() {
    Invalidate();
}

void TBarXControl::CreateWnd() {
    gui::TCustomControl::CreateWnd();
    // Initializes the window's UI state, then reads it: accelerators show unless the state hides
    // them, or always when the system asks for keyboard cues.
    SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    const LRESULT state = SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0);
    accelsShown_ = (state & UISF_HIDEACCEL) == 0 || KeyboardCuesAlwaysShown();
}

void TBarXControl::WMUpdateUIState(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    const bool before = accelsShown_;
    const LRESULT state = SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0);
    accelsShown_ = (state & UISF_HIDEACCEL) == 0 || KeyboardCuesAlwaysShown();
    // Repaints only when accelerator visibility actually flips and the control is visible.
    if (before != accelsShown_ && Visible()) Invalidate();
}

void TBarXControl::ThemeChanged(gui::TMessage&) {
    // Includes RDW_ERASE so the parent background is repainted in the new theme as well.
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void TBarXControl::PaintBackground(gui::TCanvas& canvas) {
    const gui::TRect client = ClientRect();
    if (ParentBackground()) {
        PaintParentBackground(*this, canvas.Handle(), client);
        return;
    }
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(gui::bsSolid);
    canvas.FillRect(client);
}

// ---- the text object --------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXTextObject, TBarXControl)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TBarXTextObject)
GUI_MESSAGE(gui::CM_TEXTCHANGED, CMTextChanged)
GUI_MESSAGE(gui::CM_FONTCHANGED, CMFontChanged)
GUI_MESSAGE(gui::CM_DIALOGCHAR, CMDialogChar)
GUI_MESSAGE(gui::CM_DIALOGKEY, CMDialogKey)
GUI_MESSAGE(gui::CM_HINTSHOW, CMHintShow)
GUI_END_MESSAGE_MAP

TBarXTextObject::TBarXTextObject(runtime::TComponent* owner)
    : TBarXControl(owner), margins_(std::make_unique<TBarXControlMargins>()) {
    gui::TControlStyle style = ControlStyle();
    style.Include(gui::csSetCaption);
    style.Include(gui::csDoubleClicks);
    SetControlStyle(style);
    // Any margin change refits and repaints. The margins object is owned by this control, so the
    // captured this is valid while OnChange can fire.
    margins_->OnChange = [this] { TextChanged(); };
    SetDoubleBuffered(true);
    SetParentBackground(true);
    // A starting width only; with AutoSize the height comes from FitBoundsToText.
    SetWidth(100);
}

void TBarXTextObject::SetCaption(const std::u16string& value) {
    // settingCaption_ blocks re-entry: SetTextW raises CM_TEXTCHANGED, whose handler would
    // otherwise call SetCaption again.
    if (settingCaption_ || value == caption_) return;
    caption_ = value;
    settingCaption_ = true;
    SetTextW(value);
    settingCaption_ = false;
    FitBoundsToText();
    Invalidate();
}

void TBarXTextObject::SetHintW(const std::u16string& value) {
    // The hint is only stored; it is read when CM_HINTSHOW arrives.
    if (hint_ != value) hint_ = value;
}

void TBarXTextObject::SetAlignment(gui::TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    Invalidate();
}

void TBarXTextObject::SetWrapping(TTextWrapping value) {
    if (wrapping_ == value) return;
    wrapping_ = value;
    Invalidate();
    FitBoundsToText();
}

void TBarXTextObject::SetShowAccelChar(bool value) {
    if (showAccelChar_ == value) return;
    showAccelChar_ = value;
    FitBoundsToText();
    Invalidate();
}

void TBarXTextObject::SetAutoSize(bool value) {
    if (autoSize_ == value) return;
    autoSize_ = value;
    FitBoundsToText();
}

void TBarXTextObject::TextChanged() {
    FitBoundsToText();
    Invalidate();
}

void TBarXTextObject::CMTextChanged(gui::TMessage&) {
    // Text set through the base class is copied into caption_; this is skipped while SetCaption is
    // setting the text itself.
    if (!settingCaption_) SetCaption(TextW());
}

void TBarXTextObject::CMFontChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    FitBoundsToText();
    Invalidate();
}

void TBarXTextObject::CMDialogChar(gui::TMessage& msg) {
    bool used = false;
    // Only an enabled, visible control with ShowAccelChar whose caption marks that character as
    // its accelerator acts on it; Result 1 reports the character as used.
    if (Enabled() && Visible() && showAccelChar_ &&
        gui::IsAccel(static_cast<char16_t>(msg.WParam), caption_))
        used = DoAccelerator();
    GUI_INHERITED(msg);
    if (used) msg.Result = 1;
}

void TBarXTextObject::CMDialogKey(gui::TMessage& msg) {
    // GetKeyState is negative while a key is down, so this is true when Shift, Ctrl or Alt is
    // held. Enter alone on the focused control clicks it and marks the key handled.
    const bool shift =
        GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (msg.WParam == VK_RETURN && Focused() && !shift) {
        Click();
        msg.Result = 1;
        return;
    }
    GUI_INHERITED(msg);
}

void TBarXTextObject::CMHintShow(gui::TMessage& msg) {
    // An empty wide hint falls back to the base handling; otherwise the short part of the hint
    // goes to the bar hint window.
    if (hint_.empty()) {
        GUI_INHERITED(msg);
        return;
    }
    HandOverBarHint(*reinterpret_cast<gui::THintInfo*>(msg.LParam), ShortHintPart(hint_));
}

bool TBarXTextObject::DoAccelerator() {
    Click();
    return true;
}

unsigned TBarXTextObject::GetTextFlags() const {
    TLabelTextSettings s;
    // The cast is valid because of the static_assert above: the two alignment enums share values
    // and order.
    s.Alignment = static_cast<TLabelAlignment>(alignment_);
    s.RightToLeft = UseRightToLeftAlignment();
    s.Wrapping = wrapping_;
    s.ShowAccelChar = showAccelChar_;
    s.SystemShowsCues = KeyboardCuesAlwaysShown();
    s.AccelsShown = AccelsShown();
    return LabelTextFlags(s);
}

int TBarXTextObject::DrawLabelText(gui::TCanvas& canvas, gui::TRect& r, unsigned flags) {
    std::u16string text = LabelText();
    // kDtCalcRect in the flags means measure only, with nothing drawn.
    const bool measuring = (flags & cc::kDtCalcRect) != 0;
    // An empty caption still measures one line.
    if (measuring && (text.empty() || text == u"&")) text += u" ";
    if (UseRightToLeftReading()) flags |= cc::kDtRtlReading;
    // The font is copied on each call, so any change FontHook makes lasts only for this draw.
    canvas.Font().Assign(Font());
    FontHook(canvas);
    // Measuring drops the vertical-centre flag and returns the text height.
    if (measuring) return canvas.DrawText(text, r, flags & ~cc::kDtVCenter);
    if (Enabled()) return canvas.DrawText(text, r, flags);
    // When disabled, a highlight-coloured copy is drawn one pixel down and right, then the
    // shadow-coloured text over it, giving an embossed look; the height comes from the second
    // draw.
    gui::TRect shadow = r.Offset(1, 1);
    canvas.Font().SetColor(gui::clBtnHighlight);
    canvas.DrawText(text, shadow, flags);
    canvas.Font().SetColor(gui::clBtnShadow);
    return canvas.DrawText(text, r, flags);
}

int TBarXTextObject::MeasureTextHeight(gui::TCanvas& canvas) {
    // Measures within the client width less both kinds of margin, then adds the vertical margins
    // back; for example text height 13, text margins 0 and 1, Margins 2 and 2 gives 18.
    const gui::TRect text = GetTextMargins();
    gui::TRect r = Deflate(ClientRect(), text.Left + margins_->Left(), text.Top + margins_->Top(),
                           text.Right + margins_->Right(), text.Bottom + margins_->Bottom());
    const int height = DrawLabelText(canvas, r, LabelMeasureFlags(wrapping_));
    return height + text.Top + text.Bottom + margins_->Top() + margins_->Bottom();
}

void TBarXTextObject::FitBoundsToText() {
    // Stops when there is no handle, AutoSize is off, or a fit is already running (SetBounds can
    // lead back here). It also stops while loading, since Loaded and CreateWnd fit again later.
    if (!HandleAllocated() || !autoSize_ || adjusting_) return;
    if (ComponentState().Contains(runtime::csLoading) ||
        ComponentState().Contains(runtime::csReading))
        return;
    adjusting_ = true;
    // Measures on a screen DC through a temporary canvas; the handle is detached before either
    // goes out of scope.
    gui::TWindowDC screen(nullptr);
    gui::TCanvas canvas;
    canvas.SetHandle(screen.Get());
    const int height = MeasureTextHeight(canvas);
    canvas.SetHandle(nullptr);
    // Only the height changes; position and width stay as they are.
    SetBounds(Left(), Top(), Width(), height);
    adjusting_ = false;
}

void TBarXTextObject::BiDiModeChanged() {
    FitBoundsToText();
    Invalidate();
}

void TBarXTextObject::Loaded() {
    TBarXControl::Loaded();
    FitBoundsToText();
}

// A label read from a layout is loaded before its parent has a window, so
// the fit at load measures nothing; without this one it would keep the
// height it was read with (none when the layout gives none) and show no
// text at all.
void TBarXTextObject::CreateWnd() {
    TBarXControl::CreateWnd();
    FitBoundsToText();
}

void TBarXTextObject::DefineProperties(runtime::TFiler& filer) {
    TBarXControl::DefineProperties(filer);
    // The caption is stored as a wide string and written only when it is not empty.
    filer.DefineProperty(
        "Caption", [this](runtime::TReader& r) { SetCaption(ReadStringValueAsWide(r)); },
        [this](runtime::TWriter& w) { WriteWideStringValue(w, caption_); }, !caption_.empty());
    // An older layout's hint, read into the wide one.
    filer.DefineProperty(
        "Hint", [this](runtime::TReader& r) { hint_ = ReadStringValueAsWide(r); }, nullptr, false);
    // "Hint" is only read; the hint is written back under Hint_W, and only when it is not empty.
    filer.DefineProperty(
        "Hint_W", [this](runtime::TReader& r) { hint_ = ReadStringValueAsWide(r); },
        [this](runtime::TWriter& w) { WriteWideStringValue(w, hint_); }, !hint_.empty());
}

void TBarXTextObject::Paint() {
    gui::TCanvas& canvas = Canvas();
    PaintBackground(canvas);
    gui::TRect r = Deflate(ClientRect(), margins_->Left(), margins_->Top(), margins_->Right(),
                           margins_->Bottom());
    canvas.Brush().SetStyle(gui::bsClear);
    const gui::TRect text = GetTextMargins();
    r = Deflate(r, text.Left, text.Top, text.Right, text.Bottom);
    const unsigned flags = GetTextFlags();
    gui::TRect measured = r;
    const int height = DrawLabelText(canvas, measured, flags | cc::kDtCalcRect);
    // Centres the measured text vertically in the text area; for example Top 0, Bottom 30 and
    // height 13 give top = (0+30-13)/2 = 8, so the text spans 8 to 21.
    const int top = (r.Top + r.Bottom - height) / 2;
    gui::TRect placed{r.Left, top, r.Right, top + height};
    DrawLabelText(canvas, placed, flags);
    canvas.Brush().SetStyle(gui::bsSolid);
}

// ---- the label --------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TBarXCustomLabel, TBarXTextObject)
RUNTIME_END_CLASS

TBarXCustomLabel::TBarXCustomLabel(runtime::TComponent* owner) : TBarXTextObject(owner) {
    // Labels wrap by default and are left out of the tab order.
    SetWrapping(twWrap);
    SetTabStop(false);
}

void TBarXCustomLabel::SetFocusControl(gui::TWinControl* value) {
    // Drops the free notification on the old control and asks for one on the new one, so
    // Notification can clear the pointer when that control is destroyed.
    if (focusControl_ != nullptr) focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (value != nullptr) value->FreeNotification(this);
}

void TBarXCustomLabel::SetUnderline(bool value) {
    if (underline_ == value) return;
    underline_ = value;
    Invalidate();
    FitBoundsToText();
}

void TBarXCustomLabel::SetUnderlineColor(gui::TColor value) {
    if (underlineColor_ == value) return;
    underlineColor_ = value;
    Invalidate();
}

void TBarXCustomLabel::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    TBarXTextObject::Notification(component, operation);
    if (operation == runtime::opRemove && component == focusControl_) focusControl_ = nullptr;
}

gui::TRect TBarXCustomLabel::GetTextMargins() const {
    // The underline takes one pixel at the bottom, so an auto-sized label grows by one.
    return {0, 0, 0, underline_ ? 1 : 0};
}

bool TBarXCustomLabel::DoAccelerator() {
    // Returns false when there is no focus control or it cannot take focus, so CMDialogChar leaves
    // the character unused.
    if (focusControl_ == nullptr || !focusControl_->CanFocus()) return false;
    focusControl_->SetFocus();
    return true;
}

void TBarXCustomLabel::Paint() {
    TBarXTextObject::Paint();
    if (!underline_) return;
    gui::TCanvas& canvas = Canvas();
    const TBarXControlMargins& m = *Margins();
    const gui::TRect text = GetTextMargins();
    const gui::TRect client = ClientRect();
    const int left = client.Left + m.Left() + text.Left;
    const int right = client.Right - m.Right() - text.Right;
    // The line sits on the pixel row reserved by GetTextMargins; for example client bottom 20 and
    // Margins bottom 2 give y = 17.
    const int bottom = client.Bottom - m.Bottom() - text.Bottom;
    canvas.Pen().SetColor(underlineColor_);
    canvas.MoveTo(left, bottom);
    canvas.LineTo(right, bottom);
}

RUNTIME_BEGIN_CLASS(TBarXLabel, TBarXCustomLabel)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(gui::taLeftJustify);
RUNTIME_PROPERTY(AutoSize, AutoSize, SetAutoSize).Default(true);
RUNTIME_PROPERTY(BiDiMode, BiDiMode, SetBiDiMode).Default(bdLeftToRight);
RUNTIME_PROPERTY(FocusControl, FocusControl, SetFocusControl);
RUNTIME_READONLY(Margins, Margins);
RUNTIME_PROPERTY(ParentBackground, ParentBackground, SetParentBackground).Default(true);
RUNTIME_PROPERTY(ParentBiDiMode, ParentBiDiMode, SetParentBiDiMode).Default(true);
RUNTIME_PROPERTY(ShowAccelChar, ShowAccelChar, SetShowAccelChar).Default(true);
RUNTIME_PROPERTY(Underline, Underline, SetUnderline).Default(false);
RUNTIME_PROPERTY(UnderlineColor, UnderlineColor, SetUnderlineColor).Default(gui::clBtnShadow);
// Matches the twWrap that TBarXCustomLabel's constructor sets.
RUNTIME_PROPERTY(Wrapping, Wrapping, SetWrapping).Default(twWrap);
RUNTIME_END_CLASS

int BarXControlCount() {
    // For tests: the live-control count and whether the timer exists show that the last destroyed
    // control frees the timer.
    return Hover().Count;
}

bool HoverTimerExists() {
    return Hover().Timer != nullptr;
}

}  // namespace toolbar
