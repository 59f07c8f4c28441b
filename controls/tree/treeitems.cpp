/*
 * Keeps a tree of items under a hidden root item that it owns, and gives counting, indexing,
 * adding, inserting, deleting, walking, searching, copying and streaming over it. Absolute counts
 * and indexes come from the owning model's flat AllItems list, while visible indexes come from a
 * stack-based depth-first walk over expanded children. Each change takes an RAII update lock on
 * the model. When the affected rows can be on screen, the change asks the model to refresh them
 * with rf flags. Created items come from an optional factory, and ownership of each one passes
 * into its parent's children through a raw pointer.
 */
#include "controls/tree/treeitems.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "controls/tree/treemodel.h"
#include "controls/tree/widestr.h"
#include "controls/tree/widestrings.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace controls::tree {

RUNTIME_BEGIN_CLASS(TGtTreeItems, runtime::TPersistent)
RUNTIME_END_CLASS

namespace {

// Switches the model into updating mode for one scope and back on exit, including when an
// exception leaves the scope; it cannot be copied, so the reset happens exactly once.
class UpdateLock {
  public:
    explicit UpdateLock(TGtTreeModel* tree) : tree_(tree) { tree_->SetUpdating(true); }
    ~UpdateLock() { tree_->SetUpdating(false); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

  private:
    TGtTreeModel* tree_;
};

// A depth-first walk in tree order over the children of the items on its
// stack, skipping what the walk's flags exclude; no recursion, so deep
// trees cannot exhaust the call stack.
class Walker {
  public:
    // Filtering of hidden items applies only when the caller asks for visible items and the model
    // reports filtered visibility; otherwise hidden items are walked like any other.
    Walker(const TGtTreeModel* tree, bool visibleOnly, bool includeCollapsed)
        : filter_(visibleOnly && tree->FilteredVisibility()), includeCollapsed_(includeCollapsed) {}

    // A skipped item is never descended into either, because Next leaves it before pushing its
    // children.
    bool Skips(const TGtTreeItem* item) const { return filter_ && item->Hidden(); }
    // Collapsed items are entered only when includeCollapsed is set.
    bool Descends(const TGtTreeItem* item) const {
        return item->ChildrenCount() > 0 && (includeCollapsed_ || item->Expanded());
    }
    // Continue after the first `next` children of `parent`.
    void Push(const TGtTreeItem* parent, int next) { stack_.emplace_back(parent, next); }
    // The next item, none at the end.
    TGtTreeItem* Next() {
        // Each stack frame is a parent and the index of its next child; exhausted frames are
        // popped until one has a child left.
        while (!stack_.empty()) {
            auto& [parent, next] = stack_.back();
            if (next >= parent->ChildrenCount()) {
                stack_.pop_back();
                continue;
            }
            // The frame's index is advanced before filtering, so a hidden child is passed over for
            // good.
            TGtTreeItem* item = parent->Children(next++);
            if (Skips(item)) continue;
            // Pushing the children before returning the item yields pre-order: an item, then its
            // subtree, then its following siblings.
            if (Descends(item)) Push(item, 0);
            return item;
        }
        return nullptr;
    }

  private:
    bool filter_;
    bool includeCollapsed_;
    // Frames stored as parent plus child index, not as iterators, so each step reads the child
    // count afresh.
    std::vector<std::pair<const TGtTreeItem*, int>> stack_;
};

}  // namespace

// The root is expanded, so children added to it count as shown.
TGtTreeItems::TGtTreeItems(TGtTreeModel* owner, TGtTreeItemFactory factory)
    : owner_(owner), factory_(std::move(factory)) {
    root_ = CreateItem(owner_);
    root_->items_ = this;
    root_->parent_ = nullptr;
    // The root refers to itself as its root and has no parent; its state holds only the expanded
    // bit, replacing whatever the item started with.
    root_->root_ = root_.get();
    root_->CreateStaticData();
    root_->state_ = TGtTreeItem::StateBit(kStateExpanded);
}

// Only the children are deleted here; the root itself goes with root_.
TGtTreeItems::~TGtTreeItems() {
    if (root_) root_->DeleteChildren();
}

// ---- counting and access ----------------------------------------------------------------

int TGtTreeItems::Count() const {
    // Without an owner there is no flat list, so the count is 0.
    return owner_ != nullptr ? owner_->AllItems().Count() : 0;
}

TGtTreeItem* TGtTreeItems::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return static_cast<TGtTreeItem*>(owner_->AllItems().Get(index));
}

// Linear in the number of visible rows: index 2 returns the third row the visible walk yields,
// with the root never counted.
TGtTreeItem* TGtTreeItems::GetVisItem(int index) const {
    if (index < 0 || index >= owner_->TotalVisible()) return nullptr;
    Walker walk(owner_, true, false);
    walk.Push(root_.get(), 0);
    for (TGtTreeItem* item = walk.Next(); item != nullptr; item = walk.Next())
        if (index-- == 0) return item;
    return nullptr;
}

// Returns -1 for null, for the root, and for any item the visible walk does not reach, such as one
// inside a collapsed parent.
int TGtTreeItems::GetVisIndex(const TGtTreeItem* item) const {
    if (item == nullptr || item->IsRoot()) return -1;
    Walker walk(owner_, true, false);
    walk.Push(root_.get(), 0);
    int index = 0;
    for (TGtTreeItem* i = walk.Next(); i != nullptr; i = walk.Next(), ++index)
        if (i == item) return index;
    return -1;
}

int TGtTreeItems::GetAbsIndex(const TGtTreeItem* item) const {
    if (item == nullptr || owner_ == nullptr) return -1;
    return owner_->AllItems().IndexOf(item);
}

// ---- adding -----------------------------------------------------------------------------

std::unique_ptr<TGtTreeItem> TGtTreeItems::CreateItem(TGtTreeModel* tree) {
    // Falls back to a plain TGtTreeItem when no factory was given.
    return factory_ ? factory_(tree) : std::make_unique<TGtTreeItem>(tree);
}

// A null parent means the root, so the item becomes a top-level item.
TGtTreeItem* TGtTreeItems::AddItem(TGtTreeItem* parent) {
    UpdateLock lock(owner_);
    TGtTreeItem* p = parent != nullptr ? parent : root_.get();
    std::unique_ptr<TGtTreeItem> item = CreateItem(owner_);
    item->items_ = this;
    // Ownership passes from the unique_ptr into the parent's children; from here the parent is
    // responsible for deleting it.
    TGtTreeItem* raw = item.release();
    p->AppendChild(raw);
    // Refreshes rows and count only when the new row could be on screen, meaning its parent and
    // every ancestor are expanded.
    if (p->Expanded() && p->AllParentsExpanded()) owner_->Request(rfRowsStale | rfCountStale);
    return raw;
}

TGtTreeItem* TGtTreeItems::InsertItem(int index, TGtTreeItem* parent) {
    TGtTreeItem* p = parent != nullptr ? parent : root_.get();
    // The index may equal the child count, which appends; the range check runs before the lock is
    // taken, so a bad index changes nothing.
    if (index < 0 || index > p->ChildrenCount()) throw EGtTreeError(SGtItemIndexError);
    UpdateLock lock(owner_);
    std::unique_ptr<TGtTreeItem> item = CreateItem(owner_);
    item->items_ = this;
    TGtTreeItem* raw = item.release();
    p->InsertChild(index, raw);
    if (p->Expanded() && p->AllParentsExpanded()) owner_->Request(rfRowsStale | rfCountStale);
    return raw;
}

// A null item means the root; otherwise the item's parent, so the Add and AddFirst variants create
// a sibling of item.
TGtTreeItem* TGtTreeItems::ParentOf(TGtTreeItem* item) const {
    return item != nullptr ? item->StoredParent() : root_.get();
}

namespace {

// When setData is false, Data keeps whatever the new item started with.
TGtTreeItem* Named(TGtTreeItem* item, std::u16string_view text, void* data, bool setData) {
    item->SetText(text);
    if (setData) item->Data = data;
    return item;
}

}  // namespace

TGtTreeItem* TGtTreeItems::Add(TGtTreeItem* item, std::u16string_view text) {
    return Named(AddItem(ParentOf(item)), text, nullptr, false);
}

TGtTreeItem* TGtTreeItems::AddObject(TGtTreeItem* item, std::u16string_view text, void* data) {
    return Named(AddItem(ParentOf(item)), text, data, true);
}

TGtTreeItem* TGtTreeItems::AddFirst(TGtTreeItem* item, std::u16string_view text) {
    return Named(InsertItem(0, ParentOf(item)), text, nullptr, false);
}

TGtTreeItem* TGtTreeItems::AddObjectFirst(TGtTreeItem* item, std::u16string_view text, void* data) {
    return Named(InsertItem(0, ParentOf(item)), text, data, true);
}

TGtTreeItem* TGtTreeItems::AddChild(TGtTreeItem* item, std::u16string_view text) {
    return Named(AddItem(item), text, nullptr, false);
}

TGtTreeItem* TGtTreeItems::AddChildObject(TGtTreeItem* item, std::u16string_view text, void* data) {
    return Named(AddItem(item), text, data, true);
}

TGtTreeItem* TGtTreeItems::AddChildFirst(TGtTreeItem* item, std::u16string_view text) {
    return Named(InsertItem(0, item), text, nullptr, false);
}

TGtTreeItem* TGtTreeItems::AddChildObjectFirst(TGtTreeItem* item, std::u16string_view text,
                                               void* data) {
    return Named(InsertItem(0, item), text, data, true);
}

// Inserts before item at its own index in its parent, pushing item one place on; with a null item
// the new one becomes the root's first child.
TGtTreeItem* TGtTreeItems::Insert(TGtTreeItem* item, std::u16string_view text) {
    TGtTreeItem* made =
        item != nullptr ? InsertItem(item->Index(), item->StoredParent()) : InsertItem(0, nullptr);
    return Named(made, text, nullptr, false);
}

TGtTreeItem* TGtTreeItems::InsertObject(TGtTreeItem* item, std::u16string_view text, void* data) {
    TGtTreeItem* made =
        item != nullptr ? InsertItem(item->Index(), item->StoredParent()) : InsertItem(0, nullptr);
    return Named(made, text, data, true);
}

// Index() + 1 places the new item right after item; with a null item it becomes the first
// top-level item.
TGtTreeItem* TGtTreeItems::InsertAfter(TGtTreeItem* item, std::u16string_view text) {
    TGtTreeItem* made = item != nullptr ? InsertItem(item->Index() + 1, item->StoredParent())
                                        : InsertItem(0, nullptr);
    return Named(made, text, nullptr, false);
}

TGtTreeItem* TGtTreeItems::InsertAfterObject(TGtTreeItem* item, std::u16string_view text,
                                             void* data) {
    TGtTreeItem* made = item != nullptr ? InsertItem(item->Index() + 1, item->StoredParent())
                                        : InsertItem(0, nullptr);
    return Named(made, text, data, true);
}

// Adds one item from a text line whose leading tabs give its depth and whose remaining
// tab-separated fields give its texts. The item at absolute index index - 1 is treated as the
// previous line's item.
void TGtTreeItems::AddFromLine(int index, std::u16string_view line) {
    size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == u'\t') ++tabs;
    // Caps the tab count so it fits in an int.
    int level = static_cast<int>(std::min<size_t>(tabs, 1u << 30));
    TGtTreeItem* previous = Item(index - 1);
    TGtTreeItem* parent = nullptr;
    if (previous != nullptr) {
        const int previousLevel = previous->Level();
        // A line may go at most one level deeper than the previous one: after a level 1 item, a
        // line with three tabs becomes a level 2 child of it.
        if (level > previousLevel + 1) level = previousLevel + 1;
        if (level == previousLevel + 1) {
            parent = previous;
        } else if (level == previousLevel) {
            parent = previous->Parent();
        } else {
            // For a shallower line, climbs from the previous item until it reaches an item no
            // deeper than the new level, then adds under that item's parent. A null parent falls
            // back to the root in AddItem.
            TGtTreeItem* ancestor = previous;
            while (ancestor != nullptr && ancestor->Level() > level) ancestor = ancestor->Parent();
            parent = ancestor != nullptr ? ancestor->Parent() : nullptr;
        }
    }
    TGtTreeItem* item = AddItem(parent);
    std::u16string_view rest = line.substr(tabs);
    // Example with columns shown and main column 0: "\tA\tB" gives a level 1 item with text "A"
    // and column text "B".
    for (int field = 0;; ++field) {
        const size_t tab = rest.find(u'\t');
        const std::u16string_view text = rest.substr(0, tab);
        // With columns hidden, the first field is the item text; otherwise the field whose number
        // matches the main tree column is. Other fields go to the column texts when the item has a
        // list for them.
        if ((field == 0 && !owner_->ShowColumns()) || field == owner_->MainTreeColumn())
            item->SetText(text);
        else if (TGtWideStringList* columns = item->ColumnText())
            columns->Add(text);
        // substr with npos takes the rest of the line, so the last field is handled before the
        // loop ends.
        if (tab == std::u16string_view::npos) break;
        rest = rest.substr(tab + 1);
    }
}

// ---- deleting ---------------------------------------------------------------------------

void TGtTreeItems::DeleteItem(TGtTreeItem* item) {
    // The root cannot be deleted, and null is ignored.
    if (item == nullptr || item->IsRoot()) return;
    UpdateLock lock(owner_);
    TGtTreeItem* parent = item->StoredParent();
    parent->DeleteChild(item);
    // A repaint is added because rows after the deleted subtree move up.
    if (parent->Expanded() && parent->AllParentsExpanded())
        owner_->Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

// Drops the focus and the displayed rows before deleting, so neither refers to a deleted item
// afterwards.
void TGtTreeItems::Clear() {
    UpdateLock lock(owner_);
    owner_->SetItemFocused(nullptr);
    if (TGtTreeDisplay* view = owner_->Display()) view->ClearDisplayedRows();
    // The count is read before deletion, so a full row refresh is asked for only if something was
    // removed; the content width is always recomputed.
    const bool hadItems = Count() > 0;
    root_->DeleteChildren();
    owner_->Request(rfContentWidth);
    if (hadItems) owner_->Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

// These two only forward to the model's updating state, so each BeginUpdate needs a matching
// EndUpdate.
void TGtTreeItems::BeginUpdate() {
    owner_->SetUpdating(true);
}

void TGtTreeItems::EndUpdate() {
    owner_->SetUpdating(false);
}

// ---- walks ------------------------------------------------------------------------------

void TGtTreeItems::IterateAll(bool visibleOnly, bool includeCollapsed, const TGtIterateProc& proc,
                              void* data) const {
    Iterate(visibleOnly, includeCollapsed, proc, data, nullptr);
}

// Reports items in pre-order to proc, with the index counting reported positions. The walk stops
// as soon as proc clears go.
void TGtTreeItems::Iterate(bool visibleOnly, bool includeCollapsed, const TGtIterateProc& proc,
                           void* data, TGtTreeItem* startFrom) const {
    Walker walk(owner_, visibleOnly, includeCollapsed);
    int index = 0;
    bool go = true;
    if (startFrom == nullptr || startFrom->IsRoot()) {
        walk.Push(root_.get(), 0);
    } else {
        // Down the path of the ancestors without reporting them, leaving a
        // continuation after each one.
        std::vector<TGtTreeItem*> path;
        for (TGtTreeItem* p = startFrom; p != nullptr && !p->IsRoot(); p = p->StoredParent())
            path.push_back(p);
        TGtTreeItem* parent = root_.get();
        // Goes from the topmost ancestor down. At each level it pushes a frame that resumes after
        // that step, so the walk carries on past startFrom's subtree into the following siblings
        // of startFrom and of each ancestor.
        for (size_t i = path.size(); i-- > 0;) {
            TGtTreeItem* step = path[i];
            walk.Push(parent, step->Index() + 1);
            if (step == startFrom) break;
            // Each ancestor counts as a position even though it is not reported: a grandchild of a
            // top-level item is reported with index 2.
            ++index;
            // If an ancestor is filtered out or not descended into, the walk would never reach
            // startFrom, so nothing at all is reported.
            if (walk.Skips(step) || !walk.Descends(step)) return;
            parent = step;
        }
        // A filtered-out startFrom is not reported, and its subtree is left out, but the walk
        // still continues after it.
        if (!walk.Skips(startFrom)) {
            proc(startFrom, index++, go, data, owner_);
            if (!go) return;
            if (walk.Descends(startFrom)) walk.Push(startFrom, 0);
        }
    }
    for (TGtTreeItem* item = walk.Next(); item != nullptr; item = walk.Next()) {
        proc(item, index++, go, data, owner_);
        if (!go) return;
    }
}

void TGtTreeItems::IterateBackAll(bool visibleOnly, bool includeCollapsed,
                                  const TGtIterateProc& proc, void* data) const {
    IterateBack(visibleOnly, includeCollapsed, proc, data, nullptr);
}

void TGtTreeItems::IterateBack(bool visibleOnly, bool includeCollapsed, const TGtIterateProc& proc,
                               void* data, TGtTreeItem* startFrom) const {
    // The forward walk up to StartFrom (whose subtree is left out), then
    // backwards.
    std::vector<TGtTreeItem*> order;
    // With no start item, the whole walk is collected; otherwise the start item must be met, or
    // nothing is reported.
    bool found = startFrom == nullptr;
    Iterate(
        visibleOnly, includeCollapsed,
        [&](TGtTreeItem* item, int, bool& go, void*, TGtTreeModel*) {
            order.push_back(item);
            if (item == startFrom) {
                found = true;
                go = false;
            }
        },
        nullptr, nullptr);
    if (!found) return;
    // Counts down from the total: a collected order A, B, C ending at startFrom C reports C as 2,
    // B as 1 and A as 0.
    int index = startFrom == nullptr ? (visibleOnly ? owner_->TotalVisible() : Count())
                                     : static_cast<int>(order.size());
    bool go = true;
    for (size_t i = order.size(); i-- > 0;) {
        proc(order[i], --index, go, data, owner_);
        if (!go) return;
    }
}

// Searches forward from startItem and returns the first item whose Data equals dataToFind, or
// whose text in column matches text, with case ignored when noCase is set. Returns null when no
// item matches.
TGtTreeItem* TGtTreeItems::LookForItem(TGtTreeItem* startItem, std::u16string_view text,
                                       void* dataToFind, int column, bool lookForData,
                                       bool checkStartItem, bool subItemsOnly, bool visibleOnly,
                                       bool noCase) const {
    TGtTreeItem* found = nullptr;
    Iterate(
        visibleOnly, !visibleOnly,
        [&](TGtTreeItem* item, int, bool& go, void*, TGtTreeModel*) {
            if (item == startItem && !checkStartItem) return;
            // A depth-first walk keeps a subtree contiguous, so the first item outside startItem
            // ends the search.
            if (subItemsOnly && !item->IsUnder(startItem)) {
                go = false;
                return;
            }
            bool match;
            if (lookForData) {
                match = item->Data == dataToFind;
            } else {
                const std::u16string cell = item->CellText(column);
                // Case-insensitive comparison goes through SameTextWide; otherwise the texts must
                // be equal exactly.
                match = noCase ? SameTextWide(cell, text) : cell == text;
            }
            if (match) {
                found = item;
                go = false;
            }
        },
        nullptr, startItem);
    return found;
}

// The same search as LookForItem, except that compareProc decides a match and collapsed items are
// included or not as the caller asks.
TGtTreeItem* TGtTreeItems::LookForItemEx(TGtTreeItem* startItem, bool checkStartItem,
                                         bool subItemsOnly, bool visibleOnly, bool includeCollapsed,
                                         void* searchDetails,
                                         const TGtCompareProc& compareProc) const {
    TGtTreeItem* found = nullptr;
    Iterate(
        visibleOnly, includeCollapsed,
        [&](TGtTreeItem* item, int, bool& go, void*, TGtTreeModel*) {
            if (item == startItem && !checkStartItem) return;
            if (subItemsOnly && !item->IsUnder(startItem)) {
                go = false;
                return;
            }
            if (compareProc(item, searchDetails)) {
                found = item;
                go = false;
            }
        },
        nullptr, startItem);
    return found;
}

// ---- copying and streams ----------------------------------------------------------------

void TGtTreeItems::Assign(const runtime::TPersistent* source) {
    // Copies a whole tree from another TGtTreeItems, or builds one from lines of wide or narrow
    // strings. Any other source goes to the base class.
    if (const auto* items = dynamic_cast<const TGtTreeItems*>(source)) {
        if (items == this) return;
        UpdateLock lock(owner_);
        root_->Assign(items->root_.get());
        owner_->Request(rfRowsStale | rfCountStale | rfContentWidth | rfRepaintAll);
        return;
    }
    if (const auto* wide = dynamic_cast<const TGtWideStrings*>(source)) {
        AssignLines(*wide);
        return;
    }
    if (const auto* strings = dynamic_cast<const runtime::TStrings*>(source)) {
        Assign(*strings);
        return;
    }
    TPersistent::Assign(source);
}

// Narrow strings are converted to wide ones with AnsiToWide, then read as tab-indented lines.
void TGtTreeItems::Assign(const runtime::TStrings& source) {
    TGtWideStringList lines;
    for (int i = 0; i < source.Count(); ++i) lines.Add(runtime::AnsiToWide(source.Strings(i)));
    AssignLines(lines);
}

// The tree is cleared first, so each line's index i leaves Item(i - 1) as the item the previous
// line added.
void TGtTreeItems::AssignLines(const TGtWideStrings& lines) {
    UpdateLock lock(owner_);
    Clear();
    for (int i = 0; i < lines.Count(); ++i) AddFromLine(i, lines.Strings(i));
}

void TGtTreeItems::DefineProperties(runtime::TFiler& filer) {
    // The tree is written as binary "Data" only when it has items.
    filer.DefineBinaryProperty(
        "Data", [this](runtime::TStream& stream) { LoadFromStream(stream); },
        [this](runtime::TStream& stream) { SaveToStream(stream); }, Count() > 0);
}

void TGtTreeItems::SaveToStream(runtime::TStream& stream) {
    root_->WriteData(stream);
}

// The refresh object is declared after the lock, so its destructor asks for the full refresh
// before updating ends. It does so even when ReadData throws partway through.
void TGtTreeItems::LoadFromStream(runtime::TStream& stream) {
    UpdateLock lock(owner_);
    Clear();
    struct Refresh {
        TGtTreeModel* tree;
        ~Refresh() { tree->Request(rfContentWidth | rfRowsStale | rfCountStale | rfRepaintAll); }
    } refresh{owner_};
    root_->ReadData(stream);
}

}  // namespace controls::tree
