/*
 * Wraps the system BUTTON window class for push buttons, check boxes and radio buttons, and paints
 * a framed group box itself. TButtonControl turns the reflected BN_CLICKED notification and
 * caption accelerators into ButtonClicked. The subclasses keep their state (active_, state_,
 * checked_, alignment_) in fields and send it to the live window when a handle exists, while
 * CreateParams or CreateHandleDone carry it into a newly made window. Setters that change a style
 * bit call RecreateWnd rather than editing the window. TButton decides which button takes Enter
 * from its Default flag and the focus changes its form reports.
 */
#include "gui/actions.h"
#include "gui/stdctrls.h"
#include "runtime/properties.h"

namespace gui {

// ---- TButtonControl ------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TButtonControl, TWinControl)
RUNTIME_PROPERTY(Caption, Text, SetText);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TButtonControl)
GUI_MESSAGE(CN_COMMAND, CNCommand)
GUI_MESSAGE(CM_DIALOGCHAR, CMDialogChar)
GUI_END_MESSAGE_MAP

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    // Clicks come from the system (BN_CLICKED), which also holds the mouse.
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetTabStop(true);
}

// Actions attach to a button through a button-specific link instead of the generic control link.
std::unique_ptr<TControlActionLink> TButtonControl::CreateActionLink() {
    return std::make_unique<TButtonActionLink>(*this);
}

void TButtonControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // Selects the system button class; each subclass ORs its own BS_ style bits on top of this.
    params.SystemClassName = u"BUTTON";
}

void TButtonControl::CNCommand(TMessage& msg) {
    // The notification code is in the high word of WParam; every code other than BN_CLICKED is
    // ignored.
    if (HIWORD(msg.WParam) == BN_CLICKED) ButtonClicked();
}

void TButtonControl::CMDialogChar(TMessage& msg) {
    // Fires only when the character matches the caption's accelerator and the button can take
    // focus. Focus moves first, so the click runs on the focused button, and Result 1 tells the
    // sender the character was used.
    if (IsAccel(static_cast<char16_t>(msg.WParam), TextW()) && CanFocus()) {
        SetFocus();
        ButtonClicked();
        msg.Result = 1;
    }
}

// ---- TButton -------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TButton, TButtonControl)
RUNTIME_PROPERTY(Cancel, Cancel, SetCancel).Default(false);
RUNTIME_PROPERTY(Default, Default, SetDefault).Default(false);
RUNTIME_PROPERTY(ModalResult, ModalResult, SetModalResult).Default(mrNone);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TButton)
GUI_MESSAGE(CM_DIALOGKEY, CMDialogKey)
GUI_MESSAGE(CM_FOCUSCHANGED, CMFocusChanged)
GUI_END_MESSAGE_MAP

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    // Default size is 75 by 25 pixels.
    SetBounds(0, 0, 75, 25);
}

void TButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    // The default-push look follows active_, not Default, so it shows whichever button takes Enter
    // when the window is made.
    params.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool value) {
    if (default_ == value) return;
    default_ = value;
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
    // A Default button takes Enter only when there is no form, no focused control, or the focused
    // control isn't a button, because a focused button takes Enter itself. Clearing Default
    // deactivates the button.
    SetActive(value && (focused == nullptr || dynamic_cast<TButton*>(focused) == nullptr));
}

void TButton::SetActive(bool value) {
    if (active_ == value) return;
    active_ = value;
    // With no window yet, CreateParams picks up the style later; otherwise BM_SETSTYLE with TRUE
    // restyles and redraws the live button.
    if (HandleAllocated())
        SendMessageW(WindowHandle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CMFocusChanged(TMessage& msg) {
    // The focused button takes Enter; without one the default button does.
    auto* focused = reinterpret_cast<TControl*>(msg.LParam);
    // LParam carries the newly focused control. If it is a button, this button is active only if
    // it is the focused one; otherwise it falls back to its Default flag.
    if (dynamic_cast<TButton*>(focused) != nullptr)
        SetActive(focused == this);
    else
        SetActive(default_);
}

void TButton::CMDialogKey(TMessage& msg) {
    const auto key = static_cast<uint16_t>(msg.WParam);
    // Enter needs active_ and Escape needs Cancel. If any shift key is held, or the button can't
    // take focus, the key is left for others; Result 1 marks it handled.
    if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && cancel_)) &&
        KeyDataToShiftState(msg.LParam).Empty() && CanFocus()) {
        Click();
        msg.Result = 1;
    }
}

void TButton::Click() {
    // The form's modal result is set before the inherited click runs; mrNone leaves the form's
    // value as it was.
    if (TCustomForm* form = GetParentForm(this); form != nullptr && modalResult_ != mrNone)
        form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

// ---- TCheckBox -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TCheckBox, TButtonControl)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(taRightJustify);
RUNTIME_PROPERTY(AllowGrayed, AllowGrayed, SetAllowGrayed).Default(false);
RUNTIME_PROPERTY(Checked, Checked, SetChecked).Stored(false);
RUNTIME_PROPERTY(State, State, SetState).Default(cbUnchecked);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_END_CLASS

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    // BS_3STATE is the non-automatic three-state style, so the system does not toggle the check
    // itself; ButtonClicked chooses the next state.
    params.Style |= BS_3STATE;
    // BS_LEFTTEXT puts the caption left of the box. It is a style bit, which is why SetAlignment
    // rebuilds the window.
    if (alignment_ == taLeftJustify) params.Style |= BS_LEFTTEXT;
}

void TCheckBox::CreateHandleDone() {
    // The new window does not know the stored state, so it is sent as soon as the window exists;
    // state_ is passed as the check value as it stands.
    SendMessageW(WindowHandle(), BM_SETCHECK, state_, 0);
}

void TCheckBox::SetState(TCheckBoxState value) {
    if (state_ == value) return;
    state_ = value;
    if (HandleAllocated()) SendMessageW(WindowHandle(), BM_SETCHECK, value, 0);
    // A change made from code also fires Click, except while the component is loading its stored
    // properties. Setting the current state again returns early and does not click.
    if (!ComponentState().Contains(runtime::csLoading)) Click();
}

void TCheckBox::SetAlignment(TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    RecreateWnd();
}

void TCheckBox::ButtonClicked() {
    // Cycles from unchecked to grayed (only with AllowGrayed), from grayed to checked, and from
    // checked to unchecked. For example, without AllowGrayed a click on an unchecked box checks
    // it.
    switch (state_) {
        case cbUnchecked:
            SetState(allowGrayed_ ? cbGrayed : cbChecked);
            break;
        case cbGrayed:
            SetState(cbChecked);
            break;
        default:
            SetState(cbUnchecked);
            break;
    }
}

// ---- TRadioButton --------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TRadioButton, TButtonControl)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(taRightJustify);
RUNTIME_PROPERTY(Checked, Checked, SetChecked).Default(false);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_END_CLASS

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    // BS_RADIOBUTTON is the non-automatic style: the system neither checks the button nor clears
    // its siblings, so SetChecked does both.
    params.Style |= BS_RADIOBUTTON;
    if (alignment_ == taLeftJustify) params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateHandleDone() {
    SendMessageW(WindowHandle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool value) {
    if (checked_ == value) return;
    checked_ = value;
    if (HandleAllocated())
        SendMessageW(WindowHandle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    // Unchecking stops here, so a sibling cleared below neither recurses into its own siblings nor
    // clicks.
    if (!value) return;
    if (Parent() != nullptr) {
        // The group is every TRadioButton child of the same parent. Each one is cleared through
        // SetChecked, so its window updates too.
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
                other != nullptr && other != this)
                other->SetChecked(false);
    }
    // Only becoming checked clicks, so clicking a button that is already checked returns early
    // above and fires nothing.
    if (!ComponentState().Contains(runtime::csLoading)) Click();
}

void TRadioButton::SetAlignment(TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    RecreateWnd();
}

void TRadioButton::ButtonClicked() {
    SetChecked(true);
}

// ---- TGroupBox -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TGroupBox, TCustomControl)
RUNTIME_PROPERTY(Caption, Text, SetText);
RUNTIME_END_CLASS

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
    // csAcceptsControls lets the box hold child controls.
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                     csParentBackground});
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::AdjustClientRect(TRect& rect) const {
    // The caption font's height is measured on a screen device context with the control's font
    // selected. Example: tmHeight 13 turns {0,0,185,105} into {2,15,183,103}, a 2-pixel inset with
    // the caption line above it.
    TWindowDC screen(nullptr);
    TSelectObject font(screen.Get(), Font()->Handle());
    TEXTMETRICW tm{};
    GetTextMetricsW(screen.Get(), &tm);
    rect = {rect.Left + 2, rect.Top + tm.tmHeight + 2, rect.Right - 2, rect.Bottom - 2};
}

void TGroupBox::Paint() {
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(Font());
    const int textHeight = canvas.TextHeight("0");
    // The frame's top sits at half the text height, so the etched line runs through the middle of
    // the caption.
    RECT frame{0, textHeight / 2, Width(), Height()};
    DrawEdge(canvas.Handle(), &frame, EDGE_ETCHED, BF_RECT);
    if (TextW().empty()) return;
    TRect caption{8, 0, 0, textHeight};
    // DT_CALCRECT only measures; it widens the rectangle, which starts 8 pixels in, to fit the
    // text.
    canvas.DrawText(TextW(), caption, DT_CALCRECT | DT_SINGLELINE);
    // The rectangle is widened by one pixel on each side and filled with the control colour to
    // blank the frame line behind the text. It is then narrowed back, and the text is drawn with a
    // clear brush.
    caption = caption.Inflate(1, 0);
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(caption);
    caption = caption.Inflate(-1, 0);
    canvas.Brush().SetStyle(bsClear);
    // A disabled box draws its caption in the grey-text colour.
    if (!Enabled()) canvas.Font().SetColor(clGrayText);
    canvas.DrawText(TextW(), caption, DT_SINGLELINE);
}

}  // namespace gui
