/*
 * Keeps images of one size stacked top to bottom in a single TDIB32 strip, grows that strip in
 * steps of AllocBy images, and records which image each overlay number names. Drawing happens in
 * two stages: PlanDraw turns the call's arguments into a TDIBListDrawPlan, then DrawPlanTo, or any
 * caller of RunDrawPlanImages, carries it out: fill first, then image, then overlay. The "PngDIB"
 * functions store a list as a little-endian 32-bit count followed, when it is above 0, by one PNG
 * holding exactly those images; reading appends through Insert, so the strip grows in the usual
 * way.
 */
#include "controls/toolbar/pictures/diblist.h"

#include <algorithm>
#include <cstring>

#include "codecs/limits.h"
#include "codecs/png_reader.h"
#include "codecs/png_writer.h"
#include "controls/toolbar/pictures/color_effects.h"

namespace toolbar {

namespace {

// Growth is reckoned in bytes of images: about 16 KiB when nothing is
// asked, never more than 1 MiB at a time.
constexpr uint64_t kDefaultGrowthBytes = 16383;
constexpr uint64_t kMaxGrowthBytes = 1048576;

[[noreturn]] void InvalidParameters() {
    throw EDIB32Error(SDIB32InvalidParameters);
}

// Swaps the first and third bytes and drops the top one, turning a 0x00BBGGRR colour value into a
// 0x00RRGGBB pixel: 0x00FF0000 (blue) becomes 0x000000FF.
uint32_t ColorRefToPixel(uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The images the pixel cap leaves room for.
uint64_t MaxImages(int32_t width, int32_t height) {
    // Callers pass sizes that SetSize has already checked to be above 0.
    return codecs::kMaxDib32Pixels / (uint64_t(width) * uint64_t(height));
}

}  // namespace

// Rounds up. With nothing asked it gives one image more than fit whole in 16383 bytes: 16 x 16
// (1024 bytes) gives 15 + 1 = 16, and 32 x 32 gives 3 + 1 = 4. A request above 1 MiB becomes
// 1048575 / imageBytes + 1, so 300 images of 32 x 32 give 255 + 1 = 256. Width and height must be
// above 0.
int32_t DIBListAllocBy(int32_t width, int32_t height, int32_t requested) {
    const uint64_t imageBytes = uint64_t(width) * uint64_t(height) * 4;
    if (requested <= 0) return int32_t(std::max<uint64_t>(1, kDefaultGrowthBytes / imageBytes + 1));
    if (uint64_t(requested) * imageBytes > kMaxGrowthBytes)
        return int32_t(std::max<uint64_t>(1, (kMaxGrowthBytes - 1) / imageBytes + 1));
    return requested;
}

// Arguments arrive as width, allocBy, height, but SetSize takes them as width, height, allocBy.
TDIBList32::TDIBList32(int32_t width, int32_t allocBy, int32_t height) {
    SetSize(width, height, allocBy);
}

void TDIBList32::SetSize(int32_t width, int32_t height, int32_t allocBy) {
    // Checked before any field is written, so a bad size leaves the list as it was.
    if (width <= 0 || height <= 0) InvalidParameters();
    width_ = width;
    height_ = height;
    allocBy_ = DIBListAllocBy(width, height, allocBy);
}

void TDIBList32::Reset(int32_t width, int32_t height, int32_t allocBy) {
    // SetSize runs first, so a bad size throws before the images are dropped.
    SetSize(width, height, allocBy);
    strip_.SetDimensions(0, 0, false);
    count_ = capacity_ = 0;
    overlays_.fill(0);
}

void TDIBList32::Insert(int32_t index, int32_t n) {
    // index may equal count_ to append; n == 0 returns before the size cap is consulted.
    if (index < 0 || index > count_ || n < 0) InvalidParameters();
    if (n == 0) return;
    const uint64_t needed = uint64_t(count_) + uint64_t(n);
    // The whole total, not just n, is held to the pixel cap, and the 64-bit sum keeps count_ + n
    // from wrapping.
    const uint64_t limit = MaxImages(width_, height_);
    if (needed > limit) throw EDIB32Error(SDIB32TooLarge);
    const size_t imagePixels = size_t(width_) * size_t(height_);
    if (needed > uint64_t(capacity_)) {
        // A new strip is filled before it replaces the old one, so a
        // failure leaves the list untouched.
        const uint64_t capacity = std::min(needed + uint64_t(allocBy_) - 1, limit);
        TDIB32 fresh(width_, int32_t(capacity * uint64_t(height_)));
        if (count_ > 0) {
            const uint32_t* old = strip_.Pixels();
            // Images before index keep their place; those from index on move down by n images,
            // leaving the gap as the fresh strip holds it.
            std::copy_n(old, size_t(index) * imagePixels, fresh.Pixels());
            std::copy_n(old + size_t(index) * imagePixels, size_t(count_ - index) * imagePixels,
                        fresh.Pixels() + size_t(index + n) * imagePixels);
        }
        // The strip changes hands only after the copy, and count_ and capacity_ follow it, so a
        // throw from the TDIB32 constructor above changes nothing.
        strip_.TakeOver(&fresh);
        capacity_ = int32_t(capacity);
    } else {
        uint32_t* pixels = strip_.Pixels();
        // The ranges overlap, hence memmove: the tail moves down n images within the existing
        // capacity, and the gap is then zeroed.
        std::memmove(pixels + size_t(index + n) * imagePixels, pixels + size_t(index) * imagePixels,
                     size_t(count_ - index) * imagePixels * sizeof(uint32_t));
        std::fill_n(pixels + size_t(index) * imagePixels, size_t(n) * imagePixels, 0u);
    }
    count_ += n;
}

void TDIBList32::AddFromDIB(const TDIB32* source, const TRect& sourceRect) {
    // The strip itself is refused because Insert may replace its pixels before the copy reads
    // them.
    if (source == nullptr || source == &strip_ || sourceRect.Width() != width_ ||
        sourceRect.Height() != height_)
        InvalidParameters();
    // Room is made first, so a failed Insert adds nothing; the copy then fills the last slot, at
    // row (count_ - 1) * height_.
    Insert(count_, 1);
    const_cast<TDIB32*>(source)->CopyRectTo(&strip_, 0, (count_ - 1) * height_, sourceRect, false);
}

TRect TDIBList32::ImageRect(int32_t index) const {
    if (index < 0 || index >= count_) return {};
    // Rectangles are Left, Top, Right, Bottom: index 2 of 8-pixel-high images is {0, 16, 8, 24}.
    return {0, index * height_, width_, (index + 1) * height_};
}

void TDIBList32::SetOverlay(int32_t overlay, int32_t index) {
    if (overlay < 1 || overlay > kOverlayCount) InvalidParameters();
    // The image index is not checked here; PlanDraw ignores an overlay whose index is outside the
    // images held at draw time.
    overlays_[size_t(overlay - 1)] = index;
}

int32_t TDIBList32::Overlay(int32_t overlay) const {
    // Answering -1 makes PlanDraw treat an unknown overlay number as none.
    if (overlay < 1 || overlay > kOverlayCount) return -1;
    return overlays_[size_t(overlay - 1)];
}

TDIBListDrawPlan TDIBList32::PlanDraw(int32_t index, int32_t overlay, const TRect& visible,
                                      int32_t x, int32_t y, int32_t width, int32_t height,
                                      uint32_t bkColor, uint32_t blendColor, uint32_t style,
                                      uint32_t highlight) const {
    TDIBListDrawPlan plan;
    // Zero, negative or oversized sizes fall back to the image's own, so the source rectangles
    // stay inside one image.
    if (width <= 0 || width > width_) width = width_;
    if (height <= 0 || height > height_) height = height_;
    plan.Target = {x, y, x + width, y + height};
    // A target that misses the visible part comes back with Fill, Image and Overlay all false.
    if (plan.Target.Intersect(visible).IsEmpty()) return plan;
    // Transparent style, no colour and the default colour all leave the background unfilled.
    if (!(style & kDrawTransparent) && bkColor != kDrawNoColor && bkColor != kDrawDefaultColor) {
        plan.Fill = true;
        plan.FillColor = ColorRefToPixel(bkColor);
    }
    // An index outside the images still lets the fill and the overlay happen.
    if (index >= 0 && index < count_) {
        if (blendColor == kDrawDefaultColor) blendColor = highlight;
        const TRect image = ImageRect(index);
        plan.Source = {0, image.Top, width, image.Top + height};
        // Only the low 4 bits choose: 0 and 1 draw plainly, 2 and 4 blend, and any other value, 3
        // included, draws no image.
        switch (style & 0xF) {
            case 0:
            case 1:
                plan.Image = true;
                break;
            case kDrawBlend25:
            case kDrawBlend50:
                plan.Image = true;
                // Without a colour the image is drawn at 64 or 128 of 255 opacity; with one it
                // goes through colour effects instead, with a tint alpha of 0x20 or 0x60.
                if (blendColor == kDrawNoColor) {
                    plan.Opacity = (style & 0xF) == kDrawBlend25 ? 64 : 128;
                } else {
                    plan.Effects = true;
                    plan.EffectColor = ColorRefToPixel(blendColor);
                    plan.TintStrength = (style & 0xF) == kDrawBlend25 ? 0x20 : 0x60;
                }
                break;
            default:
                break;
        }
    }
    if (overlay != 0) {
        int32_t overlayIndex = Overlay(overlay);
        // The overlay index is checked against the images held now, and it reuses the same clipped
        // width and height.
        if (overlayIndex >= 0 && overlayIndex < count_) {
            plan.Overlay = true;
            const TRect image = ImageRect(overlayIndex);
            plan.OverlaySource = {0, image.Top, width, image.Top + height};
        }
    }
    return plan;
}

void RunDrawPlanImages(const TDIBListDrawPlan& plan, const TBlendStep& blend,
                       const TEffectsStep& effects) {
    // The image comes before the overlay, so the overlay lands on top; the fill is not part of
    // this and must be done by the caller first.
    if (plan.Image) {
        if (plan.Effects) {
            TColorEffects list;
            // Both effects use EffectColor: the first with TintStrength as its alpha byte, the
            // second with a fixed alpha of 0x20.
            list.Add(3, plan.EffectColor | (plan.TintStrength << 24));
            list.Add(4, plan.EffectColor | (0x20u << 24));
            effects(plan.Source, list);
        } else {
            blend(plan.Source, plan.Opacity);
        }
    }
    // Full opacity, so only the overlay's own alpha decides what shows through.
    if (plan.Overlay) blend(plan.OverlaySource, 255);
}

void TDIBList32::DrawPlanTo(const TDIBListDrawPlan& plan, TDIB32& dest) const {
    const int32_t x = plan.Target.Left, y = plan.Target.Top;
    // Filled before the images so they blend over the background colour.
    if (plan.Fill) dest.FillRect(plan.Target, plan.FillColor);
    RunDrawPlanImages(
        plan, [&](const TRect& r, uint8_t opacity) { strip_.BlendTo(dest, x, y, r, opacity); },
        [&](const TRect& r, const TColorEffects& e) { strip_.EffectsTo(dest, x, y, r, e); });
}

bool TDIBList32::SameContent(const TDIBList32& other) const {
    if (count_ != other.count_ || width_ != other.width_ || height_ != other.height_) return false;
    if (count_ == 0) return true;
    // Only the images held are compared, not the spare capacity; capacity, allocBy and overlays
    // play no part.
    const size_t pixels = size_t(count_) * size_t(width_) * size_t(height_);
    return std::equal(strip_.Pixels(), strip_.Pixels() + pixels, other.strip_.Pixels());
}

void TDIBList32::Assign(const TDIBList32* other) {
    if (other == this) return;
    // Null empties the list but keeps its size and allocBy.
    if (other == nullptr) {
        strip_.SetDimensions(0, 0, false);
        count_ = capacity_ = 0;
        overlays_.fill(0);
        return;
    }
    strip_.Assign(&other->strip_);
    width_ = other->width_;
    height_ = other->height_;
    allocBy_ = other->allocBy_;
    count_ = other->count_;
    capacity_ = other->capacity_;
    overlays_ = other->overlays_;
}

// ---- "PngDIB" -------------------------------------------------------------------------

int32_t ReadPngStrip(runtime::TStream& stream, TDIBList32& list) {
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    // The count is little-endian: bytes 05 00 00 00 give 5.
    const int32_t n = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                              uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    // For 0 or a negative count only these 4 bytes are consumed.
    if (n <= 0) return 0;
    codecs::TPNGReader reader;
    // The PNG is decoded in full before the check, so even a refused strip leaves the stream past
    // it. The 64-bit product keeps a count of 134217733, whose 32-bit product with a height of 32
    // wraps to 160, from matching a 160-row picture.
    reader.ReadPNG(stream);
    // The PNG must hold exactly n images: a count that does not match the
    // picture adds nothing rather than reading past it.
    if (reader.Width() != uint32_t(list.Width()) ||
        uint64_t(reader.Height()) != uint64_t(n) * uint64_t(list.Height()))
        return 0;
    // Straight from the decoded pixels into the strip: an image in between
    // would cost one more bitmap of the system's and a copy.
    const int32_t first = list.Count();
    // Insert may throw EDIB32Error when there are too many images, and then nothing has been
    // added.
    list.Insert(first, n);
    // The decoded rows run Width pixels each, one after another, so they land from the first new
    // image's top row onward.
    std::copy(reader.Pixels().begin(), reader.Pixels().end(),
              list.Strip().ScanLine(first * list.Height()));
    return n;
}

void WritePngStrip(runtime::TStream& stream, const TDIBList32& list) {
    const int32_t n = list.Count();
    const uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    stream.WriteBuffer(bytes, 4);
    // An empty list is just the 4 count bytes.
    if (n <= 0) return;
    // Only Count x Height rows are written, not the spare capacity: 3 images of 16 x 16 with room
    // for 8 give a 16 x 48 PNG.
    codecs::TPNGWriter writer(list.Width(), list.Strip().Pixels(), list.Width(), n * list.Height());
    writer.WritePNG(stream);
}

void PNGBitmapLoad(runtime::TStream& stream, TDIB32& image) {
    codecs::TPNGReader reader;
    reader.ReadPNG(stream);
    image.SetDimensions(int32_t(reader.Width()), int32_t(reader.Height()), false);
    // The image has already taken the PNG's size; the copy is skipped when that size is empty.
    if (!image.Empty()) std::copy(reader.Pixels().begin(), reader.Pixels().end(), image.Pixels());
}

void PNGBitmapSave(runtime::TStream& stream, const TDIB32& image) {
    // Checked before anything is written, so a refused image leaves the stream untouched.
    if (image.Width() <= 0 || image.Height() <= 0)
        throw runtime::EStreamError(SPngInvalidImageDimensions);
    codecs::TPNGWriter writer(image.Width(), image.Pixels(), image.Width(), image.Height());
    writer.WritePNG(stream);
}

}  // namespace toolbar
