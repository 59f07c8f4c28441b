#pragma once

// The one way the class library's own controls paint without flicker: a
// memory device context with a 32-bit DIB section per control, made again
// only when the control grows beyond it or shrinks to well under it. Painting goes into the bitmap,
// clipped to the part that needs it, and that part is copied to the target
// device context (a window's, or one handed in with WM_PAINT or
// WM_PRINTCLIENT).

#include <cstdint>
#include <functional>

#include "gui/dibsection.h"
#include "gui/geometry.h"
#include "gui/win.h"

namespace gui {

class TDoubleBuffer {
  public:
    TDoubleBuffer() = default;
    TDoubleBuffer(const TDoubleBuffer&) = delete;
    TDoubleBuffer& operator=(const TDoubleBuffer&) = delete;

    // Paints `clip` of a control of `size` into `target` through the buffer:
    // `paint` draws on the memory device context (clipped to `clip`).
    void Paint(HDC target, TSize size, const TRect& clip, const std::function<void(HDC)>& paint);

    // The memory device context and its pixels (valid after a Paint), and
    // the bitmap's size, which may exceed the control's.
    HDC MemoryDC() const { return surface_.DC(); }
    const uint32_t* Pixels() const { return surface_.Pixels(); }
    TSize Size() const { return size_; }

  private:
    TSize size_;
    TDibSection surface_;
};

}  // namespace gui
