/*
 * Implements a button whose click fires when the left button is released over it. Buttons under
 * one parent with the same non-zero GroupIndex form a group: they share AllowAllUp, and one going
 * down raises the others through SetDownState. Mouse tracking keeps dragging_ (the press started
 * on this button) and pressed_ (the pointer is still over it). State combines these with down_ and
 * Enabled into the look Paint draws. hot_, set by the mouse enter and leave messages, changes the
 * look only of flat buttons.
 */
#include "gui/actions.h"
#include "gui/buttons.h"
#include "runtime/properties.h"

namespace gui {

RUNTIME_BEGIN_CLASS(TSpeedButton, TGraphicControl)
RUNTIME_PROPERTY(AllowAllUp, AllowAllUp, SetAllowAllUp).Default(false);
RUNTIME_PROPERTY(Caption, Text, SetText);
RUNTIME_PROPERTY(Down, Down, SetDown).Default(false);
RUNTIME_PROPERTY(Flat, Flat, SetFlat).Default(false);
RUNTIME_PROPERTY(Glyph, Glyph, SetGlyph);
RUNTIME_PROPERTY(GroupIndex, GroupIndex, SetGroupIndex).Default(0);
RUNTIME_PROPERTY(Layout, Layout, SetLayout).Default(blGlyphLeft);
RUNTIME_PROPERTY(Margin, Margin, SetMargin).Default(-1);
RUNTIME_PROPERTY(NumGlyphs, NumGlyphs, SetNumGlyphs).Default(1);
RUNTIME_PROPERTY(Spacing, Spacing, SetSpacing).Default(4);
RUNTIME_PROPERTY(Transparent, Transparent, SetTransparent).Default(true);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TSpeedButton)
GUI_MESSAGE(CM_MOUSEENTER, CMMouseEnter)
GUI_MESSAGE(CM_MOUSELEAVE, CMMouseLeave)
GUI_MESSAGE(CM_TEXTCHANGED, CMTextChanged)
GUI_END_MESSAGE_MAP

TSpeedButton::TSpeedButton(TComponent* owner) : TGlyphButton(owner) {
    // Clicks are the button's own: on release over it, after its state moved.
    SetControlStyle({csCaptureMouse, csDoubleClicks});
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

std::unique_ptr<TControlActionLink> TSpeedButton::CreateActionLink() {
    return std::make_unique<TSpeedButtonActionLink>(*this);
}

template <typename F>
void TSpeedButton::ForGroup(F&& f) {
    // Group 0 means no group, and without a parent there are no siblings. f sees only the other
    // TSpeedButtons of the same parent with the same index.
    if (groupIndex_ == 0 || Parent() == nullptr) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (other != nullptr && other != this && other->groupIndex_ == groupIndex_) f(*other);
    }
}

void TSpeedButton::SetGroupIndex(int value) {
    if (groupIndex_ == value) return;
    groupIndex_ = value;
    // Leaving every group also drops the down state, since SetDown keeps ungrouped buttons up.
    if (value == 0) SetDownState(false);
    // The group shares AllowAllUp; a button that joins it down leaves the
    // others up.
    ForGroup([this](TSpeedButton& other) {
        other.allowAllUp_ = allowAllUp_;
        // If this button joins the group already down, the members are raised through
        // SetDownState, which ignores AllowAllUp.
        if (down_) other.SetDownState(false);
    });
}

void TSpeedButton::SetAllowAllUp(bool value) {
    allowAllUp_ = value;
    ForGroup([value](TSpeedButton& other) { other.allowAllUp_ = value; });
}

void TSpeedButton::SetDown(bool value) {
    // Only grouped buttons can be down.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    // A group that may not be all up keeps its button down.
    if (!value && !allowAllUp_) return;
    SetDownState(value);
}

void TSpeedButton::SetDownState(bool value) {
    if (down_ == value) return;
    down_ = value;
    // The recursion stops after one level, because each member is set to false, and setting false
    // does not walk the group.
    if (value) ForGroup([](TSpeedButton& other) { other.SetDownState(false); });
    Invalidate();
}

void TSpeedButton::SetFlat(bool value) {
    flat_ = value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
    transparent_ = value;
    Invalidate();
}

TButtonState TSpeedButton::State() const {
    if (!Enabled()) return bsDisabled;
    // pressed_ outranks down_, so a held button looks pressed until release; disabled outranks
    // both.
    if (pressed_) return bsDown;
    return down_ ? bsExclusive : bsUp;
}

void TSpeedButton::Paint() {
    TCanvas& canvas = Canvas();
    const TButtonState state = State();
    const bool sunken = state == bsDown || state == bsExclusive;
    TRect inside = ClientRect();
    // A flat button shows its face only when sunken or when hovered while enabled. Otherwise only
    // its glyph and caption are drawn, over a clBtnFace fill when it is not transparent.
    const bool frame = !flat_ || sunken || (hot_ && Enabled());
    if (frame) {
        inside = DrawButtonFace(canvas, inside, sunken, flat_, !(flat_ && transparent_));
    } else if (!transparent_) {
        canvas.Brush().SetColor(clBtnFace);
        canvas.FillRect(inside);
    }
    canvas.Font().Assign(Font());
    glyph_.Draw(canvas, inside, TextW(), state, sunken);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != runtime::mbLeft || !Enabled()) return;
    dragging_ = true;
    pressed_ = true;
    Invalidate();
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_) return;
    const bool over = ClientRect().Contains({x, y});
    // Repaints only when the pointer crosses the client edge, not on every move.
    if (over == pressed_) return;
    pressed_ = over;
    Invalidate();
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == runtime::mbLeft && dragging_) {
        dragging_ = false;
        pressed_ = false;
        const bool over = ClientRect().Contains({x, y});
        // Down toggles before Click runs, so Click handlers see the new Down.
        if (over && groupIndex_ != 0) SetDown(!down_);
        Invalidate();
        if (over) {
            // Click may destroy the button, so the guard tells whether this object is still alive
            // before the base MouseUp uses it.
            TAliveGuard guard(*this);
            Click();
            if (!guard.Alive()) return;
        }
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::EnabledChanged() {
    TGraphicControl::EnabledChanged();
    // Disabling the button during a press cancels the drag, so the later release does not click.
    dragging_ = false;
    pressed_ = false;
    Invalidate();
}

void TSpeedButton::CMMouseEnter(TMessage& msg) {
    GUI_INHERITED(msg);
    hot_ = true;
    // Only flat buttons look different when hot, so other buttons skip the repaint.
    if (flat_) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& msg) {
    GUI_INHERITED(msg);
    hot_ = false;
    if (flat_) Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage& msg) {
    GUI_INHERITED(msg);
    Invalidate();
}

}  // namespace gui
