/*
 * Maintains the item tree of the toolbar library: each TBarCustomItem keeps its children and
 * parent, refuses loops, and tells registered listeners of inserts, deletes and changes. Notices
 * are relayed upward through inline groups and through items that take their subitems from this
 * one. Options flow down the tree: an item's effective options are its parent's (without
 * tboDefault), minus its mask, plus its own, recomputed into inheriting children. An action link
 * can supply caption, checked state, enabled state and other values, and the Stored predicates
 * keep linked values out of streams. Shortcut search and RunShortCut walk the linked tree with a
 * level limit and a visited list; separator and control items only change the default style, and a
 * control item may delete its control.
 */
#include "controls/toolbar/items/baritem.h"

#include <algorithm>
#include <utility>

#include "runtime/objectstream.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// How deeply inline groups relay their notices upward.
constexpr int kMaxRelayDepth = 10;
// How many levels (links followed and subtrees entered) a shortcut search
// goes down.
constexpr int kMaxShortCutLevels = 25;

// Separator and control items clear some of these bits in their constructors.
constexpr TBarItemStyle kDefaultItemStyle =
    styleSelectable | styleRepaintOnSelection | styleRepaintOnHover;

// Options whose change alters how the item is measured or drawn.
const TBarItemOptions kResizingOptions{tboDefault,    tboDropdownArrow, tboImageAboveCaption,
                                       tboNoRotation, tboSameWidth,     tboToolbarStyle,
                                       tboToolbarSize};

// Whether item is ancestor or item itself; inserting ancestor under item
// would close a loop that no walk up or down the tree, nor the destructor,
// ever leaves.
bool IsSelfOrAncestorOf(const TBarCustomItem* ancestor, const TBarCustomItem* item) {
    // Walks parent pointers from item up to the root, including item itself; the walk ends because
    // Insert and SetParentComponent refuse to close a loop.
    for (; item != nullptr; item = item->Parent())
        if (item == ancestor) return true;
    return false;
}

// tboToolbarSize means nothing without tboToolbarStyle, so {tboToolbarSize} alone becomes the
// empty set; applied both to an item's own options and to the effective result.
TBarItemOptions WithoutLoneToolbarSize(TBarItemOptions options) {
    if (!options.Contains(tboToolbarStyle)) options.Exclude(tboToolbarSize);
    return options;
}

}  // namespace

// The Stored predicates leave out values that an action link supplies again on load.
RUNTIME_BEGIN_CLASS(TBarCustomItem, runtime::TComponent)
RUNTIME_PROPERTY(Action, Action, SetAction);
RUNTIME_PROPERTY(AutoCheck, AutoCheck, SetAutoCheck)
    .Default(false)
    .Stored(&TBarCustomItem::IsAutoCheckStored);
// Caption and Hint are streamed by DefineProperties as wide string values instead, and only when
// they are not action-linked.
RUNTIME_PROPERTY(Caption, Caption, SetCaption).Stored(false);
RUNTIME_PROPERTY(Checked, Checked, SetChecked)
    .Default(false)
    .Stored(&TBarCustomItem::IsCheckedStored);
RUNTIME_PROPERTY(DisplayMode, DisplayMode, SetDisplayMode).Default(nbdmDefault);
RUNTIME_PROPERTY(Enabled, Enabled, SetEnabled)
    .Default(true)
    .Stored(&TBarCustomItem::IsEnabledStored);
RUNTIME_PROPERTY(GroupIndex, GroupIndex, SetGroupIndex).Default(0);
RUNTIME_PROPERTY(HelpContext, HelpContext, SetHelpContext)
    .Default(0)
    .Stored(&TBarCustomItem::IsHelpContextStored);
RUNTIME_PROPERTY(Hint, Hint, SetHint).Stored(false);
RUNTIME_PROPERTY(ImageIndex, ImageIndex, SetImageIndex)
    .Default(-1)
    .Stored(&TBarCustomItem::IsImageIndexStored);
RUNTIME_PROPERTY(Images, ImagesComponent, SetImagesComponent);
RUNTIME_PROPERTY(InheritOptions, InheritOptions, SetInheritOptions).Default(true);
RUNTIME_PROPERTY(LinkSubitems, LinkSubitems, SetLinkSubitems);
RUNTIME_PROPERTY(MaskOptions, MaskOptions, SetMaskOptions);
RUNTIME_PROPERTY(Options, Options, SetOptions);
RUNTIME_PROPERTY(RadioItem, RadioItem, SetRadioItem).Default(false);
RUNTIME_PROPERTY(ShortCut, ShortCut, SetShortCut)
    .Default(0)
    .Stored(&TBarCustomItem::IsShortCutStored);
RUNTIME_PROPERTY(SubMenuImages, SubMenuImagesComponent, SetSubMenuImagesComponent);
RUNTIME_PROPERTY(Visible, Visible, SetVisible)
    .Default(true)
    .Stored(&TBarCustomItem::IsVisibleStored);
RUNTIME_FIELD(OnClick).Stored(&TBarCustomItem::IsOnClickStored);
RUNTIME_FIELD(OnPopup);
RUNTIME_FIELD(OnSelect);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarRootItem, TBarCustomItem)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarSeparatorItem, TBarCustomItem)
RUNTIME_PROPERTY(Blank, Blank, SetBlank).Default(false);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TBarControlItem, TBarCustomItem)
RUNTIME_PROPERTY(Control, Control, SetControl);
RUNTIME_END_CLASS

void RegisterBarItemClasses() {
    runtime::RegisterClassInfo<TBarCustomItem>();
    runtime::RegisterClassInfo<TBarRootItem>();
    runtime::RegisterClassInfo<TBarSeparatorItem>();
    runtime::RegisterClassInfo<TBarControlItem>();
}

// The namespace qualification is needed: inside the member, the unqualified name would call this
// member again.
bool TBarCustomItem::PopupPosition(const TBarPopupParent& parent, TBarPopupPlacement& p) {
    return toolbar::PopupPosition(parent, p);
}

// ---- construction ----------------------------------------------------------------------

TBarCustomItem::TBarCustomItem(runtime::TComponent* owner)
    : runtime::TComponent(owner), itemStyle_(kDefaultItemStyle) {
    // Paired with ReleaseLiveObject as the destructor's last step.
    AddLiveObject();
}

TBarCustomItem::~TBarCustomItem() {
    // Pending deferred clicks are cancelled first, so none fires on an item that is being torn
    // down.
    CancelDeferredClicks(this);
    try {
        while (!children_.empty()) delete children_.back();
        if (parent_ != nullptr) parent_->Remove(this);
    } catch (...) {
        // A listener failing now cannot stop the destruction.
    }
    if (linkSubitems_ != nullptr) ListRemoveAndFree(linkSubitems_->linkParents_, this);
    // Every item that takes its subitems from this one has its pointer cleared, so none is left
    // pointing at a destroyed source.
    if (linkParents_) {
        const std::vector<TBarCustomItem*> parents = *linkParents_;
        for (TBarCustomItem* p : parents) p->linkSubitems_ = nullptr;
    }
    actionLink_.reset();
    // Only image lists still held and with a registered link are unregistered; ForgetImageList has
    // already cleared a list that was destroyed first.
    for (TItemImages* images : {&images_, &subMenuImages_})
        if (images->List != nullptr && images->Link)
            images->List->UnRegisterChanges(images->Link.get());
    ReleaseLiveObject();
}

bool TBarCustomItem::IsDesigning() const {
    return ComponentState().Contains(runtime::csDesigning);
}

bool TBarCustomItem::IsLoading() const {
    return ComponentState().Contains(runtime::csLoading);
}

// ---- children ----------------------------------------------------------------------------

TBarCustomItem* TBarCustomItem::Items(int index) const {
    if (index < 0 || index >= Count()) RaiseBarItemError(SBarItemIndexOutOfRange);
    return children_[static_cast<size_t>(index)];
}

int TBarCustomItem::IndexOf(const TBarCustomItem* item) const {
    const auto it = std::find(children_.begin(), children_.end(), item);
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void TBarCustomItem::Insert(int index, TBarCustomItem* item) {
    // Refuses an item that already has a parent, and one that is this item or one of its
    // ancestors, before anything changes.
    if (item->parent_ != nullptr || IsSelfOrAncestorOf(item, this))
        RaiseBarItemError(SBarItemAlreadyInserted);
    // index may equal Count(), which appends.
    if (index < 0 || index > Count()) RaiseBarItemError(SBarItemIndexOutOfRange);
    children_.insert(children_.begin() + index, item);
    // The child is in place before any notice, so listeners see it at index and its options can be
    // inherited from the new parent.
    item->parent_ = this;
    NotifyListeners(ickBeginUpdate, -1, nullptr);
    try {
        NotifyListeners(ickInserted, index, item);
        item->RecomputeEffectiveOptions();
    } catch (...) {
        // The end-update notice is sent before the exception moves on, so listeners' update
        // brackets stay balanced.
        NotifyListeners(ickEndUpdate, -1, nullptr);
        throw;
    }
    NotifyListeners(ickEndUpdate, -1, nullptr);
}

void TBarCustomItem::Delete(int index) {
    if (index < 0 || index >= Count()) RaiseBarItemError(SBarItemIndexOutOfRange);
    TBarCustomItem* child = children_[static_cast<size_t>(index)];
    // The notice goes out while the child still sits at index, so listeners can still find it
    // there.
    NotifyListeners(ickDeleting, index, child);
    // A listener may have moved things; find the child again.
    const int at = IndexOf(child);
    if (at < 0) return;
    child->parent_ = nullptr;
    // The child is only unlinked from the tree, not destroyed.
    children_.erase(children_.begin() + at);
}

void TBarCustomItem::Remove(TBarCustomItem* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
}

void TBarCustomItem::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    // newIndex is checked against the count before the removal; since Delete shortens the list by
    // one, newIndex = Count()-1 lands last. Example: with 3 children, Move(0, 2) deletes index 0
    // and inserts at 2, which appends.
    if (newIndex < 0 || newIndex >= Count()) RaiseBarItemError(SBarItemIndexOutOfRange);
    // Items raises for a curIndex out of range.
    TBarCustomItem* item = Items(curIndex);
    // The delete and insert are bracketed as one update, with Insert's own bracket nested inside.
    NotifyListeners(ickBeginUpdate, -1, nullptr);
    try {
        Delete(curIndex);
        Insert(newIndex, item);
    } catch (...) {
        NotifyListeners(ickEndUpdate, -1, nullptr);
        throw;
    }
    NotifyListeners(ickEndUpdate, -1, nullptr);
}

// ---- notices -----------------------------------------------------------------------------

void TBarCustomItem::RegisterListener(const TBarItemListener& listener) {
    // Registering a method already present only raises its use count, so it needs as many
    // unregisters as registers.
    if (!listeners_) listeners_ = std::make_unique<std::vector<ListenerEntry>>();
    for (ListenerEntry& entry : *listeners_) {
        if (SameMethod(entry.Listener, listener)) {
            ++entry.Uses;
            return;
        }
    }
    listeners_->push_back({listener, 1});
}

// Matches through SameMethod against an entry built from data and code; only the first match loses
// one use, and an entry is removed when its count reaches zero.
void TBarCustomItem::UnregisterListener(const void* data, int code) {
    if (!listeners_) return;
    auto& list = *listeners_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!SameMethod(list[i].Listener, {data, code, nullptr})) continue;
        if (--list[i].Uses == 0) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // The list is freed when it becomes empty, which Broadcast relies on checking.
    if (list.empty()) listeners_.reset();
}

void TBarCustomItem::NotifyListeners(TBarItemChangedKind kind, int index, TBarCustomItem* item) {
    // A notice starts here at depth 0 with this item as its ancestor.
    NotifyListenersFrom(this, 0, kind, index, item);
}

void TBarCustomItem::RelayUp(TBarCustomItem* ancestor, int depth, TBarItemChangedKind kind,
                             int index, TBarCustomItem* item) {
    // Only an inline group with a parent passes notices upward; the parent broadcasts them with
    // the original ancestor and one more level of depth.
    if ((itemStyle_ & styleInlineGroup) == 0 || parent_ == nullptr) return;
    parent_->NotifyListenersFrom(ancestor, depth + 1, kind, index, item);
}

void TBarCustomItem::NotifyListenersFrom(TBarCustomItem* ancestor, int depth,
                                         TBarItemChangedKind kind, int index,
                                         TBarCustomItem* item) {
    // Relaying happens at depths 0 to 10, so a notice climbs at most 11 levels; past that it is
    // only broadcast locally, which bounds loops through inline groups and link parents.
    if (depth <= kMaxRelayDepth) {
        RelayUp(ancestor == this ? this : ancestor, depth, kind, index, item);
        // Each item taking its subitems from this one relays the notice through its own RelayUp,
        // so only inline groups among them reach their parents. When the notice starts here, the
        // linking item itself is named as the ancestor; the own parent is skipped as it was
        // already reached.
        if (linkParents_) {
            const std::vector<TBarCustomItem*> parents = *linkParents_;
            for (TBarCustomItem* p : parents)
                if (p != parent_)
                    p->RelayUp(ancestor == this ? p : ancestor, depth, kind, index, item);
        }
    }
    // The second field is true when the notice was relayed from another item.
    Broadcast({ancestor, ancestor != this, item, index, kind});
}

void TBarCustomItem::Broadcast(const TBarItemChange& change) {
    // The list is read again after every call: a listener may unregister
    // itself or another one, and the last one leaving frees the list.
    size_t i = 0;
    // The index advances only when the same listener still sits at i. When the called listener
    // unregistered itself, the next one slides into i and is called next, and listeners added
    // during the pass are also called.
    while (listeners_ && i < listeners_->size()) {
        const TBarItemListener listener = (*listeners_)[i].Listener;
        listener.Proc(change);
        if (listeners_ && i < listeners_->size() && SameMethod((*listeners_)[i].Listener, listener))
            ++i;
    }
}

void TBarCustomItem::NameChanged() {
    // A parentless item has no one to tell; the parent's listeners get this item as the subject.
    if (parent_ != nullptr) parent_->NotifyListeners(ickNameChanged, -1, this);
}

void TBarCustomItem::NotifyChanged(bool needResize) {
    if (parent_ != nullptr)
        parent_->NotifyListeners(needResize ? ickRepaintAndResize : ickRepaint, -1, this);
}

// ---- simple properties -------------------------------------------------------------------

void TBarCustomItem::SetCaption(const std::u16string& value) {
    if (caption_ == value) return;
    caption_ = value;
    NotifyChanged(true);
}

void TBarCustomItem::SetChecked(bool value) {
    if (checked_ == value) return;
    checked_ = value;
    NotifyChanged(false);
    // Siblings are unchecked after the notice; their SetChecked(false) does not uncheck further.
    if (value) UncheckGroupSiblings();
}

void TBarCustomItem::SetDisplayMode(TBarItemDisplayMode value) {
    if (displayMode_ == value) return;
    displayMode_ = value;
    NotifyChanged(true);
}

void TBarCustomItem::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    EnabledChanged();
}

void TBarCustomItem::EnabledChanged() {
    NotifyChanged(false);
}

void TBarCustomItem::SetGroupIndex(int32_t value) {
    if (groupIndex_ == value) return;
    groupIndex_ = value;
    // A checked item moved into another group unchecks the other checked members of that group.
    if (checked_) UncheckGroupSiblings();
}

void TBarCustomItem::SetImageIndex(int32_t value) {
    if (imageIndex_ == value) return;
    // Resizes only when the item gains or loses an image: 3 to 5 repaints, -1 to 5 resizes.
    const bool resize = (imageIndex_ == -1) != (value == -1);
    imageIndex_ = value;
    NotifyChanged(resize);
}

void TBarCustomItem::SetRadioItem(bool value) {
    if (radioItem_ == value) return;
    radioItem_ = value;
    NotifyChanged(false);
}

void TBarCustomItem::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    NotifyChanged(true);
}

void TBarCustomItem::UncheckGroupSiblings() {
    // Group 0 is no group; the siblings are copied because their notices may let listeners change
    // the parent's list.
    if (groupIndex_ == 0 || parent_ == nullptr) return;
    const std::vector<TBarCustomItem*> siblings = parent_->children_;
    for (TBarCustomItem* sibling : siblings)
        if (sibling != this && sibling->groupIndex_ == groupIndex_) sibling->SetChecked(false);
}

// ---- options -----------------------------------------------------------------------------

void TBarCustomItem::SetInheritOptions(bool value) {
    if (inheritOptions_ == value) return;
    inheritOptions_ = value;
    RecomputeEffectiveOptions();
}

void TBarCustomItem::SetMaskOptions(TBarItemOptions value) {
    if (maskOptions_ == value) return;
    maskOptions_ = value;
    RecomputeEffectiveOptions();
}

void TBarCustomItem::SetOptions(TBarItemOptions value) {
    // Normalised before comparing, so setting {tboToolbarSize} on an item whose options are empty
    // changes nothing.
    value = WithoutLoneToolbarSize(value);
    if (options_ == value) return;
    options_ = value;
    RecomputeEffectiveOptions();
}

void TBarCustomItem::RecomputeEffectiveOptions() {
    TBarItemOptions next;
    // Example: parent effective {tboDefault, tboNoRotation}, mask {tboNoRotation}, own
    // {tboSameWidth}. The inherited set is {tboNoRotation}, the mask removes it, and the result is
    // {tboSameWidth}.
    if (inheritOptions_ && parent_ != nullptr)
        next = parent_->effectiveOptions_ - TBarItemOptions{tboDefault};
    next = WithoutLoneToolbarSize(next - maskOptions_ + options_);
    // An unchanged result stops here, so inheriting children are not revisited.
    if (next == effectiveOptions_) return;
    const TBarItemOptions changed =
        TBarItemOptions::FromMask(next.Mask() ^ effectiveOptions_.Mask());
    effectiveOptions_ = next;
    // Only changes to options that affect measuring or drawing send a notice; other changes are
    // stored silently.
    if (!(changed * kResizingOptions).Empty()) NotifyChanged(true);
    const std::vector<TBarCustomItem*> children = children_;
    for (TBarCustomItem* child : children)
        if (child->inheritOptions_) child->RecomputeEffectiveOptions();
}

// ---- image lists -------------------------------------------------------------------------

void TBarCustomItem::SetImages(IBarImageList* value) {
    SetImageList(images_, value, false);
}

void TBarCustomItem::SetSubMenuImages(IBarImageList* value) {
    SetImageList(subMenuImages_, value, true);
}

void TBarCustomItem::SetImagesComponent(runtime::TComponent* value) {
    SetImageListComponent(images_, value, false);
}

void TBarCustomItem::SetSubMenuImagesComponent(runtime::TComponent* value) {
    SetImageListComponent(subMenuImages_, value, true);
}

void TBarCustomItem::SetImageListComponent(TItemImages& images, runtime::TComponent* value,
                                           bool subMenu) {
    // Setting the component already in use is ignored.
    if (images.List != nullptr && images.Component == value) return;
    IBarImageList* list = dynamic_cast<IBarImageList*>(value);
    std::unique_ptr<IBarImageList> made;
    // A component that is not an IBarImageList is wrapped by AdaptBarImageList, and the wrapper is
    // kept in images.Adapter.
    if (list == nullptr && value != nullptr) {
        made = AdaptBarImageList(value);
        list = made.get();
    }
    // The old adapter lives until the old list has been let go of.
    SetImageList(images, list, subMenu);
    images.Adapter = std::move(made);
}

// The list is being destroyed: it is let go of without being asked
// anything, for what is left of it is no image list any more.
void TBarCustomItem::ForgetImageList(TItemImages& images, bool subMenu) {
    // The link is dropped without UnRegisterChanges, since the list must not be called any more.
    images.List = nullptr;
    images.Component = nullptr;
    images.Link.reset();
    images.Adapter.reset();
    if (subMenu)
        NotifyListeners(ickSubMenuImagesChanged, -1, nullptr);
    else
        NotifyChanged(true);
}

void TBarCustomItem::SetImageList(TItemImages& images, IBarImageList* value, bool subMenu) {
    IBarImageList* old = images.List;
    if (old == value) return;
    // The old list's size is read before it is let go of, to decide whether the item must be
    // resized.
    int oldWidth = 0, oldHeight = 0;
    if (old != nullptr) {
        oldWidth = old->Width();
        oldHeight = old->Height();
        if (images.Link) old->UnRegisterChanges(images.Link.get());
    }
    images.List = value;
    images.Component = value != nullptr ? value->Component() : nullptr;
    if (value == nullptr) {
        images.Link.reset();
    } else {
        auto& link = images.Link;
        // One change link is made per slot and reused for later lists; LastWidth and LastHeight
        // are seeded so ImageListChanged can tell size changes from content changes.
        if (!link) {
            link = std::make_unique<TBarImageChangeLink>();
            link->OnChange = [this](TBarImageChangeLink& l) { ImageListChanged(l); };
        }
        link->Sender = value;
        link->LastWidth = value->Width();
        link->LastHeight = value->Height();
        value->RegisterChanges(link.get());
        // Asks for a removal notice, so Notification can forget the list when its component goes
        // away.
        if (images.Component != nullptr) FreeNotification(images.Component);
    }
    if (subMenu) {
        NotifyListeners(ickSubMenuImagesChanged, -1, nullptr);
    } else {
        // A resize is needed on losing a list, on gaining one, or on a size change; 16x16 replaced
        // by another 16x16 list only repaints.
        const bool resize = (old != nullptr && value == nullptr) ||
                            (value != nullptr && (old == nullptr || value->Width() != oldWidth ||
                                                  value->Height() != oldHeight));
        NotifyChanged(resize);
    }
}

void TBarCustomItem::ImageListChanged(TBarImageChangeLink& link) {
    IBarImageList* list = link.Sender;
    if (list == nullptr) return;
    // The size is compared with the last seen; the sub-menu list sends its own notice whatever
    // changed.
    const bool sizeChanged = list->Width() != link.LastWidth || list->Height() != link.LastHeight;
    link.LastWidth = list->Width();
    link.LastHeight = list->Height();
    if (&link == subMenuImages_.Link.get())
        NotifyListeners(ickSubMenuImagesChanged, -1, nullptr);
    else
        NotifyChanged(sizeChanged);
}

// ---- linked subitems ---------------------------------------------------------------------

void TBarCustomItem::SetLinkSubitems(TBarCustomItem* value) {
    // Linking an item to itself is treated as no link.
    if (value == this) value = nullptr;
    if (linkSubitems_ == value) return;
    // This item moves from the old source's linkParents_ to the new one's, which
    // NotifyListenersFrom walks when relaying.
    if (linkSubitems_ != nullptr) ListRemoveAndFree(linkSubitems_->linkParents_, this);
    linkSubitems_ = value;
    if (value != nullptr) {
        ListAddUnique(value->linkParents_, this);
        // The source's removal reaches Notification, which clears the link.
        FreeNotification(value);
    }
    NotifyListeners(ickSubitemsChanged, -1, nullptr);
}

TBarCustomItem* TBarCustomItem::SubitemSource(TBarCustomItem* item) {
    if (item == nullptr) return nullptr;
    // Follows a single link only, not a chain.
    return item->linkSubitems_ != nullptr ? item->linkSubitems_ : item;
}

// ---- actions -----------------------------------------------------------------------------

runtime::TComponent* TBarCustomItem::Action() const {
    return actionLink_ ? actionLink_->LinkedAction() : nullptr;
}

void TBarCustomItem::SetAction(runtime::TComponent* action) {
    if (action == Action()) return;
    // A null action drops the link and keeps the values already taken.
    if (action == nullptr) {
        actionLink_.reset();
        return;
    }
    actionLink_ = CreateActionLink(action);
    // CreateActionLink may give no link, which leaves the item without an action.
    if (!actionLink_) return;
    // While loading, only properties still at their defaults take the action's values; Loaded
    // repeats this once the stream is read.
    TakeActionValues(IsLoading());
    FreeNotification(action);
}

void TBarCustomItem::ActionChanged() {
    TakeActionValues(false);
}

void TBarCustomItem::TakeActionValues(bool checkDefaults) {
    if (!actionLink_ || !actionLink_->HasValues()) return;
    const TBarActionValues v = actionLink_->Values();
    // With checkDefaults, a value is taken only while the item's own is still the default: not
    // auto-checked, empty caption, unchecked, enabled, help context 0, empty hint, image -1, no
    // shortcut, visible, no OnClick.
    if (!checkDefaults || !autoCheck_) autoCheck_ = v.AutoCheck;
    if (!checkDefaults || caption_.empty()) SetCaption(v.Caption);
    if (!checkDefaults || !checked_) SetChecked(v.Checked);
    if (!checkDefaults || enabled_) SetEnabled(v.Enabled);
    if (!checkDefaults || helpContext_ == 0) helpContext_ = v.HelpContext;
    if (!checkDefaults || hint_.empty()) hint_ = v.Hint;
    if (!checkDefaults || imageIndex_ == -1) SetImageIndex(v.ImageIndex);
    if (!checkDefaults || shortCut_ == 0) shortCut_ = v.ShortCut;
    if (!checkDefaults || visible_) SetVisible(v.Visible);
    if (!checkDefaults || !OnClick) OnClick = v.OnExecute;
}

bool TBarCustomItem::IsActionLinked(TBarLinkedProperty property) const {
    // A property counts as linked only while the link covers it and the item's value still equals
    // the action's. Once it is changed on the item, it is streamed and no longer follows the
    // action.
    if (!actionLink_ || !actionLink_->HasValues() || !actionLink_->BaseLinked(property))
        return false;
    const TBarActionValues v = actionLink_->Values();
    switch (property) {
        case lpAutoCheck:
            return v.AutoCheck == autoCheck_;
        case lpCaption:
            return v.Caption == caption_;
        case lpChecked:
            return v.Checked == checked_;
        case lpEnabled:
            return v.Enabled == enabled_;
        case lpHelpContext:
            return v.HelpContext == helpContext_;
        case lpHint:
            return v.Hint == hint_;
        case lpImageIndex:
            return v.ImageIndex == imageIndex_;
        case lpShortCut:
            return v.ShortCut == shortCut_;
        case lpVisible:
            return v.Visible == visible_;
        case lpOnExecute:
            return actionLink_->IsOnExecute(OnClick);
    }
    return false;
}

void TBarCustomItem::ActionValueChanging(TBarLinkedProperty property, const TBarActionValues& v) {
    // A property is followed only while IsActionLinked reports it, comparing the item with what
    // the link's Values() gives at the time of the call.
    if (!IsActionLinked(property)) return;
    switch (property) {
        case lpAutoCheck:
            autoCheck_ = v.AutoCheck;
            break;
        case lpCaption:
            SetCaption(v.Caption);
            break;
        case lpChecked:
            SetChecked(v.Checked);
            break;
        case lpEnabled:
            SetEnabled(v.Enabled);
            break;
        case lpHelpContext:
            helpContext_ = v.HelpContext;
            break;
        case lpHint:
            hint_ = v.Hint;
            break;
        case lpImageIndex:
            SetImageIndex(v.ImageIndex);
            break;
        case lpShortCut:
            shortCut_ = v.ShortCut;
            break;
        case lpVisible:
            SetVisible(v.Visible);
            break;
        case lpOnExecute:
            OnClick = v.OnExecute;
            break;
    }
}

void TBarCustomItem::InitiateActionUpdate() {
    if (actionLink_) actionLink_->UpdateAction();
}

// ---- clicks ------------------------------------------------------------------------------

void TBarCustomItem::Click() {
    if (!enabled_) return;
    // Auto-check toggles the item unless the action governs the checked state.
    if (autoCheck_ && !IsActionLinked(lpAutoCheck)) SetChecked(!checked_);
    // An own OnClick that differs from the action's handler wins. Otherwise, outside design time,
    // the action is executed, and in any other case OnClick is called.
    if (OnClick && actionLink_ && !actionLink_->IsOnExecute(OnClick)) {
        OnClick(this);
    } else if (!IsDesigning() && actionLink_) {
        actionLink_->ExecuteAction(this);
    } else {
        OnClick(this);
    }
}

void TBarCustomItem::DeferredClick(bool) {
    Click();
}

void TBarCustomItem::NotifyPopup(TBarCustomItem* sender, bool fromLink) {
    OnPopup(sender, fromLink);
    // OnPopup runs first; a split button is not clicked by opening its popup.
    if ((itemStyle_ & styleSplitButton) == 0) Click();
}

bool TBarCustomItem::NeedsViewerRecreated(const TBarItemViewer&) const {
    return false;
}

// ---- shortcuts ---------------------------------------------------------------------------

std::u16string TBarCustomItem::ShortCutDisplayText() const {
    // Text after the first tab in the caption takes precedence: "Open\tCtrl+O" shows "Ctrl+O"
    // whatever shortCut_ holds.
    const size_t tab = caption_.find(u'\t');
    if (tab != std::u16string::npos) return caption_.substr(tab + 1);
    if (shortCut_ == 0) return {};
    return BarShortCutText(shortCut_);
}

TBarCustomItem* TBarCustomItem::FindShortCutIn(TBarCustomItem* item, TBarShortCut shortCut,
                                               int level, std::vector<TBarCustomItem*>& visited,
                                               bool& abort) {
    // Each link followed counts as a level; passing 25 aborts the whole search, not just this
    // branch.
    while (item->linkSubitems_ != nullptr) {
        item = item->linkSubitems_;
        if (++level > kMaxShortCutLevels) {
            abort = true;
            return nullptr;
        }
    }
    // A source reached a second time, for instance through two links, is not searched again.
    if (std::find(visited.begin(), visited.end(), item) != visited.end()) return nullptr;
    visited.push_back(item);
    const std::vector<TBarCustomItem*> children = item->children_;
    for (TBarCustomItem* child : children) {
        // Depth-first: each child is compared before its own subtree is entered, and an abort
        // below stops the remaining siblings too.
        if (child->shortCut_ == shortCut) return child;
        if (level + 1 > kMaxShortCutLevels) {
            abort = true;
            return nullptr;
        }
        if (TBarCustomItem* found = FindShortCutIn(child, shortCut, level + 1, visited, abort))
            return found;
        if (abort) return nullptr;
    }
    return nullptr;
}

// topChild receives the direct child of the searched source under which the match lies, and stays
// null when the match is itself a direct child or nothing matches.
TBarCustomItem* TBarCustomItem::FindShortCutItem(TBarShortCut shortCut, TBarCustomItem*& topChild) {
    topChild = nullptr;
    // Shortcut 0 never matches.
    if (shortCut == 0) return nullptr;
    std::vector<TBarCustomItem*> visited;
    bool abort = false;
    TBarCustomItem* source = this;
    int level = 0;
    while (source->linkSubitems_ != nullptr) {
        source = source->linkSubitems_;
        if (++level > kMaxShortCutLevels) return nullptr;
    }
    visited.push_back(source);
    const std::vector<TBarCustomItem*> children = source->children_;
    for (TBarCustomItem* child : children) {
        if (child->shortCut_ == shortCut) return child;
        if (TBarCustomItem* found = FindShortCutIn(child, shortCut, level + 1, visited, abort)) {
            topChild = child;
            return found;
        }
        if (abort) return nullptr;
    }
    return nullptr;
}

bool TBarCustomItem::RunShortCut(TBarShortCut shortCut) {
    TBarCustomItem* topChild = nullptr;
    // The first search only checks that something matches at all; the walk below searches again at
    // every level.
    if (FindShortCutItem(shortCut, topChild) == nullptr) return false;
    // Handler exceptions go to HandleBarException, so a failing handler does not stop the walk.
    auto guarded = [](auto&& call) {
        try {
            call();
        } catch (...) {
            HandleBarException();
        }
    };
    TBarCustomItem* current = this;
    bool searchedAgain = false;
    // Every step goes one level down the path found; a handler that moves
    // the target lets the search start over from here once, never more.
    for (int steps = 0; steps <= 2 * kMaxShortCutLevels + 2; ++steps) {
        // A disabled item on the path ends the walk without a click.
        if (!current->enabled_) return false;
        // Design state is read from the item running the shortcut, not from current; the
        // children's actions are updated so enabled and visible states are fresh before searching.
        if (!IsDesigning()) {
            const std::vector<TBarCustomItem*> children = SubitemSource(current)->children_;
            for (TBarCustomItem* child : children) guarded([&] { child->InitiateActionUpdate(); });
        }
        // Popup notices fire as opening this level would, the link source first with fromLink
        // true; inline groups open nothing.
        if ((current->itemStyle_ & styleInlineGroup) == 0) {
            if (TBarCustomItem* link = current->linkSubitems_)
                guarded([&] { link->NotifyPopup(current, true); });
            guarded([&] { current->NotifyPopup(current, false); });
        }
        // The search is repeated from current because the handlers just run may have changed the
        // tree.
        TBarCustomItem* found = current->FindShortCutItem(shortCut, topChild);
        if (found == nullptr) {
            // A failed search restarts from this item once; a second failure gives up.
            if (searchedAgain) return false;
            searchedAgain = true;
            current = this;
            continue;
        }
        // The match lies below topChild, so the walk descends one level into it.
        if (topChild != nullptr) {
            current = topChild;
            continue;
        }
        // A direct child that matches is clicked only when it is enabled and visible.
        if (!found->enabled_ || !found->visible_) return false;
        guarded([&] { found->Click(); });
        return true;
    }
    return false;
}

// ---- streaming ---------------------------------------------------------------------------

bool TBarCustomItem::IsAutoCheckStored() const {
    // Each predicate keeps a property out of the stream while the action link supplies it.
    return !IsActionLinked(lpAutoCheck);
}
bool TBarCustomItem::IsCheckedStored() const {
    return !IsActionLinked(lpChecked);
}
bool TBarCustomItem::IsEnabledStored() const {
    return !IsActionLinked(lpEnabled);
}
bool TBarCustomItem::IsHelpContextStored() const {
    return !IsActionLinked(lpHelpContext);
}
bool TBarCustomItem::IsImageIndexStored() const {
    return !IsActionLinked(lpImageIndex);
}
bool TBarCustomItem::IsShortCutStored() const {
    return !IsActionLinked(lpShortCut);
}
bool TBarCustomItem::IsVisibleStored() const {
    return !IsActionLinked(lpVisible);
}
bool TBarCustomItem::IsOnClickStored() const {
    return !IsActionLinked(lpOnExecute);
}

void TBarCustomItem::DefineProperties(runtime::TFiler& filer) {
    runtime::TComponent::DefineProperties(filer);
    // Caption and Hint are written as wide string values; the reader also takes the 8-bit string
    // forms, and the last argument writes each only when it is not action-linked.
    filer.DefineProperty(
        "Caption", [this](runtime::TReader& r) { SetCaption(ReadStringValueAsWide(r)); },
        [this](runtime::TWriter& w) { WriteWideStringValue(w, caption_); },
        !IsActionLinked(lpCaption));
    // Hint is set directly, without a change notice.
    filer.DefineProperty(
        "Hint", [this](runtime::TReader& r) { hint_ = ReadStringValueAsWide(r); },
        [this](runtime::TWriter& w) { WriteWideStringValue(w, hint_); }, !IsActionLinked(lpHint));
}

void TBarCustomItem::GetChildren(const runtime::TGetChildProc& proc, runtime::TComponent*) {
    // Children are streamed in their order in the tree.
    const std::vector<TBarCustomItem*> children = children_;
    for (TBarCustomItem* child : children) proc(*child);
}

runtime::TComponent* TBarCustomItem::GetParentComponent() const {
    if (parent_ == nullptr) return nullptr;
    // The parent's parentComponent_ stands in for the parent when it is set.
    return parent_->parentComponent_ != nullptr ? parent_->parentComponent_ : parent_;
}

void TBarCustomItem::SetParentComponent(runtime::TComponent* parent) {
    TBarCustomItem* target = nullptr;
    // An IRootItemProvider parent hands over its root item; any other parent type only detaches
    // this item from its current parent.
    if (auto* item = dynamic_cast<TBarCustomItem*>(parent))
        target = item;
    else if (auto* provider = dynamic_cast<IRootItemProvider*>(parent))
        target = provider->GetRootItem();
    // A stream may name an existing item as a child of its own subtree;
    // refuse before leaving the old parent so the tree stays as it was.
    if (target != nullptr && IsSelfOrAncestorOf(this, target))
        RaiseBarItemError(SBarItemAlreadyInserted);
    if (parent_ != nullptr) parent_->Remove(this);
    if (target != nullptr) target->Add(this);
}

void TBarCustomItem::Loaded() {
    runtime::TComponent::Loaded();
    // The action fills only properties that the stream left at their defaults.
    if (actionLink_) TakeActionValues(true);
}

void TBarCustomItem::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    runtime::TComponent::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    if (component == Action()) SetAction(nullptr);
    // A removed image list component is forgotten without being called.
    if (images_.List != nullptr && component == images_.Component) ForgetImageList(images_, false);
    if (subMenuImages_.List != nullptr && component == subMenuImages_.Component)
        ForgetImageList(subMenuImages_, true);
    if (component == linkSubitems_) SetLinkSubitems(nullptr);
    // Any removed item is dropped from linkParents_ if present.
    if (auto* item = dynamic_cast<TBarCustomItem*>(component))
        ListRemoveAndFree(linkParents_, item);
}

// ---- separators and controls ---------------------------------------------------------

TBarSeparatorItem::TBarSeparatorItem(runtime::TComponent* owner) : TBarCustomItem(owner) {
    // Separators cannot be selected and do not repaint on selection or hover.
    SetItemStyle(static_cast<TBarItemStyle>(
        (ItemStyle() & ~(styleSelectable | styleRepaintOnSelection | styleRepaintOnHover)) |
        styleSeparator | stylePassClicks));
}

void TBarSeparatorItem::SetBlank(bool value) {
    if (blank_ == value) return;
    blank_ = value;
    NotifyChanged(false);
}

TBarControlItem::TBarControlItem(runtime::TComponent* owner) : TBarCustomItem(owner) {
    // Control items lose only styleSelectable and keep the repaint styles.
    SetItemStyle(static_cast<TBarItemStyle>((ItemStyle() & ~styleSelectable) | stylePassClicks));
}

TBarControlItem::TBarControlItem(runtime::TComponent* owner, runtime::TComponent* control)
    : TBarControlItem(owner) {
    control_ = control;
    // The removal notice clears control_ in Notification.
    if (control != nullptr) FreeNotification(control);
}

TBarControlItem::~TBarControlItem() {
    // control_ is cleared before the delete, so a removal notice arriving during it finds nothing
    // to clear.
    runtime::TComponent* control = std::exchange(control_, nullptr);
    // The control is kept when dontFreeControl_ is set or it is an ancestor component.
    if (control != nullptr && !dontFreeControl_ &&
        !control->ComponentState().Contains(runtime::csAncestor))
        delete control;
}

void TBarControlItem::SetControl(runtime::TComponent* value) {
    if (control_ == value) return;
    // A replaced control is not deleted here; only the one held at destruction may be.
    control_ = value;
    if (value != nullptr) FreeNotification(value);
    NotifyChanged(true);
}

void TBarControlItem::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    TBarCustomItem::Notification(component, operation);
    if (operation == runtime::opRemove && component == control_) control_ = nullptr;
}

}  // namespace toolbar
