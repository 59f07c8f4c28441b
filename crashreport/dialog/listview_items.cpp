/*
 * Keeps a record of every row of a list page and mirrors the visible ones into a TListViewTarget.
 * AddRow measures the indentation step on first use, marks blank rows, indents nested groups and
 * links each row to the one before it. ToggleRow hides or restores a caption's rows by editing
 * shown_ and the target together, so shown_ positions match the list's rows.
 */
#include "crashreport/dialog/listview_items.h"

#include <algorithm>

#include "runtime/strings.h"

namespace crashreport {

namespace {

// An indentation step is at least this wide.
constexpr int minimumStep = 14;
// The sign's square within its row, from the sign's left edge.
constexpr int signFirst = 2, signLast = 12;

}  // namespace

TListViewItems::TListViewItems(TListViewTarget& target) : target_(target) {}

// Adds one blank at a time until the blanks measure 14 pixels or number 14: at four pixels a blank
// this stops at four blanks and 16 pixels. A font giving no width stops at 14 blanks, with the
// width raised to 14.
void TListViewItems::prepare() {
    stepBlanks_.clear();
    stepWidth_ = 0;
    // A font without a width for blanks still ends the search.
    while (stepWidth_ < minimumStep && stepBlanks_.size() < minimumStep) {
        stepBlanks_ += ' ';
        stepWidth_ = target_.TextWidth(stepBlanks_);
    }
    stepWidth_ = std::max(stepWidth_, minimumStep);
    prepared_ = true;
}

void TListViewItems::AddRow(const TPageRow& row) {
    if (!prepared_) prepare();
    auto record = std::make_unique<TListViewItemRec>();
    TListViewItemRec& r = *record;
    r.Cols = row.Cols;
    r.Header = row.Header;
    r.IsHeader = row.IsHeader;
    r.Param = row.Param;
    r.ImageIndex = row.ImageIndex;
    r.Empty = !row.IsHeader;
    for (const std::string& col : r.Cols) {
        if (!runtime::Trim(col).empty()) r.Empty = false;
    }
    // level_ counts captions since the last empty row, so the second caption of a group and every
    // non-empty row after it get one step of blanks before the first column.
    if (r.IsHeader) ++level_;
    if (r.Empty) level_ = 0;
    if (!r.Empty && level_ >= 2) {
        if (r.Cols.empty()) r.Cols.emplace_back();
        r.Cols[0].insert(0, stepBlanks_);
        r.Indent = 1;
    }
    // lastHeader_ holds the previous non-empty row of any kind. Records sit behind unique_ptr so
    // these addresses stay valid as records_ grows.
    r.ParentRow = lastHeader_;
    lastHeader_ = r.Empty ? nullptr : &r;
    records_.push_back(std::move(record));
    shown_.push_back(records_.size() - 1);
    target_.InsertRow(static_cast<int>(shown_.size()) - 1, r);
}

// With a 16-pixel step, a caption that has a row before it takes hits at x 18 to 28 and y 2 to 12.
bool TListViewItems::OnSign(const TListViewItemRec& record, int x, int y) const {
    const int s = record.ParentRow != nullptr ? stepWidth_ : 0;
    return x >= s + signFirst && x <= s + signLast && y >= signFirst && y <= signLast;
}

bool TListViewItems::ToggleRow(int row, int x, int y, bool onlyOnSign) {
    if (row < 0 || row >= ShownCount()) return false;
    const size_t index = shown_[row];
    TListViewItemRec& header = *records_[index];
    if (!header.IsHeader || (onlyOnSign && !OnSign(header, x, y))) return false;
    header.Expanded = !header.Expanded;
    target_.SetRedraw(false);
    // Unfolding shows the rows after it, and a folded caption among them
    // keeps its own rows hidden.
    int last = row;
    bool keptFolded = false;
    // The group runs to the next empty record. Once keptFolded is set, every later row of the
    // group is skipped, so a folded caption's rows stay hidden.
    for (size_t i = index + 1; i < records_.size() && !records_[i]->Empty; ++i) {
        TListViewItemRec& r = *records_[i];
        if (header.Expanded) {
            if (keptFolded) continue;
            ++last;
            if (!r.Visible) {
                r.Visible = true;
                shown_.insert(shown_.begin() + last, i);
                target_.InsertRow(last, r);
            }
            keptFolded = r.IsHeader && !r.Expanded;
        } else if (r.Visible) {
            r.Visible = false;
            // The group's visible rows follow the caption directly, so each one removed is the
            // next at row + 1.
            shown_.erase(shown_.begin() + row + 1);
            target_.DeleteRow(row + 1);
        }
    }
    target_.SetRedraw(true);
    target_.RedrawRow(row);
    return true;
}

// ToggleRow returns false for a plain row, so only captions change here.
bool TListViewItems::Activate(int row) {
    if (row < 0 || row >= ShownCount()) return false;
    const TListViewItemRec& r = ShownItem(row);
    if (!r.IsHeader && r.Cols.size() > LineColumn && !runtime::Trim(r.Cols[LineColumn]).empty())
        return true;
    ToggleRow(row, 0, 0, false);
    return false;
}

// Clearing prepared_ makes the next AddRow measure the step again.
void TListViewItems::Clear() {
    records_.clear();
    shown_.clear();
    lastHeader_ = nullptr;
    level_ = 0;
    prepared_ = false;
}

}  // namespace crashreport
