// The view's clicks, keys, mouse and wheel raise the tree's own events: a
// form sees one control. The dispatchers of the events no part of the tree
// raises stand here too. Mouse positions are moved into the tree's client
// coordinates; a handler's change to a key reaches the view.
#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"

namespace controls::tree {

// Relays every input event of the view to the tree's event of the same kind, so each handler
// receives the tree as its sender. WireViewInput binds each of the view's handlers to a lambda
// that holds this and calls the matching View method. Each of those methods runs only if its event
// is assigned. Key and wheel arguments travel by reference in both directions, and mouse
// coordinates are shifted by the view's offset. A wheel turn first goes through DoMouseWheel,
// which gives the base class the first chance and only then picks the up or down event from the
// sign of the delta.
void TCustomGtTree::WireViewInput() {
    TGtTreeView& v = *view_;
    v.OnClick = [this](runtime::TObject*) { ViewClick(); };
    v.OnDblClick = [this](runtime::TObject*) { ViewDblClick(); };
    v.OnEnter = [this](runtime::TObject*) { ViewEnter(); };
    v.OnExit = [this](runtime::TObject*) { ViewExit(); };
    v.OnKeyDown = [this](runtime::TObject*, uint16_t& key, runtime::TShiftState shift) {
        ViewKeyDown(key, shift);
    };
    v.OnKeyPress = [this](runtime::TObject*, char& key) { ViewKeyPress(key); };
    v.OnWideKeyPress = [this](runtime::TObject*, char16_t& key) { ViewWideKeyPress(key); };
    v.OnKeyUp = [this](runtime::TObject*, uint16_t& key, runtime::TShiftState shift) {
        ViewKeyUp(key, shift);
    };
    v.OnMouseDown = [this](runtime::TObject*, runtime::TMouseButton button,
                           runtime::TShiftState shift, int x,
                           int y) { ViewMouseDown(button, shift, x, y); };
    v.OnMouseMove = [this](runtime::TObject*, runtime::TShiftState shift, int x, int y) {
        ViewMouseMove(shift, x, y);
    };
    v.OnMouseUp = [this](runtime::TObject*, runtime::TMouseButton button,
                         runtime::TShiftState shift, int x,
                         int y) { ViewMouseUp(button, shift, x, y); };
    v.OnMouseWheel = [this](runtime::TObject*, runtime::TShiftState shift, int delta, int x, int y,
                            bool& handled) {
        handled = ViewMouseWheel(shift, delta, {x, y});
    };
}

void TCustomGtTree::ViewClick() {
    if (OnClick) OnClick(this);
}

void TCustomGtTree::ViewDblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TCustomGtTree::ViewEnter() {
    if (OnEnter) OnEnter(this);
}

void TCustomGtTree::ViewExit() {
    if (OnExit) OnExit(this);
}

// The key is passed on through the same reference the view handed in, with no copy in between.
void TCustomGtTree::ViewKeyDown(uint16_t& key, runtime::TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TCustomGtTree::ViewKeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomGtTree::ViewWideKeyPress(char16_t& key) {
    if (OnWideKeyPress) OnWideKeyPress(this, key);
}

void TCustomGtTree::ViewKeyUp(uint16_t& key, runtime::TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TCustomGtTree::ViewMouseDown(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                                  int y) {
    // The view's Left and Top are added to the point. For example, a view at Left 2, Top 20 with a
    // click at view point (10, 5) reports (12, 25) to the handler.
    if (OnMouseDown) OnMouseDown(this, button, shift, x + view_->Left(), y + view_->Top());
}

void TCustomGtTree::ViewMouseMove(runtime::TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x + view_->Left(), y + view_->Top());
}

void TCustomGtTree::ViewMouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                                int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x + view_->Left(), y + view_->Top());
}

bool TCustomGtTree::ViewMouseWheel(runtime::TShiftState shift, int wheelDelta,
                                   gui::TPoint mousePos) {
    // Unlike the button and move events, the wheel position is passed on without adding the view's
    // offset.
    return DoMouseWheel(shift, wheelDelta, mousePos);
}

bool TCustomGtTree::DoMouseWheel(runtime::TShiftState shift, int wheelDelta, gui::TPoint mousePos) {
    // When the base class reports the turn handled, neither the up event nor the down event fires.
    if (TGtXPThemedControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // A negative delta counts as down, so -120 reaches DoMouseWheelDown. A delta of exactly zero
    // raises no event and returns false.
    if (wheelDelta < 0) return DoMouseWheelDown(shift, mousePos);
    if (wheelDelta > 0) return DoMouseWheelUp(shift, mousePos);
    return false;
}

bool TCustomGtTree::DoMouseWheelDown(runtime::TShiftState shift, gui::TPoint mousePos) {
    bool handled = false;
    // handled starts false, so the result is false both when the event is unassigned and when its
    // handler leaves the flag alone. Through WireViewInput this result becomes the view's own
    // handled flag.
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TCustomGtTree::DoMouseWheelUp(runtime::TShiftState shift, gui::TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

// size is passed by reference. With no handler assigned it stays as the caller passed it.
void TCustomGtTree::DoHeaderSectionMeasure(TGtHeaderSection* section, gui::TPoint& size) {
    if (OnHeaderSectionMeasure) OnHeaderSectionMeasure(this, section, size);
}

}  // namespace controls::tree
