/*
 * Lays out the toolbar windows of one dock in rows and writes each window's effective row,
 * position, shrunk size and bounds. A work list sorted by (row, position) indexes the caller's
 * windows. Its row numbers are compacted, then split so that new-row requests and full-size
 * windows sit alone. Each row is then wrapped, positioned from requested offsets, pushed back,
 * trimmed, shrunk and finally positioned, in that order. A wrap adds a row while the row loop is
 * running, so the shared highest row grows underneath it. After every row has positions, the rows
 * are stacked across the dock and their thicknesses summed.
 */
#include "controls/toolbar/docks/dockrows.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>

namespace toolbar {

namespace {

using i64 = int64_t;

// Lengths are computed in 64 bits and narrowed with saturation, so large sizes or positions cannot
// wrap.
int ClampToInt(i64 v) {
    return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX));
}

i64 Along(gui::TSize s, bool vertical) {
    return vertical ? s.Height : s.Width;
}
i64 Across(gui::TSize s, bool vertical) {
    return vertical ? s.Width : s.Height;
}

// One window of the work list.
struct TWork {
    size_t Index = 0;  // into the caller's records
    i64 Row = 0;       // hidden windows included
    // Filled per row:
    i64 Full = 0;
    // Length after shrinking or stretching.
    i64 Current = 0;
    // The shortest the window may become.
    i64 Min = 0;
    // Empty space left before the window.
    i64 Gap = 0;
    // How far the window's requested position reaches back into the previous window.
    i64 Overlap = 0;
    // Final offset along the dock, within 0 to the available length.
    i64 Pos = 0;
};

// Stored rows are data: a negative row is row 0, and the distinct rows are
// numbered from 0 in their order, so no loop ever runs to a stored value.
void CompactRows(std::vector<TWork>& work) {
    std::vector<i64> rows;
    rows.reserve(work.size());
    for (const TWork& w : work) rows.push_back(w.Row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Rows {0,5,5,9} become {0,1,1,2}.
    for (TWork& w : work) w.Row = std::lower_bound(rows.begin(), rows.end(), w.Row) - rows.begin();
}

// Every window but `except` at row r or below moves down one row.
void ShiftRowsFrom(std::vector<TWork>& work, i64 r, size_t except) {
    // The excepted window stays at r while its former rowmates drop to r+1, leaving it alone in
    // its row.
    for (size_t j = 0; j < work.size(); ++j)
        if (j != except && work[j].Row >= r) ++work[j].Row;
}

// Windows that share a row with others get one of their own: first those
// asking for a new row (dropped between rows), then full-size ones.
void GiveOwnRows(std::vector<TWork>& work, std::span<TDockRowWindow> windows, i64& highest,
                 bool limitToOneRow) {
    // Pass 0 handles new-row requests, which are ignored when limited to one row; pass 1 handles
    // full-size windows.
    for (int pass = 0; pass < 2; ++pass) {
        // The bound re-reads highest, so rows created by a shift are scanned too.
        for (i64 r = 0; r <= highest; ++r) {
            for (size_t k = 0; k < work.size(); ++k) {
                if (work[k].Row != r) continue;
                const TDockRowWindow& w = windows[work[k].Index];
                const bool wants = pass == 0 ? w.NewRowRequest && !limitToOneRow : w.FullSize;
                if (!wants) continue;
                const bool shared = std::any_of(work.begin(), work.end(), [&](const TWork& o) {
                    return &o != &work[k] && o.Row == r;
                });
                // A window already alone keeps its row and adds none.
                if (!shared) continue;
                ShiftRowsFrom(work, r, k);
                ++highest;
            }
        }
    }
}

// The visible windows kept in one row. Excess is their full lengths minus the space; a positive
// excess means the row overflows.
struct TRowPlan {
    std::vector<size_t> Members;  // indices into the work list, in its order
    i64 Excess = 0;
};

// Walks the visible windows of row r and wraps the first one whose
// minimum no longer fits (with every later window) to the next row.
TRowPlan FillRow(std::vector<TWork>& work, std::span<TDockRowWindow> windows, i64 r, i64& highest,
                 const TDockRowsParams& params, i64 space) {
    TRowPlan plan;
    i64 runningMin = 0;
    i64 total = 0;
    for (size_t k = 0; k < work.size(); ++k) {
        TWork& wk = work[k];
        const TDockRowWindow& w = windows[wk.Index];
        if (!w.Visible || wk.Row != r) continue;
        wk.Full = Along(w.BaseSize, params.Vertical) + Along(w.DockedNCArea, params.Vertical);
        wk.Full = std::max<i64>(wk.Full, 0);
        wk.Current = wk.Full;
        // A window that cannot shrink has a minimum equal to its full length. Other windows use
        // MinShrinkSize clamped into 0 to full.
        wk.Min = w.ShrinkMode == TBarShrinkMode::None
                     ? wk.Full
                     : std::clamp<i64>(w.MinShrinkSize, 0, wk.Full);
        wk.Gap = wk.Overlap = wk.Pos = 0;
        // Only chevron windows count their minimum toward wrapping; others count their full
        // length.
        runningMin += w.ShrinkMode == TBarShrinkMode::Chevron ? wk.Min : wk.Full;
        // The first member never wraps, so each row keeps at least one window even when it is too
        // long; LimitToOneRow turns wrapping off.
        if (!plan.Members.empty() && runningMin > space && !params.LimitToOneRow) {
            // Windows listed earlier but sitting in later rows (a sliding
            // window keeps its unsorted place) move too, so no row is left
            // empty.
            for (size_t j = 0; j < work.size(); ++j)
                if (work[j].Row > r || (work[j].Row == r && j >= k)) ++work[j].Row;
            ++highest;
            // The rest of row r now belongs to r+1, which the caller's loop reaches next because
            // highest grew.
            break;
        }
        total += wk.Full;
        plan.Members.push_back(k);
    }
    plan.Excess = total - space;
    return plan;
}

// Gaps before the windows from their requested positions, and the overlap
// of each window with the one before it.
void RequestPositions(std::vector<TWork>& work, std::span<TDockRowWindow> windows,
                      const TRowPlan& plan, i64 space, i64& draggedRequested) {
    i64 cursor = 0;
    i64 previousEnd = 0;
    i64 minSoFar = 0;
    for (size_t k : plan.Members) {
        TWork& wk = work[k];
        const TDockRowWindow& w = windows[wk.Index];
        // A full-size or stretching window placed first is pinned at 0, whatever its stored
        // position.
        i64 requested = (cursor == 0 && (w.FullSize || w.Stretch)) ? 0 : i64{w.DockPos};
        requested = std::clamp<i64>(requested, 0, space);
        // Recorded before the minima raise it, so push-back works from the raw drop position.
        if (w.Dragging) draggedRequested = requested;
        // A window cannot ask to sit before the sum of the minima of the windows ahead of it.
        requested = std::max(requested, minSoFar);
        if (cursor < requested) {
            // In an overflowing row, gaps are dropped and windows pack end to end.
            if (plan.Excess > 0) {
                requested = cursor;
            } else {
                wk.Gap = requested - cursor;
                cursor = requested;
            }
        } else if (requested < previousEnd) {
            wk.Overlap = previousEnd - requested;
        }
        // The previous end follows the requested position rather than the cursor, so overlaps are
        // measured against where the window asked to be.
        previousEnd = requested + wk.Current;
        minSoFar += wk.Min;
        cursor += wk.Current;
    }
}

// A window dragged onto the one before it pushes the earlier windows back
// into their gaps; the windows after it keep their places.
void PushBackBeforeDragged(std::vector<TWork>& work, std::span<TDockRowWindow> windows,
                           const std::vector<size_t>& m, i64 draggedRequested) {
    size_t d = 0;
    while (d < m.size() && !windows[work[m[d]].Index].Dragging) ++d;
    // Nothing to do when no member is dragged or the dragged window comes first.
    if (d == m.size() || d == 0) return;
    i64 previousEnd = 0;
    for (size_t i = 0; i < d; ++i) previousEnd += work[m[i]].Gap + work[m[i]].Current;
    // With one earlier window of gap 10 and length 50 and a drop at 40, want = 60 - 40 = 20. Only
    // that gap's 10 can be taken, nearest window first.
    i64 want = previousEnd - draggedRequested;
    i64 taken = 0;
    for (size_t i = d; i-- > 0 && taken < want;) {
        const i64 t = std::min(work[m[i]].Gap, want - taken);
        work[m[i]].Gap -= t;
        taken += t;
    }
    // The window after the dragged one gains what was taken, so it keeps its place.
    if (d + 1 < m.size()) work[m[d + 1]].Gap += taken;
}

void TrimGapsToSpace(std::vector<TWork>& work, const std::vector<size_t>& m, i64 space) {
    i64 total = 0;
    for (size_t k : m) total += work[k].Gap + work[k].Current;
    // Gaps are given up from the row's end backward until the row fits.
    for (size_t i = m.size(); i-- > 0 && total > space;) {
        const i64 t = std::min(work[m[i]].Gap, total - space);
        work[m[i]].Gap -= t;
        total -= t;
    }
}

// Overlaps carried onto earlier chevron windows, then chevron windows (or a
// lone wrapping one) shrink from the end of the row.
void ShrinkRow(std::vector<TWork>& work, std::span<TDockRowWindow> windows,
               const std::vector<size_t>& m, i64 excess) {
    if (excess <= 0) return;
    auto giveUp = [&](TWork& wk, i64 most) {
        // A window never gives up more than brings it down to its minimum.
        const i64 give = std::min(most, std::max<i64>(0, wk.Current - wk.Min));
        wk.Current -= give;
        return give;
    };
    i64 carry = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        TDockRowWindow& w = windows[work[m[i]].Index];
        // A dragged window sharing an overflowing row is flagged for the caller.
        if (m.size() > 1 && w.Dragging) w.RowOverflowed = true;
        // Overlaps are carried forward, capped at the excess, and taken from the earlier chevron
        // windows, nearest first. The search stops at a dragged window, so that window and
        // everything before it keep their length.
        carry = std::min(carry + work[m[i]].Overlap, excess);
        for (size_t j = i; j-- > 0 && carry > 0;) {
            const TDockRowWindow& earlier = windows[work[m[j]].Index];
            if (earlier.Dragging) break;
            if (earlier.ShrinkMode != TBarShrinkMode::Chevron) continue;
            const i64 give = giveUp(work[m[j]], carry);
            excess -= give;
            carry -= give;
        }
    }
    for (size_t i = m.size(); i-- > 0 && excess > 0;) {
        const TDockRowWindow& w = windows[work[m[i]].Index];
        // What remains shrinks chevron windows from the end of the row. A wrap window shrinks only
        // when it is alone in its row.
        if (w.ShrinkMode == TBarShrinkMode::Chevron ||
            (w.ShrinkMode == TBarShrinkMode::Wrap && m.size() == 1))
            excess -= giveUp(work[m[i]], excess);
    }
}

void FinalPositions(std::vector<TWork>& work, std::span<TDockRowWindow> windows,
                    const std::vector<size_t>& m, i64 space) {
    i64 sum = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        TWork& wk = work[m[i]];
        const TDockRowWindow& w = windows[wk.Index];
        // Full-size and stretching windows absorb their own gap into their length.
        if (w.FullSize || w.Stretch) {
            wk.Current += wk.Gap;
            wk.Gap = 0;
        }
        sum += wk.Gap;
        if (w.FullSize) wk.Current = std::max(wk.Current, space);
        if (w.Stretch) {
            // A stretching window swallows the next window's gap; the last one in the row extends
            // to fill the rest of the space.
            if (i + 1 < m.size()) {
                wk.Current += work[m[i + 1]].Gap;
                work[m[i + 1]].Gap = 0;
            } else {
                wk.Current = std::max(wk.Current, space - sum);
            }
        }
        // The position is every gap and length before the window, clamped into the space.
        wk.Pos = std::clamp<i64>(sum, 0, space);
        sum += wk.Current;
    }
}

// Sizes the windows of row r across, places them and answers the row's
// thickness.
i64 PlaceRow(std::vector<TWork>& work, std::span<TDockRowWindow> windows, i64 r, i64 offset,
             const TDockRowsParams& params, const TDockContentArranger& arrange) {
    std::vector<size_t> m;
    i64 rowSize = 0;
    for (size_t k = 0; k < work.size(); ++k) {
        const TWork& wk = work[k];
        TDockRowWindow& w = windows[wk.Index];
        if (!w.Visible || wk.Row != r) continue;
        m.push_back(k);
        // 0 means the window is not shrunk.
        const int shrunk = wk.Current < wk.Full ? ClampToInt(wk.Current) : 0;
        gui::TSize size = w.BaseSize;
        // The arranger runs only when the shrunk length changed. Without an arranger the base size
        // is used, and the window is marked for rearranging either way.
        if (w.ShrinkMode != TBarShrinkMode::None && shrunk != w.ShrunkSize) {
            w.ShrunkSize = shrunk;
            size = arrange ? arrange(w, wk.Index) : w.BaseSize;
            w.NeedsRearrange = true;
        } else {
            w.ShrunkSize = shrunk;
            // A shrunk wrap window whose size did not change takes its thickness from ClientSize.
            if (w.ShrinkMode == TBarShrinkMode::Wrap && wk.Current < wk.Full) size = w.ClientSize;
        }
        w.RowThickness = ClampToInt(std::max<i64>(0, Across(size, params.Vertical)));
        rowSize = std::max<i64>(rowSize, w.RowThickness);
    }
    // A row with any thickness gets 4 extra across it; a row with nothing visible stays 0.
    if (rowSize > 0) rowSize += 4;
    for (size_t k : m) {
        const TWork& wk = work[k];
        TDockRowWindow& w = windows[wk.Index];
        const int pos = ClampToInt(wk.Pos);
        const int along = ClampToInt(wk.Current);
        const int across = ClampToInt(offset);
        const int thick = ClampToInt(rowSize);
        // A vertical dock swaps the axes: along becomes height and the row offset becomes x.
        w.Bounds = params.Vertical ? gui::TBounds{across, pos, thick, along}
                                   : gui::TBounds{pos, across, along, thick};
    }
    return rowSize;
}

}  // namespace

TBarDockKind DockKindOf(bool docked, TBarDockPosition position, bool floating) {
    // Floating wins over docked.
    if (floating) return TBarDockKind::Floating;
    if (!docked) return TBarDockKind::NotDocked;
    return IsVerticalDock(position) ? TBarDockKind::Vertical : TBarDockKind::Horizontal;
}

TDockRowsResult LayoutRows(std::span<TDockRowWindow> windows, const TDockRowsParams& params,
                           const TDockContentArranger& arrange) {
    TDockRowsResult result;
    // A negative available length counts as no space.
    const i64 space = std::max(0, params.AvailableLength);
    if (params.LimitToOneRow)
        for (TDockRowWindow& w : windows) w.DockRow = 0;
    for (TDockRowWindow& w : windows) w.NeedsRearrange = false;

    // The work list in (row, position) order; a sliding window keeps its
    // place in the list so it never passes its neighbours.
    std::vector<size_t> order(windows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto dragged = std::find_if(windows.begin(), windows.end(),
                                [](const TDockRowWindow& w) { return w.Dragging; });
    // Negative rows sort as row 0, and ties keep the input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int ra = std::max(0, windows[a].DockRow);
        const int rb = std::max(0, windows[b].DockRow);
        if (ra != rb) return ra < rb;
        return windows[a].DockPos < windows[b].DockPos;
    });
    // The sliding window is put back at its own input index. Dragged from index 2 to sort first,
    // it still sits third, so it never passes its neighbours.
    if (dragged != windows.end() && dragged->Slide) {
        const size_t d = static_cast<size_t>(dragged - windows.begin());
        order.erase(std::find(order.begin(), order.end(), d));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(d), d);
    }
    result.Order = order;

    const bool anyVisible =
        std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.Visible; });
    if (!anyVisible) {
        // With nothing visible, no row, position or bounds is written; only the thickness is
        // returned: 9 while designing, 1 with a fixed alignment, else 0.
        result.Thickness = params.Designing ? 9 : params.FixAlign ? 1 : 0;
        return result;
    }

    std::vector<TWork> work(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        work[k].Index = order[k];
        work[k].Row = std::max(0, windows[order[k]].DockRow);
    }
    CompactRows(work);
    // Stays -1 only for an empty work list, which cannot happen here because a visible window
    // exists.
    i64 highest = -1;
    for (const TWork& wk : work) highest = std::max(highest, wk.Row);
    GiveOwnRows(work, windows, highest, params.LimitToOneRow);

    // FillRow may raise highest while the loop runs, appending rows to visit.
    for (i64 r = 0; r <= highest; ++r) {
        TRowPlan plan = FillRow(work, windows, r, highest, params, space);
        i64 draggedRequested = 0;
        RequestPositions(work, windows, plan, space, draggedRequested);
        // Push-back runs only when the row has space to spare.
        if (plan.Excess < 0) PushBackBeforeDragged(work, windows, plan.Members, draggedRequested);
        TrimGapsToSpace(work, plan.Members, space);
        ShrinkRow(work, windows, plan.Members, plan.Excess);
        FinalPositions(work, windows, plan.Members, space);
    }

    for (const TWork& wk : work) {
        TDockRowWindow& w = windows[wk.Index];
        w.EffectiveRow = ClampToInt(wk.Row);
        // A hidden window is not placed: it keeps asking for its position.
        w.EffectivePos = w.Visible ? ClampToInt(wk.Pos) : w.DockPos;
        // Only on request are the effective values stored as the requested ones.
        if (params.CommitPositions) {
            w.DockRow = w.EffectiveRow;
            w.DockPos = w.EffectivePos;
        }
    }

    i64 offset = 0;
    // Rows are stacked in order, each starting after the thicknesses of the rows before it.
    for (i64 r = 0; r <= highest; ++r)
        offset += PlaceRow(work, windows, r, offset, params, arrange);
    result.Thickness = ClampToInt(offset);
    return result;
}

// The row's largest bounds thickness, including the 4 added per row. FullSize comes from the last
// visible window found in the row. A negative row gives zero.
TDockRowThickness GetRowThickness(std::span<const TDockRowWindow> windows, int row, bool vertical) {
    TDockRowThickness t;
    if (row < 0) return t;
    for (const TDockRowWindow& w : windows) {
        if (!w.Visible || w.EffectiveRow != row) continue;
        t.Thickness = std::max(t.Thickness, vertical ? w.Bounds.Width : w.Bounds.Height);
        t.FullSize = w.FullSize;
    }
    return t;
}

// Uses RowThickness, which lacks the 4-pixel padding, and skips the window at index except.
int GetRowThicknessExcept(std::span<const TDockRowWindow> windows, int row, size_t except) {
    int t = 0;
    for (size_t i = 0; i < windows.size(); ++i)
        if (i != except && windows[i].Visible && windows[i].EffectiveRow == row)
            t = std::max(t, windows[i].RowThickness);
    return t;
}

// -1 when there are no windows.
int GetHighestRow(std::span<const TDockRowWindow> windows, bool effective) {
    int highest = -1;
    for (const TDockRowWindow& w : windows)
        highest = std::max(highest, effective ? w.EffectiveRow : w.DockRow);
    return highest;
}

// With rows 30 and 30, coordinate 45 gives row 1 and 60 gives row 2, one past the last. A
// coordinate before the first row's end gives row 0, and so does an empty list.
int RowAtPosition(std::span<const TDockRowWindow> windows, int coordinate, bool vertical) {
    const int highest = GetHighestRow(windows, true);
    i64 total = 0;
    for (int r = 0; r <= highest; ++r) {
        total += GetRowThickness(windows, r, vertical).Thickness;
        if (total > coordinate) return r;
    }
    return highest + 1;
}

}  // namespace toolbar
