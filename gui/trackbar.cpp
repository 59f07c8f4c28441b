/*
 * Wraps the system trackbar control and keeps every setting in fields, so the settings survive the
 * window being destroyed and made again. CreateParams turns orientation and tick settings into
 * window styles, which is why changing them recreates the window. CreateHandleDone pushes range,
 * steps, tick frequency, position and selection into each new window. While a window exists the
 * position is read from it, and DestroyWnd saves it before the window goes. OnChange fires
 * whenever the position ends up different, whether set by code, pushed by a range change or moved
 * by the user.
 */
#include "gui/trackbar.h"

#include <algorithm>

#include "runtime/properties.h"

namespace gui {

// The defaults here match the field initialisers in the class, so a layout stores only values that
// differ.
RUNTIME_BEGIN_CLASS(TTrackBar, TWinControl)
RUNTIME_PROPERTY(Frequency, Frequency, SetFrequency).Default(1);
RUNTIME_PROPERTY(LineSize, LineSize, SetLineSize).Default(1);
RUNTIME_PROPERTY(Max, Max, SetMax).Default(10);
RUNTIME_PROPERTY(Min, Min, SetMin).Default(0);
RUNTIME_PROPERTY(Orientation, Orientation, SetOrientation).Default(trHorizontal);
RUNTIME_PROPERTY(PageSize, PageSize, SetPageSize).Default(2);
RUNTIME_PROPERTY(Position, Position, SetPosition).Default(0);
RUNTIME_PROPERTY(SelEnd, SelEnd, SetSelEnd).Default(0);
RUNTIME_PROPERTY(SelStart, SelStart, SetSelStart).Default(0);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_PROPERTY(TickMarks, TickMarks, SetTickMarks).Default(tmBottomRight);
RUNTIME_PROPERTY(TickStyle, TickStyle, SetTickStyle).Default(tsAuto);
RUNTIME_FIELD(OnChange);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TTrackBar)
GUI_MESSAGE(CN_HSCROLL, CNScroll)
GUI_MESSAGE(CN_VSCROLL, CNScroll)
GUI_END_MESSAGE_MAP

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    // 150×45 is the horizontal default; SetOrientation swaps width and height.
    SetBounds(0, 0, 150, 45);
}

void TTrackBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"msctls_trackbar32";
    // Both styles are set on every bar; the selection style lets UpdateSelection show a range.
    params.Style |= TBS_ENABLESELRANGE | TBS_FIXEDLENGTH;
    if (orientation_ == trVertical) params.Style |= TBS_VERT;
    // tsNone overrides TickMarks; tsManual sets no auto-tick style, so only the ticks added by
    // SetTick appear.
    if (tickStyle_ == tsNone) {
        params.Style |= TBS_NOTICKS;
    } else {
        if (tickStyle_ == tsAuto) params.Style |= TBS_AUTOTICKS;
        if (tickMarks_ == tmBoth)
            params.Style |= TBS_BOTH;
        else if (tickMarks_ == tmTopLeft)
            params.Style |= TBS_TOP;  // TBS_LEFT for a vertical bar
    }
}

// The range is sent before the position, so the control places the thumb within the new range and
// not the one it had before.
void TTrackBar::CreateHandleDone() {
    HWND window = WindowHandle();
    SendMessageW(window, TBM_SETRANGEMIN, FALSE, min_);
    SendMessageW(window, TBM_SETRANGEMAX, FALSE, max_);
    SendMessageW(window, TBM_SETLINESIZE, 0, lineSize_);
    SendMessageW(window, TBM_SETPAGESIZE, 0, pageSize_);
    SendMessageW(window, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
    SendMessageW(window, TBM_SETPOS, TRUE, position_);
    UpdateSelection();
}

void TTrackBar::DestroyWnd() {
    // Saved first: Position reads the window while it exists, and afterwards only position_ is
    // left.
    position_ = Position();
    TWinControl::DestroyWnd();
}

int TTrackBar::Position() const {
    // While the window exists it holds the position, since the user's moves change it before
    // CNScroll updates position_.
    if (HandleAllocated()) return static_cast<int>(SendMessageW(WindowHandle(), TBM_GETPOS, 0, 0));
    return position_;
}

void TTrackBar::SetPosition(int value) {
    // Clamped first: with Min 0 and Max 10, SetPosition(15) stores 10 and fires OnChange only if
    // the position was not already 10.
    value = std::clamp(value, min_, max_);
    const int before = Position();
    position_ = value;
    if (HandleAllocated()) SendMessageW(WindowHandle(), TBM_SETPOS, TRUE, value);
    if (value != before) OnChange(this);
}

void TTrackBar::SetMin(int value) {
    const int before = Position();
    min_ = value;
    // Raising Min above Max drags Max along: with 0..10 and a position of 5, SetMin(20) gives
    // 20..20, moves the position to 20 and fires OnChange.
    if (max_ < min_) max_ = min_;
    SetRange(before);
}

void TTrackBar::SetMax(int value) {
    const int before = Position();
    max_ = value;
    if (min_ > max_) min_ = max_;
    SetRange(before);
}

// The position stays within the new range; moving it is a change.
void TTrackBar::SetRange(int before) {
    // The position before the change is clamped into the new range, and OnChange fires only when
    // the clamping moved it.
    position_ = std::clamp(before, min_, max_);
    // Every setting is sent again, not only the range, so the window's position follows the
    // clamped field.
    if (HandleAllocated()) CreateHandleDone();
    if (position_ != before) OnChange(this);
}

void TTrackBar::SetLineSize(int value) {
    // Values below 1 become 1, as in the page size and the tick frequency.
    lineSize_ = std::max(1, value);
    if (HandleAllocated()) SendMessageW(WindowHandle(), TBM_SETLINESIZE, 0, lineSize_);
}

void TTrackBar::SetPageSize(int value) {
    pageSize_ = std::max(1, value);
    if (HandleAllocated()) SendMessageW(WindowHandle(), TBM_SETPAGESIZE, 0, pageSize_);
}

void TTrackBar::SetFrequency(int value) {
    frequency_ = std::max(1, value);
    if (HandleAllocated())
        SendMessageW(WindowHandle(), TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    if (orientation_ == value) return;
    orientation_ = value;
    // The bar turns with its bounds.
    SetBounds(Left(), Top(), Height(), Width());
    // Orientation is a creation style, so the window is made again; DestroyWnd keeps the position
    // across it.
    RecreateWnd();
}

void TTrackBar::SetTickMarks(TTickMark value) {
    if (tickMarks_ == value) return;
    tickMarks_ = value;
    RecreateWnd();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
    if (tickStyle_ == value) return;
    tickStyle_ = value;
    RecreateWnd();
}

void TTrackBar::SetSelStart(int value) {
    selStart_ = value;
    UpdateSelection();
}

void TTrackBar::SetSelEnd(int value) {
    selEnd_ = value;
    UpdateSelection();
}

void TTrackBar::UpdateSelection() {
    if (!HandleAllocated()) return;
    // Both ends zero means no selection and clears the control's; any other pair is sent as given.
    if (selStart_ == 0 && selEnd_ == 0) {
        SendMessageW(WindowHandle(), TBM_CLEARSEL, TRUE, 0);
        return;
    }
    SendMessageW(WindowHandle(), TBM_SETSELSTART, FALSE, selStart_);
    // Only the second message redraws, so the bar repaints once with both ends set.
    SendMessageW(WindowHandle(), TBM_SETSELEND, TRUE, selEnd_);
}

void TTrackBar::SetTick(int value) {
    // Sent only to an existing window; no field records the tick.
    if (HandleAllocated()) SendMessageW(WindowHandle(), TBM_SETTIC, 0, value);
}

// The bar reports every move of the thumb, by keys, clicks or dragging.
void TTrackBar::CNScroll(TMessage&) {
    // Compared with the last known position, so notifications that leave the thumb where it was
    // raise no OnChange.
    const int now = Position();
    if (now == position_) return;
    position_ = now;
    OnChange(this);
}

}  // namespace gui
