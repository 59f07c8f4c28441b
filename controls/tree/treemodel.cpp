/*
 * Implements the tree model's data side: clearing the view's item references, a table of fonts
 * used by cell styles, the virtuality and multi-select switches, a cached count of displayed rows,
 * the nested update lock, item comparison for sorts, and the forwarders that raise each item event
 * with the model's sender. SetUpdating counts nested locks, and Request adds flags to pending_.
 * EndUpdateWork runs at the outermost unlock, or at once when no lock is held. It applies the
 * filter, runs a deferred sort, then passes the collected flags to the view in one call.
 * totalVisible_ caches the row count, and a request with rfCountStale resets it.
 */
#include "controls/tree/treemodel.h"

#include <algorithm>

#include "controls/tree/headersections.h"
#include "controls/tree/treeitem.h"
#include "controls/tree/treeitems.h"

namespace controls::tree {

namespace {

// Runs the matching call when leaving a scope, also on an exception.
template <class Leave>
class ScopeExit {
  public:
    explicit ScopeExit(Leave leave) : leave_(leave) {}
    ~ScopeExit() { leave_(); }
    // Copying is blocked because a copy would run the leave call a second time.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    Leave leave_;
};

}  // namespace

// ---- TGtItemRefs ----------------------------------------------------------------------

void TGtItemRefs::Forget(const TGtTreeItem* item) {
    // All eight slots are checked, so an item held in several slots is cleared from each of them.
    for (TGtTreeItem** ref : {&HotItem, &HintItem, &DropTarget, &PendingSelect, &LastClicked,
                              &FrameAnchor, &PendingEdit, &PendingFocusItem})
        if (*ref == item) *ref = nullptr;
}

// Passing null returns true whenever any slot is empty.
bool TGtItemRefs::Names(const TGtTreeItem* item) const {
    for (const TGtTreeItem* ref : {HotItem, HintItem, DropTarget, PendingSelect, LastClicked,
                                   FrameAnchor, PendingEdit, PendingFocusItem})
        if (ref == item) return true;
    return false;
}

// ---- TGtTreeModel ---------------------------------------------------------------------

TGtTreeModel::TGtTreeModel(TGtTreeItemFactory factory)
    : factory_(std::move(factory)), selection_(std::make_unique<TGtList>()) {
    // This takes the member factory_ because the parameter has already been moved from.
    items_ = std::make_unique<TGtTreeItems>(this, factory_);
}

TGtTreeModel::~TGtTreeModel() {
    // This is set before the items are freed, so the selection, focus and redraw paths that check
    // destroying_ skip events and repaints while items are destroyed.
    destroying_ = true;
    view_ = nullptr;
    items_.reset();
}

uint32_t TGtTreeModel::StyleFont() {
    // Every link asks: the font seldom changes, so the last answer is
    // checked first, without a copy of the font.
    if (styleFonts_.empty() || !DefaultFontIs(styleFonts_[styleFont_]))
        styleFont_ = StyleFontOf(DefaultFont());
    return styleFont_;
}

// This is a linear search, and indices stay fixed because fonts are only ever appended. With fonts
// [A, B], asking for B gives 1, and asking for a new font C appends it and gives 2.
uint32_t TGtTreeModel::StyleFontOf(const TGtFontInfo& font) {
    const auto found = std::find(styleFonts_.begin(), styleFonts_.end(), font);
    if (found != styleFonts_.end()) return static_cast<uint32_t>(found - styleFonts_.begin());
    styleFonts_.push_back(font);
    return static_cast<uint32_t>(styleFonts_.size() - 1);
}

const TGtFontInfo& TGtTreeModel::StyleFontAt(uint32_t index) const {
    // There is no bounds check, so the index must come from StyleFontOf or StyleFont.
    return styleFonts_[index];
}

int TGtTreeModel::SectionCount() const {
    return sections_ != nullptr ? sections_->Count() : 0;
}

TGtHeaderSection* TGtTreeModel::SectionByIndex(int index) const {
    return sections_ != nullptr ? sections_->GetSection(index) : nullptr;
}

void TGtTreeModel::SetVirtualityLevel(TVirtualityLevel value) {
    if (value == virtualityLevel_) return;
    virtualityLevel_ = value;
    // Every item changes while the lock is held. The Request below is only recorded, and the
    // unlock that runs on scope exit, after it, performs the refresh once.
    SetUpdating(true);
    ScopeExit unlock([this] { SetUpdating(false); });
    for (int i = 0; i < allItems_.Count(); ++i) {
        auto* item = static_cast<TGtTreeItem*>(allItems_.Get(i));
        // Any level other than vlNone disposes the static data, including a switch between two
        // virtual levels.
        if (value == vlNone)
            item->CreateStaticData();
        else
            item->DisposeStaticData();
    }
    Request(rfRowsStale | rfCountStale);
}

void TGtTreeModel::SetMultiSelect(bool value) {
    if (value == multiSelect_) return;
    SetUpdating(true);
    ScopeExit unlock([this] { SetUpdating(false); });
    if (value) {
        multiSelect_ = true;
        // The new selection list starts empty, and reselecting the current item adds it to that
        // list.
        selection_ = std::make_unique<TGtList>();
        if (current_ != nullptr) current_->SetSelected(true);
    } else {
        // This runs while multiSelect_ is still true, because the selection walks act only with
        // MultiSelect on.
        DeselectAllEx(true);
        if (focused_ != nullptr) {
            focused_->SetSelected(true);
            current_ = focused_;
        }
        multiSelect_ = false;
        selection_.reset();
    }
    Request(rfRepaintAll);
}

// The result is cached until a request with rfCountStale resets it to -1. The root is not counted.
// For example, take a root with A expanded over A1 and A2, and B collapsed over B1: A and B count,
// A is pushed, then A1 and A2 count, giving 4.
int TGtTreeModel::TotalVisible() {
    if (totalVisible_ >= 0) return totalVisible_;
    // Depth-first over the displayed part, without recursion (trees may be
    // very deep).
    int count = 0;
    TGtStack stack;
    stack.Push(items_->Root());
    while (stack.Count() > 0) {
        auto* item = static_cast<TGtTreeItem*>(stack.Pop());
        for (int i = item->ChildrenCount() - 1; i >= 0; --i) {
            TGtTreeItem* child = item->Children(i);
            // A child hidden by the filter is skipped together with its whole subtree.
            if (filteredVisibility_ && child->Hidden()) continue;
            ++count;
            if (child->Expanded() && child->ChildrenCount() > 0) stack.Push(child);
        }
    }
    totalVisible_ = count;
    return count;
}

void TGtTreeModel::SetUpdating(bool updating) {
    // Lock calls made by the filter, the sort or the view during EndUpdateWork are ignored, so
    // they cannot nest or recurse.
    if (inEndUpdate_) return;
    if (updating) {
        ++updateCount_;
    } else if (updateCount_ > 0) {
        --updateCount_;
    }
    // While destroying or loading, pending_ stays recorded for a later unlock.
    if (updateCount_ > 0 || destroying_ || loading_) return;
    EndUpdateWork();
}

void TGtTreeModel::EndUpdateWork() {
    inEndUpdate_ = true;
    ScopeExit leave([this] { inEndUpdate_ = false; });
    // The filter and the sort run before pending_ is read, so the flags they request go into the
    // same view call.
    if (filteredVisibility_) ApplyFilter();
    if (sortPending_) {
        sortPending_ = false;
        Sort(true);
    }
    // pending_ is cleared before the view is called, so requests the view makes are kept for the
    // next round.
    const TGtRefreshFlags flags = pending_;
    pending_ = 0;
    if (flags != 0 && view_ != nullptr) view_->EndUpdate(*this, flags);
}

void TGtTreeModel::Request(TGtRefreshFlags flags) {
    // rfUpdatePending is always added, so pending_ becomes nonzero even for a request with no
    // flags.
    pending_ |= flags | rfUpdatePending;
    if ((flags & rfCountStale) != 0) totalVisible_ = -1;
    if (!IsUpdating() && !inEndUpdate_ && !destroying_ && !loading_) EndUpdateWork();
}

void TGtTreeModel::RequestResort(TGtTreeItem* parent) {
    // A re-sort is dropped while Sort is running, because that sort already covers it.
    if (sortDepth_ > 0 || parent == nullptr) return;
    if (IsUpdating() || inEndUpdate_) {
        // When deferred, the unlock re-sorts the whole tree recursively, not only this parent.
        sortPending_ = true;
        return;
    }
    DoSortBegin();
    parent->Sort(false);
    DoSortEnd();
}

void TGtTreeModel::RedrawItem(TGtTreeItem* item, bool checkVisible) {
    if (!destroying_ && view_ != nullptr) view_->RedrawItem(item, checkVisible);
}

void TGtTreeModel::RedrawItemPart(TGtTreeItem* item, bool checkVisible, int left, int right) {
    if (!destroying_ && view_ != nullptr) view_->RedrawItemPart(item, checkVisible, left, right);
}

void TGtTreeModel::PaintNow() {
    if (!destroying_ && view_ != nullptr && !IsUpdating()) view_->PaintNow();
}

void TGtTreeModel::Sort(bool recursive) {
    DoSortBegin();
    // Raising sortDepth_ makes RequestResort ignore item changes made during the sort. If the sort
    // throws, the depth is still lowered but DoSortEnd is skipped.
    ++sortDepth_;
    {
        ScopeExit lower([this] { --sortDepth_; });
        items_->Root()->Sort(recursive);
    }
    DoSortEnd();
}

int TGtTreeModel::CompareItems(TGtTreeItem* item1, TGtTreeItem* item2, TGtSSortMode sectionSortMode,
                               TSortTypes sortType, int sectionIndex) {
    int result = sortType == stCustom
                     ? DoCompareItems(item1, item2)
                     : CompareSortKeys(item1->SortKey(sortType, sectionIndex),
                                       item2->SortKey(sortType, sectionIndex), sortType);
    // The result is clamped before negation, so a handler value like INT_MIN cannot overflow. For
    // example, a handler returning 7 gives 1, and descending order turns it into -1.
    result = result < 0 ? -1 : result > 0 ? 1 : 0;
    if (SortsDescending(sectionSortMode)) result = -result;
    // Tie breakers apply their own direction, so they come after the negation.
    if (result == 0 && item1 != item2 && HasTieBreakers()) result = CompareTiedItems(item1, item2);
    // The creation order is applied after the direction, so equal items keep their creation order
    // in both directions. The same item compared with itself gives 0.
    if (result == 0 && item1 != item2)
        result = item1->CreationOrder() < item2->CreationOrder() ? -1 : 1;
    return result;
}

int TGtTreeModel::CompareTiedItems(TGtTreeItem*, TGtTreeItem*) {
    // The model has no extra columns, so this always reports a tie.
    return 0;
}

// ---- events ---------------------------------------------------------------------------

void TGtTreeModel::DoItemChange(TGtTreeItem* item, TItemChangeMode mode) {
    OnItemChange(sender_, item, mode);
}

bool TGtTreeModel::DoItemExpanding(TGtTreeItem* item) {
    // Starts true, so with no handler attached the expansion goes ahead.
    bool canProcess = true;
    OnItemExpanding(sender_, item, canProcess);
    return canProcess;
}

bool TGtTreeModel::DoItemCollapsing(TGtTreeItem* item) {
    bool canProcess = true;
    OnItemCollapsing(sender_, item, canProcess);
    return canProcess;
}

void TGtTreeModel::DoItemExpand(TGtTreeItem* item) {
    OnItemExpand(sender_, item);
}

void TGtTreeModel::DoItemCollapse(TGtTreeItem* item) {
    OnItemCollapse(sender_, item);
}

void TGtTreeModel::DoItemDeletion(TGtTreeItem* item) {
    OnItemDeletion(sender_, item);
}

void TGtTreeModel::DoItemSelectedChange(TGtTreeItem* item) {
    if (!destroying_) OnItemSelectedChange(sender_, item);
}

void TGtTreeModel::DoItemFocused() {
    // No event is raised while events are locked or the model is being destroyed.
    if (!destroying_ && eventLockCount_ == 0) OnItemFocused(sender_);
}

bool TGtTreeModel::DoChanging(TGtTreeItem* item) {
    bool allow = true;
    // While events are locked, the change is allowed without asking the handler.
    if (eventLockCount_ == 0) OnChanging(sender_, item, allow);
    return allow;
}

int TGtTreeModel::DoCompareItems(TGtTreeItem* item1, TGtTreeItem* item2) {
    // Without a handler the result stays 0, so the order falls to the tie breakers and the
    // creation order.
    int result = 0;
    OnCompareItems(sender_, item1, item2, result);
    return result;
}

void TGtTreeModel::DoItemSave(runtime::TStream& stream, TGtTreeItem* item) {
    OnItemSave(sender_, &stream, item);
}

void TGtTreeModel::DoItemLoad(runtime::TStream& stream, TGtTreeItem* item) {
    OnItemLoad(sender_, &stream, item);
}

void TGtTreeModel::DoSortBegin() {
    OnSortBegin(sender_);
}

void TGtTreeModel::DoSortEnd() {
    OnSortEnd(sender_);
}

std::u16string TGtTreeModel::DoVirtualTextNeeded(TGtTreeItem* item, int sectionIndex) {
    std::u16string text;
    OnVirtualTextNeeded(sender_, item, sectionIndex, text);
    return text;
}

std::u16string TGtTreeModel::DoVirtualHintNeeded(TGtTreeItem* item) {
    std::u16string hint;
    OnVirtualHintNeeded(sender_, item, hint);
    return hint;
}

runtime::Variant TGtTreeModel::DoVirtualValueNeeded(TGtTreeItem* item, int sectionIndex,
                                                    int varType) {
    runtime::Variant value;
    OnVirtualValueNeeded(sender_, item, sectionIndex, varType, value);
    return value;
}

void TGtTreeModel::DoVirtualStyleNeeded(TGtTreeItem* item, int sectionIndex, TGtCellStyle* style) {
    OnVirtualStyleNeeded(sender_, item, sectionIndex, style);
}

}  // namespace controls::tree
