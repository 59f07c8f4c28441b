/*
 * Turns picture bytes or files into TStillPicture objects fitted to the screen's colour depth. The
 * loaders sniff the kind from the first bytes and pass the data to the BMP, GIF or JPEG decoder,
 * where a GIF gives only its first frame. They then set or clear the transparency mask, which must
 * happen before AdaptBitmapToDisplay changes the colours, and adapt last. The public loaders catch
 * runtime::Exception and std::bad_alloc and give null instead. TPictureDecoder sends GIF data
 * whole to TGifPicture, still data to LoadGifFirstFrame or LoadImageStream, and files to
 * LoadImageFile.
 */
#include "controls/html/picture_decoder.h"

#include <algorithm>
#include <cstring>

#include "controls/html/dither.h"
#include "controls/html/gif_picture.h"
#include "controls/html/image_probes.h"
#include "controls/html/jpeg_picture.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace html {

namespace {

// Streams this short hold no picture.
constexpr size_t kMinImageStream = 19;

// The bytes a kind is told by.
constexpr size_t kSniffBytes = 11;

// A colour value (red in the low byte) as a pixel (0x00RRGGBB).
uint32_t PixelOfColor(uint32_t color) {
    // Swaps the red and blue bytes: colour 0x0000FF (red) becomes pixel 0xFF0000.
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

uint32_t PixelOf(const TPaletteEntry& e) {
    return uint32_t(e.Red) << 16 | uint32_t(e.Green) << 8 | e.Blue;
}

// A picture of another's size with its mask and the pixels given by fill.
template <typename Fill>
std::unique_ptr<TStillPicture> Repainted(const TStillPicture& source, int bitsPerPixel, Fill fill) {
    // Only the size and the mask are taken from source; the new picture's pixels are whatever fill
    // writes.
    auto out = std::make_unique<TStillPicture>(source.Width(), source.Height());
    out->Mask = source.Mask;
    out->BitsPerPixel = bitsPerPixel;
    fill(*out);
    return out;
}

std::unique_ptr<TStillPicture> DitherPicture(const TStillPicture& source) {
    // Copies the picture row by row into a 32-bit bitmap, dithers it to DisplayColorBits, and
    // reads each 8-bit index back through the reduced palette into 0x00RRGGBB words. An index past
    // the palette gives black. The result is null when dithering gives no bitmap or an empty
    // palette.
    TPixelBitmap bitmap(source.Width(), source.Height(), pf32bit);
    // 0x00RRGGBB words are the bytes blue, green, red of a 32-bit row.
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        std::memcpy(bitmap.Row(y), source.Pixels() + size_t(y) * size_t(source.Width()),
                    size_t(source.Width()) * 4);
    const std::unique_ptr<TPixelBitmap> reduced = DitherToDisplay(&bitmap, DisplayColorBits());
    if (!reduced || reduced->Palette.empty()) return nullptr;
    return Repainted(source, 8, [&](TStillPicture& out) {
        for (int32_t y = 0; y < out.Height(); ++y) {
            const uint8_t* row = reduced->Row(y);
            uint32_t* pixels = out.Row(y);
            for (int32_t x = 0; x < out.Width(); ++x)
                pixels[x] =
                    row[x] < reduced->Palette.size() ? PixelOf(reduced->Palette[row[x]]) : 0;
        }
    });
}

std::unique_ptr<TStillPicture> FirstFrameOf(const TGifPicture& gif, bool withMask) {
    // A GIF whose size fails WithinPixelBudget is refused before any frame is asked for, and a
    // frame 0 without pixels gives null. The frame's mask is copied only when withMask is set and
    // the frame has one.
    if (!WithinPixelBudget(gif.Width(), gif.Height())) return nullptr;
    const TPictureFrame frame = gif.FrameAt(0);
    if (!frame.Pixels) return nullptr;
    auto pic = std::make_unique<TStillPicture>(frame.Width, frame.Height);
    std::copy_n(frame.Pixels, pic->PixelCount(), pic->Pixels());
    if (withMask && frame.Mask) pic->Mask.assign(frame.Mask, frame.Mask + pic->PixelCount());
    return pic;
}

// A file's picture as decoded, a GIF's first frame with its own mask;
// adaptable is false for a GIF of one image.
std::unique_ptr<TStillPicture> DecodeFileBitmap(const std::string& fileName, bool& adaptable) {
    // adaptable is cleared only for a GIF that LoadGifFromStream reports as single-image. Sniffed
    // kind 1 goes to LoadBmp, 2 and 3 to the GIF decoder and 5 to LoadJpeg; any other kind, or an
    // unreadable file, gives null.
    adaptable = true;
    std::string bytes;
    if (!ReadImageFile(fileName, bytes)) return nullptr;
    switch (SniffImageType(bytes)) {
        case 1:
            return LoadBmp(bytes);
        case 2:
        case 3: {
            bool single = true;
            const auto gif = TGifPicture::LoadGifFromStream(bytes, single);
            if (!gif) return nullptr;
            adaptable = !single;
            return FirstFrameOf(*gif, true);
        }
        case 5:
            return LoadJpeg(bytes);
        default:
            return nullptr;
    }
}

}  // namespace

// Without a display palette the pixels are copied unchanged. Otherwise each pixel is replaced by
// its nearest palette colour through TFastColorLookup. Either way the result is marked 24 bits a
// pixel, keeps the source's mask, and the source is freed on return.
std::unique_ptr<TStillPicture> RemapToDisplayPalette(std::unique_ptr<TStillPicture> bitmap) {
    if (!bitmap) return nullptr;
    const TPalette* palette = DisplayPalette();
    return Repainted(*bitmap, 24, [&](TStillPicture& out) {
        if (!palette || palette->empty()) {
            std::copy_n(bitmap->Pixels(), bitmap->PixelCount(), out.Pixels());
            return;
        }
        TFastColorLookup lookup(*palette);
        std::transform(bitmap->Pixels(), bitmap->Pixels() + bitmap->PixelCount(), out.Pixels(),
                       [&](uint32_t p) {
                           uint8_t r, g, b;
                           lookup.Nearest(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), r, g, b);
                           return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
                       });
    });
}

std::unique_ptr<TStillPicture> AdaptBitmapToDisplay(std::unique_ptr<TStillPicture> bitmap) {
    if (!bitmap) return nullptr;
    // Every picture here is device independent: on a screen of few colours
    // each one is dithered.
    if (DisplayColorBits() <= 8) return DitherPicture(*bitmap);
    if (bitmap->BitsPerPixel >= 15) return bitmap;
    return RemapToDisplayPalette(std::move(bitmap));
}

int SniffImageFile(const std::string& fileName) {
    runtime::TFileStream file(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    std::string bytes(kSniffBytes, '\0');
    // A short file gives a shorter string and a negative read count is treated as 0, so
    // SniffImageType sees only the bytes actually read.
    bytes.resize(size_t(std::max<int64_t>(file.Read(bytes.data(), int64_t(kSniffBytes)), 0)));
    return SniffImageType(bytes);
}

std::unique_ptr<TStillPicture> LoadBitmapFromFile(const std::string& fileName, bool adapt) {
    try {
        bool adaptable = true;
        auto pic = DecodeFileBitmap(fileName, adaptable);
        // Any mask is cleared, so a GIF's transparency is lost on this path.
        if (pic) pic->Mask.clear();
        // Adaptation happens only when the caller asks and the file is not a single-image GIF.
        return adapt && adaptable ? AdaptBitmapToDisplay(std::move(pic)) : std::move(pic);
    } catch (const runtime::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TStillPicture> LoadImageFile(const std::string& fileName, uint8_t& kind) {
    try {
        // A missing file gives null before any probing or decoding.
        if (!runtime::os::FileExists(fileName)) return nullptr;
        const std::string ext = runtime::LowerCase(runtime::os::ExtractFileExt(fileName));
        uint32_t color = 0;
        // kind is changed only when the extension is .gif or .png and the file's own transparent
        // colour is found. The probe then sets kind to 2 or 3 and records that colour for the
        // mask.
        if (ext == ".gif" && GifTransparentColorOfFile(fileName, color))
            kind = 2;
        else if (ext == ".png" && PngTransparentColorOfFile(fileName, color))
            kind = 3;
        bool adaptable = true;
        auto pic = DecodeFileBitmap(fileName, adaptable);
        if (!pic) return nullptr;
        // The mask is made from the picture's own colours, before the
        // screen's adaptation changes them. A GIF's first frame is black
        // where it is transparent: its own mask says where.
        bool made = true;
        // kind 0 drops any mask, and 1 builds one by MakeTransparencyMask's own choice of colour.
        // Any other kind builds one from the probed colour, but only when the decoded frame has no
        // mask of its own.
        if (kind == 0)
            pic->Mask.clear();
        else if (kind == 1)
            made = pic->MakeTransparencyMask();
        else if (!pic->HasMask())
            made = pic->MakeTransparencyMask(PixelOfColor(color));
        // A mask that cannot be made fails the whole load.
        if (!made) return nullptr;
        // A single-image GIF is returned as decoded, not adapted.
        return adaptable ? AdaptBitmapToDisplay(std::move(pic)) : std::move(pic);
    } catch (const runtime::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TStillPicture> LoadImageStream(std::string_view bytes, uint8_t& kind) {
    // Streams of kMinImageStream bytes or fewer are refused before sniffing. Only BMP and JPEG are
    // decoded here, so GIF data and unknown kinds give null.
    if (bytes.size() <= kMinImageStream) return nullptr;
    try {
        std::unique_ptr<TStillPicture> pic;
        switch (SniffImageType(bytes)) {
            case 1:
                pic = LoadBmp(bytes);
                break;
            case 5:
                // kind is reset to 0 for JPEG, so no mask is made and the caller sees 0.
                kind = 0;
                pic = LoadJpeg(bytes);
                break;
            default:
                return nullptr;
        }
        if (pic && kind == 1) pic->MakeTransparencyMask();
        // A null picture from a decoder passes through as null.
        return AdaptBitmapToDisplay(std::move(pic));
    } catch (const runtime::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TStillPicture> LoadGifFirstFrame(std::string_view bytes) {
    bool single = true;
    const auto gif = TGifPicture::LoadGifFromStream(bytes, single);
    // The whole GIF is decoded, then only frame 0 is copied out, without its mask.
    return gif ? FirstFrameOf(*gif, false) : nullptr;
}

std::unique_ptr<THtmlPicture> TPictureDecoder::DecodeGif(std::string_view bytes) {
    bool single = true;
    // Gives the whole GIF picture rather than one frame.
    return TGifPicture::LoadGifFromStream(bytes, single);
}

std::unique_ptr<THtmlPicture> TPictureDecoder::DecodeStill(std::string_view bytes) {
    try {
        const int kind = SniffImageType(bytes);
        // GIF data (kinds 2 and 3) goes to LoadGifFirstFrame, since LoadImageStream refuses it.
        // Everything else goes to LoadImageStream with kind 0, so no mask is asked for.
        if (kind == 2 || kind == 3) return LoadGifFirstFrame(bytes);
        uint8_t none = 0;
        return LoadImageStream(bytes, none);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<THtmlPicture> TPictureDecoder::DecodeFile(const std::string& fileName,
                                                          uint8_t& kind) {
    // kind passes through in both directions, in as the request and out as what the probes found.
    return LoadImageFile(fileName, kind);
}

}  // namespace html
