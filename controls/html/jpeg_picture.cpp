#include "controls/html/jpeg_picture.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

namespace html {

namespace {

[[noreturn]] void RaiseJpegError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    throw EJpegError(std::string("JPEG error: ") + text);
}

// Warnings (level -1) are about data the library mends as it goes: stray
// bytes before a marker are skipped, a file cut short ends grey. Pictures
// on the web carry them often, and the picture is still worth showing, so
// they are dropped with the trace messages; only errors end the decoding.
void NoMessage(j_common_ptr, int) {}

void NoOutput(j_common_ptr) {}

// Rows asked of the library at a time: as many as it makes at once for
// the usual sampling factors.
constexpr int32_t kRowsAtOnce = 16;

// Frees the decompressor however the decoding ends.
struct TDecompressor {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    TDecompressor() {
        Info.err = jpeg_std_error(&Errors);
        Errors.error_exit = RaiseJpegError;
        Errors.emit_message = NoMessage;
        Errors.output_message = NoOutput;
        jpeg_create_decompress(&Info);
    }
    ~TDecompressor() { jpeg_destroy_decompress(&Info); }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;
};

}  // namespace

std::unique_ptr<TStillPicture> DecodeJpeg(std::string_view bytes, uint64_t pixelBudget) {
    if (bytes.empty()) throw EJpegError("JPEG error: no data");
    TDecompressor d;
    jpeg_mem_src(&d.Info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.Info, TRUE);
    if (!WithinPixelBudget(d.Info.image_width, d.Info.image_height, pixelBudget))
        throw EJpegError("JPEG error: image too large");
    // Blue, green, red and a filler byte: the rows land as they are kept,
    // little-endian 0xXXRRGGBB, and only the filler is cleared after.
    d.Info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d.Info);
    const int32_t w = int32_t(d.Info.output_width), h = int32_t(d.Info.output_height);
    if (d.Info.output_components != 4 || !WithinPixelBudget(w, h, pixelBudget))
        throw EJpegError("JPEG error: unsupported output");
    // Every row is written below (or the picture is dropped): no zeros first.
    auto pic = std::make_unique<TStillPicture>(w, h, false);
    while (d.Info.output_scanline < d.Info.output_height) {
        JSAMPROW rows[kRowsAtOnce];
        const int32_t y = int32_t(d.Info.output_scanline);
        const int32_t n = std::min<int32_t>(kRowsAtOnce, h - y);
        for (int32_t i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(pic->Row(y + i));
        const auto got = int32_t(jpeg_read_scanlines(&d.Info, rows, JDIMENSION(n)));
        if (got == 0) throw EJpegError("JPEG error: no rows");
        // The filler is cleared while the rows are still in the cache.
        uint32_t* p = pic->Row(y);
        for (uint32_t* end = p + size_t(got) * size_t(w); p != end; ++p) *p &= 0xFFFFFF;
    }
    jpeg_finish_decompress(&d.Info);
    return pic;
}

std::unique_ptr<TStillPicture> LoadJpeg(std::string_view bytes, uint64_t pixelBudget) {
    try {
        return DecodeJpeg(bytes, pixelBudget);
    } catch (const runtime::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace html
