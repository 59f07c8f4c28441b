#pragma once

// The themed label: a windowed label with a wide caption, margins,
// wrapping and an optional underline, showing its parent's background
// behind its text, as the tool bar's "Site URL" label. The bases give
// every themed control hover tracking through one shared timer, the press
// state, focus and background, and the text object's caption, hint,
// margins and text measuring. Windows only.

#include <memory>
#include <string>

#include "controls/toolbar/themed/labeltext.h"
#include "gui/controls.h"
#include "gui/stdctrls.h"
#include "runtime/persistent.h"

namespace toolbar {

// The reading order of a control: bdRightToLeft reads and aligns right to
// left (left alignment becomes right), the other two right-to-left modes
// only read so.
RUNTIME_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign,
             bdRightToLeftReadingOnly)

class TBarXControlMargins : public runtime::TPersistent {
    RUNTIME_CLASS(TBarXControlMargins)

  public:
    int Left() const { return left_; }
    void SetLeft(int value) { Set(left_, value); }
    int Top() const { return top_; }
    void SetTop(int value) { Set(top_, value); }
    int Right() const { return right_; }
    void SetRight(int value) { Set(right_, value); }
    int Bottom() const { return bottom_; }
    void SetBottom(int value) { Set(bottom_, value); }

    void Assign(const runtime::TPersistent* source) override;
    // The owner's answer to a change.
    std::function<void()> OnChange;

  private:
    void Set(int& field, int value);
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

class TBarXControl : public gui::TCustomControl {
    RUNTIME_CLASS(TBarXControl)

  public:
    explicit TBarXControl(runtime::TComponent* owner);
    ~TBarXControl() override;

    bool Hovered() const { return hovered_; }
    bool Pressed() const { return pressed_; }
    bool AccelsShown() const { return accelsShown_; }
    TBiDiMode BiDiMode() const { return biDiMode_; }
    // A mode of its own: the parent's is no longer followed.
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    // On: the mode of a parent that has one.
    void SetParentBiDiMode(bool value);
    bool UseRightToLeftReading() const { return biDiMode_ != bdLeftToRight; }
    bool UseRightToLeftAlignment() const { return biDiMode_ == bdRightToLeft; }

  protected:
    GUI_MESSAGE_MAP(TBarXControl, gui::TCustomControl)

  protected:
    void CMMouseEnter(gui::TMessage& msg);
    void CMMouseLeave(gui::TMessage& msg);
    void CMEnabledChanged(gui::TMessage& msg);
    void WMSetFocus(gui::TMessage& msg);
    void WMKillFocus(gui::TMessage& msg);
    void WMUpdateUIState(gui::TMessage& msg);
    void ThemeChanged(gui::TMessage& msg);

    virtual void MouseEntered();
    virtual void MouseLeft();
    void MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void MouseMove(runtime::TShiftState shift, int x, int y) override;
    void MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void CreateWnd() override;
    // The parent's background, or the control's colour without it.
    void PaintBackground(gui::TCanvas& canvas);
    // The reading order changed: repaint.
    virtual void BiDiModeChanged();

  private:
    static void HoverTick(runtime::TObject* sender);
    void Leave();

    bool pressed_ = false;
    bool accelsShown_ = false;
    bool hovered_ = false;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool parentBiDiMode_ = true;
};

class TBarXTextObject : public TBarXControl {
    RUNTIME_CLASS(TBarXTextObject)

  public:
    explicit TBarXTextObject(runtime::TComponent* owner);

    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& value);
    const std::u16string& HintW() const { return hint_; }
    void SetHintW(const std::u16string& value);
    TBarXControlMargins* Margins() const { return margins_.get(); }
    void SetMargins(TBarXControlMargins* value) { margins_->Assign(value); }
    gui::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(gui::TAlignment value);
    TTextWrapping Wrapping() const { return wrapping_; }
    void SetWrapping(TTextWrapping value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

    // The height follows the text (AutoSize), measured for the width.
    void FitBoundsToText();
    void DefineProperties(runtime::TFiler& filer) override;
    void Loaded() override;

  protected:
    GUI_MESSAGE_MAP(TBarXTextObject, TBarXControl)

  protected:
    void CMTextChanged(gui::TMessage& msg);
    void CMFontChanged(gui::TMessage& msg);
    void CMDialogChar(gui::TMessage& msg);
    void CMDialogKey(gui::TMessage& msg);
    // A wide hint shows whole: its short part travels as UTF-8 to a
    // TBarHintWindow.
    void CMHintShow(gui::TMessage& msg);

    virtual void FontHook(gui::TCanvas&) {}
    virtual int MeasureTextHeight(gui::TCanvas& canvas);
    virtual int DrawLabelText(gui::TCanvas& canvas, gui::TRect& r, unsigned flags);
    virtual void TextChanged();
    virtual std::u16string LabelText() const { return caption_; }
    virtual gui::TRect GetTextMargins() const { return {}; }
    virtual unsigned GetTextFlags() const;
    virtual bool DoAccelerator();
    void CreateWnd() override;
    void Paint() override;
    void BiDiModeChanged() override;

  private:
    std::u16string caption_;
    std::u16string hint_;
    std::unique_ptr<TBarXControlMargins> margins_;
    gui::TAlignment alignment_ = gui::taLeftJustify;
    TTextWrapping wrapping_ = twNone;
    bool showAccelChar_ = true;
    bool autoSize_ = true;
    bool settingCaption_ = false;
    bool adjusting_ = false;
};

class TBarXCustomLabel : public TBarXTextObject {
    RUNTIME_CLASS(TBarXCustomLabel)

  public:
    explicit TBarXCustomLabel(runtime::TComponent* owner);

    gui::TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(gui::TWinControl* value);
    bool Underline() const { return underline_; }
    void SetUnderline(bool value);
    gui::TColor UnderlineColor() const { return underlineColor_; }
    void SetUnderlineColor(gui::TColor value);

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;
    void Paint() override;
    gui::TRect GetTextMargins() const override;
    bool DoAccelerator() override;

  private:
    gui::TWinControl* focusControl_ = nullptr;
    bool underline_ = false;
    gui::TColor underlineColor_ = gui::clBtnShadow;
};

class TBarXLabel : public TBarXCustomLabel {
    RUNTIME_CLASS(TBarXLabel)

  public:
    explicit TBarXLabel(runtime::TComponent* owner) : TBarXCustomLabel(owner) {}
};

// How many themed controls exist, and whether their shared hover timer
// does (it lives while one does).
int BarXControlCount();
bool HoverTimerExists();

}  // namespace toolbar
