#include "gui/doublebuffer.h"

namespace gui {

namespace {

// A kept bitmap may hold at most this many times the control's area.
constexpr int64_t kMaxUnusedFactor = 2;

}  // namespace

void TDoubleBuffer::Paint(HDC target, TSize size, const TRect& clip,
                          const std::function<void(HDC)>& paint) {
    const TRect area = clip.Intersect({0, 0, size.Width, size.Height});
    if (area.IsEmpty()) return;
    // A bitmap is made again only when the control outgrew it, or shrank to
    // much less than it: under Wine making one costs several times the
    // paint itself, and a resize would pay it on every step.
    const bool outgrown = size.Width > size_.Width || size.Height > size_.Height;
    const bool oversized =
        int64_t{size.Width} * size.Height * kMaxUnusedFactor < int64_t{size_.Width} * size_.Height;
    if (outgrown || oversized || !surface_) {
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
