/*
 * Tests WritePalettePng by building bottom-up palette pictures, writing them to a string stream
 * and reading the PNG back with a test reader. Sizes, depth, palette and every index must come
 * back top-down. Large data must split into IDAT chunks of PngChunkBytes, and rows too short for
 * the size must be refused.
 */
#include "crashreport/report/pngwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "crashreport/testing/file_readers.h"
#include "runtime/exceptions.h"

namespace crashreport {
namespace {

struct Picture {
    TPalettePicture picture;
    std::string rows;
};

// Indexes from `pixel`, rows of the given stride from the bottom up as a
// bitmap holds them, and a palette of distinct colours.
Picture pictureOf(int width, int height, size_t stride,
                  const std::function<uint8_t(int x, int y)>& pixel) {
    Picture p;
    // Bytes past the width in each row are stride padding and keep this filler.
    p.rows.assign(stride * height, '\x55');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Row y from the top is stored at row height - 1 - y: in a picture of 2 rows, y = 0
            // starts at offset stride.
            p.rows[(height - 1 - y) * stride + x] = static_cast<char>(pixel(x, y));
        }
    }
    p.picture.Width = width;
    p.picture.Height = height;
    p.picture.Stride = stride;
    for (int i = 0; i < 256; ++i) {
        // Entry i is (i, 255 - i, i * 3 mod 256), so entry 200 is (200, 55, 88), as checked below.
        p.picture.Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                static_cast<uint8_t>(i * 3)};
    }
    p.picture.BottomUpRows = p.rows;
    return p;
}

testing::TPngContents written(const TPalettePicture& picture) {
    runtime::TStringStream stream;
    WritePalettePng(stream, picture);
    return testing::ReadPng(stream.DataString());
}

TEST(ScreenshotPng, RowsComeBackTopDownWithThePalette) {
    const struct {
        int width, height;
        size_t stride;
    } sizes[] = {{1, 1, 4}, {3, 2, 4}, {5, 7, 8}, {64, 3, 64}};
    for (const auto& s : sizes) {
        const auto pixel = [](int x, int y) { return static_cast<uint8_t>(x * 31 + y * 7); };
        const Picture p = pictureOf(s.width, s.height, s.stride, pixel);
        const testing::TPngContents png = written(p.picture);
        ASSERT_EQ(png.Error, "") << s.width << "x" << s.height;
        EXPECT_EQ(png.Width, s.width);
        EXPECT_EQ(png.Height, s.height);
        EXPECT_EQ(png.BitDepth, 8);
        EXPECT_EQ(png.ColorType, 3);
        ASSERT_EQ(png.Palette.size(), 256u);
        EXPECT_EQ(png.Palette[200], (std::array<uint8_t, 3>{200, 55, 88}));
        for (int y = 0; y < s.height; ++y) {
            // The first byte of each decoded row is its filter type, expected to be 0 for every
            // row.
            EXPECT_EQ(png.Rows[y][0], '\0');
            for (int x = 0; x < s.width; ++x) EXPECT_EQ(png.Index(x, y), pixel(x, y));
        }
        // These pictures are small enough to fit in one IDAT chunk.
        EXPECT_EQ(png.IdatSizes.size(), 1u);
    }
}

TEST(ScreenshotPng, ImageDataIsSplitIntoChunksOfTheLargestSize) {
    std::mt19937 random(11);
    // Random indexes compress poorly, so the data overflows several chunks of the largest size.
    const Picture p = pictureOf(1024, 1024, 1024, [&](int, int) { return random(); });
    const testing::TPngContents png = written(p.picture);
    ASSERT_EQ(png.Error, "");
    ASSERT_GE(png.IdatSizes.size(), 4u);
    for (size_t i = 0; i + 1 < png.IdatSizes.size(); ++i)
        EXPECT_EQ(png.IdatSizes[i], PngChunkBytes);
    EXPECT_LE(png.IdatSizes.back(), PngChunkBytes);
    for (int y = 0; y < 1024; y += 101) {
        // substr(1) skips the filter byte, and top row y is compared with stored row 1023 - y.
        EXPECT_EQ(png.Rows[y].substr(1), p.rows.substr((1023 - y) * 1024, 1024)) << y;
    }
}

TEST(ScreenshotPng, RowsShorterThanThePictureAreRefused) {
    Picture p = pictureOf(4, 4, 4, [](int, int) { return 0; });
    // A 4 by 4 picture at stride 4 needs 16 bytes; these 15 are one short.
    p.picture.BottomUpRows = std::string_view(p.rows).substr(0, 15);
    runtime::TStringStream stream;
    EXPECT_THROW(WritePalettePng(stream, p.picture), runtime::EConvertError);
    p.picture.BottomUpRows = p.rows;
    // A stride of 3 is shorter than the width of 4.
    p.picture.Stride = 3;
    EXPECT_THROW(WritePalettePng(stream, p.picture), runtime::EConvertError);
}

}  // namespace
}  // namespace crashreport
