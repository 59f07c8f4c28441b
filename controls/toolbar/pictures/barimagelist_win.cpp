/*
 * Pairs the class library's image list with a TDIBList32 strip that holds the pixels with alpha,
 * while the base list only counts images through ImageList_SetImageCount. Drawing, assigning in
 * both directions and streaming all work on the strip. Change notices are held by an update
 * counter, and a scope guard wraps Assign and the readers so each gives one notice at most. Layout
 * streaming splits the design place into two 16-bit halves and stores the strip as one PNG, and
 * only the first image data read is applied.
 */
#include "controls/toolbar/pictures/barimagelist_win.h"

#include <commctrl.h>

#include <algorithm>

#include "gui/graphic.h"
#include "gui/graphics.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"

namespace toolbar {

namespace {

// A list colour as the strip's drawing takes it.
uint32_t DrawColor(gui::TColor color) {
    // clNone and clDefault become the strip's own markers, since ColorToRGB has no real colour to
    // give for them.
    if (color == gui::clNone) return kDrawNoColor;
    if (color == gui::clDefault) return kDrawDefaultColor;
    return gui::ColorToRGB(color);
}

// Focus and selected map to the strip's blend flags; any other style gives 0, a plain draw.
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

// BeginUpdate on entry and EndUpdate on every exit, exceptions included, so the changes made in
// its scope give a single notice.
class TUpdate {
  public:
    explicit TUpdate(TBarXImageList& list) : list_(list) { list_.BeginUpdate(); }
    ~TUpdate() { list_.EndUpdate(); }
    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;

  private:
    TBarXImageList& list_;
};

int32_t LowWord(int32_t value) {
    return value & 0xFFFF;
}

int32_t HighWord(int32_t value) {
    // The unsigned shift keeps the sign bit from spreading; for 5 | 7 << 16, LowWord gives 5 and
    // HighWord gives 7.
    return int32_t(uint32_t(value) >> 16);
}

}  // namespace

// Layouts spell the event "Onchange".
RUNTIME_BEGIN_CLASS(TBarXImageList, gui::TCustomImageList)
builder.Field("Onchange", &Self::OnChange);
RUNTIME_END_CLASS

TBarXImageList::TBarXImageList(runtime::TComponent* owner)
    : gui::TCustomImageList(owner), strip_(Width(), 0, Height()) {}

TBarXImageList::~TBarXImageList() = default;

void TBarXImageList::SyncStripSize() {
    // Reset drops the strip's images; AllocBy is kept, but never below 1.
    if (strip_.Width() != Width() || strip_.Height() != Height())
        strip_.Reset(Width(), Height(), std::max(strip_.AllocBy(), 1));
}

void TBarXImageList::EndUpdate() {
    // Returns when no update is open, when one is still nested, or when nothing changed. With two
    // BeginUpdates and one change, the first EndUpdate only takes the count from 2 to 1, and the
    // second notifies.
    if (updateCount_ == 0 || --updateCount_ > 0 || !changed_) return;
    changed_ = false;
    Changed();
}

void TBarXImageList::Changed() {
    if (updateCount_ > 0) {
        // Held until the outermost EndUpdate, which calls back here.
        changed_ = true;
        return;
    }
    SyncStripSize();
    gui::TCustomImageList::Changed();
}

void TBarXImageList::Assign(const runtime::TPersistent* source) {
    // Assigning to itself would clear the source before copying it.
    if (source == this) return;
    const auto* list = dynamic_cast<const gui::TCustomImageList*>(source);
    // A source that is not an image list goes to the base, which refuses it with EConvertError.
    if (source != nullptr && list == nullptr) {
        gui::TCustomImageList::Assign(source);
        return;
    }
    TUpdate update(*this);
    if (list == nullptr) {
        Clear();
        strip_.Reset(Width(), Height(), std::max(strip_.AllocBy(), 1));
        return;
    }
    SetWidth(list->Width());
    SetHeight(list->Height());
    Clear();
    // A TBarXImageList gives its strip directly; any other list gives each image from its system
    // handle.
    if (const auto* bar = dynamic_cast<const TBarXImageList*>(list)) {
        strip_.Assign(&bar->strip_);
    } else {
        strip_.Reset(Width(), Height(), std::max(strip_.AllocBy(), 1));
        for (int i = 0; i < list->Count(); ++i) strip_.AddFromImageList(list->Handle(), i);
    }
    // The base gets one placeholder per strip image. The notices from SetWidth, SetHeight, Clear
    // and this call are merged by the guard into one.
    AddPlaceholders(strip_.Count());
}

void TBarXImageList::AssignTo(runtime::TPersistent* dest) const {
    auto* list = dynamic_cast<gui::TCustomImageList*>(dest);
    if (list == nullptr) {
        gui::TCustomImageList::AssignTo(dest);
        return;
    }
    list->Clear();
    list->SetWidth(Width());
    list->SetHeight(Height());
    // One bitmap is reused for every image: the rows from r.Top downward are copied into it before
    // it is added.
    gui::TBitmap image(strip_.Width(), strip_.Height());
    image.SetAlphaChannel(true);
    for (int i = 0; i < strip_.Count(); ++i) {
        const TRect r = strip_.ImageRect(i);
        for (int y = 0; y < strip_.Height(); ++y) {
            const uint32_t* row = strip_.Strip().ScanLine(r.Top + y);
            std::copy(row, row + strip_.Width(), image.ScanLine(y));
        }
        list->Add(image);
    }
}

void TBarXImageList::Overlay(int imageIndex, int overlay) {
    gui::TCustomImageList::Overlay(imageIndex, overlay);
    // Draw's overlay + 1 gives the same numbering, with 0 meaning none.
    strip_.SetOverlay(overlay + 1, imageIndex);
}

void TBarXImageList::AddPlaceholders(int count) {
    if (count <= 0) return;
    // The system's list only has to count the images: growing its count is
    // enough, where adding blank bitmaps cost a bitmap and a copy each.
    if (!ImageList_SetImageCount(Handle(), UINT(Count() + count)))
        throw gui::EInvalidGraphic("Failed to add the image");
    Changed();
}

void TBarXImageList::Draw(gui::TCanvas& canvas, int x, int y, int index, gui::TDrawingStyle style,
                          bool enabled, int overlay) {
    // An index beyond the strip draws nothing.
    if (index < 0 || index >= strip_.Count()) return;
    HDC dc = canvas.Handle();
    if (enabled)
        strip_.Draw(index, overlay >= 0 ? overlay + 1 : 0, dc, x, y, 0, 0, DrawColor(BkColor()),
                    DrawColor(BlendColor()), DrawStyle(style));
    else
        strip_.Strip().DrawDisabled(dc, x, y, strip_.ImageRect(index));
}

void TBarXImageList::DefineProperties(runtime::TFiler& filer) {
    const auto* ancestor = dynamic_cast<const TBarXImageList*>(filer.Ancestor());
    // Without a TBarXImageList ancestor each half is compared with 0, so a zero half is not
    // written.
    const int32_t ancestorInfo = ancestor != nullptr ? ancestor->designInfo_ : 0;
    filer.DefineProperty(
        "Left",
        [this](runtime::TReader& r) {
            // Left replaces only the low half; Top is kept.
            designInfo_ = int32_t(uint32_t(designInfo_) & 0xFFFF0000u) | LowWord(r.ReadInteger());
        },
        [this](runtime::TWriter& w) { w.WriteInteger(LowWord(designInfo_)); },
        LowWord(designInfo_) != LowWord(ancestorInfo));
    filer.DefineProperty(
        "Top",
        [this](runtime::TReader& r) {
            // With Left 5 already read, a Top of 7 gives 5 | 7 << 16.
            designInfo_ = int32_t(uint32_t(LowWord(r.ReadInteger())) << 16) | LowWord(designInfo_);
        },
        [this](runtime::TWriter& w) { w.WriteInteger(HighWord(designInfo_)); },
        HighWord(designInfo_) != HighWord(ancestorInfo));
    // Against an ancestor the strip is written only where it differs from an
    // ancestor list's own.
    const bool writeStrip = filer.Ancestor() == nullptr
                                ? strip_.Count() > 0
                                : ancestor != nullptr && !strip_.SameContent(ancestor->strip_);
    // Bitmap has no writer and is never written; it only reads older layouts.
    filer.DefineBinaryProperty(
        "Bitmap", [this](runtime::TStream& s) { ReadImages(s); }, nullptr, false);
    filer.DefineBinaryProperty(
        "PngDIB", [this](runtime::TStream& s) { LoadPngStrip(s); },
        [this](runtime::TStream& s) { SavePngStrip(s); }, writeStrip);
}

void TBarXImageList::LoadPngStrip(runtime::TStream& stream) {
    // One flag serves both readers, so when a layout holds Bitmap and PngDIB, whichever comes
    // first wins.
    if (imageDataRead_) return;
    imageDataRead_ = true;
    TUpdate update(*this);
    SyncStripSize();
    // The strip is first sized to Width and Height, then gets one placeholder per image read.
    AddPlaceholders(ReadPngStrip(stream, strip_));
}

void TBarXImageList::SavePngStrip(runtime::TStream& stream) {
    WritePngStrip(stream, strip_);
}

void TBarXImageList::ReadImages(runtime::TStream& stream) {
    if (imageDataRead_) return;
    imageDataRead_ = true;
    TUpdate update(*this);
    gui::TCustomImageList::ReadImages(stream);
    SyncStripSize();
    // The base read already made the system list's images, so only the strip is filled here, and
    // no placeholders are added.
    for (int i = 0; i < Count(); ++i) strip_.AddFromImageList(Handle(), i);
}

}  // namespace toolbar
