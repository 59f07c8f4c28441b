// The viewer's pictures: the decoder and clock the document loads and
// animates them with, the image request event, names refused when they
// reach another machine, the cache's ages and the animation timer's
// repaints of only the pictures that changed.
#include "controls/html/htmlview_win.h"

#include <mmsystem.h>

#include "controls/html/imageobj.h"
#include "controls/html/picture_decoder.h"
#include "controls/html/picture_gdi_win.h"
#include "controls/html/picture_play_win.h"
#include "gui/graphics.h"
#include "runtime/streams.h"

namespace html {

runtime::TMemoryStream* PendingImageStream() {
    static runtime::TMemoryStream pending;
    return &pending;
}

void ThtmlView::ResetImages() {
    static TPictureDecoder decoder;
    TSectionList& s = *sections_;
    s.Decoder = &decoder;
    if (!s.Clock) s.Clock = [] { return static_cast<uint32_t>(timeGetTime()); };
    // The document has released the old page's pictures: the cache ages.
    if (s.Cache) s.Cache->AgeAll();
    s.ExpandURLToFileName = [this](std::string_view name) {
        const std::string path = ExpandURLToFileName(name);
        // A page never makes the program open a file on another machine.
        return IsLocalPath(name) && IsLocalPath(path) ? path : std::string();
    };
    s.OnRepaintRect = [this](const gui::TRect& r) {
        // Document coordinates to the panel's (the top margin is part of
        // the document's).
        const int32_t dx = workMarginWidth_ - hScrollBar_->Position();
        const int32_t dy = -sections_->YOff;
        const RECT box{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        if (paintPanel_->HandleAllocated()) InvalidateRect(paintPanel_->Handle(), &box, TRUE);
    };
    if (!OnImageRequest) {
        s.OnImageRequest = nullptr;
        return;
    }
    s.OnImageRequest = [this](std::string_view name, std::string& data) {
        runtime::TMemoryStream* stream = nullptr;
        OnImageRequest(this, std::string(name), stream);
        if (stream == PendingImageStream()) return TSectionList::TImageRequest::Pending;
        if (!stream || stream->Size() <= 0 || !stream->Memory())
            return TSectionList::TImageRequest::None;
        data.assign(static_cast<const char*>(stream->Memory()), size_t(stream->Size()));
        return TSectionList::TImageRequest::Data;
    };
}

void ThtmlView::AnimationTick() {
    // Pictures scrolled out of sight stop until a paint shows them again.
    const int32_t dx = workMarginWidth_ - hScrollBar_->Position();
    const gui::TRect panel{0, 0, paintPanel_->Width(), paintPanel_->Height()};
    for (TFloatingObj* o : sections_->AnimatedImages)
        if (auto* image = dynamic_cast<TImageObj*>(o)) {
            const gui::TRect at{image->DrawX + dx, image->DrawY - sections_->YOff,
                                image->DrawX + dx + image->ObjWidth,
                                image->DrawY - sections_->YOff + image->ObjHeight};
            if (!at.Intersects(panel)) image->Painted = false;
        }
    sections_->AnimationTick();
}

void ThtmlView::PaintBackgroundImage(HDC dc, const gui::TRect& clip) {
    THtmlPicture* picture = sections_->ShowImages ? sections_->GetBackgroundBitmap() : nullptr;
    if (!picture) return;
    try {
        const TPictureFrame frame = picture->FrameAt(picture->CurrentFrame());
        const TFrameBitmaps bitmaps = FrameBitmaps(frame);
        if (!bitmaps.Picture) return;
        const int w = frame.Width, h = frame.Height;
        if (bitmaps.Mask) {
            gui::TBrushHandle brush(CreateSolidBrush(gui::ColorToRGB(paintPanel_->Color())));
            const RECT r{clip.Left, clip.Top, clip.Right, clip.Bottom};
            FillRect(dc, &r, brush.Get());
        }
        gui::TDCHandle source(CreateCompatibleDC(dc));
        if (!source) return;
        gui::TSelectObject select(source.Get(), bitmaps.Picture.Get());
        // The tiles' origin moves with the scroll positions.
        const auto start = [](int32_t edge, int64_t offset, int size) {
            const int64_t phase = ((edge + offset) % size + size) % size;
            return int32_t(edge - phase);
        };
        const int32_t x0 = start(clip.Left, hScrollBar_->Position(), w);
        const int32_t y0 = start(clip.Top, sections_->YOff, h);
        for (int32_t y = y0; y < clip.Bottom; y += h)
            for (int32_t x = x0; x < clip.Right; x += w) {
                if (bitmaps.Mask)
                    StretchDrawMasked(dc, bitmaps.Picture.Get(), bitmaps.Mask.Get(), x, y, w, h);
                else
                    BitBlt(dc, x, y, w, h, source.Get(), 0, 0, SRCCOPY);
            }
    } catch (...) {
        // The panel's colour stays.
    }
}

namespace {

// The picture at a document point, or null.
TImageObj* ImageAt(TSectionList& document, const gui::TPoint& p) {
    TFloatingObj* object = nullptr;
    int32_t ix = 0, iy = 0;
    if (!document.PtInObject(p.X, p.Y, object, ix, iy)) return nullptr;
    return dynamic_cast<TImageObj*>(object);
}

}  // namespace

bool ThtmlView::ImageMouseMove(runtime::TShiftState shift, int x, int y) {
    if (!OnImageClick && !OnImageOver) return false;
    TImageObj* image = ImageAt(*sections_, DocPoint(x, y));
    // A click handler alone asks for the arrow without an over handler.
    if (image && OnImageOver) OnImageOver(this, image, shift, x, y);
    return image != nullptr;
}

void ThtmlView::ImageMouseUp(runtime::TMouseButton button, runtime::TShiftState shift, int x,
                             int y) {
    if (!OnImageClick) return;
    if (TImageObj* image = ImageAt(*sections_, DocPoint(x, y)))
        OnImageClick(this, image, button, shift, x, y);
}

}  // namespace html
