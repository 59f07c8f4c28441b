// Colour-keyed drawing, by the pixels it leaves in 32-bit bitmaps.

#include "controls/xc/keyed_draw.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "gui/graphic.h"
#include "gui/testing.h"

namespace xc {
namespace {

namespace gt = gui::testing;

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kBackground = 0x204060;

// 4 x 3 pixels as 0xRRGGBB, top row first: magenta in the lower-left
// corner and scattered, other colours around it. Drawn with their alpha
// bytes set, which must not keep the key from matching.
constexpr uint32_t kPicture[3][4] = {
    {0xFF0000, kMagenta, 0x00FF00, 0x0000FF},
    {kMagenta, 0x123456, kMagenta, 0xFFFFFF},
    {kMagenta, 0x000000, 0x808080, kMagenta},
};

std::unique_ptr<gui::TBitmap> Picture() {
    auto bitmap = std::make_unique<gui::TBitmap>(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) bitmap->ScanLine(y)[x] = 0xFF000000u | kPicture[y][x];
    return bitmap;
}

std::unique_ptr<gui::TBitmap> Background(int width, int height) {
    auto bitmap = std::make_unique<gui::TBitmap>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->ScanLine(y)[x] = 0xFF000000u | kBackground;
    return bitmap;
}

TEST(XcKeyedDraw, KeyedPixelsLetTheBackgroundThrough) {
    struct Case {
        const char* name;
        int x, y, width, height;  // as asked
        int scale;                // the picture's pixels drawn this many times larger
        gui::TColor key;
        bool keyed;
    };
    const Case cases[] = {
        {"own size", 2, 1, 4, 3, 1, gui::RGBColor(255, 0, 255), true},
        {"all sizes 0", 2, 1, 0, 0, 1, gui::RGBColor(255, 0, 255), true},
        {"stretched x2", 2, 1, 8, 6, 2, gui::RGBColor(255, 0, 255), true},
        {"lower-left key", 2, 1, 0, 0, 1, gui::clDefault, true},
        {"no key", 2, 1, 0, 0, 1, gui::clNone, false},
    };
    for (const Case& c : cases) {
        auto picture = Picture();
        auto target = Background(12, 8);
        PaintBitmapKeyed(target->Canvas(), c.x, c.y, c.width, c.height, *picture, 0, 0, 0, 0,
                         c.key);
        GdiFlush();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const int px = (x - c.x) / c.scale;
                const int py = (y - c.y) / c.scale;
                const bool inside = x >= c.x && y >= c.y && px < 4 && py < 3;
                uint32_t expected = kBackground;
                if (inside) {
                    expected = kPicture[py][px];
                    if (c.keyed && expected == kMagenta) expected = kBackground;
                }
                ASSERT_EQ(gt::PixelAt(*target, x, y), expected)
                    << c.name << " at " << x << "," << y;
            }
    }
}

TEST(XcKeyedDraw, PartOfTheBitmapByItsRectangle) {
    auto picture = Picture();
    auto target = Background(4, 4);
    // The middle row's right half: magenta, then white.
    PaintBitmapRectKeyed(target->Canvas(), 1, 1, 2, 1, *picture, gui::TRect{2, 1, 4, 2},
                         gui::RGBColor(255, 0, 255));
    GdiFlush();
    EXPECT_EQ(gt::PixelAt(*target, 1, 1), kBackground);
    EXPECT_EQ(gt::PixelAt(*target, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(gt::PixelAt(*target, 3, 1), kBackground) << "the rectangle only";
}

}  // namespace
}  // namespace xc
