#pragma once

// The item tree behind every menu and toolbar: TBarCustomItem holds a
// caption, hint, image, shortcut, options and its children; views listen
// to it and follow every change (the notices below). An item reaches its
// action and its image lists through two small interfaces, IBarActionLink
// and IBarImageList, which the Windows half implements over the class
// library's actions and image lists, and tests implement with fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/toolbar/items/barcommon.h"
#include "controls/toolbar/items/barpopupplace.h"
#include "controls/toolbar/items/deferredclick.h"
#include "runtime/component.h"
#include "runtime/events.h"

namespace toolbar {

class TBarCustomItem;
class TBarItemViewer;
class TBarView;

RUNTIME_ENUM(TBarItemOption, tboDefault, tboDropdownArrow, tboImageAboveCaption,
             tboLongHintInMenuOnly, tboNoAutoHint, tboNoRotation, tboSameWidth, tboShowHint,
             tboToolbarStyle, tboToolbarSize)
RUNTIME_SET(TBarItemOptions, TBarItemOption)
RUNTIME_ENUM(TBarItemDisplayMode, nbdmDefault, nbdmTextOnly, nbdmTextOnlyInMenus, nbdmImageAndText)

using TBarShortCut = uint16_t;

// Item style flags (bits of a 16-bit set).
using TBarItemStyle = uint16_t;
inline constexpr TBarItemStyle styleSubmenu = 1 << 0;
inline constexpr TBarItemStyle styleSelectable = 1 << 1;
inline constexpr TBarItemStyle styleSeparator = 1 << 2;
inline constexpr TBarItemStyle styleInlineGroup = 1 << 3;
inline constexpr TBarItemStyle stylePassClicks = 1 << 4;
inline constexpr TBarItemStyle styleSplitButton = 1 << 5;
inline constexpr TBarItemStyle styleNoAutoOpen = 1 << 6;
inline constexpr TBarItemStyle styleKeepSeparatorInLine = 1 << 8;
inline constexpr TBarItemStyle styleRightAlign = 1 << 9;
inline constexpr TBarItemStyle styleNotFirstSelected = 1 << 10;
inline constexpr TBarItemStyle styleRepaintOnSelection = 1 << 11;
inline constexpr TBarItemStyle styleRepaintOnHover = 1 << 12;
inline constexpr TBarItemStyle styleStretch = 1 << 13;

enum TBarItemChangedKind {
    ickBeginUpdate,
    ickEndUpdate,
    ickInserted,
    ickDeleting,
    ickRepaint,
    ickRepaintAndResize,
    ickRecreateViewers,
    ickSubitemsChanged,
    ickSubMenuImagesChanged,
    ickNameChanged,
};

struct TBarItemChange {
    TBarCustomItem* Ancestor;  // the item whose children changed (an inline group relays)
    bool Relayed;              // Ancestor is not the broadcasting item
    TBarCustomItem* Item;
    int Index;
    TBarItemChangedKind Kind;
};

// A listener: the same (Data, Code) pair names the same listener, as a
// method pointer would.
struct TBarItemListener {
    const void* Data = nullptr;
    int Code = 0;
    std::function<void(const TBarItemChange&)> Proc;
};

// Same code and same data: the same listener.
inline bool SameMethod(const TBarItemListener& a, const TBarItemListener& b) {
    return a.Data == b.Data && a.Code == b.Code;
}

// ---- action link ------------------------------------------------------------------

enum TBarLinkedProperty {
    lpAutoCheck,
    lpCaption,
    lpChecked,
    lpEnabled,
    lpHelpContext,
    lpHint,
    lpImageIndex,
    lpShortCut,
    lpVisible,
    lpOnExecute,
};

// An action's values as an item sees them (texts in wide).
struct TBarActionValues {
    bool AutoCheck = false;
    std::u16string Caption;
    bool Checked = false;
    bool Enabled = true;
    int32_t HelpContext = 0;
    std::u16string Hint;
    int32_t ImageIndex = -1;
    TBarShortCut ShortCut = 0;
    bool Visible = true;
    runtime::TNotifyEvent OnExecute;
};

// What an item needs of its action. The Windows half implements it over
// the class library's action links.
class IBarActionLink {
  public:
    virtual ~IBarActionLink() = default;
    virtual runtime::TComponent* LinkedAction() const = 0;
    // Whether the action is a custom action (one with values).
    virtual bool HasValues() const = 0;
    virtual TBarActionValues Values() const = 0;
    // Whether the base link reports the property as linked.
    virtual bool BaseLinked(TBarLinkedProperty property) const = 0;
    // Whether handler is the action's own OnExecute.
    virtual bool IsOnExecute(const runtime::TNotifyEvent& handler) const = 0;
    virtual bool ExecuteAction(runtime::TComponent* target) = 0;
    // The action's OnUpdate runs; changed values reach the item.
    virtual void UpdateAction() = 0;
    // The action's hint hook: it may change the hint; false empties it.
    virtual bool HintHook(std::u16string& hint) = 0;
};

// ---- image lists ------------------------------------------------------------------

class TBarImageChangeLink;
class TBarPaintContext;

// What an item needs of an image list.
class IBarImageList {
  public:
    virtual ~IBarImageList() = default;
    // The component, for removal notices; nullptr when there is none.
    virtual runtime::TComponent* Component() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void RegisterChanges(TBarImageChangeLink* link) = 0;
    virtual void UnRegisterChanges(TBarImageChangeLink* link) = 0;
    // Draws an image (the Windows half; nothing natively).
    virtual void Draw(TBarPaintContext& context, int x, int y, int index, bool enabled) = 0;
};

// A change link that remembers the list's size, so a change tells whether
// the image size changed.
class TBarImageChangeLink {
  public:
    IBarImageList* Sender = nullptr;
    int LastWidth = 0;
    int LastHeight = 0;
    std::function<void(TBarImageChangeLink&)> OnChange;
    void Change() {
        if (OnChange) OnChange(*this);
    }
};

// Toolbars and popup menus hold a root item for the items a layout places
// in them.
class IRootItemProvider {
  public:
    virtual ~IRootItemProvider() = default;
    virtual TBarCustomItem* GetRootItem() = 0;
};

RUNTIME_EVENT_TYPE(TBarPopupEvent, "Sender, FromLink", TBarCustomItem*, bool);
// Viewer is the TBarItemViewer gaining or losing the selection.
RUNTIME_EVENT_TYPE(TBarSelectEvent, "Sender, Viewer, Selecting", TBarCustomItem*, runtime::TObject*,
                   bool);

class TBarCustomItem : public runtime::TComponent, public IBarDeferredTarget {
    RUNTIME_CLASS(TBarCustomItem)

  public:
    explicit TBarCustomItem(runtime::TComponent* owner);
    ~TBarCustomItem() override;

    // ---- properties ------------------------------------------------------------
    runtime::TComponent* Action() const;
    void SetAction(runtime::TComponent* action);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    TBarItemDisplayMode DisplayMode() const { return displayMode_; }
    void SetDisplayMode(TBarItemDisplayMode value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TBarItemOptions EffectiveOptions() const { return effectiveOptions_; }
    int32_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int32_t value);
    int32_t HelpContext() const { return helpContext_; }
    void SetHelpContext(int32_t value) { helpContext_ = value; }
    const std::u16string& Hint() const { return hint_; }
    void SetHint(const std::u16string& value) { hint_ = value; }
    int32_t ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t value);
    IBarImageList* Images() const { return images_.List; }
    void SetImages(IBarImageList* value);
    IBarImageList* SubMenuImages() const { return subMenuImages_.List; }
    void SetSubMenuImages(IBarImageList* value);
    // The published forms: the image list components (a layout names
    // them), seen through IBarImageListFor.
    runtime::TComponent* ImagesComponent() const { return images_.Component; }
    void SetImagesComponent(runtime::TComponent* value);
    runtime::TComponent* SubMenuImagesComponent() const { return subMenuImages_.Component; }
    void SetSubMenuImagesComponent(runtime::TComponent* value);
    bool InheritOptions() const { return inheritOptions_; }
    void SetInheritOptions(bool value);
    TBarItemOptions MaskOptions() const { return maskOptions_; }
    void SetMaskOptions(TBarItemOptions value);
    TBarItemOptions Options() const { return options_; }
    void SetOptions(TBarItemOptions value);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool value);
    TBarShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TBarShortCut value) { shortCut_ = value; }
    TBarCustomItem* LinkSubitems() const { return linkSubitems_; }
    void SetLinkSubitems(TBarCustomItem* value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);

    runtime::TNotifyEvent OnClick;
    TBarPopupEvent OnPopup;
    TBarSelectEvent OnSelect;

    TBarItemStyle ItemStyle() const { return itemStyle_; }
    void SetItemStyle(TBarItemStyle style) { itemStyle_ = style; }
    bool HasItemStyle(TBarItemStyle style) const { return (itemStyle_ & style) != 0; }

    // ---- children ---------------------------------------------------------------
    TBarCustomItem* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    // EBarItemError "Toolbar item index out of range".
    TBarCustomItem* Items(int index) const;
    int IndexOf(const TBarCustomItem* item) const;
    // EBarItemError "Toolbar item already inserted" for an item with a
    // parent, the range error unless 0 <= index <= Count.
    void Insert(int index, TBarCustomItem* item);
    void Add(TBarCustomItem* item) { Insert(Count(), item); }
    // Takes the child out of the tree (it is not freed).
    void Delete(int index);
    void Remove(TBarCustomItem* item);
    void Move(int curIndex, int newIndex);
    // The toolbar or popup menu whose root item this is.
    runtime::TComponent* ParentComponent() const { return parentComponent_; }
    void SetParentComponentOfRoot(runtime::TComponent* component) { parentComponent_ = component; }

    // ---- notices -----------------------------------------------------------------
    void RegisterListener(const TBarItemListener& listener);
    void UnregisterListener(const void* data, int code);
    void NotifyListeners(TBarItemChangedKind kind, int index, TBarCustomItem* item);

    // ---- behaviour ---------------------------------------------------------------
    virtual void NotifyChanged(bool needResize);
    virtual void NotifyPopup(TBarCustomItem* sender, bool fromLink);
    virtual void EnabledChanged();
    virtual bool NeedsViewerRecreated(const TBarItemViewer& viewer) const;
    // The viewer of this item in a view (barviewer.cpp).
    virtual std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel);
    // The tool bar view a chevron item's popup mirrors; nullptr for others.
    virtual TBarView* ChevronParentViewOf() const { return nullptr; }
    // Where this item's popup window goes (ShowPopup asks): the plain
    // placement unless a class joins its popups to the item; true when the
    // popup opens to the left of its parent as a submenu.
    virtual bool PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p);
    // Whether the popup selects its first item whatever its opener asked.
    virtual bool PopupSelectsFirst() const { return false; }
    virtual void Click();
    virtual void InitiateActionUpdate();
    void UncheckGroupSiblings();
    void RecomputeEffectiveOptions();
    // The text after the caption's first Tab, else the shortcut's text.
    std::u16string ShortCutDisplayText() const;
    // The item under this one whose ShortCut is shortCut (following
    // LinkSubitems, each item visited once, at most 25 levels); topChild is
    // the child of this item through which it was reached (nullptr when the
    // result is a direct child).
    TBarCustomItem* FindShortCutItem(TBarShortCut shortCut, TBarCustomItem*& topChild);
    // Runs the popup handlers on the way to the item with that shortcut and
    // clicks it; false when there is none, or it is disabled or hidden.
    bool RunShortCut(TBarShortCut shortCut);
    // Item's LinkSubitems when set, else item.
    static TBarCustomItem* SubitemSource(TBarCustomItem* item);
    // Whether the action link links the property (the base link reports it
    // and the action's value equals this item's).
    bool IsActionLinked(TBarLinkedProperty property) const;
    // The action's value changes to `values`: the property follows it when
    // linked.
    void ActionValueChanging(TBarLinkedProperty property, const TBarActionValues& values);
    // The action changed: take its values.
    void ActionChanged();
    IBarActionLink* ActionLink() const { return actionLink_.get(); }

    // ---- streaming -----------------------------------------------------------------
    void DefineProperties(runtime::TFiler& filer) override;
    void GetChildren(const runtime::TGetChildProc& proc, runtime::TComponent* root) override;
    bool HasParent() const override { return true; }
    runtime::TComponent* GetParentComponent() const override;
    void SetParentComponent(runtime::TComponent* parent) override;
    void Loaded() override;

    void DeferredClick(bool execute) override;

  protected:
    // The link for an action; nullptr when this kind of action cannot be
    // linked.
    virtual std::unique_ptr<IBarActionLink> CreateActionLink(runtime::TComponent* action);
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;
    virtual void TakeActionValues(bool checkDefaults);
    // Views showing the parent's children hear of the new name.
    void NameChanged() override;

  private:
    void NotifyListenersFrom(TBarCustomItem* ancestor, int depth, TBarItemChangedKind kind,
                             int index, TBarCustomItem* item);
    void Broadcast(const TBarItemChange& change);
    void RelayUp(TBarCustomItem* ancestor, int depth, TBarItemChangedKind kind, int index,
                 TBarCustomItem* item);
    // An image list as the item holds it. The component is kept apart:
    // a list being destroyed is no longer asked for it.
    struct TItemImages {
        IBarImageList* List = nullptr;
        runtime::TComponent* Component = nullptr;
        std::unique_ptr<IBarImageList> Adapter;  // when the item made one
        std::unique_ptr<TBarImageChangeLink> Link;
    };
    void SetImageList(TItemImages& images, IBarImageList* value, bool subMenu);
    void SetImageListComponent(TItemImages& images, runtime::TComponent* value, bool subMenu);
    void ForgetImageList(TItemImages& images, bool subMenu);
    void ImageListChanged(TBarImageChangeLink& link);
    TBarCustomItem* FindShortCutIn(TBarCustomItem* item, TBarShortCut shortCut, int level,
                                   std::vector<TBarCustomItem*>& visited, bool& abort);
    bool IsDesigning() const;
    bool IsLoading() const;
    bool IsAutoCheckStored() const;
    bool IsCheckedStored() const;
    bool IsEnabledStored() const;
    bool IsHelpContextStored() const;
    bool IsImageIndexStored() const;
    bool IsShortCutStored() const;
    bool IsVisibleStored() const;
    bool IsOnClickStored() const;

    struct ListenerEntry {
        TBarItemListener Listener;
        int Uses = 0;
    };

    std::unique_ptr<IBarActionLink> actionLink_;
    bool autoCheck_ = false;
    std::u16string caption_;
    bool checked_ = false;
    TBarItemDisplayMode displayMode_ = nbdmDefault;
    bool enabled_ = true;
    TBarItemOptions effectiveOptions_;
    int32_t groupIndex_ = 0;
    int32_t helpContext_ = 0;
    std::u16string hint_;
    int32_t imageIndex_ = -1;
    TItemImages images_;
    std::vector<TBarCustomItem*> children_;
    TBarItemStyle itemStyle_;
    TLazyList<TBarCustomItem*> linkParents_;
    TBarItemOptions maskOptions_;
    TBarItemOptions options_;
    bool inheritOptions_ = true;
    std::unique_ptr<std::vector<ListenerEntry>> listeners_;
    TBarCustomItem* parent_ = nullptr;
    runtime::TComponent* parentComponent_ = nullptr;
    bool radioItem_ = false;
    TBarShortCut shortCut_ = 0;
    TItemImages subMenuImages_;
    TBarCustomItem* linkSubitems_ = nullptr;
    bool visible_ = true;
};

class TBarRootItem : public TBarCustomItem {
    RUNTIME_CLASS(TBarRootItem)

  public:
    explicit TBarRootItem(runtime::TComponent* owner) : TBarCustomItem(owner) {}
};

class TBarSeparatorItem : public TBarCustomItem {
    RUNTIME_CLASS(TBarSeparatorItem)

  public:
    explicit TBarSeparatorItem(runtime::TComponent* owner);
    bool Blank() const { return blank_; }
    void SetBlank(bool value);
    std::unique_ptr<TBarItemViewer> CreateViewer(TBarView* view, int groupLevel) override;

  private:
    bool blank_ = false;
};

// An item that shows a control in its place. The control lives in the
// Windows half; here it is the component the item refers to. The item
// frees its control with itself, unless told not to or the control comes
// from an ancestor form.
class TBarControlItem : public TBarCustomItem {
    RUNTIME_CLASS(TBarControlItem)

  public:
    explicit TBarControlItem(runtime::TComponent* owner);
    TBarControlItem(runtime::TComponent* owner, runtime::TComponent* control);
    ~TBarControlItem() override;
    runtime::TComponent* Control() const { return control_; }
    void SetControl(runtime::TComponent* value);
    // Set by a toolbar when the control leaves it.
    bool DontFreeControl() const { return dontFreeControl_; }
    void SetDontFreeControl(bool value) { dontFreeControl_ = value; }

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;

  private:
    runtime::TComponent* control_ = nullptr;
    bool dontFreeControl_ = false;
};

// An image list component as items see it: the component itself when it
// implements IBarImageList (nullptr is kept as none), else an adapter the
// caller owns; nullptr when the component is no image list. On Windows the
// class library's image lists are adapted (baractions_win.cpp).
std::unique_ptr<IBarImageList> AdaptBarImageList(runtime::TComponent* component);

// The shortcut's text as menus show it (barcommon_win.cpp on Windows).
std::u16string BarShortCutText(TBarShortCut shortCut);

// Registers the item classes by name (streams create them).
void RegisterBarItemClasses();

}  // namespace toolbar
