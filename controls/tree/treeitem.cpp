/*
 * A tree node that holds its text, column texts, state bits, flags, check box, styles and its
 * links to a parent, children and the owning model. Each item sits in two structures at once: its
 * parent's children_ list, and the model's flat AllItems list, which keeps every item in
 * depth-first order, each item followed at once by its whole subtree. Linking, inserting, moving,
 * assigning and deleting update both structures together. Changes reach the owner as Request
 * flags, DoItem* events and redraw calls, often batched inside an UpdateLock. Per-item data lives
 * in static_, made by Link only for non-virtual models, and in rare_, made on first need; virtual
 * models supply texts and hints through owner callbacks.
 */
#include "controls/tree/treeitem.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "controls/tree/cellstyle.h"
#include "controls/tree/headersections.h"
#include "controls/tree/treeitem_static.h"
#include "controls/tree/treeitems.h"
#include "controls/tree/treemodel.h"
#include "controls/tree/widestr.h"
#include "runtime/datetime.h"
#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::tree {

RUNTIME_BEGIN_CLASS(TGtTreeItem, runtime::TPersistent)
RUNTIME_END_CLASS

namespace {

// Builds a list of cell styles whose delete hook casts each entry back to TGtCellStyle and deletes
// it.
std::unique_ptr<TGtList> NewStyleList() {
    auto list = std::make_unique<TGtList>();
    list->OnDelete = [](TGtList*, void* style) { delete static_cast<TGtCellStyle*>(style); };
    return list;
}

// Position of `item` in `list`, searched from the end (new and deleted
// items are usually near it).
int IndexFromEnd(const TGtList& list, const void* item) {
    // An empty list returns -1 without searching; otherwise the backward search starts at the last
    // index.
    return list.Count() > 0 ? list.IndexOfBack(list.Count() - 1, item) : -1;
}

}  // namespace

// ---- life ---------------------------------------------------------------------------

TGtTreeItem::TGtTreeItem(TGtTreeModel* owner)
    : owner_(owner), creationOrder_(owner != nullptr ? owner->NextCreationOrder() : 0) {}

TGtTreeItem::~TGtTreeItem() {
    // Only multi-select trees keep a selection list, so only there can a selected item being
    // destroyed still be listed.
    if (owner_ != nullptr && selected_ && owner_->MultiSelect() && owner_->SelectionList())
        owner_->SelectionList()->Remove(this);
    // Children still linked (the root of a collection being destroyed) go
    // with their parent.
    if (children_) {
        // Deletes children from the last one down; each child's destructor deletes its own
        // children in the same way, so the whole subtree is freed.
        for (int i = children_->Count() - 1; i >= 0; --i)
            delete static_cast<TGtTreeItem*>(children_->Get(i));
        children_.reset();
    }
}

void TGtTreeItem::CreateStaticData() {
    // Calling this again keeps the existing data.
    if (static_) return;
    static_ = std::make_unique<StaticData>(this);
    // The item records the owner's current style font as an index; NewMainStyle and Assign resolve
    // it later through StyleFontAt.
    static_->StyleFont = owner_->StyleFont();
}

// Needs static_, since the font index comes from it; the style starts from the owner font stored
// at that index.
std::unique_ptr<TGtCellStyle> TGtTreeItem::NewMainStyle() const {
    auto style = std::make_unique<TGtCellStyle>(const_cast<TGtTreeItem*>(this));
    const TGtFontInfo& font = owner_->StyleFontAt(static_->StyleFont);
    style->StartWithOwnerFont(font.Size, font.Styles, font.Name);
    return style;
}

void TGtTreeItem::DisposeStaticData() {
    if (rare_) {
        rare_->Styles.reset();
        rare_->MainStyle.reset();
        // Swapping with an empty string releases the hint's storage, not just its contents;
        // UserInterface in rare_ is left as it is.
        std::u16string().swap(rare_->Hint);
    }
    static_.reset();
}

TGtTreeItem::Rare& TGtTreeItem::RareData() const {
    // Creates rare_ on first use, even from const methods, so items that never need a hint, styles
    // or a user interface pay nothing for them.
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
}

const std::shared_ptr<void>& TGtTreeItem::UserInterface() const {
    // A function-local empty pointer lets readers get a reference without allocating rare_.
    static const std::shared_ptr<void> none;
    return rare_ ? rare_->UserInterface : none;
}

void TGtTreeItem::SetUserInterface(std::shared_ptr<void> value) {
    // Storing a null value when rare_ does not exist is skipped, so clearing never allocates.
    if (value || rare_) RareData().UserInterface = std::move(value);
}

// ---- texts ----------------------------------------------------------------------------

std::u16string TGtTreeItem::Text() const {
    // Static text wins; a virtual model is asked for column -1, the main text; any other item has
    // no text.
    if (static_) return std::u16string(static_->Text.View());
    if (owner_->IsVirtual()) return owner_->DoVirtualTextNeeded(const_cast<TGtTreeItem*>(this), -1);
    return {};
}

void TGtTreeItem::SetText(std::u16string_view value) {
    if (static_) {
        static_->Text = value;
        owner_->DoItemChange(this, icmText);
        // Groups the width, resort and autosize requests below into one update.
        UpdateLock lock(owner_);
        // Without columns the row width depends on the text, which matters only when every
        // ancestor is expanded.
        if (!owner_->ShowColumns() && AllParentsExpanded())
            owner_->Request(rfContentWidth | rfRepaintRows);
        const int section = owner_->SortSection();
        // Only a sort on the main column, or on section -1, depends on this text, so only then is
        // the parent's child list resorted.
        if (owner_->AutoSorts() && (section == owner_->MainTreeColumn() || section == -1))
            owner_->RequestResort(parent_);
        if (owner_->ShowColumns()) owner_->Request(rfAutoSizeMain);
    }
    // Virtual items have no stored text to change, so for them only the redraw happens.
    UpdateItem();
}

TGtWideStringList* TGtTreeItem::ColumnText() const {
    return static_ ? &static_->ColumnText : nullptr;
}

void TGtTreeItem::SetHint(std::u16string_view value) {
    // An empty hint is not stored unless rare_ already exists, so clearing never allocates; items
    // without static data ignore hints.
    if (static_ && (!value.empty() || rare_)) RareData().Hint = value;
}

std::u16string TGtTreeItem::GetHint() const {
    if (static_) return rare_ ? rare_->Hint : std::u16string();
    if (owner_->IsVirtual()) return owner_->DoVirtualHintNeeded(const_cast<TGtTreeItem*>(this));
    return {};
}

std::u16string TGtTreeItem::CellText(int column) const {
    // The main column's text is held in Text(), so ColumnText has no entry for it.
    if (column == -1 || column == owner_->MainTreeColumn()) return Text();
    if (owner_->IsVirtual())
        return owner_->DoVirtualTextNeeded(const_cast<TGtTreeItem*>(this), column);
    const TGtWideStringList* texts = ColumnText();
    // Columns after the main column are shifted down by one. Example with main column 2: column 1
    // reads entry 1, column 2 reads Text(), and column 3 reads entry 2.
    const int entry = column > owner_->MainTreeColumn() ? column - 1 : column;
    if (texts == nullptr || entry < 0 || entry >= texts->Count()) return {};
    return texts->Strings(entry);
}

void TGtTreeItem::ColumnTextChanged() {
    owner_->DoItemChange(this, icmColumnText);
    const int section = owner_->SortSection();
    // Any valid sort section may depend on a column text, so the parent is resorted whenever one
    // is set.
    if (owner_->AutoSorts() && section >= -1 && section < owner_->SectionCount() &&
        parent_ != nullptr)
        owner_->RequestResort(parent_);
    if (owner_->ShowColumns()) owner_->Request(rfAutoSizeAll);
    UpdateItem();
}

// ---- check box --------------------------------------------------------------------------

void TGtTreeItem::RepaintCheckBox() {
    // Nothing is drawn when this item has no box or the tree shows none.
    if (!ShowCheckBox() || !owner_->ShowCheckboxes()) return;
    TGtHeaderSection* main =
        owner_->ShowColumns() ? owner_->SectionByIndex(owner_->MainTreeColumn()) : nullptr;
    if (main != nullptr)
        RedrawItemPart(true, main->Left(), main->Right());
    else
        RedrawItem(true);
    owner_->PaintNow();
}

void TGtTreeItem::SetCheckBoxState(TCheckBoxState value) {
    // No change event here: the view raises OnItemChecked and OnItemChange
    // when the user toggles a box, and programmatic changes raise neither.
    checkBoxState_ = value;
    RepaintCheckBox();
}

void TGtTreeItem::SetChecked(bool value) {
    if (value == Checked()) return;
    SetCheckBoxState(value ? cbChecked : cbUnchecked);
    // Type 2 boxes act as a radio group among siblings: checking one unchecks every other type 2
    // sibling. Those calls pass false, so they do not cascade any further.
    if (checkBoxType_ == 2 && value && parent_ != nullptr) {
        for (int i = 0; i < parent_->ChildrenCount(); ++i) {
            TGtTreeItem* sibling = parent_->Children(i);
            if (sibling != this && sibling->checkBoxType_ == 2) sibling->SetChecked(false);
        }
    }
}

void TGtTreeItem::SetCheckBoxType(uint8_t value) {
    if (value == checkBoxType_) return;
    checkBoxType_ = value;
    RepaintCheckBox();
}

void TGtTreeItem::SetCheckBoxEnabled(bool value) {
    if (value == CheckBoxEnabled()) return;
    SetFlag(ifCheckBoxEnabled, value);
    RepaintCheckBox();
}

// ---- state and flags ------------------------------------------------------------------

bool TGtTreeItem::GetState(int index) const {
    // state_ is 16 bits wide, so any index outside 0..15 reads as false.
    if (index < 0 || index > 15) return false;
    return (state_ & StateBit(index)) != 0;
}

void TGtTreeItem::SetState(int index, bool value) {
    // Focus is owned by the model: setting it moves the tree's focus here, and clearing it only
    // drops focus that is on this item.
    if (index == kStateFocused) {
        if (value)
            owner_->SetItemFocused(this);
        else if (owner_->FocusedItem() == this)
            owner_->SetItemFocused(nullptr);
        return;
    }
    // Only these display bits can be set here; selection, expansion and every other index are
    // ignored.
    switch (index) {
        case kStateCut:
        case kStateUnderlined:
        case kStateBold:
        case kStateItalic:
        case kStateStrikeOut:
            break;
        default:
            return;
    }
    const uint16_t old = state_;
    if (value)
        state_ |= StateBit(index);
    else
        state_ &= static_cast<uint16_t>(~StateBit(index));
    // An unchanged value raises no event and causes no redraw.
    if (state_ == old) return;
    // Bold and italic change the measured text width.
    if ((index == kStateBold || index == kStateItalic) && !owner_->ShowColumns() &&
        AllParentsExpanded())
        owner_->Request(rfContentWidth);
    owner_->DoItemChange(this, icmState);
    UpdateItem();
}

void TGtTreeItem::SetSelected(bool value) {
    TGtList* selection = owner_->SelectionList();
    // Selection changes only in multi-select trees with a selection list; in any other case the
    // call just redraws the item.
    if (owner_->MultiSelect() && selection != nullptr && value != selected_) {
        if (value) {
            // With KeepSelectionWithinLevel set, an item on a different level from the first
            // selected one is refused silently.
            if (owner_->KeepSelectionWithinLevel() && selection->Count() > 0 &&
                selection->First() != this &&
                static_cast<TGtTreeItem*>(selection->First())->Level() != Level())
                return;
            owner_->SetSelectionChanged(true);
            state_ |= StateBit(kStateSelected);
            selected_ = true;
            selection->Add(this);
        } else {
            owner_->SetSelectionChanged(true);
            state_ &= static_cast<uint16_t>(~StateBit(kStateSelected));
            selected_ = false;
            // Searched from the end, where recently selected items sit.
            const int at = IndexFromEnd(*selection, this);
            if (at >= 0) selection->Delete(at);
            // A deselected item cannot stay the current item.
            if (owner_->CurrentItem() == this) owner_->SetCurrentItem(nullptr);
        }
        // One event per real change, raised after the list and the bits agree.
        owner_->DoItemSelectedChange(this);
    }
    UpdateItem();
}

void TGtTreeItem::SetExpanded(bool value) {
    if (value == Expanded()) return;
    // Batches the requests made by Expand or Collapse; the non-recursive forms still raise the
    // expanding and collapsing events.
    UpdateLock lock(owner_);
    if (value)
        Expand(false);
    else
        Collapse(false);
}

void TGtTreeItem::SetFlag(uint32_t flag, bool value) {
    if (value)
        flags_ |= flag;
    else
        flags_ &= ~flag;
}

void TGtTreeItem::ContentWidthChanged() {
    // With columns shown the main column is autosized; otherwise the content width is recomputed
    // only when this row can be visible.
    if (owner_->ShowColumns())
        owner_->Request(rfAutoSizeMain);
    else if (AllParentsExpanded())
        owner_->Request(rfContentWidth);
}

void TGtTreeItem::SetParentStyle(bool value) {
    if (value == ParentStyle()) return;
    {
        // The inner block releases the lock before UpdateItem, so the requests are handled before
        // the item is drawn.
        UpdateLock lock(owner_);
        SetFlag(ifParentStyle, value);
        ContentWidthChanged();
        owner_->Request(rfRepaintRows);
    }
    UpdateItem();
}

void TGtTreeItem::SetUseStyles(bool value) {
    if (value == UseStyles()) return;
    UpdateLock lock(owner_);
    SetFlag(ifUseStyles, value);
    // Style lists exist only for items with static data.
    if (static_) {
        // RareData() creates rare_ here, so rare_ is valid on the next line.
        if (value && !RareData().Styles)
            rare_->Styles = NewStyleList();
        else if (!value && rare_)
            rare_->Styles.reset();
    }
    ContentWidthChanged();
    owner_->Request(rfRepaintRows);
}

void TGtTreeItem::SetShowCheckBox(bool value) {
    if (value == ShowCheckBox()) return;
    SetFlag(ifShowCheckBox, value);
    if (owner_->ShowCheckboxes()) {
        owner_->Request(rfAutoSizeMain);
        if (!owner_->ShowColumns() && AllParentsExpanded()) owner_->Request(rfContentWidth);
    }
    UpdateItem();
}

void TGtTreeItem::SetHidden(bool value) {
    if (value == Hidden()) return;
    SetFlag(ifHidden, value);
    // The owner keeps a running count of hidden items; each real change moves it by exactly one.
    owner_->ChangeHiddenCount(value ? 1 : -1);
    // Hiding changes which rows exist, so row positions, the count and the whole view are marked
    // stale.
    owner_->Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

void TGtTreeItem::SetRowBkColor(TGtColor value) {
    if (value == rowBkColor_) return;
    rowBkColor_ = value;
    if (!ParentColors() && !HasFlag(ifUseBkColor)) RedrawItem(true);
}

// ---- structure --------------------------------------------------------------------------

TGtTreeItem* TGtTreeItem::Parent() const {
    // Top-level items are children of the hidden root_ and report no parent.
    return parent_ == root_ ? nullptr : parent_;
}

int TGtTreeItem::Level() const {
    // Counts the steps up to root_: a top-level item gets 0 and its child gets 1.
    int level = -1;
    for (const TGtTreeItem* p = this; p != nullptr && p != root_; p = p->parent_) ++level;
    return level;
}

int TGtTreeItem::Index() const {
    // Linear search in the parent's children list.
    if (parent_ == nullptr || !parent_->children_) return -1;
    return parent_->children_->IndexOf(this);
}

TGtTreeItem* TGtTreeItem::Children(int index) const {
    if (!children_ || index < 0 || index >= children_->Count()) return nullptr;
    return static_cast<TGtTreeItem*>(children_->Get(index));
}

TGtTreeItem* TGtTreeItem::FirstChild() const {
    return Children(0);
}

TGtTreeItem* TGtTreeItem::LastChild() const {
    return children_ ? static_cast<TGtTreeItem*>(children_->Last()) : nullptr;
}

TGtTreeItem* TGtTreeItem::FirstVisibleChild() const {
    for (int i = 0; i < ChildrenCount(); ++i) {
        TGtTreeItem* child = Children(i);
        // Hidden children are skipped only when the tree filters by visibility.
        if (!owner_->FilteredVisibility() || !child->Hidden()) return child;
    }
    return nullptr;
}

TGtTreeItem* TGtTreeItem::NextChildAfter(const TGtTreeItem* child) const {
    if (!children_) return nullptr;
    const int i = children_->IndexOf(child);
    // Asking past the last child yields nullptr through the range check in Children.
    return i >= 0 ? Children(i + 1) : nullptr;
}

TGtTreeItem* TGtTreeItem::PrevChildBefore(const TGtTreeItem* child) const {
    if (!children_) return nullptr;
    const int i = children_->IndexOf(child);
    return i > 0 ? Children(i - 1) : nullptr;
}

TGtTreeItem* TGtTreeItem::NextSibling() const {
    return parent_ != nullptr ? parent_->NextChildAfter(this) : nullptr;
}

TGtTreeItem* TGtTreeItem::PrevSibling() const {
    return parent_ != nullptr ? parent_->PrevChildBefore(this) : nullptr;
}

TGtTreeItem* TGtTreeItem::LastDescendant() const {
    // Follows last children down to the final item of this subtree in depth-first order, which is
    // where the subtree ends in AllItems. A leaf returns itself.
    const TGtTreeItem* item = this;
    while (item->ChildrenCount() > 0) item = item->LastChild();
    return const_cast<TGtTreeItem*>(item);
}

TGtTreeItem* TGtTreeItem::TopAncestor() const {
    const TGtTreeItem* item = this;
    while (item->parent_ != nullptr && item->parent_ != root_) item = item->parent_;
    return const_cast<TGtTreeItem*>(item);
}

bool TGtTreeItem::IsUnder(const TGtTreeItem* item) const {
    if (item == nullptr) return false;
    // Also true when item is this item itself.
    for (const TGtTreeItem* p = this; p != nullptr && p != root_; p = p->parent_)
        if (p == item) return true;
    return false;
}

bool TGtTreeItem::AllParentsExpanded() const {
    // This item's own expansion is not checked, so a top-level item always passes.
    for (const TGtTreeItem* p = parent_; p != nullptr && p != root_; p = p->parent_)
        if (!p->Expanded()) return false;
    return true;
}

bool TGtTreeItem::IsShown() const {
    // Unlike AllParentsExpanded, this checks the item itself too.
    for (const TGtTreeItem* p = this; p != nullptr && p != root_; p = p->parent_)
        if (p->Hidden()) return false;
    return true;
}

bool TGtTreeItem::HasVisibleChildren() const {
    return FirstVisibleChild() != nullptr;
}

int TGtTreeItem::AbsoluteIndex() const {
    return items_ != nullptr ? items_->GetAbsIndex(this) : -1;
}

int TGtTreeItem::VisIndex() const {
    return items_ != nullptr ? items_->GetVisIndex(this) : -1;
}

int TGtTreeItem::Height() const {
    return owner_->LineHeight();
}

int TGtTreeItem::ExpandedHeight() const {
    // Sums the heights of the non-hidden descendants reachable through expanded items, using an
    // explicit stack instead of recursion. The item's own row is not counted. Example: an expanded
    // item with two visible leaf children and a line height of 18 gives 36.
    int height = 0;
    std::vector<const TGtTreeItem*> pending{this};
    while (!pending.empty()) {
        const TGtTreeItem* item = pending.back();
        pending.pop_back();
        // Children are pushed whether or not they are expanded; their expansion is checked here
        // when they are popped.
        if (!item->Expanded()) continue;
        for (int i = 0; i < item->ChildrenCount(); ++i) {
            const TGtTreeItem* child = item->Children(i);
            // A hidden child is skipped together with its whole subtree.
            if (child->Hidden()) continue;
            height += child->Height();
            if (child->ChildrenCount() > 0) pending.push_back(child);
        }
    }
    return height;
}

TGtTreeItem* TGtTreeItem::GetPrev() const {
    // The predecessor in depth-first order, from AllItems; the first item has none.
    const TGtList& all = owner_->AllItems();
    const int i = IndexFromEnd(all, this);
    return i > 0 ? static_cast<TGtTreeItem*>(all.Get(i - 1)) : nullptr;
}

TGtTreeItem* TGtTreeItem::GetNext() const {
    const TGtList& all = owner_->AllItems();
    // The root is never inserted into AllItems, which starts with the root's first child, so the
    // root's next item is the first entry.
    if (IsRoot()) return all.Count() > 0 ? static_cast<TGtTreeItem*>(all.Get(0)) : nullptr;
    const int i = IndexFromEnd(all, this);
    return i >= 0 && i + 1 < all.Count() ? static_cast<TGtTreeItem*>(all.Get(i + 1)) : nullptr;
}

int TGtTreeItem::GetWidth() const {
    TGtTreeDisplay* view = owner_->Display();
    // Column -1 asks the display for the main cell; with no display the width is 0.
    return view != nullptr ? view->MeasureCellSize(const_cast<TGtTreeItem*>(this), -1) : 0;
}

// ---- styles ---------------------------------------------------------------------------

TGtCellStyle* TGtTreeItem::MainStyle() const {
    // Items without static data have no main style; otherwise it is built on first request from
    // the item's style font.
    if (!static_) return nullptr;
    Rare& rare = RareData();
    if (!rare.MainStyle) rare.MainStyle = NewMainStyle();
    return rare.MainStyle.get();
}

TGtCellStyle* TGtTreeItem::Styles(int index) const {
    // StylesCount is 0 unless static_, rare_ and the list all exist, so the Get below never sees a
    // null list.
    if (index < 0 || index >= StylesCount()) return nullptr;
    return static_cast<TGtCellStyle*>(rare_->Styles->Get(index));
}

int TGtTreeItem::StylesCount() const {
    return static_ && rare_ && rare_->Styles ? rare_->Styles->Count() : 0;
}

TGtCellStyle* TGtTreeItem::AddStyle() {
    // Starts from the owner's default font, then Assign copies the main style over it. MainStyle()
    // creates rare_, which the next lines rely on.
    if (!static_) return nullptr;
    auto style = std::make_unique<TGtCellStyle>(this);
    style->SetOwnerProps(true);
    const TGtFontInfo font = owner_->DefaultFont();
    style->FontSize = font.Size;
    style->SetFontStyles(font.Styles);
    style->FontName = font.Name;
    style->Assign(MainStyle());
    if (!rare_->Styles) rare_->Styles = NewStyleList();
    rare_->Styles->Add(style.get());
    // The list holds the style once Add has run; if Add throws, the unique_ptr still frees it.
    return style.release();
}

void TGtTreeItem::RemoveStyle(TGtCellStyle* style) {
    if (!static_ || !rare_ || !rare_->Styles) return;
    // An empty list is dropped, so StylesCount falls back to 0 through the null check.
    rare_->Styles->Remove(style);
    if (rare_->Styles->Count() == 0) rare_->Styles.reset();
}

// ---- linking ----------------------------------------------------------------------------

void TGtTreeItem::Link(TGtTreeItem* parent) {
    // The child takes root_ and the items collection from its parent; non-virtual items get their
    // static data now.
    parent_ = parent;
    root_ = parent->root_;
    items_ = parent->items_;
    if (!owner_->IsVirtual()) CreateStaticData();
}

// The child goes into AllItems just after this item's last descendant, so the subtree stays
// contiguous. Example: with [A, A1, B], appending to A finds A1 at 1 and inserts at 2, giving [A,
// A1, new, B].
void TGtTreeItem::AppendChild(TGtTreeItem* child) {
    if (!children_) children_ = std::make_unique<TGtList>();
    TGtList& all = owner_->AllItems();
    // Taken before the child is added to children_, so it is the old end of the subtree.
    const TGtTreeItem* last = LastDescendant();
    if (all.Count() > 0 && all.Last() != last) {
        // A root with no children is its own last descendant and is not listed, so -1 + 1 inserts
        // at 0.
        const int at = last == root_ ? -1 : IndexFromEnd(all, last);
        all.Insert(at + 1, child);
    } else {
        all.Add(child);
    }
    children_->Add(child);
    child->Link(this);
    owner_->Request(rfUpdatePending);
}

void TGtTreeItem::InsertChild(int index, TGtTreeItem* child) {
    const int count = ChildrenCount();
    // Valid indexes are 0 through the child count, where the count itself appends.
    if (index < 0 || index > count) throw EGtTreeError(SGtItemIndexError);
    TGtList& all = owner_->AllItems();
    int at;
    // No children: insert right after this item, or at 0 for the root. At the end: insert after
    // the last child's subtree. Otherwise the new item takes the place of the child now at that
    // index, which moves down together with its subtree.
    if (count == 0) {
        at = IsRoot() ? 0 : all.IndexOf(this) + 1;
    } else if (index == count) {
        const TGtTreeItem* last = Children(count - 1)->LastDescendant();
        at = all.Last() == last ? all.Count() : IndexFromEnd(all, last) + 1;
    } else {
        at = all.IndexOf(Children(index));
    }
    if (!children_) children_ = std::make_unique<TGtList>();
    all.Insert(at, child);
    children_->Insert(index, child);
    child->Link(this);
    owner_->Request(rfUpdatePending);
}

void TGtTreeItem::RemoveChild(TGtTreeItem* child) {
    // Only the children_ link is removed; the AllItems entries stay where they are, and the caller
    // moves them.
    if (!children_) return;
    const int at = IndexFromEnd(*children_, child);
    if (at >= 0) children_->Delete(at);
    if (children_->Count() == 0) children_.reset();
    owner_->Request(rfRowsStale | rfCountStale);
}

TGtTreeItem* TGtTreeItem::MoveFocusTarget(TGtTreeItem* child) const {
    // During destruction no focus target is chosen at all.
    if (owner_->IsDestroying()) return nullptr;
    if (TGtTreeItem* next = NextChildAfter(child)) return next;
    if (TGtTreeItem* prev = PrevChildBefore(child)) return prev;
    // Next sibling first, then the previous one, then the parent; the root is never chosen.
    return IsRoot() ? nullptr : const_cast<TGtTreeItem*>(this);
}

void TGtTreeItem::DeleteChild(TGtTreeItem* child) {
    // Marking the item first makes RedrawItem and RedrawItemPart ignore it from here on.
    child->flags_ |= ifDeleting;
    UpdateLock lock(owner_);
    // Grandchildren go first, so every descendant passes through the same clean-up.
    child->DeleteChildren();
    // The hidden count is undone and the flag cleared, so the item no longer counts as hidden.
    if (child->Hidden()) {
        owner_->ChangeHiddenCount(-1);
        child->flags_ &= ~ifHidden;
    }
    // Current item and focus move off the child before it is freed, and it leaves the selection
    // list.
    if (owner_->CurrentItem() == child) owner_->SetCurrentItem(MoveFocusTarget(child));
    child->SetSelected(false);
    if (owner_->FocusedItem() == child) {
        TGtTreeItem* target = MoveFocusTarget(child);
        if (owner_->IsDestroying() || !owner_->SetItemFocused(target)) {
            // Refused (or the tree is going): the focus never stays on a
            // freed item.
            owner_->SetFocusedItemSilently(target);
            if (target != nullptr) target->state_ |= StateBit(kStateFocused);
        }
    }
    // The child is then removed from the model's references, the display is told while the view
    // still exists, and the deletion event is raised before the child is unlinked.
    owner_->Refs().Forget(child);
    if (!owner_->IsDestroying())
        if (TGtTreeDisplay* view = owner_->Display()) view->ItemDeleted(child);
    owner_->DoItemDeletion(child);

    if (children_) {
        const int at = IndexFromEnd(*children_, child);
        if (at >= 0) children_->Delete(at);
        if (children_->Count() == 0) children_.reset();
    }
    TGtList& all = owner_->AllItems();
    // The child itself is removed from AllItems; its descendants are already gone from it.
    const int at = IndexFromEnd(all, child);
    if (at >= 0) all.Delete(at);
    child->DisposeStaticData();
    delete child;
    owner_->Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

void TGtTreeItem::DeleteChildren() {
    TGtTreeItem* focusedBefore = owner_->FocusedItem();
    // Events are held back while the children are deleted; the lock is released on both the normal
    // and the exception path.
    owner_->LockEvents();
    try {
        while (ChildrenCount() > 0) DeleteChild(LastChild());
    } catch (...) {
        owner_->UnlockEvents();
        throw;
    }
    owner_->UnlockEvents();
    children_.reset();
    if (AllParentsExpanded()) owner_->Request(rfCountStale);
    // One focus event covers the whole batch, raised only when focus changed and no outer event
    // lock is active.
    if (owner_->EventLockCount() == 0 && owner_->FocusedItem() != focusedBefore)
        owner_->DoItemFocused();
}

void TGtTreeItem::Delete() {
    // Items with no items collection cannot be deleted this way.
    if (items_ != nullptr) items_->DeleteItem(this);
}

// ---- expand and collapse ----------------------------------------------------------------

void TGtTreeItem::Expand(bool recursive) {
    // The handler may refuse; the root never asks and never reports.
    if (!IsRoot() && !owner_->DoItemExpanding(this)) return;
    {
        UpdateLock lock(owner_);
        owner_->Request(rfRowsStale | rfCountStale);
        // The bit is set before the children are expanded. In a recursive expand each child asks
        // its own expanding event and may refuse independently.
        state_ |= StateBit(kStateExpanded);
        if (recursive)
            for (int i = 0; i < ChildrenCount(); ++i) Children(i)->Expand(true);
        if (!owner_->ShowColumns() && AllParentsExpanded()) owner_->Request(rfContentWidth);
        owner_->Request(rfRepaintAll);
    }
    // Runs after the lock is released, as does the expand event.
    if (owner_->SectionByIndex(owner_->MainTreeColumn()) != nullptr)
        owner_->Request(rfAutoSizeMain);
    if (!IsRoot()) owner_->DoItemExpand(this);
}

void TGtTreeItem::Collapse(bool recursive) {
    if (!IsRoot() && !owner_->DoItemCollapsing(this)) return;
    {
        UpdateLock lock(owner_);
        owner_->Request(rfRowsStale | rfCountStale);
        state_ &= static_cast<uint16_t>(~StateBit(kStateExpanded));
        TGtTreeItem* focused = owner_->FocusedItem();
        // A focused descendant would disappear from view, so with MoveFocusOnCollapse focus moves
        // to this item.
        if (focused != nullptr && focused != this && focused->IsUnder(this) &&
            owner_->MoveFocusOnCollapse()) {
            // With exactly one selected item, AutoExpand is turned off while focus moves here and
            // restored afterwards, and the old focused item is deselected.
            if (owner_->SelectedCount() == 1) {
                const bool autoExpand = owner_->AutoExpand();
                owner_->SetAutoExpand(false);
                owner_->SetItemFocused(this);
                owner_->SetAutoExpand(autoExpand);
                focused->SetSelected(false);
            } else {
                owner_->SetItemFocused(this);
            }
        }
        if (recursive)
            for (int i = 0; i < ChildrenCount(); ++i) Children(i)->Collapse(true);
        // The subtree lies contiguously after this item in AllItems, so the walk stops at the
        // first item outside it. For the root the stop test never fires and the whole list is
        // deselected.
        if (owner_->DeselectChildrenOnCollapse() && ChildrenCount() > 0) {
            const TGtList& all = owner_->AllItems();
            int i = IsRoot() ? 0 : all.IndexOf(this) + 1;
            for (; i < all.Count(); ++i) {
                auto* item = static_cast<TGtTreeItem*>(all.Get(i));
                if (!item->IsUnder(this) && !IsRoot()) break;
                item->SetSelected(false);
            }
        }
        if (!owner_->ShowColumns() && AllParentsExpanded()) owner_->Request(rfContentWidth);
        owner_->Request(rfRepaintAll);
    }
    if (owner_->SectionByIndex(owner_->MainTreeColumn()) != nullptr)
        owner_->Request(rfAutoSizeMain);
    if (!IsRoot()) owner_->DoItemCollapse(this);
}

void TGtTreeItem::ExpandParents() {
    UpdateLock lock(owner_);
    // Walks the whole parent chain, root_ included; Expand on the root raises no events.
    for (TGtTreeItem* p = parent_; p != nullptr; p = p->parent_)
        if (!p->Expanded()) p->Expand(false);
    owner_->Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

void TGtTreeItem::MakeVisible() {
    if (TGtTreeDisplay* view = owner_->Display()) view->EnsureVisible(this);
}

// ---- moving -----------------------------------------------------------------------------

void TGtTreeItem::MoveToIndex(TGtTreeItem* newParent, int index) {
    // A null parent means the top level.
    if (newParent == nullptr) newParent = root_;
    // The root, which has no parent, cannot be moved, and an item cannot be moved into itself.
    if (newParent == this || parent_ == nullptr) return;
    if (newParent->IsUnder(this)) throw EGtTreeError(SGtMoveToSubItem);
    TGtTreeItem* oldParent = parent_;
    const int oldIndex = Index();
    // Moving within the same parent to a later index at the end of the list is treated as
    // appending. Example: with [X, this, Y], index 2 appends after Y.
    const bool append =
        newParent == oldParent && oldIndex < index && index >= newParent->ChildrenCount() - 1;
    // Within the same parent this item is removed before it is inserted again, so the allowed
    // range shrinks by one.
    const int reducedCount = newParent->ChildrenCount() - (newParent == oldParent ? 1 : 0);
    if (!append && (index < 0 || index > reducedCount)) throw EGtTreeError(SGtItemIndexError);

    UpdateLock lock(owner_);
    TGtList& all = owner_->AllItems();
    // The moved subtree occupies AllItems from first to last.
    const int first = all.IndexOf(this);
    const int last = all.IndexOfFrom(first, LastDescendant());
    oldParent->RemoveChild(this);
    // The block goes just after `anchor` (none: the start of the list).
    const TGtTreeItem* anchor;
    if (append) {
        anchor = newParent->LastDescendant();
        if (!newParent->children_) newParent->children_ = std::make_unique<TGtList>();
        newParent->children_->Add(this);
    } else {
        // The block goes after the previous sibling's subtree, or straight after the new parent
        // when the index is 0. These positions are read before AllItems changes.
        anchor = index > 0 ? newParent->Children(index - 1)->LastDescendant() : newParent;
        if (!newParent->children_) newParent->children_ = std::make_unique<TGtList>();
        newParent->children_->Insert(index, this);
    }
    const int target = anchor == root_ ? 0 : all.IndexOf(anchor) + 1;
    // Moving to the end is done by moving the items after the block in front of it.
    if (target == all.Count()) {
        if (last + 1 < all.Count()) all.MoveRange(last + 1, all.Count() - 1, first);
    } else if (target < first || target > last + 1) {
        all.MoveRange(first, last, target);
    }
    // root_ and items_ are kept, since the item stays in the same tree.
    parent_ = newParent;
    const int section = owner_->SortSection();
    // A sort is requested only when none is already running.
    if (owner_->AutoSorts() && owner_->SortDepth() == 0 &&
        (section == owner_->MainTreeColumn() || section == -1))
        owner_->SetSortPending();
    owner_->Request(rfRowsStale | rfCountStale | rfRepaintAll);
}

void TGtTreeItem::MoveTo(TGtTreeItem* newParent) {
    MoveToIndex(newParent, (newParent != nullptr ? newParent : root_)->ChildrenCount());
}

void TGtTreeItem::MoveToItem(TGtTreeItem* item, TGtMoveMode mode) {
    switch (mode) {
        case mmAddLast:
            if (item == nullptr) throw EGtTreeError(SGtItemNotSpecified);
            // mmAddLast makes this the last sibling of item, so item must exist.
            MoveToIndex(item->parent_, item->parent_->ChildrenCount());
            break;
        case mmAddFirst:
            MoveToIndex(item != nullptr ? item->parent_ : root_, 0);
            break;
        case mmAddChildLast:
            MoveTo(item);
            break;
        case mmAddChildFirst:
            MoveToIndex(item, 0);
            break;
        case mmInsertBefore:
            if (item == nullptr) {
                MoveToIndex(root_, 0);
            } else {
                TGtTreeItem* parent = item->parent_;
                const int at = item->Index();
                // Within the same parent, removing this item first shifts later siblings up.
                // Example: with [this, X, item], at 2 becomes 1, which gives [X, this, item].
                MoveToIndex(parent, parent == parent_ && Index() < at ? at - 1 : at);
            }
            break;
    }
}

// ---- repaint ----------------------------------------------------------------------------

void TGtTreeItem::RedrawItem(bool checkVisible) {
    // Items being deleted and trees being destroyed are never drawn.
    if (Deleting() || owner_->IsDestroying()) return;
    owner_->RedrawItem(this, checkVisible);
}

void TGtTreeItem::RedrawItemPart(bool checkVisible, int left, int right) {
    if (Deleting() || owner_->IsDestroying()) return;
    owner_->RedrawItemPart(this, checkVisible, left, right);
}

void TGtTreeItem::UpdateItem() {
    // Hidden rows under filtered visibility are not redrawn, but pending painting still runs.
    if (!(Hidden() && owner_->FilteredVisibility())) RedrawItem(true);
    owner_->PaintNow();
}

// ---- assignment ---------------------------------------------------------------------------

void TGtTreeItem::Assign(const runtime::TPersistent* source) {
    const auto* src = dynamic_cast<const TGtTreeItem*>(source);
    if (src == nullptr) {
        // Sources that are not tree items are handled by the base class.
        TPersistent::Assign(source);
        return;
    }
    if (src == this) return;
    // Copying an ancestor's subtree into one of its own items would copy
    // without end.
    if (src->items_ == items_ && IsUnder(src)) throw EGtTreeError(SGtAssignFromAncestor);
    // Copying a descendant would free it with this item's children before
    // its own children were read.
    // The walk goes up to the root, which may be this item.
    for (const TGtTreeItem* p = src->parent_; p != nullptr; p = p->parent_)
        if (p == this) throw EGtTreeError(SGtAssignFromDescendant);
    UpdateLock lock(owner_);
    // Texts and hint are copied only when this item has storage for them; Text() and Hint() on the
    // source may come from virtual callbacks.
    if (static_) {
        static_->Text = src->Text();
        if (const TGtWideStringList* texts = src->ColumnText(); texts && texts->Count() > 0)
            static_->ColumnText.Assign(texts);
        SetHint(src->Hint());
    }
    Data = src->Data;
    Color = src->Color;
    BkColor = src->BkColor;
    rowBkColor_ = src->rowBkColor_;
    // Focus and selection belong to the tree's current state, so this item keeps its own bits and
    // takes every other bit from the source.
    state_ = static_cast<uint16_t>(
        (src->state_ & ~(StateBit(kStateFocused) | StateBit(kStateSelected))) |
        (state_ & (StateBit(kStateFocused) | StateBit(kStateSelected))));
    const bool wasHidden = Hidden();
    // These flags keep this item's values; when the hidden flag changes, the owner's hidden count
    // is moved by one.
    constexpr uint32_t kept = kFlagsNotAssigned | ifDeleting | ifSorting;
    flags_ = (src->flags_ & ~kept) | (flags_ & kept);
    if (wasHidden != Hidden()) owner_->ChangeHiddenCount(Hidden() ? 1 : -1);
    ImageIndex = src->ImageIndex;
    StateImageIndex = src->StateImageIndex;
    ImageIndex2 = src->ImageIndex2;
    StateImageIndex2 = src->StateImageIndex2;
    checkBoxState_ = src->checkBoxState_;
    checkBoxType_ = src->checkBoxType_;
    BorderStyle = src->BorderStyle;
    TextIndent = src->TextIndent;
    StrikeLineColor = src->StrikeLineColor;
    Overlay1 = src->Overlay1;
    Overlay2 = src->Overlay2;
    UserObject = src->UserObject;
    SetUserInterface(src->UserInterface());
    Tag = src->Tag;
    if (static_ && src->static_) {
        // A main style not made yet is the one its font makes: copied as a
        // font while this item has none either, without making either style.
        const TGtCellStyle* srcMain = src->rare_ ? src->rare_->MainStyle.get() : nullptr;
        TGtCellStyle* main = rare_ ? rare_->MainStyle.get() : nullptr;
        if (srcMain != nullptr)
            MainStyle()->Assign(srcMain);
        else if (main != nullptr)
            main->Assign(src->NewMainStyle().get());
        else
            static_->StyleFont =
                owner_->StyleFontOf(src->owner_->StyleFontAt(src->static_->StyleFont));
        // Existing styles are replaced by copies of the source's; the list is dropped again if
        // styles are off and nothing was copied.
        if (StylesCount() > 0) rare_->Styles->Clear();
        for (int i = 0; i < src->StylesCount(); ++i) AddStyle()->Assign(src->Styles(i));
        if (!UseStyles() && rare_ && rare_->Styles && rare_->Styles->Count() == 0)
            rare_->Styles.reset();
    }
    // Children are rebuilt: each is made by the items collection, placed after this item's current
    // last descendant in AllItems, linked, then filled recursively from the source child.
    DeleteChildren();
    TGtList& all = owner_->AllItems();
    for (int i = 0; i < src->ChildrenCount(); ++i) {
        TGtTreeItem* from = src->Children(i);
        std::unique_ptr<TGtTreeItem> made = items_->CreateItem(owner_);
        TGtTreeItem* child = made.get();
        const TGtTreeItem* last = LastDescendant();
        // With no children yet the root is its own last descendant and is not listed, so its first
        // copy goes to index 0.
        const int at = all.Count() == 0 || last == root_ ? 0 : IndexFromEnd(all, last) + 1;
        all.Insert(at, child);
        if (!children_) children_ = std::make_unique<TGtList>();
        children_->Add(made.release());
        child->Link(this);
        child->Assign(from);
    }
    owner_->Request(rfRowsStale | rfCountStale | rfContentWidth | rfRepaintAll);
}

}  // namespace controls::tree
