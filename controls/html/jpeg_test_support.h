#pragma once

// Makes JPEG files with libjpeg's compressor for the JPEG loader's tests,
// fuzz seeds and benchmark: nothing is downloaded.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace html::testing {

// A w x h picture: colour (a gradient of red across, green down, blue 128)
// or grey (the same gradient's red), baseline or progressive.
inline std::string MakeJpeg(int w, int h, bool grey = false, bool progressive = false,
                            int quality = 90) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * size_t(c.input_components));
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < w; ++x) {
            const auto r = JSAMPLE(x * 255 / (w > 1 ? w - 1 : 1));
            if (grey) {
                row[size_t(x)] = r;
            } else {
                row[size_t(x) * 3] = r;
                row[size_t(x) * 3 + 1] = JSAMPLE(y * 255 / (h > 1 ? h - 1 : 1));
                row[size_t(x) * 3 + 2] = 128;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

// The offset of the first SOF marker's height (then width follows), or
// npos.
inline size_t JpegSizeOffset(const std::string& jpeg) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF &&
            (uint8_t(jpeg[i + 1]) == 0xC0 || uint8_t(jpeg[i + 1]) == 0xC2))
            return i + 5;
    return std::string::npos;
}

}  // namespace html::testing
