#pragma once

// The numeric spin edit: an edit whose text is a number, stepped by buttons
// inside its right edge, the Up and Down keys or the program, kept within
// its limits, and typed into only with the characters its value type reads.
// The buttons are the system's up-down arrows (bkStandard) or a painted
// square split along its diagonal (bkDiagonal, TXcSpinButton).

#include <memory>
#include <string_view>

#include "controls/xc/spin_value.h"
#include "gui/comctrls.h"
#include "gui/controls.h"
#include "gui/graphic.h"
#include "gui/stdctrls.h"
#include "runtime/typeinfo.h"

namespace xc {

RUNTIME_ENUM(TSpinButtonKind, bkStandard, bkDiagonal)
RUNTIME_ENUM(TSpinButtonState, sbNotDown, sbTopDown, sbBottomDown)

// The system's up-down arrows, always back in the middle: a click reports
// only its direction.
class TXcUpDown : public gui::TUpDown {
    RUNTIME_CLASS(TXcUpDown)

  public:
    explicit TXcUpDown(runtime::TComponent* owner);
    ~TXcUpDown() override;

  protected:
    GUI_MESSAGE_MAP(TXcUpDown, gui::TUpDown)
    void CNScroll(gui::TMessage& msg);
    void WMSize(gui::TMessage& msg);

  private:
    bool changing_ = false;
};

// A square button split along its diagonal: the upper left half steps up,
// the lower right half down; held down, the half pressed repeats.
class TXcSpinButton : public gui::TGraphicControl {
    RUNTIME_CLASS(TXcSpinButton)

  public:
    explicit TXcSpinButton(runtime::TComponent* owner);
    ~TXcSpinButton() override;

    gui::TBitmap* UpGlyph() const { return upGlyph_.get(); }
    // nullptr reloads the default glyph.
    void SetUpGlyph(gui::TBitmap* value);
    gui::TBitmap* DownGlyph() const { return downGlyph_.get(); }
    void SetDownGlyph(gui::TBitmap* value);
    gui::TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(gui::TWinControl* value);
    TSpinButtonState State() const { return state_; }

    runtime::TNotifyEvent OnTopClick;
    runtime::TNotifyEvent OnBottomClick;

  protected:
    GUI_MESSAGE_MAP(TXcSpinButton, gui::TGraphicControl)
    void CMEnabledChanged(gui::TMessage& msg);

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;
    void Paint() override;
    void MouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void MouseMove(runtime::TShiftState shift, int x, int y) override;
    void MouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x, int y) override;
    void BoundsChanged(bool resized) override;

  private:
    void SetGlyph(std::unique_ptr<gui::TBitmap>& glyph, gui::TBitmap* value,
                  std::u16string_view resource);
    void SetState(TSpinButtonState value);
    void ClickHalf(TSpinButtonState half);
    void TimerTick();
    void StopRepeat();
    void BuildImages();
    void DrawImage(gui::TBitmap& image, TSpinButtonState state);

    TSpinButtonState state_ = sbNotDown;
    std::unique_ptr<gui::TBitmap> upGlyph_;
    std::unique_ptr<gui::TBitmap> downGlyph_;
    bool dragging_ = false;
    bool imagesDirty_ = true;
    // Indexed by TSpinButtonState.
    std::unique_ptr<gui::TBitmap> images_[3];
    bool repeating_ = false;
    TSpinButtonState firstHalf_ = sbNotDown;
    gui::TWinControl* focusControl_ = nullptr;
};

class TXcSpinEdit : public gui::TCustomEdit {
    RUNTIME_CLASS(TXcSpinEdit)

  public:
    explicit TXcSpinEdit(runtime::TComponent* owner);
    ~TXcSpinEdit() override;

    gui::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(gui::TAlignment value);
    bool ArrowKeys() const { return arrowKeys_; }
    void SetArrowKeys(bool value);
    TSpinButtonKind ButtonKind() const { return buttonKind_; }
    void SetButtonKind(TSpinButtonKind value);
    int Decimal() const { return model_.Decimal; }
    void SetDecimal(int value);
    bool EditorEnabled() const { return model_.EditorEnabled; }
    void SetEditorEnabled(bool value) { model_.EditorEnabled = value; }
    double Increment() const { return model_.Increment; }
    void SetIncrement(double value) { model_.Increment = value; }
    // No limit when the two are equal.
    double MaxValue() const { return model_.MaxValue; }
    void SetMaxValue(double value) { model_.MaxValue = value; }
    double MinValue() const { return model_.MinValue; }
    void SetMinValue(double value) { model_.MinValue = value; }
    TValueType ValueType() const { return model_.ValueType; }
    void SetValueType(TValueType value);
    // The text read as a number (the minimum when it does not read).
    double Value() const;
    // Writes ClampValue(value) as the text.
    void SetValue(double value);
    int32_t AsInteger() const;
    void SetAsInteger(int32_t value) { SetValue(value); }
    int32_t GetAsInteger() const { return AsInteger(); }
    double ClampValue(double value) const { return model_.ClampValue(value); }

    virtual bool IsValidChar(char key);
    virtual void UpClick();
    virtual void DownClick();

    // The buttons in use (one of the two is null).
    TXcUpDown* UpDown() const { return upDown_; }
    TXcSpinButton* SpinButton() const { return button_; }

    runtime::TNotifyEvent OnTopClick;
    runtime::TNotifyEvent OnBottomClick;

  protected:
    GUI_MESSAGE_MAP(TXcSpinEdit, gui::TCustomEdit)
    void WMSize(gui::TMessage& msg);
    void WMNCPaint(gui::TMessage& msg);
    void WMCutPaste(gui::TMessage& msg);
    void CMEnter(gui::TMessage& msg);
    void CMExit(gui::TMessage& msg);
    void CMEnabledChanged(gui::TMessage& msg);
    void CMLayoutChanged(gui::TMessage& msg);

  protected:
    void CreateParams(gui::TCreateParams& params) override;
    void CreateHandleDone() override;
    void KeyDown(uint16_t& key, runtime::TShiftState shift) override;
    void KeyPress(char& key) override;
    void Change() override;

  private:
    void Step(int direction);
    void MakeButtons();
    void FreeButtons();
    void LayoutButtons();
    void RepaintButtons();
    void SetEditRect();
    int ButtonWidth() const;
    int MinHeight();

    gui::TAlignment alignment_ = gui::taLeftJustify;
    TSpinValue model_;
    bool changing_ = false;
    bool arrowKeys_ = true;
    TSpinButtonKind buttonKind_ = bkDiagonal;
    TXcUpDown* upDown_ = nullptr;
    TXcSpinButton* button_ = nullptr;
    gui::TWinControl* buttonWindow_ = nullptr;
};

// Registers the classes for window layouts.
void RegisterSpinEditClasses();

// The program's hand and drag cursors ("XC_HANDCUR", "XC_DRAGCUR") as the
// screen's cursors crXcHand and crXcDrag; a program without them keeps
// the arrow for those numbers.
inline constexpr gui::TCursor crXcHand = gui::TCursor(14000);
inline constexpr gui::TCursor crXcDrag = gui::TCursor(14001);
void RegisterXcCursors();

}  // namespace xc
