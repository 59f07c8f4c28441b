#pragma once

// Scrolling windows: TScrollingWinControl, a windowed control whose
// children may lie past its client area, which it then scrolls with its
// window's own scroll bars; and TControlScrollBar, the model of one of
// those bars. Scroll boxes and forms are scrolling windows.

#include "gui/controls.h"

namespace gui {

RUNTIME_ENUM(TScrollBarKind, sbHorizontal, sbVertical)

class TScrollingWinControl;

// One of a scrolling window's bars. Range is the extent of what the window
// shows (with AutoScroll, that of its children plus Margin); the bar shows
// when it is Visible and Range exceeds the client area, and Position is how
// far the content is scrolled, in pixels, kept within what the range
// allows.
class TControlScrollBar : public runtime::TPersistent {
    RUNTIME_CLASS(TControlScrollBar)

  public:
    // A free-standing bar holds settings to assign to a window's.
    TControlScrollBar() = default;
    TControlScrollBar(TScrollingWinControl& control, TScrollBarKind kind);

    TScrollBarKind Kind() const { return kind_; }
    // The step of the arrows and of a wheel line.
    int Increment() const { return increment_; }
    void SetIncrement(int value);
    // Room kept past the farthest child when the range follows the children.
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int Position() const { return position_; }
    // Scrolls the window's content.
    void SetPosition(int value);
    int Range() const { return range_; }
    void SetRange(int value);
    // The content follows the thumb while it is dragged, not only when it
    // is let go.
    bool Tracking() const { return tracking_; }
    void SetTracking(bool value) { tracking_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // Position while the bar shows, 0 when it does not.
    int ScrollPos() const { return IsScrollBarVisible() ? position_ : 0; }
    bool IsScrollBarVisible() const;

    void Assign(const runtime::TPersistent* source) override;

  private:
    friend class TScrollingWinControl;
    // The extent of the window's client area along the bar.
    int ClientExtent() const;
    int MaxPosition() const;
    // The window follows the settings.
    void Changed();

    TScrollingWinControl* control_ = nullptr;
    TScrollBarKind kind_ = sbHorizontal;
    int increment_ = 8;
    int margin_ = 0;
    int position_ = 0;
    int range_ = 0;
    bool tracking_ = false;
    bool visible_ = true;
};

class TScrollingWinControl : public TWinControl {
    RUNTIME_CLASS(TScrollingWinControl)

  public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    TControlScrollBar* HorzScrollBar() const { return horz_.get(); }
    TControlScrollBar* VertScrollBar() const { return vert_.get(); }
    // Assigning a bar copies its settings.
    void SetHorzScrollBar(TControlScrollBar* value) { horz_->Assign(value); }
    void SetVertScrollBar(TControlScrollBar* value) { vert_->Assign(value); }
    // The ranges follow the children (and their margins).
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool value);

    // Scrolls so that the child shows whole, as far as it fits.
    void ScrollInView(TControl* control);
    // Moves the children by (dx, dy) without touching the bars.
    void ScrollBy(int dx, int dy);
    // While disabled the ranges do not follow the children (nested).
    void DisableAutoRange() { ++autoRangeDisabled_; }
    void EnableAutoRange();
    // Brings the ranges, the bars and the positions up to date.
    void UpdateScrollBars();

  protected:
    GUI_MESSAGE_MAP(TScrollingWinControl, TWinControl)
    void WMHScroll(TMessage& msg);
    void WMVScroll(TMessage& msg);

  protected:
    void CreateHandleDone() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    void BoundsChanged(bool resized) override;
    void ChildBoundsChanged(TControl* control) override;

  private:
    friend class TControlScrollBar;
    // The range AutoScroll gives the bar: the children's extent.
    int ContentExtent(const TControlScrollBar& bar) const;
    void ScrollMessage(TMessage& msg, TControlScrollBar& bar);
    // The window's bar shows what the model says.
    void ShowBar(const TControlScrollBar& bar);

    std::unique_ptr<TControlScrollBar> horz_;
    std::unique_ptr<TControlScrollBar> vert_;
    bool autoScroll_ = true;
    int autoRangeDisabled_ = 0;
    bool updating_ = false;
    // The window's bars show (so that a window that never scrolls is never
    // touched).
    bool barShown_[2] = {false, false};
};

}  // namespace gui
