/*
 * Implements the drag objects and the TControl side of drag and drop, all routed through the
 * application's TDragManager. The control starts and ends drags on the manager and fires its
 * On...Drag and On...Dock events. TControl::CMDrag turns the manager's CM_DRAG phases into
 * DragOver and DragDrop calls and reports acceptance back in msg.Result. Drag objects call back
 * into the manager only while they are its current object.
 */
#include "gui/drag.h"

#include "gui/application.h"
#include "gui/controls.h"
#include "gui/dragmanager.h"
#include "runtime/properties.h"

namespace gui {

namespace {

// The application's drag (nullptr before it is made and once it is gone).
TDragManager* Manager() {
    // Every caller treats nullptr as "no drag running", so these functions do nothing before the
    // application exists.
    return Application != nullptr ? Application->DragManager() : nullptr;
}

}  // namespace

// ---- drag objects ------------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TDragObject, runtime::TObject)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TDragControlObject, TDragObject)
RUNTIME_END_CLASS

TDragObject::TDragObject() = default;

TDragObject::~TDragObject() {
    // An object its supplier frees while it is being dragged ends the drag.
    if (TDragManager* drag = Manager()) drag->ObjectDestroying(this);
}

TCursor TDragObject::GetDragCursor(bool accepted, int, int) {
    // The point is unused: the base answer depends only on acceptance.
    return accepted ? crDrag : crNoDrop;
}

void TDragObject::HideDragImage() {
    TDragManager* drag = Manager();
    // A drag object that is not the running drag's own does nothing, so stray calls cannot touch
    // another drag's image.
    if (drag != nullptr && drag->Object() == this) drag->HideImage();
}

void TDragObject::ShowDragImage() {
    TDragManager* drag = Manager();
    if (drag != nullptr && drag->Object() == this) drag->ShowImage();
}

void TDragObject::Finished(TObject*, int, int, bool) {}

TDragControlObject::TDragControlObject(TControl* control) : control_(control) {}

TObject* TDragControlObject::Source() {
    // Once the control is gone, the object names itself, so drag events still get a non-null
    // Source.
    return control_ != nullptr ? static_cast<TObject*>(control_) : this;
}

TCursor TDragControlObject::GetDragCursor(bool accepted, int x, int y) {
    // A refused target, or a gone control, falls back to the base crNoDrop or crDrag.
    if (accepted && control_ != nullptr) return control_->DragCursor();
    return TDragObject::GetDragCursor(accepted, x, y);
}

TCustomImageList* TDragControlObject::GetDragImages() {
    return control_ != nullptr ? control_->GetDragImages() : nullptr;
}

void TDragControlObject::Finished(TObject* target, int x, int y, bool accepted) {
    if (control_ == nullptr) return;
    // A refused or cancelled drop always reaches OnEndDrag as target nullptr at (0, 0), wherever
    // the pointer was.
    if (!accepted) {
        target = nullptr;
        x = y = 0;
    }
    control_->DoEndDrag(target, x, y);
}

RUNTIME_BEGIN_CLASS(TDragDockObject, TDragControlObject)
RUNTIME_END_CLASS

void TDragDockObject::Finished(TObject* target, int x, int y, bool accepted) {
    // The control is read through Control() because control_ is private to TDragControlObject.
    TControl* control = Control();
    if (control == nullptr) return;
    if (!accepted) {
        target = nullptr;
        x = y = 0;
    }
    control->DoEndDock(target, x, y);
}

TDragObject* CurrentDragObject() {
    TDragManager* drag = Manager();
    return drag != nullptr ? drag->Object() : nullptr;
}

void CancelDrag() {
    // End(false) ends the drag without a drop, so the end step runs with no target.
    if (TDragManager* drag = Manager()) drag->End(false);
}

// ---- the control's part ------------------------------------------------------------------------

void TControl::BeginDrag(bool immediate, int threshold) {
    if (TDragManager* drag = Manager()) drag->Begin(*this, immediate, threshold);
}

void TControl::EndDrag(bool drop) {
    // Manager() is dereferenced unchecked because Dragging() is true only when a manager exists.
    if (Dragging()) Manager()->End(drop);
}

bool TControl::Dragging() const {
    const TDragManager* drag = Manager();
    // True only for the control that is the source of the running drag, not for its targets.
    return drag != nullptr && drag->Source() == this;
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    OnStartDrag(this, dragObject);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    // With no OnDragOver handler assigned, the control refuses the drop; a handler starts from
    // true and may clear it.
    accept = static_cast<bool>(OnDragOver);
    OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
    OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    OnEndDrag(this, target, x, y);
}

void TControl::DoStartDock(TDragObject*& dragObject) {
    OnStartDock(this, dragObject);
}

void TControl::DoEndDock(TObject* target, int x, int y) {
    OnEndDock(this, target, x, y);
}

bool TControl::Floating() const {
    // A windowed control set into a foreign window is no top-level window either.
    const auto* win = dynamic_cast<const TWinControl*>(this);
    // A control with a parent, or a windowed control placed into a foreign window through
    // ParentWindow, is not floating; a control that is not windowed never is.
    return parent_ == nullptr && win != nullptr && win->ParentWindow() == nullptr;
}

void TControl::CMDrag(TMessage& msg) {
    // lParam points to the manager's TDragRec; its screen position is turned into this control's
    // client coordinates for the events.
    const auto* drag = reinterpret_cast<const TDragRec*>(msg.LParam);
    const TPoint p = ScreenToClient(drag->Pos);
    TObject* source = drag->Source->Source();
    bool accept = false;
    switch (static_cast<TDragMessage>(msg.WParam)) {
        case dmDragEnter:
            DragOver(source, p.X, p.Y, dsDragEnter, accept);
            break;
        case dmDragLeave:
            DragOver(source, p.X, p.Y, dsDragLeave, accept);
            break;
        case dmDragMove:
            DragOver(source, p.X, p.Y, dsDragMove, accept);
            break;
        case dmDragDrop:
            DragDrop(source, p.X, p.Y);
            break;
        case dmDragCancel:
            break;
    }
    // For drop and cancel, accept stays false, so their result is always 0.
    msg.Result = accept ? 1 : 0;
}

}  // namespace gui
