#pragma once

// The items themed menus, tool bars and popup menus are made of: per-item
// font settings, layout and minimum size, measured and painted by themed
// viewers through the current theme; the themed submenu, separator and
// chevron. Their popups join the item they drop from when the theme says
// so.

#include <memory>

#include "controls/toolbar/docks/toolbar_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/toolbar/popups/barpopupwindow_win.h"
#include "controls/toolbar/themed/fontsettings.h"
#include "controls/toolbar/themed/themeditems.h"
#include "gui/graphics.h"

namespace toolbar {

// A rectangle and a point as handler parameters.
struct TBarEventRect : gui::TRect {
    static const runtime::TTypeInfo& StaticTypeInfo();
};
struct TBarEventPoint : gui::TPoint {
    static const runtime::TTypeInfo& StaticTypeInfo();
};

// Viewer is the TBarXItemViewer measuring or painting; StateFlags as
// StateFlagsOf gives them (1 disabled, 2 hot, 4 pushed, 8 checked).
RUNTIME_EVENT_TYPE(TAdjustFontEvent, "Item, Viewer, Font, StateFlags", runtime::TObject*,
                   runtime::TObject*, gui::TFont*, int);
RUNTIME_EVENT_TYPE(TDrawImageEvent, "Item, Viewer, Canvas, ImageRect, ImageOffset, StateFlags",
                   runtime::TObject*, runtime::TObject*, gui::TCanvas*, const TBarEventRect&,
                   const TBarEventPoint&, int);

// Placement of the popups of themed items, chevrons and root items: joined
// to the parent item while the current theme's Boolean metric 1 holds,
// else the plain placement. With playSound the joined popup plays its
// sound.
bool ThemedPopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p, bool playSound);

class TBarXCustomItem : public TBarCustomItem, public IBarPopupOwner {
    RUNTIME_CLASS(TBarXCustomItem)

  public:
    explicit TBarXCustomItem(runtime::TComponent* owner);
    ~TBarXCustomItem() override;

    TFontSettings* FontSettings() const { return fontSettings_.get(); }
    void SetFontSettings(const TFontSettings* value) { fontSettings_->Assign(value); }
    bool AlwaysSelectFirst() const { return alwaysSelectFirst_; }
    void SetAlwaysSelectFirst(bool value) { alwaysSelectFirst_ = value; }
    TBarXItemLayout Layout() const { return layout_; }
    void SetLayout(TBarXItemLayout value);
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int value);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    bool Stretch() const { return HasItemStyle(styleStretch); }
    void SetStretch(bool value);
    // The submenu shows as a tool box.
    bool ToolBoxPopup() const { return toolBoxPopup_; }
    void SetToolBoxPopup(bool value) { toolBoxPopup_ = value; }

    TAdjustFontEvent OnAdjustFont;
    TDrawImageEvent OnDrawImage;

    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel) override;
    bool PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) override;
    bool PopupSelectsFirst() const override { return alwaysSelectFirst_; }
    // Its popups are themed popup windows.
    std::unique_ptr<TBarPopupWindow> NewPopupWindow(TBarView* parentView, TBarCustomItem* viewItem,
                                                    bool customizing) override;

  private:
    std::unique_ptr<TFontSettings> fontSettings_;
    bool alwaysSelectFirst_ = false;
    TBarXItemLayout layout_ = barxlAuto;
    int minHeight_ = 0;
    int minWidth_ = 0;
    bool toolBoxPopup_ = false;
};

class TBarXItem : public TBarXCustomItem {
    RUNTIME_CLASS(TBarXItem)

  public:
    using TBarXCustomItem::TBarXCustomItem;
};

class TBarXSubmenuItem : public TBarXItem {
    RUNTIME_CLASS(TBarXSubmenuItem)

  public:
    explicit TBarXSubmenuItem(runtime::TComponent* owner);
    // The item is a split button: its arrow opens the submenu.
    bool DropdownCombo() const { return HasItemStyle(styleSplitButton); }
    void SetDropdownCombo(bool value);
};

class TBarXSeparatorItem : public TBarSeparatorItem {
    RUNTIME_CLASS(TBarXSeparatorItem)

  public:
    using TBarSeparatorItem::TBarSeparatorItem;
    // -1: the theme's size.
    int Size() const { return size_; }
    void SetSize(int value);
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel) override;

  private:
    int size_ = -1;
};

class TBarXChevronItem : public TBarChevronItem, public IBarPopupOwner {
    RUNTIME_CLASS(TBarXChevronItem)

  public:
    using TBarChevronItem::TBarChevronItem;
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel) override;
    bool PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) override;
    // Its list is a themed chevron popup.
    std::unique_ptr<TBarPopupWindow> NewPopupWindow(TBarView* parentView, TBarCustomItem* viewItem,
                                                    bool customizing) override;
};

// The themed item classes for layouts.
void RegisterThemedItemClasses();

}  // namespace toolbar
