/*
 * Publishes the themed item classes' properties to the runtime and implements their setters,
 * viewer and popup factories, and popup placement. Each setter changes its field or item-style bit
 * only when the value differs and then calls NotifyChanged(true), which listeners receive as a
 * single repaint-and-resize change. Items create themed viewers and themed popup windows. The
 * custom item and the chevron place their popups through ThemedPopupPosition, which joins the
 * popup to its item only while the current theme's overlap metric holds. Font setting changes
 * reach the same notification through a callback set in the constructor.
 */
#include "controls/toolbar/themed/themeditem_win.h"

#include <vector>

#include "controls/toolbar/themed/themedpopup_win.h"
#include "controls/toolbar/themed/themedview_win.h"
#include "controls/toolbar/themed/themenexus.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"

namespace toolbar {

// Lets the rectangle parameter of TDrawImageEvent carry type information; the static local is
// built once, on the first call.
const runtime::TTypeInfo& TBarEventRect::StaticTypeInfo() {
    static const runtime::TTypeInfo info =
        runtime::TTypeInfo::MakeSimple(runtime::tkUnknown, "TRect");
    return info;
}

// The point parameter's counterpart of TBarEventRect's type information.
const runtime::TTypeInfo& TBarEventPoint::StaticTypeInfo() {
    static const runtime::TTypeInfo info =
        runtime::TTypeInfo::MakeSimple(runtime::tkUnknown, "TPoint");
    return info;
}

// FontSettings is published read-only, so a layout sets its sub-properties (such as
// FontSettings.Bold) rather than replacing the object; each Default matches its field's initial
// value, so values left at their defaults are not written.
RUNTIME_BEGIN_CLASS(TBarXCustomItem, TBarCustomItem)
RUNTIME_READONLY(FontSettings, FontSettings);
RUNTIME_PROPERTY(Layout, Layout, SetLayout).Default(barxlAuto);
RUNTIME_PROPERTY(MinHeight, MinHeight, SetMinHeight).Default(0);
RUNTIME_PROPERTY(MinWidth, MinWidth, SetMinWidth).Default(0);
RUNTIME_PROPERTY(Stretch, Stretch, SetStretch).Default(false);
RUNTIME_FIELD(OnAdjustFont);
RUNTIME_FIELD(OnDrawImage);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarXItem, TBarXCustomItem)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarXSubmenuItem, TBarXItem)
RUNTIME_PROPERTY(AlwaysSelectFirst, AlwaysSelectFirst, SetAlwaysSelectFirst).Default(false);
RUNTIME_PROPERTY(DropdownCombo, DropdownCombo, SetDropdownCombo).Default(false);
// ToolBoxPopup and AlwaysSelectFirst are members of TBarXCustomItem but are published only for
// submenu items.
RUNTIME_PROPERTY(ToolBoxPopup, ToolBoxPopup, SetToolBoxPopup).Default(false);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarXSeparatorItem, TBarSeparatorItem)
RUNTIME_PROPERTY(Size, Size, SetSize).Default(-1);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarXChevronItem, TBarChevronItem)
RUNTIME_END_CLASS

void RegisterThemedItemClasses() {
    // Once registered, layout text can name these classes in its object lines.
    runtime::RegisterClassInfo<TBarXCustomItem>();
    runtime::RegisterClassInfo<TBarXItem>();
    runtime::RegisterClassInfo<TBarXSubmenuItem>();
    runtime::RegisterClassInfo<TBarXSeparatorItem>();
    runtime::RegisterClassInfo<TBarXChevronItem>();
}

bool ThemedPopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p, bool playSound) {
    TBarXTheme* theme = CurrentTheme();
    // With no current theme, or one whose overlap metric is false, the plain placement is used and
    // nothing is trimmed.
    if (theme == nullptr || !theme->GetMetricBool(tmbOverlapParentItem))
        return PopupPosition(parent, p);
    // The popup overlaps its row by the pixel it shares with the item; the
    // viewers give up that pixel as the item does, or the row would count
    // as covered and the popup would leave its item for a place above it.
    std::vector<gui::TRect> trimmed(parent.ViewerRects.begin(), parent.ViewerRects.end());
    // Only popups not placed as submenus trim their rectangles; for example a viewer at
    // {10,0,60,22} becomes {10,0,59,21}.
    if (!p.AsSubmenu)
        for (gui::TRect& r : trimmed) {
            --r.Right;
            --r.Bottom;
        }
    // A copy carries the trimmed rectangles, so the caller's parent is left as it was.
    TBarPopupParent joined = parent;
    joined.ViewerRects = trimmed;
    bool leftward = false;
    // OverlapParentItem runs the callback with the placement to fill; the callback runs the plain
    // placement against the trimmed parent and records whether the popup went leftward, and
    // leftward stays false if the callback is never run.
    OverlapParentItem(p, playSound,
                      [&](TBarPopupPlacement& base) { leftward = PopupPosition(joined, base); });
    return leftward;
}

// ---- themed item --------------------------------------------------------------------------

TBarXCustomItem::TBarXCustomItem(runtime::TComponent* owner)
    : TBarCustomItem(owner), fontSettings_(std::make_unique<TFontSettings>()) {
    // A change to any font setting can change the item's size, so it asks for a relayout, as the
    // size setters do.
    fontSettings_->OnChange = [this](runtime::TObject*) { NotifyChanged(true); };
}

TBarXCustomItem::~TBarXCustomItem() = default;

void TBarXCustomItem::SetLayout(TBarXItemLayout value) {
    // Equal values return early, so assigning the current layout sends no change; the other
    // setters here follow the same rule.
    if (layout_ == value) return;
    layout_ = value;
    NotifyChanged(true);
}

void TBarXCustomItem::SetMinHeight(int value) {
    if (minHeight_ == value) return;
    minHeight_ = value;
    NotifyChanged(true);
}

void TBarXCustomItem::SetMinWidth(int value) {
    if (minWidth_ == value) return;
    minWidth_ = value;
    NotifyChanged(true);
}

void TBarXCustomItem::SetStretch(bool value) {
    if (Stretch() == value) return;
    // Stretch has no field of its own: it is the styleStretch bit of the item style.
    SetItemStyle(value ? ItemStyle() | styleStretch : ItemStyle() & ~styleStretch);
    NotifyChanged(true);
}

std::unique_ptr<TBarItemViewer> TBarXCustomItem::CreateViewer(TBarView* view, int groupLevel) {
    // Each call makes a new themed viewer for the given view and group level; the caller owns it.
    return std::make_unique<TBarXItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TBarPopupWindow> TBarXCustomItem::NewPopupWindow(TBarView* parentView,
                                                                 TBarCustomItem* viewItem,
                                                                 bool customizing) {
    return std::make_unique<TBarXPopupWindow>(nullptr, parentView, viewItem, customizing);
}

bool TBarXCustomItem::PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    // Custom items let the joined popup play its sound; chevrons pass false.
    return ThemedPopupPosition(parent, p, true);
}

TBarXSubmenuItem::TBarXSubmenuItem(runtime::TComponent* owner) : TBarXItem(owner) {
    // Every submenu item starts with styleSubmenu set, so a layout needs no property to make it a
    // submenu.
    SetItemStyle(ItemStyle() | styleSubmenu);
}

void TBarXSubmenuItem::SetDropdownCombo(bool value) {
    if (DropdownCombo() == value) return;
    // DropdownCombo is the styleSplitButton bit, which makes the viewer tell its button part from
    // its arrow.
    SetItemStyle(value ? ItemStyle() | styleSplitButton : ItemStyle() & ~styleSplitButton);
    NotifyChanged(true);
}

// ---- separator and chevron ----------------------------------------------------------------

void TBarXSeparatorItem::SetSize(int value) {
    // Values below -1 are clamped before the comparison, so SetSize(-7) on a separator already at
    // -1 sends nothing, while one at 30 goes to -1 and notifies.
    if (value < -1) value = -1;
    if (size_ == value) return;
    size_ = value;
    NotifyChanged(true);
}

std::unique_ptr<TBarItemViewer> TBarXSeparatorItem::CreateViewer(TBarView* view, int groupLevel) {
    return std::make_unique<TBarXSeparatorItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TBarItemViewer> TBarXChevronItem::CreateViewer(TBarView* view, int groupLevel) {
    return std::make_unique<TBarXChevronItemViewer>(view, this, groupLevel);
}

std::unique_ptr<TBarPopupWindow> TBarXChevronItem::NewPopupWindow(TBarView* parentView,
                                                                  TBarCustomItem* viewItem,
                                                                  bool customizing) {
    return std::make_unique<TBarXChevronPopupWindow>(nullptr, parentView, viewItem, customizing);
}

bool TBarXChevronItem::PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    return ThemedPopupPosition(parent, p, false);
}

}  // namespace toolbar
