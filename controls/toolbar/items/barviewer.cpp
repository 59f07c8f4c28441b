/*
 * Implements the per-item viewers a TBarView holds: each item type builds its own viewer,
 * separators getting a separate one. A viewer keeps its view, its item and a group level, and
 * works only through the view. It measures itself as a menu line or a toolbar button, turns mouse
 * presses and releases into submenu openings, cancellations or click outcomes, builds hint text,
 * and picks an accessibility role. Accessible actions are posted and run later; the destructor
 * cancels pending ones before the viewer's live registration ends.
 */
#include "controls/toolbar/items/barviewer.h"

#include "controls/toolbar/items/barview.h"

namespace toolbar {

namespace {

// Room of the dropdown arrows of toolbar-style viewers.
constexpr int kSplitArrowWidth = 11;
// Added to the height on vertical bars and to the width otherwise.
constexpr int kDropdownArrowWidth = 8;

// Goes by the effective options, not the item's own option set.
bool HasOption(const TBarCustomItem* item, TBarItemOption option) {
    return item->EffectiveOptions().Contains(option);
}

}  // namespace

std::unique_ptr<TBarItemViewer> TBarCustomItem::CreateViewer(TBarView* view, int groupLevel) {
    return std::make_unique<TBarItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TBarItemViewer> TBarSeparatorItem::CreateViewer(TBarView* view, int groupLevel) {
    return std::make_unique<TBarSeparatorItemViewer>(view, this, groupLevel);
}

TBarItemViewer::TBarItemViewer(TBarView* view, TBarCustomItem* item, int groupLevel)
    : view_(view), item_(item), groupLevel_(groupLevel) {
    // Paired with ReleaseLiveObject in the destructor.
    AddLiveObject();
}

TBarItemViewer::~TBarItemViewer() {
    // Pending deferred clicks are cancelled first so none can reach the viewer after it is freed.
    // The accessible object is then told its client is gone before the viewer's live registration
    // is released.
    CancelDeferredClicks(this);
    if (AccessibleObject != nullptr) AccessibleObject->ClientDestroyed();
    ReleaseLiveObject();
}

bool TBarItemViewer::RequestClick() {
    // Always succeeds, so Activate promotes the viewer whenever promotion is requested.
    view_->RequestClickOutcome(this);
    return true;
}

void TBarItemViewer::Activate(bool givePriority) {
    if (RequestClick() && givePriority) view_->PromoteViewer(this);
}

// Scans viewers in view order and runs only the first match. Scrolled-out viewers count as well as
// shown ones, so a default item outside the visible band still runs. Returns false when no viewer
// qualifies.
bool ExecuteDefaultItem(TBarView& view) {
    for (int i = 0; i < view.ViewerCount(); ++i) {
        TBarItemViewer* v = view.Viewers(i);
        const TBarCustomItem* item = v->Item();
        if ((v->Shown || v->ScrolledOut) && item->EffectiveOptions().Contains(tboDefault) &&
            item->HasItemStyle(styleSelectable) && item->Enabled() && item->Visible()) {
            v->Activate(true);
            return true;
        }
    }
    return false;
}

// The previously selected viewer is not used; the item's OnSelect hears true here and false in
// Leaving.
void TBarItemViewer::Entering(TBarItemViewer*) {
    item_->OnSelect(item_, this, true);
}

void TBarItemViewer::Leaving() {
    item_->OnSelect(item_, this, false);
}

// Checks run in order: a control item wins over everything, then a separator, then any item in a
// popup or menu bar. Only plain toolbar items are split by submenu style.
int TBarItemViewer::AccessibleRole() const {
    if (dynamic_cast<TBarControlItem*>(item_) != nullptr) return kRoleClient;
    if (item_->HasItemStyle(styleSeparator)) return kRoleSeparator;
    if (view_->IsPopup() || (view_->ViewStyle() & vsMenuBar) != 0) return kRoleMenuItem;
    return item_->HasItemStyle(styleSubmenu) ? kRoleButtonMenu : kRolePushButton;
}

// Cuts at the first tab unless that tab is the last character: "Open\tCtrl+O" gives "Open", while
// "Open\t" stays whole. With no tab, find returns npos, which exceeds size minus one, so the whole
// caption is kept. Captions shorter than two characters are returned unchanged.
std::u16string TBarItemViewer::CaptionText() const {
    const std::u16string& caption = item_->Caption();
    if (caption.size() < 2) return caption;
    // A Tab as the last character is part of the caption.
    const size_t tab = caption.find(u'\t');
    return tab < caption.size() - 1 ? caption.substr(0, tab) : caption;
}

bool TBarItemViewer::UsesToolbarSize() const {
    return view_->IsToolbar() || HasOption(item_, tboToolbarSize);
}

bool TBarItemViewer::UsesToolbarStyle() const {
    return view_->IsToolbar() || HasOption(item_, tboToolbarStyle);
}

// Without split style, submenu items have no button part and every other item is all button. With
// it, the arrow takes the right edge: at width 40 in toolbar style, x below 29 is the button.
bool TBarItemViewer::InButtonPart(int x, int) const {
    if (!item_->HasItemStyle(styleSplitButton)) return !item_->HasItemStyle(styleSubmenu);
    const int width = BoundsRect.Width();
    return UsesToolbarStyle() ? x < width - kSplitArrowWidth : x < width - MenuCheckWidth();
}

bool TBarItemViewer::UsesSameWidth() const {
    return HasOption(item_, tboImageAboveCaption) && HasOption(item_, tboSameWidth) &&
           UsesToolbarSize();
}

// A caption under the image always shows; otherwise an empty caption never does. In toolbar size a
// caption shows only without an image index or in a mode that asks for text.
bool TBarItemViewer::ShowsCaption() const {
    if (HasOption(item_, tboImageAboveCaption)) return true;
    if (CaptionText().empty()) return false;
    const TBarItemDisplayMode mode = item_->DisplayMode();
    return !UsesToolbarSize() || item_->ImageIndex() < 0 || mode == nbdmTextOnly ||
           mode == nbdmImageAndText;
}

// In toolbar style the text-only-in-menus mode counts as showing an image even when the image
// index is negative.
bool TBarItemViewer::ImageShown() const {
    const TBarItemDisplayMode mode = item_->DisplayMode();
    return (item_->ImageIndex() >= 0 && (mode == nbdmDefault || mode == nbdmImageAndText)) ||
           (UsesToolbarStyle() && mode == nbdmTextOnlyInMenus);
}

// Falls back up the chain of parent views. At each level the current parent item's submenu images
// are tried before those of the view's fixed parent item.
IBarImageList* TBarItemViewer::EffectiveImageList() const {
    if (item_->Images() != nullptr) return item_->Images();
    for (TBarView* v = view_; v != nullptr; v = v->ParentView()) {
        if (v->CurrentParentItem() != nullptr && v->CurrentParentItem()->SubMenuImages() != nullptr)
            return v->CurrentParentItem()->SubMenuImages();
        if (v->ParentItem() != nullptr && v->ParentItem()->SubMenuImages() != nullptr)
            return v->ParentItem()->SubMenuImages();
    }
    return nullptr;
}

bool TBarItemViewer::IsRotated() const {
    return view_->Orientation() == boVertical && !HasOption(item_, tboNoRotation) &&
           !HasOption(item_, tboImageAboveCaption);
}

// Toolbar style starts from 6 of padding on both sides and returns early. Menu style resets the
// height to text height plus leading plus 4, then adds an image column, 6, the shortcut text plus
// height minus 6, and the height again. With 7-wide characters and 18-high text: "Open" 28 + 22 +
// 6 = 56, shortcut 42 + 16 gives 114, plus 22 gives 136.
void TBarItemViewer::MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) {
    const bool toolbarStyle = UsesToolbarStyle();
    width = height = toolbarStyle ? 6 : 0;
    IBarImageList* images = EffectiveImageList();
    if (!toolbarStyle || ShowsCaption()) {
        const int textWidth = canvas.TextWidth(StripAmpersands(CaptionText()));
        const int extra = toolbarStyle ? 6 : 0;
        if (IsRotated()) {
            width += canvas.RotatedTextHeight();
            height += textWidth + extra;
        } else {
            height += canvas.TextHeight();
            width += textWidth + extra;
        }
    }
    if (toolbarStyle) {
        if (ImageShown() && images != nullptr) {
            if (IsRotated() || HasOption(item_, tboImageAboveCaption)) {
                height += images->Height();
                width = std::max(width, images->Width() + 7);
            } else {
                width += images->Width() + 1;
                height = std::max(height, images->Height() + 6);
            }
        }
        if (item_->HasItemStyle(styleSubmenu)) {
            if (item_->HasItemStyle(styleSplitButton))
                width += kSplitArrowWidth;
            else if (HasOption(item_, tboDropdownArrow))
                (view_->Orientation() == boVertical ? height : width) += kDropdownArrowWidth;
        }
        return;
    }
    height = canvas.TextHeight() + canvas.ExternalLeading() + 4;
    int column = height;
    if (images != nullptr) {
        height = std::max(height, images->Height() + 3);
        // Scales the image width plus 3 to the line height keeping its aspect ratio: 16x16 images
        // with a 22-high line give 19 * 22 / 19 = 22.
        column = (images->Width() + 3) * height / (images->Height() + 3);
    }
    width += column + 6;
    const std::u16string shortCut = item_->ShortCutDisplayText();
    if (!shortCut.empty()) width += canvas.TextWidth(shortCut) + height - 6;
    width += height;
}

// The width is left as passed in. In menus two thirds of the text height is added to the incoming
// height, rounded up: 18 gives exactly 12, and 16 gives 10 plus 1 = 11.
void TBarSeparatorItemViewer::MeasureSize(IBarMeasureCanvas& canvas, int& width, int& height) {
    if (UsesToolbarStyle()) {
        width = height = 6;
        return;
    }
    const int text = canvas.TextHeight();
    height += text * 2 / 3 + ((text * 2) % 3 != 0 ? 1 : 0);
}

// A disabled item ends tracking only on a root toolbar. A press off the button part opens the
// submenu; if this viewer was already open there, the flag lets the release close the menu. A
// double click on a plain submenu runs the opened popup's default item. A toolbar-style button
// press closes any submenu, captures the mouse and repaints the pressed look.
void TBarItemViewer::MouseDown(bool doubleClick, int x, int y, bool& mouseDownOnMenu) {
    const bool rootToolbar = view_->ParentView() == nullptr && !view_->IsPopup();
    if (!item_->Enabled()) {
        if (rootToolbar) view_->CancelTracking();
        return;
    }
    if (!InButtonPart(x, y)) {
        TBarItemViewer* wasOpen = view_->OpenViewer();
        if (view_->OpenSubmenu(false)) {
            if (wasOpen == this && rootToolbar) mouseDownOnMenu = true;
            if (doubleClick && !item_->HasItemStyle(styleSplitButton) &&
                view_->OpenViewerView() != nullptr)
                ExecuteDefaultItem(*view_->OpenViewerView());
        }
        return;
    }
    if (UsesToolbarStyle()) {
        view_->CloseSubmenuAndLeaveMenuMode();
        view_->CaptureMouse();
        view_->InvalidateViewer(this);
    }
}

void TBarItemViewer::MouseReleased(int x, int y, bool mouseWasDownOnMenu) {
    // Capture is read before it is released, because toolbar-style items activate only when their
    // own press captured the mouse; menu lines activate on release alone.
    const bool hadCapture = view_->Capture();
    view_->ReleaseMouse();
    const bool rootToolbar = view_->ParentView() == nullptr && !view_->IsPopup();
    if (view_->Selected() == this && view_->MouseOverSelected() && item_->Enabled() &&
        !item_->HasItemStyle(stylePassClicks)) {
        // Releasing on the arrow part of a submenu does not click. It only ends tracking when the
        // press reopened the root toolbar's already open menu.
        if (item_->HasItemStyle(styleSubmenu) && !InButtonPart(x, y)) {
            if (mouseWasDownOnMenu && rootToolbar) view_->CancelTracking();
            return;
        }
        if (hadCapture || !UsesToolbarStyle()) Activate(true);
        return;
    }
    if (rootToolbar) view_->CancelTracking();
}

void TBarItemViewer::MouseMove(int, int) {}

void TBarItemViewer::MouseWheel(int, int, int) {}

void TBarItemViewer::KeyDown(uint16_t&, runtime::TShiftState) {}

void TBarItemViewer::CursorAt(int, int, void*&) {}

// The view redraws the viewer so a pressed look does not stay once capture is lost.
void TBarItemViewer::LosingCapture() {
    view_->InvalidateViewer(this);
}

// The short part of the item's hint comes first. With none, and unless auto hints are off, the
// caption is used, except for a plain submenu that shows its caption. An action link with values
// may veto the hint by returning false. The shortcut is appended in parentheses only to a
// non-empty hint.
std::u16string TBarItemViewer::HintText(bool showShortCutsInHints) const {
    std::u16string hint = ShortHintPart(item_->Hint());
    if (hint.empty() && !HasOption(item_, tboNoAutoHint)) {
        const bool plainSubmenu = item_->HasItemStyle(styleSubmenu) &&
                                  !item_->HasItemStyle(styleSplitButton) && ShowsCaption();
        if (!plainSubmenu) hint = StripAmpersands(StripTrailingColonOrEllipsis(CaptionText()));
    }
    if (IBarActionLink* link = item_->ActionLink(); link != nullptr && link->HasValues()) {
        if (!link->HintHook(hint)) hint.clear();
    }
    if (!hint.empty() && showShortCutsInHints && item_->ShortCut() != 0)
        hint += u" (" + BarShortCutText(item_->ShortCut()) + u")";
    return hint;
}

void TBarItemViewer::PostAccessibleAction(bool execute) {
    // The click runs later through DeferredClick, which relays it to the accessible object; the
    // destructor drops it if the viewer goes first.
    PostDeferredClick(this, execute ? 1 : 0);
}

// Only an accessible object posts the action, and the viewer keeps its
// object while it lives.
void TBarItemViewer::RunAccessibleAction(bool execute) {
    if (AccessibleObject != nullptr) AccessibleObject->AccSelectOrExecute(execute);
}

// What a screen reader asked for, run after its call returned.
void TBarItemViewer::DeferredClick(bool execute) {
    RunAccessibleAction(execute);
}

}  // namespace toolbar
