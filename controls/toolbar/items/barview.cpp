/*
 * Keeps one viewer per displayed item for a toolbar or popup menu, and drives its layout,
 * selection, submenus, timers and painting order. The viewer list mirrors the subitems of the item
 * SubitemSource picks from parentItem_, with inline groups expanded in place and marked by
 * GroupLevel. Change notices from that item insert, remove or recreate viewers, then trigger
 * layout unless an update or a load is pending. Views chain through parentView_ and
 * openViewerView_: a submenu is opened through the popup opener hook, and the tracking outcome is
 * stored on the root view. Layout comes from LayoutViewers and is applied to the viewers and,
 * through IBarViewWindow, to the window.
 */
#include "controls/toolbar/items/barview.h"

#include <algorithm>

namespace toolbar {

namespace {

// How deeply inline groups nest in a view.
constexpr int kMaxGroupLevel = 10;

}  // namespace

// Popup views start in the tracking state. The parent item is watched both by a listener and by
// free notification, so its changes rebuild the viewers and its destruction clears the pointer;
// RefreshParentItem then builds the first viewers.
TBarView::TBarView(runtime::TComponent* owner, TBarView* parentView, TBarCustomItem* parentItem,
                   IBarViewWindow* window, bool isToolbar, bool customizing, bool usePriorityList)
    : runtime::TComponent(owner),
      customizing_(customizing),
      isToolbar_(isToolbar),
      isPopup_(!isToolbar),
      parentView_(parentView),
      parentItem_(parentItem),
      usePriorityList_(usePriorityList),
      window_(window) {
    if (!isToolbar) trackingState_ |= tsTracking;
    if (parentItem_ != nullptr) {
        parentItem_->RegisterListener(
            {this, kListenParentItem, [this](const TBarItemChange& c) { ParentItemChanged(c); }});
        FreeNotification(parentItem_);
    }
    RefreshParentItem();
}

// The open submenu is closed first, before the listeners and viewers go. A toolbar parent is told
// that a child closed, and its open viewer is repainted.
TBarView::~TBarView() {
    CloseSubmenu();
    if (AccessibleObject != nullptr) AccessibleObject->ClientDestroyed();
    if (parentView_ != nullptr && parentView_->isToolbar_) {
        parentView_->trackingState_ |= tsChildClosed;
        if (parentView_->openViewer_ != nullptr)
            parentView_->InvalidateViewer(parentView_->openViewer_);
    }
    if (parentItem_ != nullptr) parentItem_->UnregisterListener(this, kListenParentItem);
    if (curParentItem_ != nullptr) curParentItem_->UnregisterListener(this, kListenCurParent);
    FreeViewers();
    // The focus a screen reader follows goes back to the opener's selection.
    if (parentView_ != nullptr) parentView_->NotifyFocus();
}

// Topmost view of the opener chain, where the outcome of tracking is kept.
TBarView* TBarView::RootView() const {
    const TBarView* v = this;
    while (v->parentView_ != nullptr) v = v->parentView_;
    return const_cast<TBarView*>(v);
}

// Nearest view laid out as a toolbar, this one included; null if there is none.
TBarView* TBarView::ToolbarAncestor() const {
    for (const TBarView* v = this; v != nullptr; v = v->parentView_)
        if (v->isToolbar_) return const_cast<TBarView*>(v);
    return nullptr;
}

// Sets or clears the given bit in trackingState_.
void TBarView::SetTrackingFlag(TBarTrackingFlag flag, bool on) {
    trackingState_ = static_cast<uint8_t>(on ? trackingState_ | flag : trackingState_ & ~flag);
}

// Each setter invalidates the layout only when the value really changes.
void TBarView::SetOrientation(TBarOrientation value) {
    if (orientation_ == value) return;
    orientation_ = value;
    InvalidateLayout();
}

void TBarView::SetMaxHeight(int value) {
    if (maxHeight_ == value) return;
    maxHeight_ = value;
    InvalidateLayout();
}

void TBarView::SetWrapOffset(int value) {
    if (wrapOffset_ == value) return;
    wrapOffset_ = value;
    InvalidateLayout();
}

void TBarView::SetChevron(int offset, int size) {
    if (chevronOffset_ == offset && chevronSize_ == size) return;
    chevronOffset_ = offset;
    chevronSize_ = size;
    InvalidateLayout();
}

// Does nothing here; RecalcLayout calls it with the new content size after each layout.
void TBarView::FitWindow(int, int) {}

gui::TRect TBarView::LayoutMargins(TBarOrientation orientation) const {
    return toolbar::LayoutMargins(orientation);
}

// ---- viewers ---------------------------------------------------------------------------

void TBarView::RefreshParentItem() {
    // SubitemSource picks the item whose subitems are shown; when that item is unchanged, nothing
    // is rebuilt.
    TBarCustomItem* next = TBarCustomItem::SubitemSource(parentItem_);
    if (next == curParentItem_) return;
    CloseSubmenu();
    if (curParentItem_ != nullptr) curParentItem_->UnregisterListener(this, kListenCurParent);
    curParentItem_ = next;
    if (curParentItem_ != nullptr) {
        curParentItem_->RegisterListener(
            {this, kListenCurParent, [this](const TBarItemChange& c) { CurParentChanged(c); }});
        FreeNotification(curParentItem_);
    }
    // Every viewer is rebuilt for the new source, and outside design time each item's action
    // update runs.
    RecreateAllViewers();
    if (!ComponentState().Contains(runtime::csDesigning)) UpdateActionLinks();
}

void TBarView::UpdateActionLinks() {
    // An OnUpdate may change the tree, and with it the viewers.
    std::vector<TBarCustomItem*> items;
    for (const auto& v : viewers_) items.push_back(v->Item());
    for (TBarCustomItem* item : items) item->InitiateActionUpdate();
}

// The priority list and selected_ hold raw pointers into viewers_, so they are cleared first; the
// viewers are then destroyed from last to first.
void TBarView::FreeViewers() {
    priorityList_.reset();
    selected_ = nullptr;
    while (!viewers_.empty()) viewers_.pop_back();
    // No internal viewers remain, so both counts return to 0.
    internalAtEnd_ = internalAtFront_ = 0;
}

void TBarView::RecreateAllViewers() {
    // The submenu and the selection are dropped before the viewers they point at are freed.
    CloseSubmenu();
    SelectEx(nullptr, false);
    InvalidateLayout();
    FreeViewers();
    if (curParentItem_ != nullptr) {
        for (int i = 0; i < curParentItem_->Count(); ++i)
            InsertViewers(ViewerCount(), curParentItem_->Items(i), false, true, 0);
    }
    // The chevron's viewer goes last and is counted in internalAtEnd_, so later insertions stay
    // before it; it never enters the priority list.
    if (TBarCustomItem* chevron = ChevronItem())
        internalAtEnd_ += InsertViewers(ViewerCount(), chevron, false, false, 0);
}

// Inserts the viewer of item at index and, unless customizing, the viewers of an inline group's
// subitems right after it at level + 1, recursively. Returns how many were inserted: a group at
// index 5 with two plain subitems fills 5, 6 and 7 and returns 3. Levels above kMaxGroupLevel
// insert nothing.
int TBarView::InsertViewers(int index, TBarCustomItem* item, bool priorityFront, bool usePriority,
                            int level) {
    if (level > kMaxGroupLevel) return 0;
    std::unique_ptr<TBarItemViewer> made = item->CreateViewer(this, level);
    TBarItemViewer* viewer = made.get();
    viewers_.insert(viewers_.begin() + index, std::move(made));
    int added = 1;
    if (usePriority && usePriorityList_) {
        if (!priorityList_) priorityList_ = std::make_unique<std::vector<TBarItemViewer*>>();
        auto& list = *priorityList_;
        // A viewer already in the priority list is not added twice; priorityFront puts new viewers
        // ahead of all others.
        if (std::find(list.begin(), list.end(), viewer) == list.end())
            list.insert(priorityFront ? list.begin() : list.end(), viewer);
    }
    if (!customizing_ && item->HasItemStyle(styleInlineGroup)) {
        TBarCustomItem* source = TBarCustomItem::SubitemSource(item);
        for (int i = 0; i < source->Count(); ++i)
            added += InsertViewers(index + added, source->Items(i), priorityFront, usePriority,
                                   level + 1);
    }
    return added;
}

// Replaces a viewer with a fresh one for the same item and group level, at the same index and
// priority position. The old viewer is destroyed when its slot is overwritten, after ForgetViewer
// has dropped the selection and submenu that referred to it.
void TBarView::RecreateViewer(TBarItemViewer* viewer) {
    const int index = IndexOf(viewer);
    if (index < 0) return;
    ForgetViewer(viewer);
    std::unique_ptr<TBarItemViewer> made = viewer->Item()->CreateViewer(this, viewer->GroupLevel());
    if (priorityList_)
        std::replace(priorityList_->begin(), priorityList_->end(), viewer, made.get());
    viewers_[static_cast<size_t>(index)] = std::move(made);
}

void TBarView::ForgetViewer(TBarItemViewer* viewer) {
    if (selected_ == viewer) selected_ = nullptr;
    if (openViewer_ == viewer) CloseSubmenu();
}

// Linear search by address; returns -1 for null or for a viewer not in this view.
int TBarView::IndexOf(const TBarItemViewer* viewer) const {
    if (viewer == nullptr) return -1;
    for (size_t i = 0; i < viewers_.size(); ++i)
        if (viewers_[i].get() == viewer) return static_cast<int>(i);
    return -1;
}

// Returns the first viewer of item and raises SBarViewerNotFound when there is none.
TBarItemViewer* TBarView::Find(const TBarCustomItem* item) const {
    for (const auto& v : viewers_)
        if (v->Item() == item) return v.get();
    RaiseBarItemError(SBarViewerNotFound);
}

// Only shown viewers are hit, so hidden ones with stale bounds are ignored; the first match in
// list order wins.
TBarItemViewer* TBarView::ViewerAt(gui::TPoint p) const {
    for (const auto& v : viewers_)
        if (v->Shown && v->BoundsRect.Contains(p)) return v.get();
    return nullptr;
}

TBarItemViewer* TBarView::FirstShownViewer() const {
    for (const auto& v : viewers_)
        if (v->Shown) return v.get();
    return nullptr;
}

// Collects the controls of control items whose viewers the last layout pushed into overflow.
std::vector<runtime::TComponent*> TBarView::OverflowedControls() const {
    std::vector<runtime::TComponent*> controls;
    for (const auto& v : viewers_) {
        if (!v->Overflowed) continue;
        if (auto* item = dynamic_cast<TBarControlItem*>(v->Item()); item && item->Control())
            controls.push_back(item->Control());
    }
    return controls;
}

// A change rebuilds every viewer, so the priority list is built or dropped to match.
void TBarView::SetUsePriorityList(bool value) {
    if (usePriorityList_ == value) return;
    usePriorityList_ = value;
    RecreateAllViewers();
}

// ---- following the tree -------------------------------------------------------------------

void TBarView::InsertForNotice(TBarCustomItem* ancestor, TBarCustomItem* item, int index) {
    // Places the viewers of an item just inserted into ancestor. For the view's own source, the
    // range is the whole list at level 0. For an inline group, the range is the contents of the
    // first occurrence of the group that lacks a viewer of item at that level; if there is no such
    // occurrence, nothing is inserted.
    const int count = ViewerCount();
    int start = 0, limit = count, level = 0;
    if (ancestor != curParentItem_) {
        // The first occurrence of the inline group that lacks a viewer of item.
        int search = 0;
        for (;;) {
            int group = -1;
            for (int i = search; i < count; ++i) {
                TBarCustomItem* it = viewers_[static_cast<size_t>(i)]->Item();
                if (it == ancestor && it->HasItemStyle(styleInlineGroup)) {
                    group = i;
                    break;
                }
            }
            if (group < 0) return;
            // The contents are the viewers after the group that sit at least one level deeper. A
            // group at 4 on level 0, followed by levels 1, 1, 0, gives start 5 and limit 7.
            level = viewers_[static_cast<size_t>(group)]->GroupLevel() + 1;
            start = group + 1;
            limit = start;
            while (limit < count && viewers_[static_cast<size_t>(limit)]->GroupLevel() >= level)
                ++limit;
            bool hasItem = false;
            for (int i = start; i < limit; ++i)
                if (viewers_[static_cast<size_t>(i)]->Item() == item &&
                    viewers_[static_cast<size_t>(i)]->GroupLevel() == level)
                    hasItem = true;
            if (!hasItem) break;
            search = group + 1;
        }
    }
    // A range that runs to the end stops before the internal viewers kept there, such as the
    // chevron.
    if (limit == count) limit -= internalAtEnd_;
    int at = limit;
    TBarCustomItem* parent = item->Parent();
    // The new viewers go before the viewer of the item's next sibling at the same level, or at the
    // end of the range when there is none.
    if (parent != nullptr && index + 1 < parent->Count()) {
        TBarCustomItem* next = parent->Items(index + 1);
        for (int i = start; i < limit; ++i)
            if (viewers_[static_cast<size_t>(i)]->Item() == next &&
                viewers_[static_cast<size_t>(i)]->GroupLevel() == level) {
                at = i;
                break;
            }
    }
    // Newly added items may go to the front of the priority list, but not while the item is being
    // loaded.
    const bool front =
        newViewersGetHighestPriority_ && !item->ComponentState().Contains(runtime::csLoading);
    InsertViewers(at, item, front, true, level);
}

// Removes each viewer of item together with the deeper-level viewers after it, which hold an
// inline group's contents. i is not advanced after an erase, because the next viewer has moved
// into that slot.
void TBarView::RemoveViewersOf(TBarCustomItem* item) {
    for (int i = 0; i < ViewerCount();) {
        TBarItemViewer* v = Viewers(i);
        if (v->Item() != item) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < ViewerCount() && Viewers(end)->GroupLevel() > v->GroupLevel()) ++end;
        for (int j = i; j < end; ++j) {
            TBarItemViewer* gone = Viewers(j);
            ForgetViewer(gone);
            // Priority entries are removed before the viewers are destroyed, so no pointer to them
            // remains.
            if (priorityList_) {
                auto& list = *priorityList_;
                list.erase(std::remove(list.begin(), list.end(), gone), list.end());
            }
        }
        viewers_.erase(viewers_.begin() + i, viewers_.begin() + end);
    }
}

// Mirrors a change under the shown item. Every handled kind ends in TryValidate; unknown kinds
// return without it.
void TBarView::CurParentChanged(const TBarItemChange& c) {
    switch (c.Kind) {
        case ickInserted:
            InvalidateLayout();
            InsertForNotice(c.Ancestor, c.Item, c.Index);
            break;
        case ickDeleting:
            InvalidateLayout();
            RemoveViewersOf(c.Item);
            break;
        case ickSubitemsChanged:
            // Only a relayed notice rebuilds the viewers.
            if (c.Relayed) RecreateAllViewers();
            break;
        case ickBeginUpdate:
            BeginUpdate();
            break;
        case ickEndUpdate:
            EndUpdate();
            break;
        case ickRepaint:
            for (const auto& v : viewers_)
                if (v->Item() == c.Item) InvalidateViewer(v.get());
            break;
        case ickRepaintAndResize:
            InvalidateLayout();
            break;
        case ickRecreateViewers: {
            InvalidateLayout();
            std::vector<TBarItemViewer*> of;
            for (const auto& v : viewers_)
                if (v->Item() == c.Item) of.push_back(v.get());
            for (TBarItemViewer* v : of) RecreateViewer(v);
            break;
        }
        case ickSubMenuImagesChanged:
            InvalidateLayout();
            break;
        default:
            return;
    }
    TryValidate();
}

// A subitem change in the parent may change which item supplies the subitems. An image change
// matters here only when the shown item is not the parent itself.
void TBarView::ParentItemChanged(const TBarItemChange& c) {
    if (c.Kind == ickSubitemsChanged) RefreshParentItem();
    if (c.Kind == ickSubMenuImagesChanged && parentItem_ != curParentItem_) InvalidateLayout();
}

void TBarView::Notification(runtime::TComponent* component, runtime::TOperation operation) {
    runtime::TComponent::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    if (component == curParentItem_) {
        // Its listener list goes with it.
        curParentItem_ = nullptr;
        FreeViewers();
        InvalidateLayout();
    }
    if (component == chevronParentView_) chevronParentView_ = nullptr;
    if (component == parentItem_) {
        parentItem_ = nullptr;
        RefreshParentItem();
        // Closing the popup may free the window that owns this view: nothing
        // of it is touched after.
        if (parentView_ != nullptr) {
            parentView_->CloseSubmenu();
            return;
        }
    }
}

// ---- layout -----------------------------------------------------------------------------

void TBarView::InvalidateLayout() {
    // A layout that is already stale returns early, so a burst of changes invalidates the window
    // once; the whole client area is repainted with erase.
    if (!validated_) return;
    validated_ = false;
    if (window_ != nullptr && window_->HasHandle()) window_->Invalidate(nullptr, true);
}

void TBarView::EnsureLayout() {
    if (!validated_) Relayout();
}

// Layout waits while the parent item or its owner is still loading.
bool TBarView::IsLoadingParent() const {
    if (parentItem_ == nullptr) return false;
    if (parentItem_->ComponentState().Contains(runtime::csLoading)) return true;
    runtime::TComponent* owner = parentItem_->Owner();
    return owner != nullptr && owner->ComponentState().Contains(runtime::csLoading);
}

void TBarView::TryValidate() {
    // Nested BeginUpdate calls and loading postpone layout; EndUpdate retries it.
    if (updateCount_ > 0 || IsLoadingParent()) return;
    EnsureLayout();
}

// Lays out with the stored orientation and offsets and discards the resulting size.
void TBarView::Relayout() {
    gui::TSize size;
    RecalcLayout(size);
}

void TBarView::BeginUpdate() {
    ++updateCount_;
}

// Counts nest: after two BeginUpdate calls, only the second EndUpdate reaches 0 and lays out. An
// extra EndUpdate at 0 is ignored.
void TBarView::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) TryValidate();
}

// Computes a layout without changing the viewers. It collects each viewer's style, visibility and
// kind, passes the priority list as indices, and measures viewers on demand through the window's
// canvas. orientation_ is set to the requested value for the call and restored both on return and
// on exception.
TBarLayoutResult TBarView::RunLayout(TBarOrientation orientation, gui::TSize contentSize,
                                     int chevronOffset, int wrapOffset) {
    std::vector<TBarLayoutInput> inputs(viewers_.size());
    TBarLayoutParams params;
    params.Orientation = orientation;
    params.IsToolbar = isToolbar_;
    params.IsChevronPopup = chevronParentView_ != nullptr;
    params.Customizing = customizing_;
    params.HasChevronItem = ChevronItem() != nullptr;
    params.ChevronSize = chevronSize_;
    params.ChevronOffset = chevronOffset;
    params.WrapOffset = wrapOffset;
    params.MaxHeight = maxHeight_;
    params.Margins = LayoutMargins(orientation);
    params.UsePriorityList = usePriorityList_ && priorityList_ != nullptr;
    std::vector<std::unique_ptr<TBarItemViewer>> temporary(viewers_.size());
    const TBarOrientation saved = orientation_;
    orientation_ = orientation;
    for (size_t i = 0; i < viewers_.size(); ++i) {
        TBarItemViewer* v = viewers_[i].get();
        TBarCustomItem* item = v->Item();
        TBarLayoutInput& in = inputs[i];
        in.Style = item->ItemStyle();
        in.Visible = item->Visible();
        in.ToolbarSize = v->UsesToolbarSize();
        in.UsesSameWidth = v->UsesSameWidth();
        // The chevron test comes first; the other items are control items, separators or plain
        // items.
        if (item == ChevronItem())
            in.Kind = TBarViewerKind::Chevron;
        else if (auto* control = dynamic_cast<TBarControlItem*>(item)) {
            in.Kind = TBarViewerKind::Control;
            in.ControlShowable = control->Control() != nullptr && window_ != nullptr &&
                                 window_->ControlShowable(control->Control(), in.ControlSize);
        } else if (item->HasItemStyle(styleSeparator)) {
            in.Kind = TBarViewerKind::Separator;
        }
        // In a chevron popup, viewer i matches the toolbar's viewer at i plus the toolbar's
        // internalAtFront_, and that viewer's overflow state is passed in.
        if (chevronParentView_ != nullptr) {
            const int at = static_cast<int>(i) + chevronParentView_->internalAtFront_;
            in.CounterpartOverflowed = at < chevronParentView_->ViewerCount() &&
                                       chevronParentView_->Viewers(at)->Overflowed;
        }
    }
    if (params.UsePriorityList)
        for (TBarItemViewer* v : *priorityList_) params.PriorityList.push_back(IndexOf(v));
    std::unique_ptr<IBarMeasureCanvas> canvas =
        window_ != nullptr ? window_->MeasureCanvas() : nullptr;
    TBarLayoutResult result;
    try {
        result = LayoutViewers(inputs, params, contentSize, scrollOffset_, [&](int index) {
            TBarItemViewer* v = viewers_[static_cast<size_t>(index)].get();
            // When the item needs a different viewer, a temporary one is measured instead; it is
            // held in temporary until RunLayout returns.
            if (v->Item()->NeedsViewerRecreated(*v)) {
                temporary[static_cast<size_t>(index)] =
                    v->Item()->CreateViewer(this, v->GroupLevel());
                v = temporary[static_cast<size_t>(index)].get();
            }
            // Without a canvas, every viewer measures 0 by 0.
            int w = 0, h = 0;
            if (canvas) {
                // Default items are measured in bold, and the canvas is reset afterwards.
                const bool bold = v->Item()->EffectiveOptions().Contains(tboDefault);
                if (bold) canvas->SetBold(true);
                v->MeasureSize(*canvas, w, h);
                if (bold) canvas->SetBold(false);
            }
            return gui::TSize{w, h};
        });
    } catch (...) {
        orientation_ = saved;
        throw;
    }
    orientation_ = saved;
    return result;
}

// Same computation as RecalcLayout, but the result is returned and nothing is applied.
TBarLayoutResult TBarView::TrialLayout(TBarOrientation orientation, gui::TSize contentSize,
                                       int chevronOffset, int wrapOffset) {
    return RunLayout(orientation, contentSize, chevronOffset, wrapOffset);
}

// Runs layout, applies each record to its viewer and positions control items, then stores the
// scroll, arrow, size and row results and sets size to the content size. changed compares the old
// records with the new ones to decide whether a repaint is needed.
void TBarView::RecalcLayout(gui::TSize& size) {
    const TBarLayoutResult r = RunLayout(orientation_, size, chevronOffset_, wrapOffset_);
    std::vector<TBarLayoutRecord> current(viewers_.size());
    for (size_t i = 0; i < viewers_.size(); ++i)
        current[i] = {viewers_[i]->BoundsRect, viewers_[i]->Shown,       viewers_[i]->Overflowed,
                      viewers_[i]->LineBreak,  viewers_[i]->ScrolledOut, false};
    const bool changed = LayoutChanged(current, r.Records);
    for (size_t i = 0; i < viewers_.size(); ++i) {
        TBarItemViewer* v = viewers_[i].get();
        const TBarLayoutRecord& rec = r.Records[i];
        v->BoundsRect = rec.Rect;
        v->Shown = rec.Shown;
        v->Overflowed = rec.Overflowed;
        v->ScrolledOut = rec.ScrolledOut;
        v->LineBreak = rec.IsLineBreak;
        // Controls of shown viewers move to their rects. Overflowed or scrolled-out ones are
        // placed using the client size and their own size. Other hidden controls keep their
        // bounds.
        if (auto* control = dynamic_cast<TBarControlItem*>(v->Item());
            control != nullptr && control->Control() != nullptr && window_ != nullptr) {
            if (rec.Shown) {
                window_->SetControlBounds(control->Control(), rec.Rect);
            } else if (rec.Overflowed || rec.ScrolledOut) {
                gui::TSize controlSize;
                window_->ControlShowable(control->Control(), controlSize);
                const gui::TSize client = window_->ClientSize();
                window_->SetControlBounds(control->Control(),
                                          gui::BoundsRect(client.Width, client.Height,
                                                          controlSize.Width, controlSize.Height));
            }
        }
    }
    // The chevron is enabled only when the layout reports items for it.
    if (r.ChevronApplied)
        if (TBarCustomItem* chevron = ChevronItem()) chevron->SetEnabled(r.ChevronHasItems);
    scrollOffset_ = r.ScrollOffset;
    showUpArrow_ = r.ShowUpArrow;
    showDownArrow_ = r.ShowDownArrow;
    unwrappedSize_ = r.UnwrappedSize;
    contentSize_ = r.ContentSize;
    rowCount_ = r.RowCount;
    size = r.ContentSize;
    if (changed && ComponentState().Contains(runtime::csDesigning)) {
        // At design time the window repaints in its own time (the stale
        // layout invalidated it), not off-screen at once.
        InvalidateLayout();
        validated_ = true;
        FitWindow(size.Width, size.Height);
        return;
    }
    // validated_ is set before FitWindow, so invalidations that FitWindow causes are not swallowed
    // by InvalidateLayout's early return.
    validated_ = true;
    // On a change, the window's pending paint is handled before FitWindow, and a visible window
    // with a non-empty client is repainted after it.
    if (changed && window_ != nullptr) window_->ValidatePendingPaint();
    FitWindow(size.Width, size.Height);
    if (changed && window_ != nullptr && window_->IsVisible()) {
        const gui::TSize client = window_->ClientSize();
        if (client.Width > 0 && client.Height > 0) window_->RepaintAfterLayout();
    }
}

// ---- priority and selection -------------------------------------------------------------

void TBarView::PromoteViewer(TBarItemViewer* viewer) {
    // Moves viewer to the front of the priority list and relayouts when it was overflowed or the
    // layout is stale. In a chevron popup, the matching toolbar viewer is promoted instead. Each
    // opener up the chain then promotes its open viewer, so a choice deep in a submenu promotes
    // every item on the path.
    if (viewer == nullptr) return;
    if (chevronParentView_ != nullptr) {
        const int at = IndexOf(viewer) + chevronParentView_->internalAtFront_;
        if (at >= 0 && at < chevronParentView_->ViewerCount())
            chevronParentView_->PromoteViewer(chevronParentView_->Viewers(at));
    } else if (priorityList_) {
        auto& list = *priorityList_;
        const auto it = std::find(list.begin(), list.end(), viewer);
        if (it != list.end()) {
            list.erase(it);
            list.insert(list.begin(), viewer);
            if (!validated_ || viewer->Overflowed) Relayout();
        }
    }
    if (parentView_ != nullptr && parentView_->openViewer_ != nullptr)
        parentView_->PromoteViewer(parentView_->openViewer_);
}

// Changes the selection and drives submenu behaviour. Selecting inside a submenu whose opener lost
// its selection restores that selection and stops the opener's timers. While tracking, a toolbar
// or keyboard selection closes any other submenu at once, while mouse movement in a popup only
// starts the close timer.
void TBarView::SelectEx(TBarItemViewer* viewer, bool viaMouse) {
    const bool tracking = HasTrackingFlag(tsTracking);
    TBarItemViewer* old = selected_;
    if (viewer != old) {
        if (viewer != nullptr && parentView_ != nullptr && parentView_->openViewer_ != nullptr &&
            parentView_->selected_ != parentView_->openViewer_) {
            parentView_->SelectEx(parentView_->openViewer_, false);
            parentView_->StopTimer(vtCloseSubmenu);
            parentView_->StopTimer(vtOpenSubmenu);
        }
        if (tracking) {
            if (isToolbar_ || !viaMouse) {
                StopTimer(vtCloseSubmenu);
                if (viewer != openViewer_) CloseSubmenu();
            } else if (openViewer_ != nullptr && !TimerRunning(vtCloseSubmenu)) {
                StartTimer(vtCloseSubmenu, MenuShowDelay());
            }
        }
        // Capture is released and the old viewer's Leaving runs before selected_ changes.
        ReleaseMouse();
        if (old != nullptr) old->Leaving();
        selected_ = viewer;
        selectedViaMouse_ = viaMouse;
    }
    bool hovered = false;
    gui::TPoint p;
    // hovered means the cursor is over this viewer and, while capturing, inside its button part.
    if (viewer != nullptr && window_ != nullptr && window_->CursorOverWindow(p)) {
        hovered = ViewerAt(p) == viewer &&
                  (!capture_ || viewer->InButtonPart(p.X - viewer->BoundsRect.Left,
                                                     p.Y - viewer->BoundsRect.Top));
    }
    // Reselecting the same viewer only updates the hover state, repainting hover-styled items
    // while captured.
    if (viewer == old) {
        if (hovered != mouseOverSelected_) {
            mouseOverSelected_ = hovered;
            if (capture_ && viewer != nullptr && viewer->Item()->HasItemStyle(styleRepaintOnHover))
                InvalidateViewer(viewer);
        }
        return;
    }
    mouseOverSelected_ = hovered;
    if (old != nullptr && old->Item()->HasItemStyle(styleRepaintOnSelection)) InvalidateViewer(old);
    if (viewer != nullptr) {
        if (viewer->Item()->HasItemStyle(styleRepaintOnSelection)) InvalidateViewer(viewer);
        viewer->Entering(old);
    }
    NotifyFocus();
    if (!tracking) return;
    // In a popup, pointing at a submenu item starts the open timer. In a toolbar, a mouse
    // selection in a view with a parent enters menu mode. In menu mode the submenu opens, except
    // on keyboard selection of a styleNoAutoOpen item, and opening by keyboard selects its first
    // entry.
    if (!isToolbar_) {
        StopTimer(vtOpenSubmenu);
        if (viaMouse && viewer != nullptr && viewer->Item()->HasItemStyle(styleSubmenu))
            StartTimer(vtOpenSubmenu, MenuShowDelay());
    } else if (viewer != nullptr) {
        if (viaMouse && parentView_ != nullptr) trackingState_ |= tsMenuMode;
        if (HasTrackingFlag(tsMenuMode) &&
            (viaMouse || !viewer->Item()->HasItemStyle(styleNoAutoOpen)))
            OpenSubmenu(!viaMouse);
    }
}

// Skips viewers marked styleNotFirstSelected. Because NextSelectable wraps around, coming back to
// the first candidate means every selectable viewer is marked, and nothing is selected.
void TBarView::SelectFirstViewer() {
    TBarItemViewer* first = NextSelectable(nullptr, true);
    TBarItemViewer* v = first;
    while (v != nullptr && v->Item()->HasItemStyle(styleNotFirstSelected)) {
        v = NextSelectable(v, true);
        if (v == first) {
            v = nullptr;
            break;
        }
    }
    SelectEx(v, false);
}

// Walks at most count viewers from from in the given direction, wrapping at both ends, and returns
// the first one that is shown or scrolled out, visible and selectable. With from null or absent,
// forward starts at 0 and backward at the last viewer. Example: with count 3 and from at 1,
// forward checks 2, 0, then 1 itself.
TBarItemViewer* TBarView::NextSelectable(TBarItemViewer* from, bool forward) const {
    const int count = ViewerCount();
    if (count == 0) return nullptr;
    int start = IndexOf(from);
    if (start < 0) start = forward ? -1 : count;
    int i = start;
    for (int n = 0; n < count; ++n) {
        i = forward ? i + 1 : i - 1;
        if (i >= count) i = 0;
        if (i < 0) i = count - 1;
        TBarItemViewer* v = Viewers(i);
        if ((v->Shown || v->ScrolledOut) && v->Item()->Visible() &&
            v->Item()->HasItemStyle(styleSelectable))
            return v;
    }
    return nullptr;
}

// The selection is kept when nothing else is selectable.
void TBarView::SelectNext(bool forward) {
    TBarItemViewer* next = NextSelectable(selected_, forward);
    if (next == nullptr) return;
    SelectEx(next, false);
    ScrollSelectedIntoView();
}

// Chooses the viewer under the cursor, where a null clientPoint means the cursor left the window,
// and updates the selection and the scroll timers.
void TBarView::TrackMouse(const gui::TPoint* clientPoint, bool byButton) {
    EnsureLayout();
    const bool wasOver = HasTrackingFlag(tsMouseOverWindow);
    TBarItemViewer* candidate = HasTrackingFlag(tsTracking) ? selected_ : nullptr;
    if (clientPoint != nullptr) {
        SetTrackingFlag(tsMouseOverWindow, true);
        // In a popup the current selection is not kept; the viewer under the point is taken only
        // when a button is down or something is already selected.
        if (IsPopup()) candidate = nullptr;
        if (byButton || selected_ != nullptr)
            if (TBarItemViewer* under = ViewerAt(*clientPoint)) candidate = under;
    } else {
        SetTrackingFlag(tsMouseOverWindow, false);
    }
    // While capturing, the selection stays fixed.
    if (capture_) candidate = selected_;
    // Leaving a popup the pointer was over deselects, unless capture is held, or a submenu is open
    // and the candidate is a submenu item.
    if (IsPopup() && wasOver && clientPoint == nullptr && !capture_ &&
        !(openViewer_ != nullptr && candidate != nullptr &&
          candidate->Item()->HasItemStyle(styleSubmenu)))
        candidate = nullptr;
    SelectEx(candidate, true);
    const gui::TSize client = window_ != nullptr ? window_->ClientSize() : gui::TSize{};
    const bool inClient = clientPoint != nullptr && clientPoint->X >= 0 && clientPoint->Y >= 0 &&
                          clientPoint->X < client.Width && clientPoint->Y < client.Height;
    const bool tracking = HasTrackingFlag(tsTracking);
    // A point within kScrollBand of the top or bottom edge, with that edge's arrow shown, keeps
    // the matching repeat timer running; anywhere else both timers stop.
    if (tracking && inClient && showUpArrow_ && clientPoint->Y < kScrollBand) {
        StopTimer(vtScrollDown);
        if (!TimerRunning(vtScrollUp)) StartTimer(vtScrollUp, kScrollTimerInterval);
    } else if (tracking && inClient && showDownArrow_ &&
               clientPoint->Y >= client.Height - kScrollBand) {
        StopTimer(vtScrollUp);
        if (!TimerRunning(vtScrollDown)) StartTimer(vtScrollDown, kScrollTimerInterval);
    } else {
        StopTimer(vtScrollUp);
        StopTimer(vtScrollDown);
    }
}

void TBarView::CaptureMouse() {
    capture_ = true;
}

// The selected viewer is told it lost capture only when capture was held.
void TBarView::ReleaseMouse() {
    if (!capture_) return;
    capture_ = false;
    if (selected_ != nullptr) selected_->LosingCapture();
}

namespace {
// Hook that creates submenu popups; while it is null, OpenSubmenu opens nothing.
TBarPopupOpener popupOpener = nullptr;
}  // namespace

void SetBarPopupOpener(TBarPopupOpener opener) {
    popupOpener = opener;
}

// Called with the view of a newly opened child; a toolbar enters menu mode and repaints the
// opener.
void TBarView::ChildPopupOpened(TBarItemViewer* viewer, TBarView* child) {
    openViewer_ = viewer;
    openViewerView_ = child;
    if (isToolbar_) {
        trackingState_ |= tsMenuMode;
        InvalidateViewer(viewer);
    }
}

// A closing child that is not the current one leaves the references alone.
void TBarView::ChildPopupClosing(TBarView* child) {
    if (openViewerView_ != child) return;
    openViewer_ = nullptr;
    openViewerView_ = nullptr;
}

// Makes this view lay out as a toolbar that mirrors toolbar's items, tracks that toolbar's
// destruction and copies its hint setting.
void TBarView::SetChevronParentView(TBarView* toolbar) {
    if (chevronParentView_ != nullptr) RemoveFreeNotification(chevronParentView_);
    chevronParentView_ = toolbar;
    if (toolbar == nullptr) return;
    FreeNotification(toolbar);
    isToolbar_ = true;
    viewStyle_ = uint8_t((viewStyle_ & ~vsShowHints) | (toolbar->viewStyle_ & vsShowHints));
    InvalidateLayout();
}

// Opens the selected viewer's submenu if it is not already the open one; the item must be enabled
// with styleSubmenu, and the hook must return a popup. Returns whether a submenu is open
// afterwards, including one already open for the selection.
bool TBarView::OpenSubmenu(bool selectFirst) {
    StopTimer(vtCloseSubmenu);
    StopTimer(vtOpenSubmenu);
    if (selected_ != openViewer_) {
        CloseSubmenu();
        TBarItemViewer* viewer = selected_;
        if (viewer != nullptr && popupOpener != nullptr && viewer->Item()->Enabled() &&
            viewer->Item()->HasItemStyle(styleSubmenu)) {
            std::unique_ptr<IBarOpenPopup> popup = popupOpener(*this, *viewer, selectFirst);
            if (popup != nullptr) {
                TBarView& child = popup->PopupView();
                openPopup_ = std::move(popup);
                ChildPopupOpened(viewer, &child);
            }
        }
    }
    return openViewer_ != nullptr;
}

void TBarView::CloseSubmenu() {
    // Descendants close first, the deepest first, through recursion.
    if (openViewerView_ != nullptr) openViewerView_->CloseSubmenu();
    StopTimer(vtCloseSubmenu);
    // The references go first: the popup's view looks back at this one as
    // it is freed.
    std::unique_ptr<IBarOpenPopup> popup = std::move(openPopup_);
    TBarView* child = openViewerView_;
    openViewer_ = nullptr;
    openViewerView_ = nullptr;
    // A popup its opener keeps is only hidden.
    if (popup == nullptr && child != nullptr && child->window_ != nullptr)
        child->window_->HidePopup();
    popup.reset();
}

void TBarView::CloseSubmenuAndLeaveMenuMode() {
    CloseSubmenu();
    if (isToolbar_) SetTrackingFlag(tsMenuMode, false);
}

void TBarView::ExecuteSelected(bool givePriority) {
    if (selected_ == nullptr || !selected_->Item()->Enabled()) return;
    TBarCustomItem* item = selected_->Item();
    // Split buttons execute rather than open; other items with a submenu open it and stop here.
    if (!item->HasItemStyle(styleSplitButton) && OpenSubmenu(true)) return;
    if (item->HasItemStyle(styleSelectable))
        selected_->Activate(givePriority);
    else
        CancelTracking();
}

// ---- timers -------------------------------------------------------------------------------

void TBarView::StartTimer(TBarViewTimer id, int interval) {
    // Timers run only for popup windows that have a handle. Each id owns bit 1 << id in
    // activeTimers_ and the window timer kViewTimerBase + id.
    if (window_ == nullptr || !window_->IsPopupWindow() || !window_->HasHandle()) return;
    activeTimers_ |= 1u << id;
    window_->StartTimer(kViewTimerBase + id, interval);
}

// The window is called only for timers this view started.
void TBarView::StopTimer(TBarViewTimer id) {
    if ((activeTimers_ & (1u << id)) == 0) return;
    activeTimers_ &= ~(1u << id);
    if (window_ != nullptr) window_->StopTimer(kViewTimerBase + id);
}

// Covers every id from vtOpenSubmenu to vtScrollDown.
void TBarView::StopAllTimers() {
    for (int id = vtOpenSubmenu; id <= vtScrollDown; ++id)
        StopTimer(static_cast<TBarViewTimer>(id));
}

void TBarView::TimerFired(TBarViewTimer id) {
    switch (id) {
        // The delayed open replaces any open submenu and does not select its first entry.
        case vtOpenSubmenu:
            CloseSubmenu();
            OpenSubmenu(false);
            break;
        case vtCloseSubmenu:
            CloseSubmenu();
            break;
        case vtScrollUp:
            // Scrolling stops by itself once the arrow is gone.
            if (showUpArrow_)
                ScrollStep(false);
            else
                StopTimer(vtScrollUp);
            break;
        case vtScrollDown:
            if (showDownArrow_)
                ScrollStep(true);
            else
                StopTimer(vtScrollDown);
            break;
    }
}

// ---- outcome ------------------------------------------------------------------------------

void TBarView::CancelTracking() {
    // Outcomes are stored on the root view, so the whole chain of views shares one result.
    RootView()->outcome_ = {toCancel, nullptr, 0, false};
}

void TBarView::RequestClickOutcome(TBarItemViewer* viewer) {
    // Records whether the clicked viewer sat in a popup.
    RootView()->outcome_ = {toClickItem, viewer->Item(), 0, viewer->View()->IsPopup()};
}

void TBarView::RequestHelpOutcome(int32_t context) {
    RootView()->outcome_ = {toHelpContext, nullptr, context, false};
}

void TBarView::RequestSystemMenuOutcome(uintptr_t window, int32_t key) {
    RootView()->outcome_ = {toSystemMenu, nullptr, key, false, window};
}

// Collects the chain of open views from this one down, then stops every timer and hides the
// popups, deepest first.
void TBarView::EndTrackingAndHide() {
    CancelTracking();
    std::vector<TBarView*> chain{this};
    while (chain.back()->openViewerView_ != nullptr) chain.push_back(chain.back()->openViewerView_);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TBarView* v = *it;
        v->StopAllTimers();
        if (v->window_ != nullptr && v->window_->IsPopupWindow()) v->window_->HidePopup();
    }
}

// toNone means tracking is still running.
bool TBarView::IsTrackingFinished() const {
    return RootView()->outcome_.Action != toNone;
}

// ---- painting -----------------------------------------------------------------------------

std::vector<TBarItemViewer*> TBarView::PaintOrder() {
    // The selected viewer is painted last, over its neighbours, unless a full redraw was asked
    // for; the full-redraw flag is used once and then cleared.
    std::vector<TBarItemViewer*> order;
    const bool full = HasTrackingFlag(tsFullRedraw);
    for (const auto& v : viewers_)
        if (full || v.get() != selected_) order.push_back(v.get());
    if (!full && selected_ != nullptr) order.push_back(selected_);
    SetTrackingFlag(tsFullRedraw, false);
    return order;
}

void TBarView::InvalidateViewer(TBarItemViewer* viewer) {
    // Nothing is invalidated while the layout is stale. Shown viewers with non-empty bounds are
    // marked and their rect is invalidated without erase; control items are skipped.
    if (!validated_ || window_ == nullptr || !window_->HasHandle() || viewer == nullptr) return;
    if (!viewer->Shown || viewer->BoundsRect.IsEmpty()) return;
    if (dynamic_cast<TBarControlItem*>(viewer->Item()) != nullptr) return;
    viewer->RepaintRequested = true;
    window_->Invalidate(&viewer->BoundsRect, false);
}

void TBarView::SetAccelsVisible(bool force) {
    // Accelerators show when forced, when the view style does not hide them, or when the system
    // always shows keyboard cues. No repaint happens for an invisible window, and only viewers
    // showing a caption with an accelerator are repainted.
    const bool visible = force || (viewStyle_ & vsHiddenAccels) == 0 || KeyboardCuesAlwaysShown();
    if (visible == HasTrackingFlag(tsAccelsVisible)) return;
    SetTrackingFlag(tsAccelsVisible, visible);
    if (window_ == nullptr || !window_->IsVisible()) return;
    for (const auto& v : viewers_)
        if (v->ShowsCaption() && AcceleratorChar(v->CaptionText()) != 0) InvalidateViewer(v.get());
}

// Reports the accessible focus only while this view and the root are both tracking, tracking is
// unfinished and the window is visible.
void TBarView::NotifyFocus() {
    TBarView* root = RootView();
    if (!HasTrackingFlag(tsTracking) || !root->HasTrackingFlag(tsTracking) ||
        root->IsTrackingFinished() || window_ == nullptr || !window_->IsVisible())
        return;
    if (selected_ != nullptr && selected_->IsAccessibleVisible()) {
        // The id is the selected viewer's 1-based position among accessible-visible viewers: with
        // A visible, B hidden and C selected, the id is 2.
        int id = 1;
        for (const auto& v : viewers_) {
            if (v.get() == selected_) break;
            if (v->IsAccessibleVisible()) ++id;
        }
        window_->NotifyFocusEvent(id);
    } else if (parentView_ != nullptr) {
        parentView_->NotifyFocus();
    } else {
        window_->NotifyFocusEvent(0);
    }
}

}  // namespace toolbar
