#pragma once

// The rows of a list page whose thread groups fold: every row's record is
// kept, and the list shows the visible ones. A caption row folds or
// unfolds the rows after it up to the next empty row, so folding an
// exception thread's group also hides the group of the thread that started
// it, which comes back as it was left when the outer group unfolds.
//
// The list window itself stands behind TListViewTarget: the page's list
// view, or a recording fake in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/dialog/dialog_rows.h"

namespace crashreport {

struct TListViewItemRec {
    std::vector<std::string> Cols;
    int32_t ImageIndex = riNone;
    // Steps of indentation: 0 or 1.
    int32_t Indent = 0;
    // For a caption row: 1 for a running thread's stack, 0 for a calling one.
    int32_t Param = 0;
    bool IsHeader = false;
    bool Expanded = true;
    // Not a caption and every column blank: ends the groups above it.
    bool Empty = false;
    bool Visible = true;
    std::string Header;
    // The row before it, unless that was an empty row: a caption with one
    // draws its sign a step further right.
    const TListViewItemRec* ParentRow = nullptr;
};

// What the rows need of the list window. Rows are counted as the list
// shows them.
class TListViewTarget {
  public:
    virtual ~TListViewTarget() = default;
    virtual void InsertRow(int at, const TListViewItemRec& record) = 0;
    virtual void DeleteRow(int at) = 0;
    // Redrawing is suspended while a group folds.
    virtual void SetRedraw(bool on) = 0;
    virtual void RedrawRow(int at) = 0;
    // Pixels of the text in the list's font.
    virtual int TextWidth(std::string_view text) = 0;
};

class TListViewItems {
  public:
    explicit TListViewItems(TListViewTarget& target);

    // Appends a row and shows it at the end.
    void AddRow(const TPageRow& row);
    // Folds or unfolds the caption shown at `row`; x and y are relative to
    // the row's rectangle. With onlyOnSign, only a point on the caption's
    // sign does. True when the group changed.
    bool ToggleRow(int row, int x, int y, bool onlyOnSign);
    // A double click or Enter on a row of the call-stack page: true when the row names a source
    // line, to be asked for; any other row is toggled.
    bool Activate(int row);
    // Whether the point (relative to the row) lies on the row's sign.
    [[nodiscard]] bool OnSign(const TListViewItemRec& record, int x, int y) const;

    // Forgets every row (the list must be emptied by its owner).
    void Clear();

    [[nodiscard]] int Count() const { return static_cast<int>(records_.size()); }
    [[nodiscard]] const TListViewItemRec& Item(int index) const { return *records_.at(index); }
    [[nodiscard]] int ShownCount() const { return static_cast<int>(shown_.size()); }
    // The record of a row as the list shows it.
    [[nodiscard]] const TListViewItemRec& ShownItem(int row) const {
        return *records_.at(shown_.at(row));
    }
    // One indentation step: its blanks and its width in pixels.
    [[nodiscard]] int StepWidth() const { return stepWidth_; }
    [[nodiscard]] const std::string& StepBlanks() const { return stepBlanks_; }

  private:
    void prepare();

    TListViewTarget& target_;
    std::vector<std::unique_ptr<TListViewItemRec>> records_;
    // Record indexes of the rows the list shows, in order.
    std::vector<size_t> shown_;
    bool prepared_ = false;
    const TListViewItemRec* lastHeader_ = nullptr;
    std::string stepBlanks_;
    int stepWidth_ = 0;
    int level_ = 0;
};

}  // namespace crashreport
