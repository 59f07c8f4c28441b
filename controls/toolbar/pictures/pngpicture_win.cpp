/*
 * Implements TPNGBitmap as a picture that holds an optional TDIB32 in image_, where null means no
 * picture, and routes size, emptiness, drawing and saving through that image. Loading, resizing
 * and assigning each build a new image first and swap it in only when it is complete, then call
 * Changed so owners of the picture learn of the change. Assign takes pixels from another
 * TPNGBitmap or from a plain bitmap and hands every other source to the base class.
 * RegisterPngPicture makes the class known to the runtime class registry and to the picture file
 * formats under "png", with a factory that makes an empty picture.
 */
#include "controls/toolbar/pictures/pngpicture_win.h"

#include <algorithm>

#include "controls/toolbar/pictures/diblist.h"
#include "gui/graphics.h"
#include "runtime/classinfo.h"
#include "runtime/properties.h"

namespace toolbar {

RUNTIME_BEGIN_CLASS(TPNGBitmap, gui::TGraphic)
RUNTIME_END_CLASS

TPNGBitmap::TPNGBitmap() {
    // The base class is told here once, so the stored flag matches what Transparent() reports from
    // the start.
    gui::TGraphic::SetTransparent(true);
}

TPNGBitmap::~TPNGBitmap() = default;

bool TPNGBitmap::Empty() const {
    return image_ == nullptr || image_->Width() == 0 || image_->Height() == 0;
}

int TPNGBitmap::Width() const {
    return image_ != nullptr ? image_->Width() : 0;
}

int TPNGBitmap::Height() const {
    return image_ != nullptr ? image_->Height() : 0;
}

// Whatever value is passed, the picture stays transparent.
void TPNGBitmap::SetTransparent(bool) {
    gui::TGraphic::SetTransparent(true);
}

void TPNGBitmap::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A request for the current size returns early, which keeps the pixels and sends no Changed
    // notice.
    if (image_ != nullptr && width == image_->Width() && height == image_->Height()) return;
    auto image = std::make_unique<TDIB32>();
    image->SetDimensions(width, height, false);
    image_ = std::move(image);
    Changed();
}

void TPNGBitmap::SetWidth(int value) {
    Resize(value, Height());
}

void TPNGBitmap::SetHeight(int value) {
    Resize(Width(), value);
}

void TPNGBitmap::Draw(gui::TCanvas& canvas, const gui::TRect& r) {
    if (Empty()) return;
    // The whole image is stretched into r, blended by its alpha and smoothed.
    image_->DrawTo(canvas.Handle(), {r.Left, r.Top, r.Right, r.Bottom},
                   TDIB32::ModeBlend | TDIB32::ModeSmooth, image_->Bounds());
}

void TPNGBitmap::LoadFromStream(runtime::TStream& stream) {
    auto image = std::make_unique<TDIB32>();
    // If loading throws, image_ still holds the previous picture, because the new image is moved
    // in only after PNGBitmapLoad returns.
    PNGBitmapLoad(stream, *image);
    image_ = std::move(image);
    Changed();
}

void TPNGBitmap::SaveToStream(runtime::TStream& stream) {
    if (image_ != nullptr) PNGBitmapSave(stream, *image_);
}

void TPNGBitmap::Assign(const runtime::TPersistent* source) {
    if (source == nullptr) {
        image_.reset();
    } else if (auto* png = dynamic_cast<const TPNGBitmap*>(source)) {
        // Assigning a picture to itself returns here, before image_ is reset and the source lost.
        if (png == this) return;
        image_.reset();
        if (png->image_ != nullptr) {
            image_ = std::make_unique<TDIB32>();
            image_->Assign(png->image_.get());
        }
    } else if (auto* bitmap = dynamic_cast<const gui::TBitmap*>(source)) {
        auto image = std::make_unique<TDIB32>();
        image->SetDimensions(bitmap->Width(), bitmap->Height(), false);
        if (!image->Empty()) {
            // Canvas() is not const, so the const source is cast to reach its handle. GdiFlush
            // makes the batched blit finish before the DIB's pixels are used directly.
            auto& copy = const_cast<gui::TBitmap&>(*bitmap);
            BitBlt(image->DC(), 0, 0, image->Width(), image->Height(), copy.Canvas().Handle(), 0, 0,
                   SRCCOPY);
            GdiFlush();
        }
        image_ = std::move(image);
    } else {
        // Other sources go to the base class, which reports its own result, so this path skips
        // Changed.
        gui::TGraphic::Assign(source);
        return;
    }
    Changed();
}

void RegisterPngPicture() {
    runtime::RegisterClassInfo<TPNGBitmap>();
    gui::TPicture::RegisterFileFormat("png", SPngDescription, "TPNGBitmap",
                                      [] { return std::make_unique<TPNGBitmap>(); });
}

void UnregisterPngPicture() {
    gui::TPicture::UnregisterFileFormat("png");
}

}  // namespace toolbar
