/*
 * Scrolls a windowed control's children with the window's own scroll bars. Each TControlScrollBar
 * holds one bar's settings and, when owned, tells its window through Changed and moves the
 * children through ScrollBy when its position changes. UpdateScrollBars recomputes the ranges from
 * the children, shows or hides the bars and re-clamps both positions, guarding itself with
 * updating_ against calls back into it. Scroll messages and the mouse wheel turn into new
 * positions through SetPosition.
 */
#include "gui/scrolling.h"

#include <algorithm>

#include "runtime/properties.h"

namespace gui {

// ---- TControlScrollBar ---------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TControlScrollBar, runtime::TPersistent)
RUNTIME_PROPERTY(Increment, Increment, SetIncrement).Default(8);
RUNTIME_READONLY(Kind, Kind);
RUNTIME_PROPERTY(Margin, Margin, SetMargin).Default(0);
RUNTIME_PROPERTY(Position, Position, SetPosition).Default(0);
RUNTIME_PROPERTY(Range, Range, SetRange).Default(0);
RUNTIME_READONLY(ScrollPos, ScrollPos);
RUNTIME_PROPERTY(Tracking, Tracking, SetTracking).Default(false);
RUNTIME_PROPERTY(Visible, Visible, SetVisible).Default(true);
RUNTIME_END_CLASS

TControlScrollBar::TControlScrollBar(TScrollingWinControl& control, TScrollBarKind kind)
    : control_(&control), kind_(kind) {}

// A free-standing bar has no window and only stores its settings.
void TControlScrollBar::Changed() {
    if (control_ != nullptr) control_->UpdateScrollBars();
}

// Values below 1 become 1; the step changes no bar, so the window is not told.
void TControlScrollBar::SetIncrement(int value) {
    increment_ = std::max(1, value);
}

void TControlScrollBar::SetMargin(int value) {
    margin_ = std::max(0, value);
    Changed();
}

void TControlScrollBar::SetRange(int value) {
    range_ = std::max(0, value);
    Changed();
}

void TControlScrollBar::SetVisible(bool value) {
    visible_ = value;
    Changed();
}

// 0 without a window, so a free-standing bar never shows.
int TControlScrollBar::ClientExtent() const {
    if (control_ == nullptr) return 0;
    return kind_ == sbHorizontal ? control_->ClientWidth() : control_->ClientHeight();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    return control_ != nullptr && visible_ && range_ > ClientExtent();
}

// With range 500 and client height 200 the position may reach 300; a hidden bar allows only 0.
int TControlScrollBar::MaxPosition() const {
    return visible_ ? std::max(0, range_ - ClientExtent()) : 0;
}

void TControlScrollBar::SetPosition(int value) {
    // Clamping first means any value, e.g. a huge SB_BOTTOM target, lands within 0 to MaxPosition.
    value = std::clamp(value, 0, MaxPosition());
    const int delta = value - position_;
    if (delta == 0) return;
    position_ = value;
    if (control_ == nullptr) return;
    // The children move opposite to the position: scrolling down by 30 moves them up by 30.
    if (kind_ == sbHorizontal)
        control_->ScrollBy(-delta, 0);
    else
        control_->ScrollBy(0, -delta);
    // Only the thumb is updated here; the range and visibility are left as they are.
    control_->ShowBar(*this);
}

void TControlScrollBar::Assign(const runtime::TPersistent* source) {
    const auto* other = dynamic_cast<const TControlScrollBar*>(source);
    if (other == nullptr) {
        runtime::TPersistent::Assign(source);
        return;
    }
    increment_ = other->increment_;
    margin_ = other->margin_;
    tracking_ = other->tracking_;
    visible_ = other->visible_;
    range_ = other->range_;
    // Changed runs before the position is set, so the copied range is in place when SetPosition
    // clamps.
    Changed();
    SetPosition(other->position_);
}

// ---- TScrollingWinControl ------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TScrollingWinControl, TWinControl)
RUNTIME_PROPERTY(AutoScroll, AutoScroll, SetAutoScroll).Default(true);
RUNTIME_PROPERTY(HorzScrollBar, HorzScrollBar, SetHorzScrollBar);
RUNTIME_PROPERTY(VertScrollBar, VertScrollBar, SetVertScrollBar);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TScrollingWinControl)
GUI_MESSAGE(WM_HSCROLL, WMHScroll)
GUI_MESSAGE(WM_VSCROLL, WMVScroll)
GUI_END_MESSAGE_MAP

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner),
      horz_(std::make_unique<TControlScrollBar>(*this, sbHorizontal)),
      vert_(std::make_unique<TControlScrollBar>(*this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
    autoScroll_ = value;
    UpdateScrollBars();
}

void TScrollingWinControl::EnableAutoRange() {
    // Only the call that brings the count back to 0 recomputes the ranges; extra calls at 0 do
    // nothing.
    if (autoRangeDisabled_ > 0 && --autoRangeDisabled_ == 0) UpdateScrollBars();
}

int TScrollingWinControl::ContentExtent(const TControlScrollBar& bar) const {
    int extent = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* c = Controls(i);
        if (!c->Visible()) continue;
        extent = std::max(
            extent, bar.kind_ == sbHorizontal ? c->Left() + c->Width() : c->Top() + c->Height());
    }
    // Children sit shifted by the current position, so it is added back: a child at Top -50 with
    // Height 100 while scrolled by 50 gives 100, plus the margin.
    return extent + bar.position_ + bar.margin_;
}

void TScrollingWinControl::UpdateScrollBars() {
    // A call back into this method while the ranges and bars are being set returns at once.
    if (updating_) return;
    // A shrunk range pulls the view back, which moves the children: the
    // ranges are measured again until they hold still.
    for (int round = 0; round < 3; ++round) {
        updating_ = true;
        if (autoScroll_ && autoRangeDisabled_ == 0) {
            horz_->range_ = ContentExtent(*horz_);
            vert_->range_ = ContentExtent(*vert_);
        }
        // Showing one bar narrows the client area, which may call for the
        // other.
        if (HandleAllocated()) {
            // Two passes let a bar shown in the first pass shrink the client area enough to show
            // the other in the second.
            for (int pass = 0; pass < 2; ++pass) {
                ShowBar(*horz_);
                ShowBar(*vert_);
            }
        }
        // Cleared before SetPosition, because ScrollBy saves and restores this flag.
        updating_ = false;
        const TPoint before{horz_->position_, vert_->position_};
        horz_->SetPosition(horz_->position_);
        vert_->SetPosition(vert_->position_);
        // Positions that clamping left unchanged end the loop early.
        if (before == TPoint{horz_->position_, vert_->position_}) break;
    }
}

void TScrollingWinControl::ShowBar(const TControlScrollBar& bar) {
    if (!HandleAllocated()) return;
    const int index = bar.kind_ == sbHorizontal ? 0 : 1;
    const bool show = bar.IsScrollBarVisible();
    // A bar never shown and not needed is left untouched.
    if (!show && !barShown_[index]) return;
    // Hiding sends an all-zero range and page, which makes the system hide the bar.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (show) {
        // The system's range is inclusive, so a range of 500 pixels becomes 0 to 499 with the
        // client extent as its page.
        info.nMax = bar.range_ - 1;
        info.nPage = static_cast<UINT>(bar.ClientExtent());
        info.nPos = bar.position_;
    }
    barShown_[index] = show;
    SetScrollInfo(WindowHandle(), index == 0 ? SB_HORZ : SB_VERT, &info, TRUE);
}

void TScrollingWinControl::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // The previous flag is restored, so a call from inside UpdateScrollBars does not end its guard
    // early.
    const bool updating = updating_;
    // Moving each child would otherwise reach ChildBoundsChanged and recompute the ranges
    // mid-move.
    updating_ = true;
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    EnableAlign();
    updating_ = updating;
    if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, TRUE);
}

// Children that are null or not contained are ignored.
void TScrollingWinControl::ScrollInView(TControl* control) {
    if (control == nullptr || !ContainsControl(control)) return;
    const TRect client = ClientRect();
    if (control->Left() < 0)
        horz_->SetPosition(horz_->position_ + control->Left());
    else if (control->Left() + control->Width() > client.Width())
        horz_->SetPosition(
            horz_->position_ +
            std::min(control->Left(), control->Left() + control->Width() - client.Width()));
    if (control->Top() < 0)
        vert_->SetPosition(vert_->position_ + control->Top());
    else if (control->Top() + control->Height() > client.Height())
        vert_->SetPosition(
            vert_->position_ +
            std::min(control->Top(), control->Top() + control->Height() - client.Height()));
}

void TScrollingWinControl::CreateHandleDone() {
    TWinControl::CreateHandleDone();
    UpdateScrollBars();
}

void TScrollingWinControl::BoundsChanged(bool resized) {
    TWinControl::BoundsChanged(resized);
    // Only a size change alters the client extent, so a plain move skips the update.
    if (resized) UpdateScrollBars();
}

void TScrollingWinControl::ChildBoundsChanged(TControl*) {
    // Children moved by ScrollBy do not trigger a recompute.
    if (!updating_) UpdateScrollBars();
}

void TScrollingWinControl::ScrollMessage(TMessage& msg, TControlScrollBar& bar) {
    const int line = bar.increment_;
    // A page is the client extent less one line, at least 1: a 200-pixel client with increment 8
    // pages by 192.
    const int page = std::max(1, bar.ClientExtent() - line);
    int position = bar.position_;
    switch (LOWORD(msg.WParam)) {
        case SB_LINEUP:
            position -= line;
            break;
        case SB_LINEDOWN:
            position += line;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBTRACK:
            // Without tracking, drag messages are ignored and only the release moves the content.
            if (!bar.tracking_) return;
            [[fallthrough]];
        case SB_THUMBPOSITION: {
            SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(WindowHandle(), bar.kind_ == sbHorizontal ? SB_HORZ : SB_VERT, &info);
            position = info.nTrackPos;
            break;
        }
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            // The range is beyond the last position; SetPosition clamps it to MaxPosition.
            position = bar.range_;
            break;
        default:
            // Other codes, such as SB_ENDSCROLL, change nothing.
            return;
    }
    bar.SetPosition(position);
}

void TScrollingWinControl::WMHScroll(TMessage& msg) {
    // A scroll bar control among the children reports through its parent.
    if (msg.LParam != 0) {
        GUI_INHERITED(msg);
        return;
    }
    ScrollMessage(msg, *horz_);
}

void TScrollingWinControl::WMVScroll(TMessage& msg) {
    // As for the horizontal bar, a scroll bar control among the children goes to the inherited
    // handler.
    if (msg.LParam != 0) {
        GUI_INHERITED(msg);
        return;
    }
    ScrollMessage(msg, *vert_);
}

bool TScrollingWinControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    if (TWinControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // Only a showing vertical bar takes the wheel; otherwise the event is left unhandled.
    if (!vert_->IsScrollBarVisible()) return false;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // One notch of +120 with 3 lines and increment 8 gives -24, scrolling up by 24 pixels; a
    // negative delta scrolls down.
    const int step = -wheelDelta * static_cast<int>(lines) * vert_->increment_ / WHEEL_DELTA;
    const int before = vert_->position_;
    vert_->SetPosition(before + step);
    // The wheel counts as handled only if the position actually moved, so a bar already at its end
    // lets the event go on.
    return vert_->position_ != before;
}

}  // namespace gui
