#pragma once

// A screen's picture for the reporter's benchmarks: palette indexes of
// flat areas and rows of text-like noise, so the PNG writer has the work
// of a real desktop (an empty Xvfb screen compresses to almost nothing).

#include <cstddef>
#include <random>
#include <string>

#include "crashreport/report/pngwriter.h"

namespace bench {

// Rows of `width` indexes, `height` of them (their order does not matter
// to the cost).
inline std::string DesktopRows(int width, int height) {
    std::mt19937 random(5);
    std::string rows(static_cast<size_t>(width) * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool text = (y / 16) % 3 == 1 && (x / 8) % 5 != 0;
            rows[static_cast<size_t>(y) * width + x] =
                static_cast<char>(text ? random() % 4 : (x / 200 + y / 256) * 17);
        }
    }
    return rows;
}

// The picture over `rows`, which must outlive it.
inline crashreport::TPalettePicture DesktopPicture(int width, int height, const std::string& rows) {
    crashreport::TPalettePicture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Stride = static_cast<size_t>(width);
    picture.BottomUpRows = rows;
    return picture;
}

}  // namespace bench
