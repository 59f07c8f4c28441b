#include "gui/doublebuffer.h"

namespace gui {

void TDoubleBuffer::Paint(HDC target, TSize size, const TRect& clip,
                          const std::function<void(HDC)>& paint) {
    const TRect area = clip.Intersect({0, 0, size.Width, size.Height});
    if (area.IsEmpty()) return;
    if (size != size_ || !surface_) {
        surface_ = TDibSection();  // the old one goes before the new one is made
        surface_ = TDibSection(size.Width, size.Height);
        size_ = size;
    }
    if (!surface_) {
        // Out of memory for the bitmap: paint straight into the target.
        paint(target);
        return;
    }
    HDC dc = surface_.DC();
    {
        TSaveDC saved(dc);
        IntersectClipRect(dc, area.Left, area.Top, area.Right, area.Bottom);
        paint(dc);
    }
    GdiFlush();
    BitBlt(target, area.Left, area.Top, area.Width(), area.Height(), dc, area.Left, area.Top,
           SRCCOPY);
}

}  // namespace gui
