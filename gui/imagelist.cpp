/*
 * Wraps a system image list handle in a component. Images come from 32-bit bitmaps, are copied
 * into unselected DIBs, and are paired with monochrome masks. Every change calls Changed, which
 * tells each registered TChangeLink and then OnChange. A link and its list point at each other,
 * and each destructor clears the other side. A layout stores the images through GetBitmap, with
 * alpha 0 marking transparent pixels; reading rebuilds the masks from that alpha.
 */
#include "gui/imagelist.h"

#include <algorithm>
#include <cstring>

#include "gui/dibsection.h"
#include "gui/errors.h"
#include "gui/graphic.h"
#include "runtime/messages.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"

namespace gui {

namespace {

// Written at the start of the stream and compared on reading.
constexpr char kMagic[4] = {'I', 'L', '3', '2'};
// Images a layout may hold, against damaged data.
constexpr int kMaxStreamImages = 4096;

// A 32-bit DIB not selected into any device context (the image list
// copies its images from such bitmaps).
TBitmapHandle FreeDib(int width, int height, const uint32_t* pixels, int stride) {
    uint32_t* bits = nullptr;
    TBitmapHandle dib = NewDibSection(width, height, bits);
    if (!dib) throw runtime::EOutOfMemory(runtime::SOutOfResources);
    // Copies row by row because the source stride, counted in pixels, may exceed the width.
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + static_cast<size_t>(y) * width, pixels + static_cast<size_t>(y) * stride,
                    width * sizeof(uint32_t));
    return dib;
}

// A monochrome mask, white where `transparent(x, y)`.
template <class Transparent>
TBitmapHandle MonoMask(int width, int height, Transparent transparent) {
    // Monochrome bitmap rows are padded to 16-bit words: a width of 20 gives (35 / 16) * 2 = 4
    // bytes per row.
    const int stride = ((width + 15) / 16) * 2;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (transparent(x, y)) bits[static_cast<size_t>(y) * stride + x / 8] |= 0x80 >> (x % 8);
    return TBitmapHandle(CreateBitmap(width, height, 1, 1, bits.data()));
}

// The mask of an image added: the given one (white where transparent), or
// one from the image's alpha bytes when it uses them (as GetBitmap's do).
TBitmapHandle MaskOf(const TBitmap& image, const TBitmap* mask) {
    // A given mask is measured by its own size, and its white pixels become transparent.
    if (mask != nullptr)
        return MonoMask(mask->Width(), mask->Height(),
                        [&](int x, int y) { return mask->PixelColor(x, y) == clWhite; });
    bool alphaUsed = false;
    // The scan stops at the first pixel with a nonzero alpha byte.
    for (int y = 0; y < image.Height() && !alphaUsed; ++y)
        for (int x = 0; x < image.Width() && !alphaUsed; ++x)
            alphaUsed = (image.ScanLine(y)[x] >> 24) != 0;
    // When every alpha byte is zero, an empty handle is returned, so the image is added with no
    // mask.
    if (!alphaUsed) return {};
    return MonoMask(image.Width(), image.Height(),
                    [&](int x, int y) { return (image.ScanLine(y)[x] >> 24) == 0; });
}

}  // namespace

TChangeLink::~TChangeLink() {
    // Only a link still attached to a live list unregisters; the list's destructor has already
    // cleared sender_ for links that outlive it.
    if (sender_ != nullptr) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    OnChange(sender_);
}

RUNTIME_BEGIN_CLASS(TCustomImageList, runtime::TComponent)
RUNTIME_PROPERTY(BkColor, BkColor, SetBkColor).Default(clNone);
RUNTIME_PROPERTY(BlendColor, BlendColor, SetBlendColor).Default(clNone);
RUNTIME_PROPERTY(DrawingStyle, DrawingStyle, SetDrawingStyle).Default(dsNormal);
RUNTIME_PROPERTY(Height, Height, SetHeight).Default(16);
RUNTIME_PROPERTY(Width, Width, SetWidth).Default(16);
RUNTIME_FIELD(OnChange);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TImageList, TCustomImageList)
RUNTIME_END_CLASS

TCustomImageList::TCustomImageList(runtime::TComponent* owner) : TComponent(owner) {
    // Every list starts with a handle at the default 16 x 16 size.
    Recreate();
}

TCustomImageList::~TCustomImageList() {
    // The list does not own its links; it only clears their back pointers so they no longer reach
    // it.
    for (TChangeLink* link : links_) link->sender_ = nullptr;
}

void TCustomImageList::Recreate() {
    // Creating a new handle discards every image the old one held. The list starts with room for 4
    // images and grows by 4.
    handle_.Reset(ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, 4, 4));
    if (!handle_) throw runtime::EOutOfMemory(runtime::SOutOfResources);
    // A new handle has no background colour yet, so the stored colour is applied again.
    if (bkColor_ != clNone) ImageList_SetBkColor(handle_.Get(), ColorToRGB(bkColor_));
}

HIMAGELIST TCustomImageList::Handle() const {
    return handle_.Get();
}

int TCustomImageList::Count() const {
    return ImageList_GetImageCount(handle_.Get());
}

void TCustomImageList::SetWidth(int value) {
    // Nonpositive or unchanged sizes are ignored. A real change empties the list, because Recreate
    // makes a new handle.
    if (value <= 0 || value == width_) return;
    width_ = value;
    Recreate();
    Changed();
}

void TCustomImageList::SetHeight(int value) {
    if (value <= 0 || value == height_) return;
    height_ = value;
    Recreate();
    Changed();
}

void TCustomImageList::SetBkColor(TColor value) {
    bkColor_ = value;
    // clNone becomes CLR_NONE, so images draw without a background fill.
    ImageList_SetBkColor(handle_.Get(), value == clNone ? CLR_NONE : ColorToRGB(value));
    Changed();
}

int TCustomImageList::Add(const TBitmap& image, const TBitmap* mask) {
    if (image.Empty()) throw EInvalidGraphic("Invalid image size");
    // The bitmap's pixels are copied into a DIB that no device context holds, before they go to
    // the system list.
    TBitmapHandle dib = FreeDib(image.Width(), image.Height(), image.ScanLine(0), image.Width());
    TBitmapHandle maskBits = MaskOf(image, mask);
    // A strip wider than Width is split into several images; the result is the first index, or a
    // negative value on failure.
    const int index = ImageList_Add(handle_.Get(), dib.Get(), maskBits.Get());
    if (index < 0) throw EInvalidGraphic("Failed to add the image");
    Changed();
    return index;
}

int TCustomImageList::AddMasked(const TBitmap& image, TColor transparent) {
    if (image.Empty()) throw EInvalidGraphic("Invalid image size");
    TBitmapHandle dib = FreeDib(image.Width(), image.Height(), image.ScanLine(0), image.Width());
    // The mask marks the pixels of the transparent colour.
    TBitmapHandle mask = image.CreateMask(transparent);
    const int index = ImageList_Add(handle_.Get(), dib.Get(), mask.Get());
    if (index < 0) throw EInvalidGraphic("Failed to add the image");
    Changed();
    return index;
}

int TCustomImageList::AddIcon(const TIcon& icon) {
    // The icon brings its own mask.
    const int index = ImageList_AddIcon(handle_.Get(), icon.Handle());
    if (index < 0) throw EInvalidGraphic("Failed to add the image");
    Changed();
    return index;
}

void TCustomImageList::Replace(int index, const TBitmap& image, const TBitmap* mask) {
    if (index < 0 || index >= Count())
        throw EInvalidGraphic("Invalid image index " + std::to_string(index));
    TBitmapHandle dib = FreeDib(image.Width(), image.Height(), image.ScanLine(0), image.Width());
    TBitmapHandle maskBits = MaskOf(image, mask);
    ImageList_Replace(handle_.Get(), index, dib.Get(), maskBits.Get());
    Changed();
}

void TCustomImageList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EInvalidGraphic("Invalid image index " + std::to_string(index));
    // Later images move down one index.
    ImageList_Remove(handle_.Get(), index);
    Changed();
}

void TCustomImageList::Clear() {
    ImageList_RemoveAll(handle_.Get());
    Changed();
}

void TCustomImageList::GetBitmap(int index, TBitmap& image) const {
    if (index < 0 || index >= Count())
        throw EInvalidGraphic("Invalid image index " + std::to_string(index));
    image.SetSize(width_, height_);
    image.Canvas().Brush().SetColor(clBlack);
    // The bitmap is filled black first, so pixels the draw leaves alone read as black.
    image.Canvas().FillRect({0, 0, width_, height_});
    ImageList_DrawEx(handle_.Get(), index, image.Canvas().Handle(), 0, 0, width_, height_, CLR_NONE,
                     CLR_NONE, ILD_NORMAL);
    // Pending GDI drawing is finished before the pixels are read back through ScanLine.
    GdiFlush();
    // The mask is read from the list's own mask bitmap: white is transparent.
    std::vector<uint32_t> mask(static_cast<size_t>(width_) * height_, 0);
    IMAGEINFO info{};
    if (ImageList_GetImageInfo(handle_.Get(), index, &info) && info.hbmMask != nullptr) {
        BITMAP bm{};
        // One mask bitmap holds every image; rcImage gives this image's place in it.
        GetObjectW(info.hbmMask, sizeof bm, &bm);
        std::vector<uint32_t> strip(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = bm.bmWidth;
        // A negative height asks for top-down rows, so strip row 0 is the top of the mask.
        bi.bmiHeader.biHeight = -bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits a white mask pixel reads as 0xFFFFFF in the low three bytes and a black pixel
        // reads as 0.
        bi.bmiHeader.biBitCount = 32;
        TWindowDC screen(nullptr);
        GetDIBits(screen.Get(), info.hbmMask, 0, static_cast<UINT>(bm.bmHeight), strip.data(), &bi,
                  DIB_RGB_COLORS);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int sx = info.rcImage.left + x;
                const int sy = info.rcImage.top + y;
                // Pixels outside the mask bitmap keep the opaque zero.
                if (sx < bm.bmWidth && sy < bm.bmHeight)
                    mask[static_cast<size_t>(y) * width_ + x] =
                        strip[static_cast<size_t>(sy) * bm.bmWidth + sx];
            }
    }
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = image.ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            // A transparent pixel becomes 0 with alpha 0, and any other pixel gets alpha 0xFF.
            // MaskOf and ReadImages turn alpha 0 back into a mask, so the image survives a round
            // trip.
            const bool transparent = (mask[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF) != 0;
            row[x] = transparent ? 0 : (row[x] | 0xFF000000u);
        }
    }
    image.SetAlphaChannel(false);
}

void TCustomImageList::Overlay(int imageIndex, int overlay) {
    // Overlays 0..3 are stored as the system's overlay numbers 1..4.
    if (overlay < 0 || overlay > 3)
        throw EInvalidGraphic("Invalid overlay index " + std::to_string(overlay));
    ImageList_SetOverlayImage(handle_.Get(), imageIndex, overlay + 1);
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled, int overlay) {
    // Uses the list's own DrawingStyle.
    Draw(canvas, x, y, index, drawingStyle_, enabled, overlay);
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, TDrawingStyle style,
                            bool enabled, int overlay) {
    // An index out of range draws nothing and raises no error.
    if (index < 0 || index >= Count()) return;
    UINT flags = ILD_NORMAL;
    // A background of CLR_NONE draws with the mask; a blend colour of CLR_DEFAULT uses the system
    // highlight colour for focus and selection.
    COLORREF background = bkColor_ == clNone ? CLR_NONE : ColorToRGB(bkColor_);
    COLORREF foreground = blendColor_ == clNone ? CLR_DEFAULT : ColorToRGB(blendColor_);
    switch (style) {
        case dsFocus:
            flags |= ILD_FOCUS;
            break;
        case dsSelected:
            flags |= ILD_SELECTED;
            break;
        case dsTransparent:
            flags |= ILD_TRANSPARENT;
            // The transparent style ignores BkColor.
            background = CLR_NONE;
            break;
        default:
            break;
    }
    // A disabled image is blended half with the button face colour, which replaces BlendColor.
    if (!enabled) {
        flags |= ILD_BLEND50;
        foreground = GetSysColor(COLOR_BTNFACE);
    }
    // Overlay values outside 0..3, such as the default -1, add no overlay.
    if (overlay >= 0 && overlay <= 3) flags |= INDEXTOOVERLAYMASK(overlay + 1);
    // A width and height of 0 draw the image at its full size.
    ImageList_DrawEx(handle_.Get(), index, canvas.Handle(), x, y, 0, 0, background, foreground,
                     flags);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // A link that is already registered is not added twice, but its sender is set again.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
    link->sender_ = this;
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    // The remove-erase takes out every copy of the link.
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    link->sender_ = nullptr;
}

void TCustomImageList::Changed() {
    // The loop walks a copy, so a handler may register or unregister links without breaking the
    // iteration.
    for (TChangeLink* link : std::vector<TChangeLink*>(links_)) link->Change();
    OnChange(this);
}

void TCustomImageList::DefineProperties(runtime::TFiler& filer) {
    filer.DefineBinaryProperty(
        "Bitmap", [this](runtime::TStream& s) { ReadImages(s); },
        [this](runtime::TStream& s) { WriteImages(s); }, Count() > 0);
}

void TCustomImageList::WriteImages(runtime::TStream& stream) {
    // The layout is the magic, then width, height and count as 32-bit values, then Width * Height
    // * 4 bytes per image. Three 16 x 16 images take 16 + 3 * 1024 = 3088 bytes.
    const int32_t header[3] = {width_, height_, Count()};
    stream.WriteBuffer(kMagic, sizeof kMagic);
    stream.WriteBuffer(header, sizeof header);
    TBitmap image;
    for (int i = 0; i < header[2]; ++i) {
        // GetBitmap gives alpha 0 to transparent pixels, and ReadImages rebuilds the mask from
        // that.
        GetBitmap(i, image);
        for (int y = 0; y < height_; ++y) stream.WriteBuffer(image.ScanLine(y), width_ * 4);
    }
}

void TCustomImageList::ReadImages(runtime::TStream& stream) {
    char magic[4];
    int32_t header[3];
    stream.ReadBuffer(magic, sizeof magic);
    stream.ReadBuffer(header, sizeof header);
    const int64_t pixels = int64_t{header[0]} * header[1];
    // Rejects a wrong magic, sizes outside 1..256, counts outside 0..4096, and streams too short
    // for the pixels. Three 16 x 16 images need 3072 bytes left. The product is computed in 64
    // bits, so 256 * 256 * 4 * 4096 cannot overflow.
    if (std::memcmp(magic, kMagic, sizeof magic) != 0 || header[0] <= 0 || header[1] <= 0 ||
        header[0] > 256 || header[1] > 256 || header[2] < 0 || header[2] > kMaxStreamImages ||
        stream.Size() - stream.Position() < pixels * 4 * header[2])
        throw EInvalidGraphic("Image list data is not valid");
    width_ = header[0];
    height_ = header[1];
    // The images read replace all existing ones.
    Recreate();
    std::vector<uint32_t> bits(static_cast<size_t>(pixels));
    for (int i = 0; i < header[2]; ++i) {
        // Each image's pixels arrive in one read, at Width pixels per row.
        stream.ReadBuffer(bits.data(), pixels * 4);
        TBitmapHandle dib = FreeDib(width_, height_, bits.data(), width_);
        TBitmapHandle mask = MonoMask(width_, height_, [&](int x, int y) {
            return (bits[static_cast<size_t>(y) * width_ + x] >> 24) == 0;
        });
        ImageList_Add(handle_.Get(), dib.Get(), mask.Get());
    }
    // One notification covers all the images read.
    Changed();
}

}  // namespace gui
