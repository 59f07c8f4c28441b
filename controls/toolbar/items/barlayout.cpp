/*
 * Computes where each viewer of a menu or toolbar goes, turning a list of layout inputs into one
 * record per input. Layouter::Run drives fixed stages. It picks the shown viewers, drops surplus
 * separators and measures the rest. It moves low-priority items into the chevron when the bar is
 * too long, places items in rows that wrap, clips for scrolling, and finally sizes line breaks and
 * the chevron. Every stage reads the Shown flags and rectangles that earlier stages wrote into the
 * shared records, so the order matters. Along and Across map the row direction onto X or Y, so
 * each stage handles both orientations.
 */
#include "controls/toolbar/items/barlayout.h"

#include <algorithm>

namespace toolbar {

namespace {

constexpr int kLineBreakThickness = 6;

// Holds references to the inputs, parameters and result of one run. rec_ aliases the result's
// records, so each stage writes the output directly.
class Layouter {
  public:
    Layouter(const std::vector<TBarLayoutInput>& in, const TBarLayoutParams& p,
             TBarLayoutResult& out)
        : in_(in), p_(p), out_(out), rec_(out.Records), vertical_(p.Orientation == boVertical) {}

    void Run(gui::TSize contentSize, int scrollOffset,
             const std::function<gui::TSize(int)>& measure);

  private:
    bool IsSeparator(int i) const { return in_[Index(i)].Kind == TBarViewerKind::Separator; }
    bool IsControl(int i) const { return in_[Index(i)].Kind == TBarViewerKind::Control; }
    static size_t Index(int i) { return static_cast<size_t>(i); }
    TBarLayoutRecord& R(int i) { return rec_[Index(i)]; }
    int Count() const { return static_cast<int>(in_.size()); }

    // Along the row and across it.
    int Length(const gui::TRect& r) const { return vertical_ ? r.Height() : r.Width(); }
    int Thickness(const gui::TRect& r) const { return vertical_ ? r.Width() : r.Height(); }
    // These return references, so stages can move a point or size along or across a row without
    // branching on orientation.
    int& Along(gui::TPoint& pt) const { return vertical_ ? pt.Y : pt.X; }
    int& Across(gui::TPoint& pt) const { return vertical_ ? pt.X : pt.Y; }
    int& Along(gui::TSize& s) const { return vertical_ ? s.Height : s.Width; }
    int& Across(gui::TSize& s) const { return vertical_ ? s.Width : s.Height; }
    int AlongMargin() const { return vertical_ ? p_.Margins.Top : p_.Margins.Left; }
    int AcrossMargin() const { return vertical_ ? p_.Margins.Left : p_.Margins.Top; }
    // Every viewer of a toolbar is toolbar-sized; in a menu, only inputs flagged ToolbarSize are.
    bool IsToolbarSize(int i) const { return p_.IsToolbar || in_[Index(i)].ToolbarSize; }

    void ChooseShown();
    void HideTrailingSeparators(int& length);
    void CollapseSeparators(int& length);
    void Measure(const std::function<gui::TSize(int)>& measure);
    void ApplyChevron(int& length);
    int LowestPriorityShown() const;
    void Place();
    void PlaceViewer(int i);
    void FinishRow(int last, bool final);
    int LengthToNextSeparator(int from) const;
    void Scroll(int scrollOffset);
    void FinishSeparatorsAndChevron();

    const std::vector<TBarLayoutInput>& in_;
    const TBarLayoutParams& p_;
    TBarLayoutResult& out_;
    std::vector<TBarLayoutRecord>& rec_;
    bool vertical_;
    // Usable row length once the right margin is taken off, or 0 when rows never wrap.
    int wrapOffset_ = 0;
    // Room before the chevron: its offset minus its own size.
    int chevronRoom_ = 0;

    // Placement state.
    gui::TPoint pos_;
    // First index of the row being placed, or -1 when no row is open.
    int rowStart_ = -1;
    // Largest width and height in the open row, used to centre or stretch its items and to step to
    // the next row.
    gui::TSize rowMax_;
    bool wrapped_ = false;
    // Set by an automatic wrap, so the next separator becomes a line break unless its style keeps
    // it in line.
    bool pendingBreak_ = false;
};

// prevSeparator starts true, so a separator before any shown item, or right after another shown
// separator, is hidden. When a chevron item exists it is last and is skipped here.
void Layouter::ChooseShown() {
    bool prevSeparator = true;
    const int last = p_.HasChevronItem ? Count() - 1 : Count();
    for (int i = 0; i < last; ++i) {
        const TBarLayoutInput& v = in_[Index(i)];
        // A chevron popup shows only separators and items whose counterpart overflowed; controls
        // never appear in it.
        if (p_.IsChevronPopup) {
            if (v.Kind == TBarViewerKind::Control) continue;
            if (!v.CounterpartOverflowed && v.Kind != TBarViewerKind::Separator) continue;
        }
        if (v.Kind == TBarViewerKind::Control) {
            R(i).Shown = v.ControlShowable;
            if (R(i).Shown) prevSeparator = false;
            continue;
        }
        // Inline-group items are skipped unless customizing, so their records stay as Run reset
        // them.
        if ((v.Style & styleInlineGroup) != 0 && !p_.Customizing) continue;
        bool shown = v.Visible;
        const bool separator = v.Kind == TBarViewerKind::Separator;
        if (shown && separator && prevSeparator) shown = false;
        R(i).Shown = shown;
        if (shown) prevSeparator = separator;
    }
}

// Walks back from the end and hides shown separators until it reaches the first shown item, taking
// their lengths off the total.
void Layouter::HideTrailingSeparators(int& length) {
    for (int i = Count() - 1; i >= 0; --i) {
        if (!R(i).Shown) continue;
        if (!IsSeparator(i)) break;
        R(i).Shown = false;
        length -= Length(R(i).Rect);
    }
}

// Hides each shown separator that leads the bar or follows another shown separator, as happens
// once ApplyChevron removes the items between them.
void Layouter::CollapseSeparators(int& length) {
    bool prevSeparator = true;
    for (int i = 0; i < Count(); ++i) {
        if (!R(i).Shown) continue;
        if (IsSeparator(i) && prevSeparator) {
            R(i).Shown = false;
            length -= Length(R(i).Rect);
            continue;
        }
        prevSeparator = IsSeparator(i);
    }
}

// Controls keep their preset size, and the callback measures every other shown viewer. Viewers
// flagged UsesSameWidth then all take the widest of them: widths 40 and 55 both become 55.
void Layouter::Measure(const std::function<gui::TSize(int)>& measure) {
    int widest = 0;
    for (int i = 0; i < Count(); ++i) {
        if (!R(i).Shown) continue;
        const TBarLayoutInput& v = in_[Index(i)];
        const gui::TSize size = v.Kind == TBarViewerKind::Control ? v.ControlSize : measure(i);
        R(i).Rect = {0, 0, size.Width, size.Height};
        if (v.UsesSameWidth) {
            R(i).SharesWidth = true;
            widest = std::max(widest, size.Width);
        }
    }
    for (TBarLayoutRecord& r : rec_)
        if (r.SharesWidth) r.Rect.Right = r.Rect.Left + widest;
}

// Reads the priority list from its end and returns the first valid, shown, non-separator index.
// Failing that it returns the last shown non-separator, or -1 if there is none.
int Layouter::LowestPriorityShown() const {
    if (p_.UsePriorityList) {
        for (auto it = p_.PriorityList.rbegin(); it != p_.PriorityList.rend(); ++it) {
            const int i = *it;
            if (i >= 0 && i < Count() && rec_[Index(i)].Shown && !IsSeparator(i)) return i;
        }
    }
    for (int i = Count() - 1; i >= 0; --i)
        if (rec_[Index(i)].Shown && !IsSeparator(i)) return i;
    return -1;
}

// Removes items until the length fits the room before the chevron; an offset of 200 and a chevron
// size of 12 leave 188. A trailing separator goes first; otherwise the lowest-priority item is
// hidden and marked Overflowed. The loop stops while two or more non-separators are shown, so at
// least one always stays.
void Layouter::ApplyChevron(int& length) {
    chevronRoom_ = p_.ChevronOffset - p_.ChevronSize;
    while (length > chevronRoom_) {
        int shownItems = 0, lastShown = -1;
        for (int i = 0; i < Count(); ++i) {
            if (!R(i).Shown) continue;
            lastShown = i;
            if (!IsSeparator(i)) ++shownItems;
        }
        if (shownItems < 2) break;
        if (IsSeparator(lastShown)) {
            R(lastShown).Shown = false;
            length -= Length(R(lastShown).Rect);
        } else {
            const int victim = LowestPriorityShown();
            R(victim).Shown = false;
            R(victim).Overflowed = true;
            length -= Length(R(victim).Rect);
            // Only overflowed non-control items give the chevron popup something to list.
            if (!IsControl(victim)) out_.ChevronHasItems = true;
        }
        CollapseSeparators(length);
    }
    HideTrailingSeparators(length);
}

// Sums the shown lengths from `from` up to the next shown separator, which is the group a
// separator would lead.
int Layouter::LengthToNextSeparator(int from) const {
    int sum = 0;
    for (int i = from; i < Count(); ++i) {
        if (!rec_[Index(i)].Shown) continue;
        if (IsSeparator(i)) break;
        sum += Length(rec_[Index(i)].Rect);
    }
    return sum;
}

void Layouter::PlaceViewer(int i) {
    TBarLayoutRecord& r = R(i);
    if (rowStart_ < 0) {
        rowStart_ = i;
        rowMax_ = {};
    }
    bool lineBreak = false;
    // Wrapping is considered only when it is enabled and the pen has moved along the row.
    if (wrapOffset_ > 0 && Along(pos_) > 0) {
        const int length = Length(r.Rect);
        const TBarItemStyle style = in_[Index(i)].Style;
        // A non-separator always stays in line. A separator stays only if it keeps itself in line
        // or no wrap is pending, and only if it fits together with the group after it. Otherwise
        // it becomes a line break.
        const bool staysInLine =
            !IsSeparator(i) || (((style & styleKeepSeparatorInLine) != 0 || !pendingBreak_) &&
                                LengthToNextSeparator(i + 1) + Along(pos_) + length <= wrapOffset_);
        if (staysInLine) {
            // Example: wrapOffset_ 96, pen at 80 and an item 24 long give 104. A new row then
            // starts at the margin, one row thickness further across.
            if (Along(pos_) + length > wrapOffset_) {
                wrapped_ = true;
                ++out_.RowCount;
                Along(pos_) = AlongMargin();
                Across(pos_) += Across(rowMax_);
                pendingBreak_ = true;
                FinishRow(i - 1, false);
                rowStart_ = i;
                rowMax_ = {};
            }
        } else {
            // The separator itself becomes the break: the row ends before it and the next one
            // starts after it. Its rectangle becomes a bar kLineBreakThickness thick, whose length
            // FinishSeparatorsAndChevron sets later.
            wrapped_ = true;
            ++out_.RowCount;
            Along(pos_) = 0;
            Across(pos_) += Across(rowMax_);
            FinishRow(i - 1, false);
            rowStart_ = i + 1;
            rowMax_ = {};
            r.Rect = vertical_ ? gui::TRect{0, 0, kLineBreakThickness, 0}
                               : gui::TRect{0, 0, 0, kLineBreakThickness};
            r.IsLineBreak = true;
            lineBreak = true;
        }
    }
    // A line break is left out of the row's size, so it affects neither the widest width nor the
    // centring.
    if (!lineBreak) {
        rowMax_.Width = std::max(rowMax_.Width, r.Rect.Width());
        rowMax_.Height = std::max(rowMax_.Height, r.Rect.Height());
    }
    r.Rect =
        gui::BoundsRect(std::max(pos_.X, 0), std::max(pos_.Y, 0), r.Rect.Width(), r.Rect.Height());
    if (lineBreak) {
        Along(pos_) = AlongMargin();
        Across(pos_) += kLineBreakThickness;
        pendingBreak_ = false;
    }
}

void Layouter::FinishRow(int last, bool final) {
    if (rowStart_ < 0) return;
    // Once any row has wrapped, outside a chevron popup, the content is at least as long as the
    // wrap offset.
    if (wrapped_ && !p_.IsChevronPopup)
        Along(out_.ContentSize) = std::max(Along(out_.ContentSize), wrapOffset_);
    gui::TSize row = rowMax_;
    // On a non-floating toolbar with a single row, the whole content size is used, so items centre
    // across the full bar.
    if (p_.IsToolbar && final && !wrapped_ && p_.Orientation != boFloating) row = out_.ContentSize;
    int rightStart = -1, lastShown = -1;
    for (int i = rowStart_; i <= last && i < Count(); ++i) {
        TBarLayoutRecord& r = R(i);
        if (!r.Shown) continue;
        lastShown = i;
        const TBarItemStyle style = in_[Index(i)].Style;
        if (rightStart < 0 && (style & styleRightAlign) != 0) rightStart = i;
        // In menus, every item that is not toolbar-sized takes the row's widest width, giving
        // entries of equal width.
        if (!p_.IsToolbar) {
            if (!IsToolbarSize(i)) r.Rect.Right = r.Rect.Left + rowMax_.Width;
            continue;
        }
        const int rowThickness = Across(row);
        if (!IsSeparator(i) && (style & styleStretch) == 0) {
            // Example: in a row 24 thick, an item 16 thick is offset by 4. Separators and stretch
            // items fill the row's thickness instead.
            const int offset = (rowThickness - Thickness(r.Rect)) / 2;
            r.Rect = vertical_ ? r.Rect.Offset(offset, 0) : r.Rect.Offset(0, offset);
        } else if (vertical_) {
            r.Rect.Right = r.Rect.Left + rowThickness;
        } else {
            r.Rect.Bottom = r.Rect.Top + rowThickness;
        }
    }
    if (rightStart >= 0 && lastShown >= 0) {
        const gui::TRect& end = R(lastShown).Rect;
        // Right-aligned items, from the first flagged one to the row's end, shift so the last ends
        // at the smaller of the wrap offset and the content length. With 96 and 120 and the last
        // item ending at 70, they shift by 26.
        const int shift =
            std::min(wrapOffset_, Along(out_.ContentSize)) - (vertical_ ? end.Bottom : end.Right);
        if (shift > 0)
            for (int i = rightStart; i <= lastShown; ++i)
                if (R(i).Shown)
                    R(i).Rect = vertical_ ? R(i).Rect.Offset(0, shift) : R(i).Rect.Offset(shift, 0);
    }
    rowStart_ = -1;
}

// The pen starts at the top-left margins. It advances along X for toolbar-sized items in a
// horizontal bar and along Y otherwise, and ContentSize grows to cover each rectangle.
void Layouter::Place() {
    pos_ = {p_.Margins.Left, p_.Margins.Top};
    bool prevToolbarSize = p_.IsToolbar;
    int last = -1;
    for (int i = 0; i < Count(); ++i) {
        if (!R(i).Shown) continue;
        const bool toolbarSize = IsToolbarSize(i);
        // Where toolbar-sized items give way to normal ones, the pen drops to the left margin at
        // the current content height.
        if (prevToolbarSize && !toolbarSize) pos_ = {p_.Margins.Left, out_.ContentSize.Height};
        PlaceViewer(i);
        const gui::TRect& r = R(i).Rect;
        if (toolbarSize && !vertical_)
            pos_.X += r.Width();
        else
            pos_.Y += r.Height();
        out_.ContentSize.Width = std::max(out_.ContentSize.Width, r.Right);
        out_.ContentSize.Height = std::max(out_.ContentSize.Height, r.Bottom);
        prevToolbarSize = toolbarSize;
        last = i;
    }
    FinishRow(last, true);
    out_.ContentSize.Width += p_.Margins.Right;
    out_.ContentSize.Height += p_.Margins.Bottom;
    // In a vertical bar, rows advance in X. Mirroring puts the first row at the right edge: with
    // width 30, the span 4 to 20 becomes 10 to 26.
    if (vertical_) {
        for (TBarLayoutRecord& r : rec_)
            if (r.Shown)
                r.Rect = {out_.ContentSize.Width - r.Rect.Right, r.Rect.Top,
                          out_.ContentSize.Width - r.Rect.Left, r.Rect.Bottom};
    }
}

// Example: height 500 and MaxHeight 300 give a maximum offset of 200. A request of 250 clamps to
// 200 and shows only the up arrow. Shown items that cross an arrow band are hidden, but they keep
// their shifted rectangle and are flagged ScrolledOut.
void Layouter::Scroll(int scrollOffset) {
    const int height = out_.ContentSize.Height;
    if (p_.MaxHeight <= 0 || p_.MaxHeight >= height) {
        out_.ScrollOffset = 0;
        return;
    }
    const int maxOffset = height - p_.MaxHeight;
    out_.ScrollOffset = std::clamp(scrollOffset, 0, maxOffset);
    out_.ShowUpArrow = out_.ScrollOffset > 0;
    out_.ShowDownArrow = out_.ScrollOffset < maxOffset;
    const int top = out_.ShowUpArrow ? kScrollBand : 0;
    const int bottom = p_.MaxHeight - (out_.ShowDownArrow ? kScrollBand : 0);
    for (TBarLayoutRecord& r : rec_) {
        if (r.Rect.IsEmpty()) continue;
        r.Rect = r.Rect.Offset(0, -out_.ScrollOffset);
        if (r.Shown && (r.Rect.Top < top || r.Rect.Bottom > bottom)) {
            r.Shown = false;
            r.ScrolledOut = true;
        }
    }
    out_.ContentSize.Height = p_.MaxHeight;
}

void Layouter::FinishSeparatorsAndChevron() {
    if (p_.IsToolbar) {
        for (TBarLayoutRecord& r : rec_) {
            // Line breaks on a toolbar stretch along the full content length.
            if (!r.Shown || !r.IsLineBreak) continue;
            if (vertical_)
                r.Rect.Bottom = r.Rect.Top + out_.ContentSize.Height;
            else
                r.Rect.Right = r.Rect.Left + out_.ContentSize.Width;
        }
    }
    if (out_.ChevronApplied) {
        TBarLayoutRecord& chevron = rec_.back();
        gui::TSize content = out_.ContentSize;
        // The chevron goes after the reserved room or after the content, whichever is farther, and
        // spans the content's thickness.
        const int along = std::max(chevronRoom_, Along(content));
        gui::TPoint at;
        Along(at) = along;
        Across(at) = AcrossMargin();
        gui::TSize size;
        Along(size) = p_.ChevronSize;
        Across(size) = Across(content);
        chevron.Rect = gui::BoundsRect(at.X, at.Y, size.Width, size.Height);
        chevron.Shown = true;
    }
}

void Layouter::Run(gui::TSize contentSize, int scrollOffset,
                   const std::function<gui::TSize(int)>& measure) {
    // Resets every record, so nothing from an earlier run survives.
    rec_.assign(in_.size(), {});
    out_.ContentSize = contentSize;
    ChooseShown();
    int ignored = 0;
    // Nothing is measured yet, so the length taken off means nothing and is discarded.
    HideTrailingSeparators(ignored);
    Measure(measure);
    int length = 0, thickness = 0;
    for (const TBarLayoutRecord& r : rec_)
        if (r.Shown) {
            length += Length(r.Rect);
            thickness = std::max(thickness, Thickness(r.Rect));
        }
    // The chevron is used only with a positive offset that is shorter than the full length.
    if (p_.HasChevronItem && !in_.empty() && p_.ChevronOffset > 0 && p_.ChevronOffset < length) {
        out_.ChevronApplied = true;
        int remaining = length;
        ApplyChevron(remaining);
    }
    // The unwrapped length keeps the total from before any items overflowed.
    Along(out_.UnwrappedSize) = length;
    thickness = 0;
    for (const TBarLayoutRecord& r : rec_)
        if (r.Shown) thickness = std::max(thickness, Thickness(r.Rect));
    Across(out_.UnwrappedSize) = thickness;
    // Example: a WrapOffset of 100 with a right margin of 4 gives 96. A positive offset never
    // drops below 1.
    wrapOffset_ = p_.WrapOffset > 0 ? std::max(1, p_.WrapOffset - p_.Margins.Right) : 0;
    Place();
    Scroll(scrollOffset);
    FinishSeparatorsAndChevron();
    // With nothing shown, the view still gets the empty-view size.
    if (out_.UnwrappedSize.Width == 0 || out_.UnwrappedSize.Height == 0) {
        out_.UnwrappedSize = kEmptyViewSize;
        out_.ContentSize.Width = std::max(out_.ContentSize.Width, kEmptyViewSize.Width);
        out_.ContentSize.Height = std::max(out_.ContentSize.Height, kEmptyViewSize.Height);
    }
}

}  // namespace

// Reports a change when the counts differ, or when any record's rectangle, shown flag or
// line-break flag differs. Overflowed, ScrolledOut and SharesWidth are not compared.
bool LayoutChanged(const std::vector<TBarLayoutRecord>& current,
                   const std::vector<TBarLayoutRecord>& next) {
    if (current.size() != next.size()) return true;
    for (size_t i = 0; i < current.size(); ++i) {
        const TBarLayoutRecord& a = current[i];
        const TBarLayoutRecord& b = next[i];
        if (a.Rect != b.Rect || a.Shown != b.Shown || a.IsLineBreak != b.IsLineBreak) return true;
    }
    return false;
}

// Floating bars get a fixed inner margin; every other orientation gets none.
gui::TRect LayoutMargins(TBarOrientation orientation) {
    return orientation == boFloating ? gui::TRect{4, 2, 4, 1} : gui::TRect{};
}

// The Layouter is a temporary, so its references into `result` last only until Run returns.
TBarLayoutResult LayoutViewers(const std::vector<TBarLayoutInput>& viewers,
                               const TBarLayoutParams& params, gui::TSize contentSize,
                               int scrollOffset,
                               const std::function<gui::TSize(int index)>& measure) {
    TBarLayoutResult result;
    Layouter(viewers, params, result).Run(contentSize, scrollOffset, measure);
    return result;
}

}  // namespace toolbar
