#pragma once

// The sizes a floating toolbar steps through when its host is sized: one
// per distinct row count of its layout, found by trial layouts at falling
// wrap widths, and the snapping of the sized rectangle to them. Plain data
// over a trial-layout callback, so the rules are tested without windows.

#include <functional>
#include <span>
#include <vector>

#include "controls/toolbar/docks/dockdrag.h"
#include "gui/geometry.h"

namespace toolbar {

struct TTrialLayout {
    gui::TSize Size;
    int RowCount = 1;
};
// A floating layout wrapped at `floatingRightX` (0: not wrapped).
using TFloatingTrial = std::function<TTrialLayout(int floatingRightX)>;

struct TFloatingSize {
    gui::TSize Size;
    int RowCount = 1;
    bool Unwrapped = false;  // the layout with no wrap width
};

// Hosts never grow past this in either axis.
inline constexpr int kMaxFloatingExtent = 32767;

// The unwrapped size first, then one size per row count from the widest
// down, wrap widths tried no lower than minWidth.
std::vector<TFloatingSize> GetFloatingSizes(const TFloatingTrial& trial, int minWidth);

// One sizing gesture on a floating host.
class TFloatingSizing {
  public:
    // sizes: from GetFloatingSizes (window sizes); hostRect: the host at
    // the start; hostNonClient: host size minus window size; clientOffsetX:
    // the window's client origin inside the host; floatingRightX: the wrap
    // width in use at the start.
    TFloatingSizing(TSizingEdge edge, std::span<const TFloatingSize> sizes,
                    const gui::TRect& hostRect, gui::TSize hostNonClient, int clientOffsetX,
                    int floatingRightX);

    // The host rectangle for the one the cursor proposes.
    gui::TRect Adjust(const gui::TRect& proposed);

    // The wrap width that goes with the last rectangle.
    int FloatingRightX() const { return floatingRightX_; }
    // The last rectangle differs from the one the cursor proposed.
    bool Changed() const { return changed_; }
    int Tolerance() const { return tolerance_; }
    // Host sizes, largest first along the sizing axis.
    std::span<const TFloatingSize> Sizes() const { return sizes_; }

  private:
    int Length(gui::TSize s) const { return horizontal_ ? s.Width : s.Height; }

    TSizingEdge edge_;
    bool horizontal_;
    std::vector<TFloatingSize> sizes_;
    gui::TRect start_;
    int clientOffsetX_;
    int startRightX_;
    int floatingRightX_;
    int tolerance_ = 12;
    int lastProposed_;
    bool shrinking_ = false;
    bool moved_ = false;        // a direction is known
    bool sizeChanged_ = false;  // a size other than the start one was chosen
    bool changed_ = false;
};

}  // namespace toolbar
