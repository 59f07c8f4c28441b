#pragma once

// TTrackBar: a slider over a range of positions with tick marks, the
// system's trackbar common control.

#include "gui/controls.h"

namespace gui {

RUNTIME_ENUM(TTrackBarOrientation, trHorizontal, trVertical)
RUNTIME_ENUM(TTickMark, tmBottomRight, tmTopLeft, tmBoth)
RUNTIME_ENUM(TTickStyle, tsNone, tsAuto, tsManual)

class TTrackBar : public TWinControl {
    RUNTIME_CLASS(TTrackBar)

  public:
    explicit TTrackBar(TComponent* owner);

    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    // Kept within Min..Max.
    int Position() const;
    void SetPosition(int value);
    // The step of the arrow keys and of a page (Page Up, a click beside
    // the thumb).
    int LineSize() const { return lineSize_; }
    void SetLineSize(int value);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value);
    // Every Frequency-th position has a tick (tsAuto).
    int Frequency() const { return frequency_; }
    void SetFrequency(int value);
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation value);
    TTickMark TickMarks() const { return tickMarks_; }
    void SetTickMarks(TTickMark value);
    TTickStyle TickStyle() const { return tickStyle_; }
    void SetTickStyle(TTickStyle value);
    // A range shown along the channel (both 0: none).
    int SelStart() const { return selStart_; }
    void SetSelStart(int value);
    int SelEnd() const { return selEnd_; }
    void SetSelEnd(int value);
    // A tick at a position (tsManual).
    void SetTick(int value);

    // The position changed, by the user or the program.
    TNotifyEvent OnChange;

  protected:
    GUI_MESSAGE_MAP(TTrackBar, TWinControl)
    void CNScroll(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyWnd() override;

  private:
    void UpdateSelection();
    void SetRange(int before);
    void Changed(int position);

    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int lineSize_ = 1;
    int pageSize_ = 2;
    int frequency_ = 1;
    TTrackBarOrientation orientation_ = trHorizontal;
    TTickMark tickMarks_ = tmBottomRight;
    TTickStyle tickStyle_ = tsAuto;
    int selStart_ = 0;
    int selEnd_ = 0;
};

}  // namespace gui
