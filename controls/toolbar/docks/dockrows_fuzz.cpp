// Fuzzes a dock's row layout over arbitrary stored rows, positions, sizes
// and flags. Whatever the input, the layout ends, every visible window
// starts inside the dock and (unless the dock is limited to one row) ends
// inside it or is the only window of a row too short for it, windows of a
// row do not overlap, rows are numbered 0, 1, ... without holes, and the
// dock is as thick as its rows.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "controls/toolbar/docks/dockrows.h"
#include "tests/support/fuzz_end.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads a T from the front of the input with memcpy, so no alignment is needed. When fewer than
// sizeof(T) bytes remain, it empties the input and returns a zero value, so every later Take also
// yields zero.
template <typename T>
T Take(const uint8_t*& data, size_t& size) {
    T v{};
    if (size < sizeof v) {
        size = 0;
        return v;
    }
    std::memcpy(&v, data, sizeof v);
    data += sizeof v;
    size -= sizeof v;
    return v;
}

// Caps the number of records so that each input stays small, whatever its length.
constexpr size_t kMaxWindows = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace toolbar;
    TDockRowsParams params;
    params.AvailableLength = Take<int16_t>(data, size);
    const uint8_t dockFlags = Take<uint8_t>(data, size);
    params.Vertical = dockFlags & 1;
    params.LimitToOneRow = dockFlags & 2;
    params.CommitPositions = dockFlags & 4;
    params.FixAlign = dockFlags & 8;

    std::vector<TDockRowWindow> windows;
    bool dragged = false;
    // Each record takes exactly 4+4+2+2+2+1+1 = 16 bytes, so requiring 16 bytes means a window is
    // never built from a cut-off record.
    while (size >= 16 && windows.size() < kMaxWindows) {
        TDockRowWindow w;
        w.DockRow = Take<int32_t>(data, size);
        w.DockPos = Take<int32_t>(data, size);
        const int16_t width = Take<int16_t>(data, size);
        const int16_t height = Take<int16_t>(data, size);
        w.MinShrinkSize = Take<int16_t>(data, size);
        const uint8_t flags = Take<uint8_t>(data, size);
        // Taking the byte modulo 3 keeps the mode within the enum's three values.
        w.ShrinkMode = static_cast<TBarShrinkMode>(Take<uint8_t>(data, size) % 3);
        w.BaseSize = {width, height};
        w.ClientSize = {width / 2, height};
        // Along the row the non-client area is 10, and across it is 4, on both orientations.
        w.DockedNCArea = params.Vertical ? gui::TSize{4, 10} : gui::TSize{10, 4};
        w.Visible = flags & 1;
        w.FullSize = flags & 2;
        w.Stretch = flags & 4;
        w.NewRowRequest = flags & 8;
        // One window at most is being dragged, as in the drag loop.
        w.Dragging = (flags & 16) && !dragged;
        w.Slide = w.Dragging && (flags & 32);
        // With flag 64 the window starts with a stale shrunk length of a third of its width, so
        // the layout's compare-and-rearrange path is exercised from both directions.
        w.ShrunkSize = (flags & 64) ? width / 3 : 0;
        dragged = dragged || w.Dragging;
        windows.push_back(w);
    }

    // Returns the window's shrunk length by its base height, so the content thickness never
    // depends on how far the window shrank.
    const TDockRowsResult r = LayoutRows(windows, params, [](const TDockRowWindow& w, size_t) {
        return gui::TSize{w.ShrunkSize, w.BaseSize.Height};
    });

    // A negative row length counts as no room at all, so every position must then be 0.
    const int space = std::max(0, params.AvailableLength);
    Check(r.Order.size() == windows.size());
    // The order must hold each index exactly once, which means it is a permutation of the list.
    Check(std::set<size_t>(r.Order.begin(), r.Order.end()).size() == windows.size());
    const bool anyVisible =
        std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.Visible; });
    // Hidden windows get no bounds, so a dock without visible windows is only checked for its
    // order.
    if (!anyVisible) return 0;

    std::set<int> rows;
    std::map<int, std::vector<const TDockRowWindow*>> byRow;
    for (const TDockRowWindow& w : windows) {
        rows.insert(w.EffectiveRow);
        if (w.Visible) byRow[w.EffectiveRow].push_back(&w);
    }
    // The set's values are distinct, so if its smallest value is 0 and its largest is its size
    // minus 1, the rows have no holes. Hidden windows count here too.
    Check(*rows.begin() == 0 && *rows.rbegin() == static_cast<int>(rows.size()) - 1);

    int offset = 0;
    for (int row : rows) {
        auto it = byRow.find(row);
        if (it == byRow.end()) continue;
        std::vector<const TDockRowWindow*>& ws = it->second;
        int thickness = 0;
        for (const TDockRowWindow* w : ws) thickness = std::max(thickness, w->RowThickness);
        // A row is its thickest content plus the 4 across the non-client area set above. A row
        // whose content is 0 thick adds nothing to the dock.
        const int rowSize = thickness > 0 ? thickness + 4 : 0;
        auto along = [&](const TDockRowWindow* w) {
            return params.Vertical ? std::pair{w->Bounds.Y, w->Bounds.Height}
                                   : std::pair{w->Bounds.X, w->Bounds.Width};
        };
        // Sorting by start, then by length, puts each row's windows in order along the row, so
        // only neighbours need the overlap check.
        std::sort(ws.begin(), ws.end(), [&](auto* a, auto* b) { return along(a) < along(b); });
        for (size_t i = 0; i < ws.size(); ++i) {
            const auto [pos, length] = along(ws[i]);
            const int across = params.Vertical ? ws[i]->Bounds.X : ws[i]->Bounds.Y;
            const int thick = params.Vertical ? ws[i]->Bounds.Width : ws[i]->Bounds.Height;
            Check(across == offset && thick == rowSize);
            Check(pos >= 0 && pos <= space && length >= 0);
            if (params.LimitToOneRow) continue;
            // Uses 64 bits so that pos + length cannot overflow. Only a row's single window,
            // placed at 0, may run past the end.
            Check(int64_t{pos} + length <= space || (ws.size() == 1 && pos == 0));
            if (i + 1 < ws.size()) Check(int64_t{pos} + length <= along(ws[i + 1]).first);
        }
        offset += rowSize;
    }
    // The dock must be exactly as thick as the rows counted above, visible rows only.
    Check(r.Thickness == offset);
    // Reached only when every check above has held.
    serplow::fuzz::ReachedEnd();
    return 0;
}
