/*
 * Holds the icon-layout settings of a list view. Each setter stores a new value and calls Changed
 * only when the value differs. Changed rebuilds the view's window so that the new styles take
 * effect. A set with no view only carries values for Assign.
 */
#include "gui/iconoptions.h"

#include "gui/comctrls.h"
#include "runtime/properties.h"

namespace gui {

RUNTIME_BEGIN_CLASS(TIconOptions, runtime::TPersistent)
RUNTIME_PROPERTY(Arrangement, Arrangement, SetArrangement).Default(iaTop);
RUNTIME_PROPERTY(AutoArrange, AutoArrange, SetAutoArrange).Default(false);
RUNTIME_PROPERTY(WrapText, WrapText, SetWrapText).Default(true);
RUNTIME_END_CLASS

void TIconOptions::SetArrangement(TIconArrangement value) {
    if (arrangement_ == value) return;
    arrangement_ = value;
    Changed();
}

void TIconOptions::SetAutoArrange(bool value) {
    if (autoArrange_ == value) return;
    autoArrange_ = value;
    Changed();
}

void TIconOptions::SetWrapText(bool value) {
    if (wrapText_ == value) return;
    wrapText_ = value;
    Changed();
}

void TIconOptions::Assign(const runtime::TPersistent* source) {
    const auto* other = dynamic_cast<const TIconOptions*>(source);
    if (other == nullptr) {
        runtime::TPersistent::Assign(source);
        return;
    }
    arrangement_ = other->arrangement_;
    autoArrange_ = other->autoArrange_;
    wrapText_ = other->wrapText_;
    // Changed runs once, after all three values are copied.
    Changed();
}

// The styles are the window's: it is made again with them.
void TIconOptions::Changed() {
    // With no view, or no window yet, there is nothing to rebuild.
    if (view_ != nullptr && view_->HandleAllocated()) view_->RecreateWnd();
}

}  // namespace gui
