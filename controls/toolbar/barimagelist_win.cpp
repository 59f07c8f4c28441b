/*
 * Keeps each image in a 32-bit strip while the base image list holds one blank placeholder per
 * image, so base counts match. Image data comes from the "Bitmap" or the "PngDIB" property,
 * whichever is read first. The strip is resized to the list's Width and Height before it is
 * filled. Draw takes its pixels from the strip.
 */
#include "controls/toolbar/barimagelist_win.h"

#include "gui/graphic.h"
#include "gui/graphics.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// A list colour as the strip's drawing takes it.
uint32_t DrawColor(gui::TColor color) {
    // The two special colours become the strip's own markers, never RGB values.
    if (color == gui::clNone) return kDrawNoColor;
    if (color == gui::clDefault) return kDrawDefaultColor;
    return gui::ColorToRGB(color);
}

// Any other style draws plainly.
uint32_t DrawStyle(gui::TDrawingStyle style) {
    switch (style) {
        case gui::dsTransparent:
            return kDrawTransparent;
        case gui::dsFocus:
            return kDrawBlend25;
        case gui::dsSelected:
            return kDrawBlend50;
        default:
            return 0;
    }
}

}  // namespace

RUNTIME_BEGIN_CLASS(TBarXImageList, gui::TCustomImageList)
RUNTIME_END_CLASS

TBarXImageList::TBarXImageList(runtime::TComponent* owner)
    : gui::TCustomImageList(owner), strip_(Width(), 0, Height()) {}

TBarXImageList::~TBarXImageList() = default;

void TBarXImageList::SyncStripSize() {
    // Either dimension differing resets the strip. Its AllocBy is kept, raised to 1 if below.
    if (strip_.Width() != Width() || strip_.Height() != Height())
        strip_.Reset(Width(), Height(), std::max(strip_.AllocBy(), 1));
}

void TBarXImageList::AddPlaceholders(int count) {
    // Blank bitmaps of the list's size keep the base Count equal to the strip's.
    gui::TBitmap empty(Width(), Height());
    for (int i = 0; i < count; ++i) Add(empty);
}

void TBarXImageList::Draw(gui::TCanvas& canvas, int x, int y, int index, gui::TDrawingStyle style,
                          bool enabled, int overlay) {
    // The index is checked against the strip, so index 2 of a two-image list draws nothing.
    if (index < 0 || index >= strip_.Count()) return;
    HDC dc = canvas.Handle();
    if (enabled)
        strip_.Draw(index, overlay >= 0 ? overlay + 1 : 0, dc, x, y, 0, 0, DrawColor(BkColor()),
                    DrawColor(BlendColor()), DrawStyle(style));
    else
        strip_.Strip().DrawDisabled(dc, x, y, strip_.ImageRect(index));
}

void TBarXImageList::DefineProperties(runtime::TFiler& filer) {
    // "Bitmap" is only ever read; "PngDIB" is written only when the strip holds images.
    filer.DefineBinaryProperty(
        "Bitmap", [this](runtime::TStream& s) { ReadImages(s); }, nullptr, false);
    filer.DefineBinaryProperty(
        "PngDIB", [this](runtime::TStream& s) { LoadPngStrip(s); },
        [this](runtime::TStream& s) { SavePngStrip(s); }, strip_.Count() > 0);
}

void TBarXImageList::LoadPngStrip(runtime::TStream& stream) {
    // This flag is shared with ReadImages, so a second load of either kind is ignored.
    if (imageDataRead_) return;
    imageDataRead_ = true;
    SyncStripSize();
    AddPlaceholders(ReadPngStrip(stream, strip_));
}

void TBarXImageList::SavePngStrip(runtime::TStream& stream) {
    WritePngStrip(stream, strip_);
}

void TBarXImageList::ReadImages(runtime::TStream& stream) {
    if (imageDataRead_) return;
    imageDataRead_ = true;
    // The base reads its images first; the strip then copies each one from the base list's handle.
    gui::TCustomImageList::ReadImages(stream);
    SyncStripSize();
    for (int i = 0; i < Count(); ++i) strip_.AddFromImageList(Handle(), i);
}

}  // namespace toolbar
