// The keys a view answers while a menu is tracked, its accelerators and
// the scrolling of long popups.

#include <algorithm>

#include "controls/toolbar/items/barview.h"

namespace toolbar {

// Handles the keys a menu or toolbar view gets while tracking, finds the item an accelerator
// character picks, and scrolls a popup taller than its maximum height. HandleKey moves the
// selection and opens or closes submenus through the parent chain and the nearest toolbar
// ancestor. Each key it acts on is cleared, so it goes no further. The scrolling methods change
// the offset using the bounds kept on scrolled-out viewers, then relayout.
void TBarView::HandleKey(uint16_t& key, runtime::TShiftState shift) {
    TBarView* toolbar = ToolbarAncestor();
    const bool verticalToolbarHere = isToolbar_ && orientation_ == boVertical;
    const bool horizontalToolbar = toolbar != nullptr && toolbar->orientation_ != boVertical;
    switch (key) {
        case kVkTab:
            SelectNext(!shift.Contains(runtime::ssShift));
            break;
        case kVkReturn:
            ExecuteSelected(true);
            break;
        case kVkEscape:
            if (parentView_ != nullptr)
                parentView_->CloseSubmenuAndLeaveMenuMode();
            else
                CancelTracking();
            break;
        case kVkMenu:
        case kVkF10:
            CancelTracking();
            break;
        case kVkHome:
        case kVkEnd: {
            const bool home = key == kVkHome;
            TBarItemViewer* v = NextSelectable(nullptr, home);
            if (v != nullptr) SelectEx(v, false);
            ScrollSelectedIntoView();
            break;
        }
        case kVkLeft:
        case kVkRight:
            // On a vertical toolbar both Left and Right open the selected item's submenu, because
            // Up and Down move the selection there.
            if (verticalToolbarHere) {
                OpenSubmenu(true);
            } else if (key == kVkLeft) {
                // Left leaves a submenu that has no horizontal toolbar above it. On such a
                // toolbar, or directly under it, Left moves the toolbar back one button. Deeper
                // down it only closes this submenu.
                if (toolbar == nullptr || !horizontalToolbar) {
                    if (parentView_ != nullptr) parentView_->CloseSubmenuAndLeaveMenuMode();
                } else if (toolbar == this || parentView_ == toolbar) {
                    toolbar->SelectNext(false);
                } else if (parentView_ != nullptr) {
                    parentView_->CloseSubmenu();
                }
            } else if ((toolbar == this || !OpenSubmenu(true)) && toolbar != nullptr &&
                       horizontalToolbar) {
                toolbar->SelectNext(true);
            }
            break;
        case kVkUp:
        case kVkDown:
            if (!isToolbar_ || verticalToolbarHere)
                SelectNext(key == kVkDown);
            else
                OpenSubmenu(true);
            break;
        case kVkF1: {
            // Walks up through the parents and asks for help on the first selected item with a
            // nonzero help context. F1 is consumed even when none has one.
            for (const TBarView* v = this; v != nullptr; v = v->parentView_) {
                if (v->selected_ != nullptr && v->selected_->Item()->HelpContext() != 0) {
                    RequestHelpOutcome(v->selected_->Item()->HelpContext());
                    break;
                }
            }
            break;
        }
        // Unhandled keys leave with the key untouched, so the caller can pass them on.
        default:
            return;
    }
    key = 0;
}

// Searches cyclically after `from`: explicit accelerators first, then, unless explicitOnly, the
// first letters of captions that have none. An enabled match beats a disabled one. `unique` is
// true when no other enabled viewer matches, and a disabled match is always reported as unique.
TBarItemViewer* TBarView::FindAccelerator(TBarItemViewer* from, char16_t ch, bool& unique,
                                          bool explicitOnly) {
    unique = false;
    EnsureLayout();
    const int count = ViewerCount();
    if (count == 0) return nullptr;
    auto candidate = [](TBarItemViewer* v) {
        return (v->Shown || v->ScrolledOut) && v->Item()->HasItemStyle(styleSelectable) &&
               v->Item()->Visible() && v->ShowsCaption() && !v->CaptionText().empty();
    };
    auto matches = [&](TBarItemViewer* v, bool firstLetters) {
        const std::u16string caption = v->CaptionText();
        const char16_t accel = AcceleratorChar(caption);
        if (!firstLetters) return accel != 0 && SameAcceleratorChar(accel, ch);
        if (accel != 0 || ch == u' ') return false;
        return SameAcceleratorChar(caption[0], ch);
    };
    // Steps cyclically after `after`; the first viewer of the wanted state
    // that matches.
    auto search = [&](int after, bool enabled, bool firstLetters) -> int {
        for (int n = 1; n <= count; ++n) {
            // Example with count 5: after -1 visits 0 to 4. After 3 it visits 4, 0, 1, 2 and
            // finally 3, so the starting viewer is checked last.
            const int i = ((after + n) % count + count) % count;
            TBarItemViewer* v = Viewers(i);
            if (candidate(v) && v->Item()->Enabled() == enabled && matches(v, firstLetters))
                return i;
        }
        return -1;
    };
    const int start = from != nullptr ? IndexOf(from) : -1;
    for (int pass = 0; pass < (explicitOnly ? 1 : 2); ++pass) {
        const bool firstLetters = pass == 1;
        const int enabled = search(start, true, firstLetters);
        if (enabled >= 0) {
            // Searching again from the match lands on itself only when it is the sole enabled
            // match.
            unique = search(enabled, true, firstLetters) == enabled;
            return Viewers(enabled);
        }
        const int disabled = search(start, false, firstLetters);
        if (disabled >= 0) {
            unique = true;
            return Viewers(disabled);
        }
    }
    return nullptr;
}

// Scrolls by the smallest shift that clears the nearest hidden item of the arrow band. Example
// going down with maxHeight_ 300 and kScrollBand 10: bottoms 320 and 350 need 30 and 60, so the
// offset grows by 30.
void TBarView::ScrollStep(bool down) {
    bool found = false;
    int shift = 0;
    for (const auto& v : viewers_) {
        if (!v->ScrolledOut || v->Item()->HasItemStyle(styleSeparator)) continue;
        const gui::TRect& r = v->BoundsRect;
        if (down) {
            if (r.Bottom > maxHeight_ - kScrollBand &&
                (!found || r.Bottom + kScrollBand - maxHeight_ < shift)) {
                shift = r.Bottom + kScrollBand - maxHeight_;
                found = true;
            }
        } else if (r.Top < kScrollBand && (!found || kScrollBand - r.Top < shift)) {
            shift = kScrollBand - r.Top;
            found = true;
        }
    }
    if (!found) return;
    scrollOffset_ += down ? shift : -shift;
    Relayout();
}

// Below the band the subtracted term is negative: maxHeight_ 300, band 10 and bottom 320 give -30,
// so the offset grows by 30.
void TBarView::ScrollSelectedIntoView() {
    if (selected_ == nullptr || !selected_->ScrolledOut) return;
    const gui::TRect& r = selected_->BoundsRect;
    if (r.Top <= kScrollBand - 1)
        scrollOffset_ -= kScrollBand - r.Top;
    else if (r.Bottom > maxHeight_ - kScrollBand)
        scrollOffset_ -= maxHeight_ - r.Bottom - kScrollBand;
    Relayout();
}

}  // namespace toolbar
