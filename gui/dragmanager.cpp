/*
 * Runs one mouse drag at a time as a phase machine: Begin makes it Pending, a move past the
 * threshold or an immediate start calls Activate, and Finish, Abort or Reset bring it back to
 * Idle. FilterMessage takes each loop message and returns true for those the drag consumes; DragTo
 * turns each position into enter, leave or move notices that Notify sends as CM_DRAG, then sets
 * the cursor and drag image. Handlers may end the drag or free its controls, so serial_, bumped by
 * Begin and Reset, is saved before each call and checked through Live afterwards, while
 * ControlDestroying and ObjectDestroying clear pointers to freed controls and objects.
 */
#include "gui/dragmanager.h"

#include <cstdlib>
#include <exception>

#include "gui/application.h"
#include "gui/controls.h"
#include "gui/geometry_win.h"
#include "gui/imagelist.h"
#include "gui/screen.h"

namespace gui {

namespace {

// lParam holds a point in msg.hwnd's client coordinates; the drag works in screen coordinates.
TPoint ScreenPoint(const MSG& msg) {
    POINT p = ToPOINT(PointFromLParam(msg.lParam));
    ClientToScreen(msg.hwnd, &p);
    return ToTPoint(p);
}

// The window a control's mouse messages arrive at.
HWND WindowOf(TControl& control) {
    // A windowless control has no handle, so its parent's window is used, or null when it has no
    // parent.
    if (auto* win = dynamic_cast<TWinControl*>(&control)) return win->WindowHandle();
    return control.Parent() != nullptr ? control.Parent()->WindowHandle() : nullptr;
}

bool IsButtonUp(UINT msg) {
    return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
}

bool IsButtonDown(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
           msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

}  // namespace

TDragManager::TDragManager(HWND captureWindow) : window_(captureWindow) {}

// object_ is cleared before owned_ is freed, so if the object's destruction reports to
// ObjectDestroying it no longer matches object_ and changes nothing.
TDragManager::~TDragManager() {
    phase_ = Phase::Idle;
    StopImage();
    if (GetCapture() == window_) ReleaseCapture();
    object_ = nullptr;
    owned_.reset();
}

// ---- beginning
// -----------------------------------------------------------------------------------

void TDragManager::Begin(TControl& source, bool immediate, int threshold) {
    // A Begin while any drag is under way is ignored, as is one for a source being destroyed; a
    // negative threshold takes the default.
    if (phase_ != Phase::Idle || source.ComponentState().Contains(runtime::csDestroying)) return;
    ++serial_;
    source_ = &source;
    threshold_ = threshold < 0 ? kDefaultDragThreshold : threshold;
    start_ = pos_ = Application->MousePos();
    phase_ = Phase::Pending;
    if (immediate) Activate(WindowOf(source));
}

void TDragManager::Activate(HWND where) {
    // Handlers called below may end this drag and even start another; the saved serial tells
    // afterwards whether this one is still the live drag.
    const unsigned serial = serial_;
    phase_ = Phase::Active;
    Application->CancelHint();
    // From here the drag has the pointer: the control pressed gets no
    // release, so no click.
    source_->clicked_ = false;
    if (Application->CaptureControl() != nullptr) Application->SetCaptureControl(nullptr);
    SetCapture(window_);

    docking_ = source_->DragKind() == dkDock;
    TDragObject* object = nullptr;
    try {
        if (docking_)
            source_->DoStartDock(object);
        else
            source_->DoStartDrag(object);
    } catch (...) {
        // The start handler failed: an auto-free object it already handed over is deleted, and the
        // manager resets only if no other drag replaced this one meanwhile.
        if (object != nullptr && object->AutoFree()) delete object;
        if (serial == serial_) Reset();
        throw;
    }
    if (!Live(serial)) {  // ended (or its source freed) while it started
        if (object != nullptr && object->AutoFree()) delete object;
        return;
    }
    // With no object supplied the manager makes and owns one of the kind the drag needs; a
    // supplied auto-free object becomes owned too, while any other stays with its supplier.
    if (object == nullptr) {
        owned_ = docking_ ? std::make_unique<TDragDockObject>(source_)
                          : std::make_unique<TDragControlObject>(source_);
        object = owned_.get();
    } else if (object->AutoFree()) {
        owned_.reset(object);
    }
    object_ = object;
    object_->dragPos_ = pos_;
    // A docked control shows no drag image.
    if (!docking_) StartImage();
    if (!Live(serial)) return;
    DragTo(pos_, TargetAt(where, pos_));
}

// ---- the loop's messages
// -------------------------------------------------------------------------

bool TDragManager::FilterMessage(const MSG& msg) {
    // While OnStartDrag runs (object_ not yet known) messages go their way.
    if (phase_ != Phase::Pending && (phase_ != Phase::Active || object_ == nullptr)) return false;
    // True means the message was consumed; an error from any handler aborts the drag, is reported
    // through the application, and its message is consumed.
    try {
        return phase_ == Phase::Pending ? FilterPending(msg) : FilterActive(msg);
    } catch (...) {
        Abort();
        Application->HandleException(Application);
        return true;
    }
}

bool TDragManager::FilterPending(const MSG& msg) {
    if (msg.message == WM_MOUSEMOVE) {
        // The button came up where the program did not see it.
        if ((msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
            Reset();
            return false;
        }
        // Both offsets must stay under threshold_ to remain pending: with start (50,50) and
        // threshold_ 5, a move to (54,46) stays pending while (55,50) activates and is consumed.
        const TPoint pos = ScreenPoint(msg);
        if (std::abs(pos.X - start_.X) < threshold_ && std::abs(pos.Y - start_.Y) < threshold_)
            return false;
        pos_ = pos;
        Activate(msg.hwnd);
        return true;
    }
    if (IsButtonUp(msg.message)) {
        // Released before the drag began: the release is the control's.
        Reset();
        return false;
    }
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
        Reset();
        return true;
    }
    return false;
}

bool TDragManager::FilterActive(const MSG& msg) {
    const unsigned serial = serial_;
    switch (msg.message) {
        case WM_MOUSEMOVE: {
            const TPoint pos = ScreenPoint(msg);
            DragTo(pos, TargetAt(msg.hwnd, pos));
            return true;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
            // Escape finishes without a drop; Ctrl or Shift renotifies the current target, or the
            // control under pos_, so the cursor can follow modifier keys; every other key message
            // is swallowed.
            if (down && msg.wParam == VK_ESCAPE)
                Finish(false);
            else if (msg.wParam == VK_CONTROL || msg.wParam == VK_SHIFT)
                DragTo(pos_, target_ != nullptr ? target_ : TargetAt(nullptr, pos_));
            return true;
        }
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
            return true;
        default:
            break;
    }
    if (IsButtonUp(msg.message)) {
        // A release away from the last position first moves the drag there, so the drop lands
        // where the button came up; a handler run by that move may already have ended the drag.
        const TPoint pos = ScreenPoint(msg);
        if (pos != pos_) DragTo(pos, TargetAt(msg.hwnd, pos));
        if (Live(serial)) Finish(true);
        return true;
    }
    return IsButtonDown(msg.message);
}

void TDragManager::CaptureLost() {
    End(false);
}

// ---- moving ------------------------------------------------------------------------------------

TControl* TDragManager::TargetAt(HWND window, TPoint screen) const {
    // window is null when the caller has only a position, as for modifier keys; then only the
    // screen-wide hit test is used, as it is when the point lies outside the found control's
    // client area.
    TControl* target = nullptr;
    if (window != nullptr && window != window_) {
        // A message addressed to one of the program's windows rather than
        // to the capture window (as the user's input is during a drag)
        // names the window under the pointer itself.
        TWinControl* control = nullptr;
        for (HWND w = window; w != nullptr && control == nullptr; w = GetParent(w))
            control = TWinControl::FindControl(w);
        if (control != nullptr) {
            const TPoint client = control->ScreenToClient(screen);
            if (control->ClientRect().Contains(client)) {
                TControl* child = control->ControlAtPos(client);
                target = child != nullptr ? child : control;
            }
        }
    }
    if (target == nullptr) target = FindControlAtPoint(screen);
    while (target != nullptr && !target->Enabled()) target = target->Parent();
    return target;
}

void TDragManager::DragTo(TPoint pos, TControl* target) {
    const unsigned serial = serial_;
    pos_ = pos;
    object_->dragPos_ = pos;
    if (docking_) {
        // No control is a dock site: the target is only where the drag ends.
        target_ = target;
        object_->dragTarget_ = target;
        if (target != nullptr) object_->dragTargetPos_ = target->ScreenToClient(pos);
        return;
    }
    if (target != target_) {
        // next_ holds the new target across the old one's leave handler, so ControlDestroying can
        // null it if that handler frees it.
        next_ = target;
        if (target_ != nullptr) {
            Notify(target_, dmDragLeave);
            if (!Live(serial)) return;
        }
        // The handler of the old target may have freed the new one.
        target_ = next_;
        next_ = nullptr;
        accepted_ = false;
        if (target_ != nullptr) {
            const bool accepted = Notify(target_, dmDragEnter);
            if (!Live(serial)) return;
            // The reply counts only if the target still exists after its own handler ran; with no
            // target the drag stays refused.
            accepted_ = accepted && target_ != nullptr;
        }
    } else if (target_ != nullptr) {
        const bool accepted = Notify(target_, dmDragMove);
        if (!Live(serial)) return;
        accepted_ = accepted && target_ != nullptr;
    }
    ShowFeedback();
}

// The object's target and client point are set before CM_DRAG so handlers can read them; the
// record carries the screen point, and a nonzero result means accepted.
bool TDragManager::Notify(TControl* target, TDragMessage message) {
    object_->dragTarget_ = target;
    object_->dragTargetPos_ = target->ScreenToClient(pos_);
    TDragRec rec{pos_, object_, target};
    return target->Perform(CM_DRAG, static_cast<WPARAM>(message), reinterpret_cast<LPARAM>(&rec)) !=
           0;
}

void TDragManager::ShowFeedback() {
    const unsigned serial = serial_;
    object_->dragTarget_ = target_;
    if (target_ != nullptr) object_->dragTargetPos_ = target_->ScreenToClient(pos_);
    const TCursor cursor = object_->GetDragCursor(accepted_, pos_.X, pos_.Y);
    if (!Live(serial)) return;
    if (Screen != nullptr) ::SetCursor(Screen->Cursors(cursor));
    // The image shows only over a target with csDisplayDragImage; elsewhere it is hidden but still
    // follows the pointer.
    PlaceImage(target_ != nullptr && target_->ControlStyle().Contains(csDisplayDragImage));
}

// ---- ending
// --------------------------------------------------------------------------------------

void TDragManager::End(bool drop) {
    // Ended while OnStartDrag ran: nothing was dragged yet.
    if (phase_ == Phase::Pending || (phase_ == Phase::Active && object_ == nullptr))
        Reset();
    else if (phase_ == Phase::Active)
        Finish(drop);
}

void TDragManager::Finish(bool drop) {
    // Ending comes first, so a control freed by the handlers below does not set off an Abort, and
    // the capture is let go before any handler runs.
    phase_ = Phase::Ending;
    StopImage();
    if (GetCapture() == window_) ReleaseCapture();
    // A dock drag ends on whatever is under the pointer.
    const bool accepted = drop && target_ != nullptr && (accepted_ || docking_);
    object_->cancelling_ = !drop;
    std::exception_ptr error;
    TPoint at;
    if (target_ != nullptr) at = target_->ScreenToClient(pos_);
    if (target_ != nullptr && !docking_) {
        // A drop handler's error is kept until Finished and Reset have run, so the manager is idle
        // when it propagates; the first error wins.
        try {
            Notify(target_, accepted ? dmDragDrop : dmDragCancel);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The drop's handlers may have freed the source, the target or the object.
    if (object_ != nullptr) object_->dropped_ = accepted;
    if (source_ != nullptr && object_ != nullptr) {
        try {
            object_->Finished(accepted ? target_ : nullptr, at.X, at.Y, accepted);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    Reset();
    if (error) std::rethrow_exception(error);
}

void TDragManager::Abort() {
    if (phase_ == Phase::Active && target_ != nullptr && object_ != nullptr && !docking_) {
        phase_ = Phase::Ending;
        StopImage();
        if (GetCapture() == window_) ReleaseCapture();
        object_->cancelling_ = true;
        try {
            Notify(target_, dmDragCancel);
        } catch (...) {
            // The error that made the drag abort is the one reported.
        }
    }
    Reset();
}

// Bumping serial_ makes every saved serial stale, so code returning from a handler sees this drag
// as gone; object_ is cleared before owned_ is freed, as in the destructor.
void TDragManager::Reset() {
    phase_ = Phase::Idle;
    ++serial_;
    StopImage();
    if (GetCapture() == window_) ReleaseCapture();
    source_ = nullptr;
    target_ = nullptr;
    next_ = nullptr;
    accepted_ = false;
    docking_ = false;
    object_ = nullptr;
    owned_.reset();
}

void TDragManager::ControlDestroying(TControl* control) {
    if (phase_ == Phase::Idle) return;
    if (control == next_) next_ = nullptr;
    if (control == target_) {
        target_ = nullptr;
        accepted_ = false;
    }
    if (object_ != nullptr && object_->dragTarget_ == control) object_->dragTarget_ = nullptr;
    if (auto* controlObject = dynamic_cast<TDragControlObject*>(object_);
        controlObject != nullptr && controlObject->control_ == control)
        controlObject->control_ = nullptr;
    // Only losing the source ends the drag; losing a target just leaves the drag with none.
    if (control != source_) return;
    source_ = nullptr;
    // An end under way sees the source gone and calls nothing of it.
    if (phase_ != Phase::Ending) Abort();
}

void TDragManager::ObjectDestroying(TDragObject* object) {
    if (object == nullptr || object != object_) return;
    if (phase_ == Phase::Active) {
        if (owned_.get() == object) (void)owned_.release();  // its owner is deleting it already
        Abort();
    } else {
        object_ = nullptr;
        if (owned_.get() == object) (void)owned_.release();
    }
}

// ---- the drag image
// --------------------------------------------------------------------------------

void TDragManager::StartImage() {
    const unsigned serial = serial_;
    TCustomImageList* images = object_->GetDragImages();
    // No image is begun when the object offers no list or an empty one; imageBegun_ records
    // whether the image list drag started, and every later image step checks it.
    if (!Live(serial) || images == nullptr || images->Count() == 0) return;
    const TPoint hot = images->DragHotspot();
    imageBegun_ = ImageList_BeginDrag(images->Handle(), images->DragIndex(), hot.X, hot.Y) != FALSE;
    imageEntered_ = false;
    imageShown_ = false;
    imageAllowed_ = false;
    imageHidden_ = 0;
}

void TDragManager::PlaceImage(bool allowed) {
    if (!imageBegun_) return;
    // Moved while hidden, it shows where the pointer is.
    if (imageEntered_) ImageList_DragMove(pos_.X, pos_.Y);
    imageAllowed_ = allowed;
    UpdateImage();
}

void TDragManager::UpdateImage() {
    // The image shows only when begun, allowed by the target and hidden by no one; the first show
    // enters the drag on the desktop, and later changes only toggle visibility.
    const bool show = imageBegun_ && imageAllowed_ && imageHidden_ == 0;
    if (show == imageShown_) return;
    if (show && !imageEntered_) {
        // Drawn over the whole screen: the desktop's coordinates are the screen's.
        ImageList_DragEnter(GetDesktopWindow(), pos_.X, pos_.Y);
        imageEntered_ = true;
    } else {
        ImageList_DragShowNolock(show ? TRUE : FALSE);
    }
    imageShown_ = show;
}

void TDragManager::HideImage() {
    // Hides nest as a count: two HideImage calls need two ShowImage calls before the image shows
    // again, and a ShowImage at zero changes nothing.
    ++imageHidden_;
    UpdateImage();
}

void TDragManager::ShowImage() {
    if (imageHidden_ > 0) --imageHidden_;
    UpdateImage();
}

void TDragManager::StopImage() {
    if (!imageBegun_) return;
    if (imageEntered_) ImageList_DragLeave(GetDesktopWindow());
    ImageList_EndDrag();
    imageBegun_ = false;
    imageEntered_ = false;
    imageShown_ = false;
    imageHidden_ = 0;
}

}  // namespace gui
