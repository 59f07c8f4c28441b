#pragma once

// Pictures of one frame (BMP, JPEG, a GIF's first frame) as pixels, and
// the BMP reader. A picture's pixels are bounded: data whose header asks
// for more than kMaxStillImagePixels is refused before anything is
// allocated.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "codecs/dib32.h"
#include "controls/html/images.h"

namespace html {

// 16 Mi pixels (64 MiB of pixels): a photograph of a page's size is far
// smaller.
inline constexpr uint64_t kMaxStillImagePixels = uint64_t{1} << 24;

// Its pixels are held by the codec library's 32-bit image: a picture adds
// the mask, the source's depth and the picture interface, and its pixels
// carry no alpha (0x00RRGGBB).
class TStillPicture : public THtmlPicture {
  public:
    // Black pixels, or pixels as the memory held them for a decoder that
    // writes every one (`zeroed` false); the size must be checked against
    // the budget first.
    TStillPicture(int32_t width, int32_t height, bool zeroed = true);
    TStillPicture(const TStillPicture& other);

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    bool HasMask() const override { return !Mask.empty(); }
    // Transparent wherever the lower-left pixel's colour is.
    bool MakeTransparencyMask() override;
    // Transparent wherever the pixel is key (0x00RRGGBB).
    bool MakeTransparencyMask(uint32_t key);
    TPictureFrame FrameAt(int frame) const override;
    std::unique_ptr<THtmlPicture> Copy() const override {
        return std::make_unique<TStillPicture>(*this);
    }

    // Width x Height pixels, 0x00RRGGBB, top row first.
    [[nodiscard]] uint32_t* Pixels() { return pixels_.Pixels(); }
    [[nodiscard]] const uint32_t* Pixels() const { return pixels_.Pixels(); }
    [[nodiscard]] size_t PixelCount() const { return size_t(width_) * size_t(height_); }
    uint32_t* Row(int32_t y) { return pixels_.ScanLine(y); }

    std::vector<uint8_t> Mask;  // 1 = transparent, or empty
    // Bits a pixel of the data it was decoded from (1, 4 and 8 index a
    // palette): the screen's adaptation leaves 15 or more alone.
    int BitsPerPixel = 24;

  private:
    int32_t width_, height_;
    codecs::TDIB32 pixels_;
};

// True when a picture of width x height (both at least 1) fits the budget,
// computed in 64 bits.
bool WithinPixelBudget(int64_t width, int64_t height, uint64_t budget = kMaxStillImagePixels);

// A BMP file's picture (1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed
// or with bit fields, RLE4 and RLE8), or null when the data is not one, is
// cut short or is beyond the budget.
std::unique_ptr<TStillPicture> LoadBmp(std::string_view bytes);

}  // namespace html
