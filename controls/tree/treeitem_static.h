#pragma once

// Internal to the item's implementation files: the texts and styles an item
// of a non-virtual tree keeps, and the scoped update lock they take.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/tree/cellstyle.h"
#include "controls/tree/compacttext.h"
#include "controls/tree/gtlist.h"
#include "controls/tree/treeitem.h"
#include "controls/tree/treemodel.h"
#include "controls/tree/widestrings.h"

namespace controls::tree {

// An item's column texts, which tell the item of every change.
class TGtItemColumnText final : public TGtWideStringList {
  public:
    explicit TGtItemColumnText(TGtTreeItem* item) : item_(item) {}

  protected:
    void Changed() override {
        TGtWideStringList::Changed();
        if (UpdateCount() == 0) item_->ColumnTextChanged();
    }

  private:
    TGtTreeItem* item_;
};

// Units of an item's main text kept in its record: most rows' texts, and
// what the record has room for beside its other fields.
inline constexpr uint32_t kItemTextInlineUnits = 24;

// What every item of a non-virtual tree keeps: its texts, and which of the
// tree's fonts was current when it was linked (its main style starts with
// it). The column texts live inside it: each separate allocation costs every
// row of a large tree once more.
struct TGtTreeItem::StaticData {
    explicit StaticData(TGtTreeItem* item) : ColumnText(item) {}
    TGtItemColumnText ColumnText;
    TGtCompactText<kItemTextInlineUnits> Text;
    uint32_t StyleFont = 0;  // TGtTreeModel::StyleFontAt
};

// What few rows have, made when first asked for, so that a row of texts
// alone carries none of it: the application's interface reference, a hint
// and cell styles (a main style in every row was a fifth of a large tree's
// memory). The hint and the styles belong to the static data and go with it.
struct TGtTreeItem::Rare {
    std::shared_ptr<void> UserInterface;
    std::u16string Hint;
    std::unique_ptr<TGtCellStyle> MainStyle;
    std::unique_ptr<TGtList> Styles;  // owns its TGtCellStyle objects
};

// Holds a tree's update lock for a scope, released also on an exception.
class UpdateLock {
  public:
    explicit UpdateLock(TGtTreeModel* tree) : tree_(tree) { tree_->SetUpdating(true); }
    ~UpdateLock() { tree_->SetUpdating(false); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

  private:
    TGtTreeModel* tree_;
};

}  // namespace controls::tree
