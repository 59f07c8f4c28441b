/*
 * Builds the list of floating sizes by calling a trial layout at falling wrap widths, and snaps
 * each rectangle a sizing gesture proposes to one of them. GetFloatingSizes makes window sizes.
 * TFloatingSizing turns them into host sizes sorted along the sizing axis and derives a snap
 * tolerance around the start size. Each Adjust call then picks a size from the cursor's length and
 * direction of travel and records the wrap width that goes with it.
 */
#include "controls/toolbar/docks/floatsize.h"

#include <algorithm>
#include <cstdlib>

namespace toolbar {

std::vector<TFloatingSize> GetFloatingSizes(const TFloatingTrial& trial, int minWidth) {
    std::vector<TFloatingSize> list;
    // The unwrapped layout is listed first, and its row count starts the comparison.
    const TTrialLayout unwrapped = trial(0);
    list.push_back({unwrapped.Size, unwrapped.RowCount, true});
    int rows = unwrapped.RowCount;
    // 0 would mean "no wrap width", so the narrowest try is 1.
    const int lowest = std::max(1, minWidth);
    // Each try is one pixel narrower than the last layout found; the cap limits a huge unwrapped
    // layout to at most kMaxFloatingExtent tries.
    for (int width = std::min(unwrapped.Size.Width, kMaxFloatingExtent) - 1; width >= lowest;) {
        const TTrialLayout t = trial(width);
        // A layout wider than its wrap width cannot get narrower, so the search stops.
        if (t.Size.Width > width) break;
        // A narrower result jumps straight to its own width and skips every width that would give
        // the same layout: for five 23-wide buttons a try at 114 gives 92, so 92 is tried next.
        if (t.Size.Width < width) {
            width = t.Size.Width;
            continue;
        }
        // A repeated row count replaces the last entry, so each row count keeps its narrowest
        // size; this also replaces the unwrapped entry when a wrapped layout keeps its row count.
        if (t.RowCount == rows)
            list.back() = {t.Size, t.RowCount, false};
        else
            list.push_back({t.Size, t.RowCount, false});
        rows = t.RowCount;
        --width;
    }
    return list;
}

TFloatingSizing::TFloatingSizing(TSizingEdge edge, std::span<const TFloatingSize> sizes,
                                 const gui::TRect& hostRect, gui::TSize hostNonClient,
                                 int clientOffsetX, int floatingRightX)
    : edge_(edge),
      horizontal_(edge != TSizingEdge::Top && edge != TSizingEdge::Bottom),
      sizes_(sizes.begin(), sizes.end()),
      start_(hostRect),
      clientOffsetX_(clientOffsetX),
      startRightX_(floatingRightX),
      floatingRightX_(floatingRightX),
      lastProposed_(Length(hostRect.Size())) {
    // From here on every size is a host size, so it compares directly with host rectangles.
    for (TFloatingSize& s : sizes_) {
        s.Size.Width += hostNonClient.Width;
        s.Size.Height += hostNonClient.Height;
    }
    std::stable_sort(sizes_.begin(), sizes_.end(), [this](const auto& a, const auto& b) {
        return Length(a.Size) > Length(b.Size);
    });
    // Near a neighbouring size the start size must not swallow it.
    const int current = Length(start_.Size());
    for (size_t i = 0; i < sizes_.size(); ++i) {
        if (Length(sizes_[i].Size) != current) continue;
        // i - 1 wraps past the end when i is 0 and fails the bound check. Each neighbour cuts the
        // tolerance to one less than its distance, so a start of 95 between 100 and 60 gives 4.
        for (size_t n : {i - 1, i + 1})
            if (n < sizes_.size())
                tolerance_ = std::min(tolerance_, std::abs(Length(sizes_[n].Size) - current) - 1);
        break;
    }
    tolerance_ = std::max(tolerance_, 0);
}

gui::TRect TFloatingSizing::Adjust(const gui::TRect& proposed) {
    const int length = Length(proposed.Size());
    const int startLength = Length(start_.Size());
    bool reversed = false;
    // Direction changes only when the length does; a reversal after the first move lets the start
    // size catch the cursor again.
    if (length != lastProposed_) {
        const bool shrinking = length < lastProposed_;
        reversed = moved_ && shrinking != shrinking_;
        shrinking_ = shrinking;
        moved_ = true;
    }
    lastProposed_ = length;

    gui::TRect r = proposed;
    // The start rectangle and its wrap width return within the tolerance, but only before another
    // size was chosen or on a reversal.
    if ((!sizeChanged_ || reversed) && std::abs(length - startLength) <= tolerance_) {
        r = start_;
        floatingRightX_ = startRightX_;
        sizeChanged_ = false;
    } else if (!sizes_.empty()) {
        // Growing takes the smallest size larger than the cursor's, shrinking
        // the largest that fits; past either end, the end.
        size_t pick = 0;
        if (shrinking_) {
            pick = sizes_.size() - 1;
            while (pick > 0 && Length(sizes_[pick - 1].Size) <= length) --pick;
        } else {
            while (pick + 1 < sizes_.size() && Length(sizes_[pick + 1].Size) > length) ++pick;
        }
        const TFloatingSize& s = sizes_[pick];
        if (SizesFromLeft(edge_))
            r.Left = r.Right - s.Size.Width;
        else
            r.Right = r.Left + s.Size.Width;
        if (SizesFromTop(edge_))
            r.Top = r.Bottom - s.Size.Height;
        else
            r.Bottom = r.Top + s.Size.Height;
        // The wrap width is the host width minus the client offset on both sides, e.g. 77 - 2 * 4
        // = 69; the unwrapped size wraps at 0.
        floatingRightX_ = s.Unwrapped ? 0 : std::max(0, s.Size.Width - 2 * clientOffsetX_);
        // Picking the start size again re-enables the tolerance around it.
        sizeChanged_ = Length(s.Size) != startLength;
    }
    changed_ = !(r == proposed);
    return r;
}

}  // namespace toolbar
