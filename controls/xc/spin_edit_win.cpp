/*
 * Implements the numeric spin edit and its two kinds of buttons. TXcSpinEdit is a multi-line edit
 * that keeps a TSpinValue model to parse, format, filter and convert its text, and owns either a
 * TXcUpDown or a TXcSpinButton placed in a plain child window; both kinds end in UpClick or
 * DownClick, which go through Step. TXcSpinButton caches one painted image per state, rebuilds
 * them when marked dirty, and repeats the pressed half on a timer while the mouse is held.
 * LayoutButtons puts the buttons at the right edge and SetEditRect narrows the text area to leave
 * room for them; both run once the handle exists and again on size, font and 3D changes.
 */
#include "controls/xc/spin_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "controls/common/timers.h"
#include "gui/desktop.h"
#include "gui/forms.h"
#include "gui/handles.h"
#include "gui/screen.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace xc {

namespace {

// The press repeat: the first step waits longer than the ones after it.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

// The vertical scroll bar's width, capped at 15 pixels; the up-down is set to this width when
// made, at each layout and after each of its own resizes.
int UpDownWidth() {
    return std::min(GetSystemMetrics(SM_CXVSCROLL), 15);
}

// std::nearbyint uses the current rounding mode; in the default mode halves go to the even
// integer, so 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double x) {
    return static_cast<int>(std::nearbyint(x));
}

// The default glyph of a resource name; empty when the program has none.
std::unique_ptr<gui::TBitmap> DefaultGlyph(std::u16string_view name) {
    auto glyph = std::make_unique<gui::TBitmap>();
    try {
        // A resource that cannot be read as a graphic leaves a 0 x 0 bitmap, which DrawImage skips
        // through Empty(); any other exception passes to the caller.
        glyph->LoadFromResourceName(nullptr, name);
    } catch (const gui::EInvalidGraphic&) {
        glyph->SetSize(0, 0);
    }
    glyph->SetTransparent(true);
    return glyph;
}

}  // namespace

// ---- TXcUpDown -----------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TXcUpDown, gui::TUpDown)
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TXcUpDown)
GUI_MESSAGE(gui::CN_VSCROLL, CNScroll)
GUI_MESSAGE(gui::CN_HSCROLL, CNScroll)
GUI_MESSAGE(WM_SIZE, WMSize)
GUI_END_MESSAGE_MAP

TXcUpDown::TXcUpDown(runtime::TComponent* owner) : TUpDown(owner) {
    // With the range -1..1 around position 0, any arrow click moves the position to +1 or -1,
    // which CNScroll reads as the direction before setting it back to 0.
    SetOrientation(gui::udVertical);
    SetMin(-1);
    SetMax(1);
    SetPosition(0);
}

// Clears the handler that TXcSpinEdit installs, which holds a pointer to the edit.
TXcUpDown::~TXcUpDown() {
    OnClick.Clear();
}

void TXcUpDown::CNScroll(gui::TMessage& msg) {
    // Only SB_THUMBPOSITION counts as a click; changing_ keeps a notification that arrives while
    // one is being handled from stepping again.
    if (LOWORD(msg.WParam) != SB_THUMBPOSITION || changing_) return;
    changing_ = true;
    // Clears changing_ on every way out, an exception from OnClick included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{changing_};
    // Read before the reset: above 0 means the up arrow (btNext), below 0 the down arrow (btPrev).
    const int position = static_cast<int>(SendMessageW(WindowHandle(), UDM_GETPOS32, 0, 0));
    // Back to the middle first: the click may do anything, even free us.
    SendMessageW(WindowHandle(), UDM_SETPOS32, 0, 0);
    if (position > 0)
        OnClick(this, gui::btNext);
    else if (position < 0)
        OnClick(this, gui::btPrev);
}

void TXcUpDown::WMSize(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // Any resize is undone in width only; alRight leaves the height to the parent.
    if (Width() != UpDownWidth()) SetWidth(UpDownWidth());
}

// ---- TXcSpinButton -------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TXcSpinButton, gui::TGraphicControl)
RUNTIME_PROPERTY(FocusControl, FocusControl, SetFocusControl);
RUNTIME_FIELD(OnBottomClick);
RUNTIME_FIELD(OnTopClick);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TXcSpinButton)
GUI_MESSAGE(gui::CM_ENABLEDCHANGED, CMEnabledChanged)
GUI_END_MESSAGE_MAP

TXcSpinButton::TXcSpinButton(runtime::TComponent* owner) : TGraphicControl(owner) {
    // 20 x 20 pixels until the edit lays it out.
    SetBounds(0, 0, 20, 20);
    upGlyph_ = DefaultGlyph(u"XCSPINUP");
    downGlyph_ = DefaultGlyph(u"XCSPINDOWN");
}

TXcSpinButton::~TXcSpinButton() {
    StopRepeat();
}

// A null value replaces the glyph with a fresh default; otherwise the contents of value are
// assigned into the owned bitmap and value itself is not kept. Either way all three cached images
// are rebuilt at the next Paint.
void TXcSpinButton::SetGlyph(std::unique_ptr<gui::TBitmap>& glyph, gui::TBitmap* value,
                             std::u16string_view resource) {
    if (value == nullptr) {
        glyph = DefaultGlyph(resource);
    } else {
        glyph->Assign(value);
        glyph->SetTransparent(true);
    }
    imagesDirty_ = true;
    Invalidate();
}

void TXcSpinButton::SetUpGlyph(gui::TBitmap* value) {
    SetGlyph(upGlyph_, value, u"XCSPINUP");
}

void TXcSpinButton::SetDownGlyph(gui::TBitmap* value) {
    SetGlyph(downGlyph_, value, u"XCSPINDOWN");
}

// The free notification lets Notification clear focusControl_ when that control is destroyed; the
// old control's notification is removed first.
void TXcSpinButton::SetFocusControl(gui::TWinControl* value) {
    if (focusControl_ != nullptr) focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (value != nullptr) value->FreeNotification(this);
}

void TXcSpinButton::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == runtime::opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TXcSpinButton::CMEnabledChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    imagesDirty_ = true;
    Invalidate();
}

void TXcSpinButton::BoundsChanged(bool resized) {
    // The cached images are drawn at the control's size, so only a resize makes them stale; a move
    // keeps them.
    if (resized) imagesDirty_ = true;
    TGraphicControl::BoundsChanged(resized);
}

// Paint draws images_[state_], so a repaint is needed only when the state really changes.
void TXcSpinButton::SetState(TSpinButtonState value) {
    if (state_ == value) return;
    state_ = value;
    Invalidate();
}

// Draws the square in the look of one state: frame, the diagonal from lower left to upper right,
// bevel lines that swap highlight and shadow on the pressed half, then the two glyphs.
void TXcSpinButton::DrawImage(gui::TBitmap& image, TSpinButtonState state) {
    const int w = Width();
    const int h = Height();
    image.SetSize(w, h);
    gui::TCanvas& c = image.Canvas();
    c.Brush().SetColor(gui::clBtnFace);
    c.FillRect({0, 0, w, h});
    c.Pen().SetColor(gui::clWindowFrame);
    c.Brush().SetStyle(gui::bsClear);
    c.Rectangle({0, 0, w, h});
    c.MoveTo(-1, h);
    c.LineTo(w, -1);

    const bool top = state == sbTopDown;
    const bool bottom = state == sbBottomDown;
    c.Pen().SetColor(top ? gui::clBtnShadow : gui::clBtnHighlight);
    c.MoveTo(1, h - 4);
    c.LineTo(1, 1);
    c.LineTo(w - 3, 1);
    if (!top) {
        c.Pen().SetColor(gui::clBtnShadow);
        c.MoveTo(1, h - 3);
        c.LineTo(w - 2, 0);
    }
    c.Pen().SetColor(bottom ? gui::clBtnHighlight : gui::clBtnShadow);
    c.MoveTo(2, h - 2);
    c.LineTo(w - 2, h - 2);
    c.LineTo(w - 2, 1);
    c.Pen().SetColor(bottom ? gui::clBtnShadow : gui::clBtnHighlight);
    c.MoveTo(2, h - 2);
    c.LineTo(w - 1, 1);

    // Up glyph centred on the upper-left quarter point, down glyph on the lower-right one; e.g. w
    // = h = 20 with 8 x 8 glyphs: up at nearbyint(5 - 4) + 1 = 2 (3 when the top is pressed), down
    // at nearbyint(15 - 4) - 1 = 10.
    const int shift = top ? 1 : 0;
    if (!upGlyph_->Empty())
        c.Draw(RoundEven(w / 4.0 - upGlyph_->Width() / 2.0) + 1 + shift,
               RoundEven(h / 4.0 - upGlyph_->Height() / 2.0) + 1 + shift, *upGlyph_);
    if (!downGlyph_->Empty())
        c.Draw(RoundEven(3.0 * w / 4.0 - downGlyph_->Width() / 2.0) - 1,
               RoundEven(3.0 * h / 4.0 - downGlyph_->Height() / 2.0) - 1, *downGlyph_);
    if (bottom) {
        c.Pen().SetColor(gui::clBtnShadow);
        c.MoveTo(3, h - 2);
        c.LineTo(w - 1, 2);
    }
}

void TXcSpinButton::BuildImages() {
    // The state values serve as indices into images_, so every state is redrawn whenever any image
    // is stale.
    for (TSpinButtonState state : {sbNotDown, sbTopDown, sbBottomDown}) {
        auto& image = images_[state];
        if (!image) image = std::make_unique<gui::TBitmap>();
        DrawImage(*image, state);
    }
    imagesDirty_ = false;
}

void TXcSpinButton::Paint() {
    // A press cut short by disabling stops following the mouse; at zero or negative size nothing
    // is built or drawn.
    if (!Enabled()) dragging_ = false;
    if (Width() <= 0 || Height() <= 0) return;
    if (imagesDirty_) BuildImages();
    Canvas().Draw(0, 0, *images_[state_]);
}

void TXcSpinButton::ClickHalf(TSpinButtonState half) {
    // Anything but sbBottomDown, sbNotDown included, counts as the top half.
    if (half == sbBottomDown)
        OnBottomClick(this);
    else
        OnTopClick(this);
    // Released meanwhile: the press is over.
    if (!dragging_) SetState(sbNotDown);
}

void TXcSpinButton::MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                              int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // Only the left button of an enabled button starts a press; focus moves to the focus control
    // first so that it receives the keys after a click.
    if (button != runtime::mbLeft || !Enabled()) return;
    if (focusControl_ != nullptr && focusControl_->TabStop() && focusControl_->CanFocus() &&
        !focusControl_->Focused())
        focusControl_->SetFocus();
    // A press already under way is not restarted.
    if (state_ != sbNotDown) return;
    const TSpinButtonState half = InBottomHalf(x, y, Width(), Height()) ? sbBottomDown : sbTopDown;
    // firstHalf_ lets MouseMove show the press only while the pointer stays over this half.
    firstHalf_ = half;
    SetState(half);
    dragging_ = true;
    repeating_ = true;
    // The timer starts with the longer delay before the first click, so a press clicks at once,
    // again after 400 ms and then every 100 ms.
    controls::common::Timers().Start(this, kRepeatDelayMs, [this] { TimerTick(); });
    ClickHalf(half);
}

void TXcSpinButton::TimerTick() {
    // Restarted with the short interval first, so repeating continues through ticks that do
    // nothing: when the pointer is off the pressed half (state sbNotDown) or the capture is lost.
    controls::common::Timers().Start(this, kRepeatIntervalMs, [this] { TimerTick(); });
    if (state_ == sbNotDown || !MouseCapture()) return;
    try {
        ClickHalf(state_);
    } catch (...) {
        StopRepeat();
        throw;
    }
}

void TXcSpinButton::StopRepeat() {
    if (!repeating_) return;
    repeating_ = false;
    controls::common::Timers().Stop(this);
}

void TXcSpinButton::MouseMove(runtime::TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_) return;
    // Off the control or over the other half the state shows not pressed, which pauses the repeat
    // without ending the press.
    TSpinButtonState now = sbNotDown;
    if (x >= 0 && y >= 0 && x < Width() && y < Height()) {
        const TSpinButtonState under =
            InBottomHalf(x, y, Width(), Height()) ? sbBottomDown : sbTopDown;
        if (under == firstHalf_) now = firstHalf_;
    }
    SetState(now);
}

void TXcSpinButton::MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                            int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!dragging_) return;
    dragging_ = false;
    // The repeat ends with the press.
    StopRepeat();
    // Released over the control, the press is forgotten and the button shown raised.
    if (x >= 0 && y >= 0 && x < Width() && y < Height()) {
        firstHalf_ = sbNotDown;
        SetState(sbNotDown);
    }
}

// ---- TXcSpinEdit ---------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TXcSpinEdit, gui::TCustomEdit)
RUNTIME_PROPERTY(Alignment, Alignment, SetAlignment).Default(gui::taLeftJustify);
RUNTIME_PROPERTY(ArrowKeys, ArrowKeys, SetArrowKeys).Default(true);
RUNTIME_PROPERTY(ButtonKind, ButtonKind, SetButtonKind).Default(bkDiagonal);
RUNTIME_PROPERTY(Decimal, Decimal, SetDecimal).Default(2);
RUNTIME_PROPERTY(EditorEnabled, EditorEnabled, SetEditorEnabled).Default(true);
RUNTIME_PROPERTY(Increment, Increment, SetIncrement);
RUNTIME_PROPERTY(MaxValue, MaxValue, SetMaxValue);
RUNTIME_PROPERTY(MinValue, MinValue, SetMinValue);
RUNTIME_PROPERTY(ValueType, ValueType, SetValueType).Default(vtInteger);
RUNTIME_PROPERTY(Value, Value, SetValue);
RUNTIME_FIELD(OnBottomClick);
RUNTIME_FIELD(OnTopClick);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TXcSpinEdit)
GUI_MESSAGE(WM_SIZE, WMSize)
GUI_MESSAGE(WM_NCPAINT, WMNCPaint)
GUI_MESSAGE(WM_CUT, WMCutPaste)
GUI_MESSAGE(WM_PASTE, WMCutPaste)
GUI_MESSAGE(gui::CM_ENTER, CMEnter)
GUI_MESSAGE(gui::CM_EXIT, CMExit)
GUI_MESSAGE(gui::CM_ENABLEDCHANGED, CMEnabledChanged)
GUI_MESSAGE(gui::CM_FONTCHANGED, CMLayoutChanged)
GUI_MESSAGE(gui::CM_CTL3DCHANGED, CMLayoutChanged)
GUI_END_MESSAGE_MAP

TXcSpinEdit::TXcSpinEdit(runtime::TComponent* owner) : TCustomEdit(owner) {
    auto style = ControlStyle();
    // With csSetCaption left out, the text starts as the "0" set below.
    style.Exclude(gui::csSetCaption);
    SetControlStyle(style);
    SetText("0");
    MakeButtons();
}

TXcSpinEdit::~TXcSpinEdit() {
    // Change checks changing_, so no change reaches TCustomEdit while the buttons are freed.
    changing_ = true;
    FreeButtons();
}

double TXcSpinEdit::Value() const {
    return model_.Parse(Text());
}

void TXcSpinEdit::SetValue(double value) {
    SetText(model_.Format(value));
}

int32_t TXcSpinEdit::AsInteger() const {
    return model_.AsInteger(Text());
}

void TXcSpinEdit::SetValueType(TValueType value) {
    if (value == model_.ValueType) return;
    // The model converts the current text to the new type; the result becomes the text.
    SetText(model_.SetValueType(value, Text()));
}

void TXcSpinEdit::SetDecimal(int value) {
    // Clamped to 0..255 to fit the model's byte; the value is read under the old decimal count and
    // written again under the new one.
    const auto decimal = static_cast<uint8_t>(std::clamp(value, 0, 255));
    if (decimal == model_.Decimal) return;
    const double current = Value();
    model_.Decimal = decimal;
    SetValue(current);
}

void TXcSpinEdit::SetAlignment(gui::TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    RecreateWnd();
}

void TXcSpinEdit::SetArrowKeys(bool value) {
    arrowKeys_ = value;
    LayoutButtons();
}

void TXcSpinEdit::SetButtonKind(TSpinButtonKind value) {
    // The system here always has new-style controls, so the kind asked for
    // is the kind shown.
    const TSpinButtonKind previous = buttonKind_;
    // The new kind is stored before the comparison; a real change rebuilds the buttons, lays them
    // out and resizes the text area to the new button width.
    buttonKind_ = value;
    if (previous == value) return;
    MakeButtons();
    LayoutButtons();
    SetEditRect();
}

bool TXcSpinEdit::IsValidChar(char key) {
    return model_.IsValidChar(key, Text());
}

void TXcSpinEdit::Step(int direction) {
    // A read-only edit only beeps: no text change and no click events.
    if (ReadOnly()) {
        gui::Desktop().Beep(MB_OK);
        return;
    }
    const std::string old = Text();
    {
        // Change is held back while the text is rewritten, then raised at most once below, when
        // the new text differs from the old in more than letter case.
        changing_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{changing_};
        SetValue(model_.Parse(old) + direction * model_.Increment);
    }
    if (!runtime::SameText(Text(), old)) {
        SetModified(true);
        Change();
    }
    // The click events fire even when the text stayed the same, as it can at a limit.
    if (direction > 0)
        OnTopClick(this);
    else
        OnBottomClick(this);
}

void TXcSpinEdit::UpClick() {
    Step(1);
}

void TXcSpinEdit::DownClick() {
    Step(-1);
}

void TXcSpinEdit::Change() {
    if (!changing_) TCustomEdit::Change();
}

void TXcSpinEdit::KeyDown(uint16_t& key, runtime::TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // The edit has already seen the key; Up and Down then step and the key is set to 0 so the edit
    // does not act on it as well.
    if (!arrowKeys_ || (key != VK_UP && key != VK_DOWN)) return;
    if (key == VK_UP)
        UpClick();
    else
        DownClick();
    key = 0;
}

void TXcSpinEdit::KeyPress(char& key) {
    // A character the value type does not read is dropped with a beep.
    if (!IsValidChar(key)) {
        key = 0;
        gui::Desktop().Beep(MB_OK);
    }
    if (key == 0) return;
    TCustomEdit::KeyPress(key);
    // A multi-line edit keeps Enter and Escape from the form: hand them on
    // so that its default and cancel buttons work.
    if (key == VK_RETURN || key == VK_ESCAPE) {
        if (gui::TCustomForm* form = gui::GetParentForm(this))
            form->Perform(gui::CM_DIALOGKEY, static_cast<unsigned char>(key), 0);
        // Enter is consumed after being passed to the form, so the multi-line edit does not break
        // the line; Escape goes on to the edit.
        if (key == VK_RETURN) key = 0;
    }
}

void TXcSpinEdit::WMNCPaint(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    // The themed edit paints its frame through a window DC that leaves out
    // none of its children, over the buttons inside its edge: the edit
    // repaints it whenever it gains or loses the focus. The buttons are
    // painted again over it.
    RepaintButtons();
}

void TXcSpinEdit::WMCutPaste(gui::TMessage& msg) {
    // Cut and paste do nothing when typing is disabled or the edit is read-only.
    if (model_.EditorEnabled && !ReadOnly()) GUI_INHERITED(msg);
}

void TXcSpinEdit::CMEnter(gui::TMessage& msg) {
    // GetKeyState is negative while the left button is down: the text is selected only when the
    // focus does not come from a click, which leaves the click free to place the caret.
    if (GetKeyState(VK_LBUTTON) >= 0) SelectAll();
    GUI_INHERITED(msg);
}

void TXcSpinEdit::CMExit(gui::TMessage& msg) {
    const std::string text = Text();
    // The text is rewritten only when the model's exit text differs, so an unchanged text raises
    // no change.
    const std::string left = model_.ExitText(text);
    if (left != text) SetText(left);
    GUI_INHERITED(msg);
}

void TXcSpinEdit::CMEnabledChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    if (upDown_ != nullptr) {
        upDown_->SetEnabled(Enabled());
        LayoutButtons();
    }
    if (button_ != nullptr) button_->SetEnabled(Enabled());
}

void TXcSpinEdit::CMLayoutChanged(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    LayoutButtons();
    SetEditRect();
}

void TXcSpinEdit::CreateParams(gui::TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    // EM_SETRECTNP is honoured only by multi-line edits; WS_CLIPCHILDREN keeps the edit's painting
    // off the button windows. Alignment goes in as a window style, which is why SetAlignment
    // recreates the window.
    params.Style |= ES_MULTILINE | WS_CLIPCHILDREN;
    switch (alignment_) {
        case gui::taLeftJustify:
            params.Style |= ES_LEFT;
            break;
        case gui::taRightJustify:
            params.Style |= ES_RIGHT;
            break;
        case gui::taCenter:
            params.Style |= ES_CENTER;
            break;
    }
}

void TXcSpinEdit::CreateHandleDone() {
    // Layout and the text area need the window handle, so both wait for it here.
    TCustomEdit::CreateHandleDone();
    LayoutButtons();
    SetEditRect();
}

void TXcSpinEdit::FreeButtons() {
    delete upDown_;
    upDown_ = nullptr;
    // The button goes with the window that holds it.
    delete buttonWindow_;
    buttonWindow_ = nullptr;
    button_ = nullptr;
}

void TXcSpinEdit::MakeButtons() {
    FreeButtons();
    if (buttonKind_ == bkStandard) {
        upDown_ = new TXcUpDown(this);
        // The up-down hugs the right edge at a fixed width; a click on it first moves the focus to
        // the edit.
        upDown_->SetWidth(UpDownWidth());
        upDown_->SetHeight(Height());
        upDown_->SetAlign(gui::alRight);
        upDown_->SetEnabled(Enabled());
        upDown_->OnClick = [this](runtime::TObject*, gui::TUDBtnType button) {
            if (TabStop() && CanFocus() && !Focused()) SetFocus();
            if (button == gui::btNext)
                UpClick();
            else
                DownClick();
        };
        upDown_->SetParent(this);
        return;
    }
    // The diagonal button is a graphic control, so it is given a square window of its own inside
    // the edit; LayoutButtons moves that window to the right edge.
    buttonWindow_ = new gui::TWinControl(this);
    buttonWindow_->SetBounds(0, 0, Height(), Height());
    buttonWindow_->SetParent(this);
    button_ = new TXcSpinButton(this);
    button_->SetFocusControl(this);
    button_->SetEnabled(Enabled());
    button_->OnTopClick = [this](runtime::TObject*) { UpClick(); };
    button_->OnBottomClick = [this](runtime::TObject*) { DownClick(); };
    button_->SetParent(buttonWindow_);
}

void TXcSpinEdit::LayoutButtons() {
    if (upDown_ != nullptr) {
        upDown_->SetWidth(UpDownWidth());
        upDown_->SetAlign(gui::alRight);
    }
    if (buttonWindow_ != nullptr) {
        // E.g. Width 100, Height 21: with a 3D single border the window goes to (79, -1) at 18 x
        // 18, otherwise to (79, 0) at 21 x 21; the button fills it.
        if (Ctl3D() && BorderStyle() == gui::bsSingle)
            buttonWindow_->SetBounds(Width() - Height() - 1, -1, Height() - 3, Height() - 3);
        else
            buttonWindow_->SetBounds(Width() - Height(), 0, Height(), Height());
        button_->SetBounds(0, 0, buttonWindow_->Width(), buttonWindow_->Height());
    }
}

void TXcSpinEdit::RepaintButtons() {
    // RDW_ALLCHILDREN and RDW_UPDATENOW repaint each holder, and what lies in it, at once, over
    // the frame just painted.
    for (gui::TWinControl* holder : {static_cast<gui::TWinControl*>(upDown_), buttonWindow_})
        if (holder != nullptr && holder->HandleAllocated())
            RedrawWindow(holder->WindowHandle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

int TXcSpinEdit::ButtonWidth() const {
    if (upDown_ != nullptr) return upDown_->Width();
    if (button_ != nullptr) return button_->Width();
    // Without buttons the text area still leaves room for the up-down width.
    return UpDownWidth();
}

void TXcSpinEdit::SetEditRect() {
    if (!HandleAllocated()) return;
    const gui::TRect client = ClientRect();
    // E.g. a 96 x 17 client with a 15-pixel up-down gives a 79 x 18 text area, set without a
    // redraw.
    RECT r{0, 0, client.Width() - ButtonWidth() - 2, client.Height() + 1};
    SendMessageW(WindowHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

int TXcSpinEdit::MinHeight() {
    // Measured on a screen DC with the edit's font selected: e.g. tmHeight 13 and SM_CYBORDER 1
    // give 13 + 4 + 1 = 18.
    gui::TWindowDC dc(nullptr);
    gui::TSelectObject font(dc.Get(), Font()->Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    return metrics.tmHeight + GetSystemMetrics(SM_CYBORDER) * 4 + 1;
}

void TXcSpinEdit::WMSize(gui::TMessage& msg) {
    GUI_INHERITED(msg);
    const int minimum = MinHeight();
    // A height below the minimum is raised to it, with no layout at the too-small height.
    if (Height() < minimum) {
        SetHeight(minimum);
        return;
    }
    LayoutButtons();
    SetEditRect();
}

void RegisterXcCursors() {
    // Without a screen nothing is registered; a cursor the program lacks loads as null and leaves
    // its number unchanged.
    if (gui::Screen == nullptr) return;
    HMODULE program = GetModuleHandleW(nullptr);
    if (HCURSOR hand = LoadCursorA(program, "XC_HANDCUR"))
        gui::Screen->SetCursorHandle(crXcHand, hand);
    if (HCURSOR drag = LoadCursorA(program, "XC_DRAGCUR"))
        gui::Screen->SetCursorHandle(crXcDrag, drag);
}

void RegisterSpinEditClasses() {
    // Each of the three classes is registered, so window layouts can create any of them.
    runtime::RegisterClassInfo<TXcSpinEdit>();
    runtime::RegisterClassInfo<TXcSpinButton>();
    runtime::RegisterClassInfo<TXcUpDown>();
}

}  // namespace xc
