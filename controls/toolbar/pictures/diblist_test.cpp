/*
 * Checks the image list with Google Test: how AllocBy is chosen; how Insert grows, keeps order and
 * rolls back; which sources AddFromDIB accepts; Assign and SameContent; the "PngDIB" strip and
 * single-PNG streams; and draw plans carried out onto an image. The helpers give each image its
 * own colour and alpha, so a pixel read back names the image it came from. ExceptionText turns a
 * runtime::Exception into its message so it can be compared with the expected text.
 */
#include "controls/toolbar/pictures/diblist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "codecs/allocation_cap_test_support.h"
#include "codecs/png_reader.h"
#include "codecs/png_writer.h"
#include "controls/toolbar/pictures/color_effects.h"

namespace toolbar {
namespace {

// Image k of the list painted in one colour with an alpha of its own, so
// every image of a strip tells which it is.
uint32_t ImageColor(int k) {
    // Alpha runs from 0x40 to 0xFF and colour steps by 0x010305: image 0 is 0x40102030, image 1 is
    // 0x65112335.
    return (uint32_t(0x40 + (k * 37) % 0xC0) << 24) | uint32_t(k * 0x010305 + 0x102030);
}

void AddImages(TDIBList32& list, int n) {
    TDIB32 one(list.Width(), list.Height());
    for (int k = 0; k < n; ++k) {
        // The colour follows the index the image will take, not k, so adding to a list that
        // already holds images continues the sequence.
        const int color = list.Count();
        one.Fill(ImageColor(color));
        // A corner pixel apart, so rows keep their order through a round trip.
        one.ScanLine(list.Height() - 1)[list.Width() - 1] = 0xFF000000u | uint32_t(color);
        list.AddFromDIB(&one, one.Bounds());
    }
}

// The first pixel of each image, by index.
std::vector<uint32_t> FirstPixels(const TDIBList32& list) {
    std::vector<uint32_t> out;
    for (int k = 0; k < list.Count(); ++k)
        out.push_back(list.Strip().Pixel(0, list.ImageRect(k).Top));
    return out;
}

std::string ExceptionText(const std::function<void()>& f) {
    // Only runtime::Exception is caught: std::bad_alloc and the like pass through, and no throw at
    // all gives "".
    try {
        f();
    } catch (const runtime::Exception& e) {
        return e.Message();
    }
    return "";
}

// N, then a PNG of pngWidth x pngHeight (none for a width of 0).
void WriteStrip(runtime::TMemoryStream& stream, int32_t n, int pngWidth, int pngHeight) {
    // The count is written just as WritePngStrip writes it, so counts and picture sizes can be
    // mismatched on purpose.
    const uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    stream.WriteBuffer(bytes, 4);
    if (pngWidth > 0) {
        TDIB32 image(pngWidth, pngHeight);
        image.Fill(0x80102030);
        PNGBitmapSave(stream, image);
    }
    // Rewound so that ReadPngStrip starts at the count.
    stream.Seek(0, runtime::soFromBeginning);
}

TEST(DIBListTest, AllocByRules) {
    struct Row {
        // Worked rows: 16 x 16 images are 1024 bytes, so nothing asked gives 16383 / 1024 + 1 = 16
        // and 32 x 32 gives 3 + 1 = 4; 300 images of 4096 bytes exceed 1 MiB and become 255 + 1 =
        // 256; 0x7FFFFFFF of 16 x 16 becomes 1024; one 100 x 100 image fits and stays 1.
        int32_t width, height, requested, allocBy;
    } rows[] = {
        {16, 16, 0, 16},  {32, 32, 0, 4},     {16, 16, -5, 16},   {256, 256, 0, 1},
        {16, 16, 10, 10}, {32, 32, 300, 256}, {1024, 1024, 2, 1}, {16, 16, 0x7FFFFFFF, 1024},
        {100, 100, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " " << r.requested);
        EXPECT_EQ(DIBListAllocBy(r.width, r.height, r.requested), r.allocBy);
        // The constructor takes width, allocBy, height, in that order.
        EXPECT_EQ(TDIBList32(r.width, r.requested, r.height).AllocBy(), r.allocBy);
    }
    // Zero and negative sizes are refused both by the constructor and by Reset.
    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {-1, 16}}) {
        EXPECT_EQ(ExceptionText([&] { TDIBList32(w, 1, h); }), SDIB32InvalidParameters);
        TDIBList32 list(16, 1, 16);
        EXPECT_EQ(ExceptionText([&] { list.Reset(w, h, 1); }), SDIB32InvalidParameters);
    }
}

TEST(DIBListTest, InsertGrowsByAllocByAndKeepsOrder) {
    TDIBList32 list(8, 4, 8);
    AddImages(list, 1);
    // The first add needs 1 image: 1 + 4 - 1 = 4.
    EXPECT_EQ(list.Capacity(), 4);  // Count + N + AllocBy - 1
    AddImages(list, 3);
    EXPECT_EQ(list.Capacity(), 4);
    const auto before = FirstPixels(list);

    // Images 1 to 3 move down two places and the gap reads 0.
    list.Insert(1, 2);  // grows: 4 + 2 + 3
    EXPECT_EQ(list.Capacity(), 9);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(FirstPixels(list),
              (std::vector<uint32_t>{before[0], 0, 0, before[1], before[2], before[3]}));
    EXPECT_EQ(list.Strip().Height(), 9 * 8);

    // Count 6 of capacity 9, so the images move within the strip instead of a new one being made.
    list.Insert(0, 1);  // fits in place
    EXPECT_EQ(list.Capacity(), 9);
    EXPECT_EQ(FirstPixels(list),
              (std::vector<uint32_t>{0, before[0], 0, 0, before[1], before[2], before[3]}));
    // Inserting zero images changes nothing.
    list.Insert(list.Count(), 0);
    EXPECT_EQ(list.Count(), 7);

    // Index 8 is past the count of 7.
    for (auto [index, n] : {std::pair{-1, 1}, {8, 1}, {0, -1}})
        EXPECT_EQ(ExceptionText([&] { list.Insert(index, n); }), SDIB32InvalidParameters);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_TRUE(list.ImageRect(7).IsEmpty());
    EXPECT_TRUE(list.ImageRect(-1).IsEmpty());
    // Image 2 of 8-row images starts at row 16.
    EXPECT_EQ(list.ImageRect(2), (TRect{0, 16, 8, 24}));
}

// A failed growth leaves the images, count and capacity as they were:
// the allocation refused, or the pixel cap reached before asking.
TEST(DIBListTest, InsertRollsBackOnFailure) {
    TDIBList32 list(16, 1, 16);
    AddImages(list, 3);
    const auto before = FirstPixels(list);
#ifndef _WIN32
    // (On Windows the strip is a DIB section, which the cap does not see.)
    {
        // The cap holds 8 images' worth of bytes while the growth asks for 103 images, so building
        // the new strip throws std::bad_alloc.
        codecs::testing::TAllocationCap cap(16 * 16 * 4 * 8);
        EXPECT_THROW(list.Insert(1, 100), std::bad_alloc);
    }
#endif
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Capacity(), 3);
    EXPECT_EQ(FirstPixels(list), before);

    TDIBList32 large(1024, 1, 1024);
    {
        codecs::testing::TAllocationCap cap(1 << 20);
        // SDIB32TooLarge comes from Insert's own check, with no allocation made.
        EXPECT_EQ(ExceptionText([&] { large.Insert(0, 65); }), SDIB32TooLarge);
    }
    EXPECT_EQ(large.Count(), 0);
}

TEST(DIBListTest, AddFromDIBTakesOnlyOneImageOfTheSize) {
    TDIBList32 list(16, 1, 16);
    TDIB32 source(32, 32);
    source.Fill(0xFF112233);
    // The bottom-right quarter of the 32 x 32 source is exactly one 16 x 16 image.
    list.AddFromDIB(&source, {16, 16, 32, 32});
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strip().Pixel(15, 15), 0xFF112233u);
    // One row short, then one column over.
    for (TRect r : {TRect{0, 0, 16, 15}, TRect{0, 0, 17, 16}})
        EXPECT_EQ(ExceptionText([&] { list.AddFromDIB(&source, r); }), SDIB32InvalidParameters);
    EXPECT_EQ(ExceptionText([&] {
                  list.AddFromDIB(nullptr, {0, 0, 16, 16});
              }),
              SDIB32InvalidParameters);
    EXPECT_EQ(ExceptionText([&] {
                  list.AddFromDIB(&list.Strip(), {0, 0, 16, 16});
              }),
              SDIB32InvalidParameters);
    EXPECT_EQ(list.Count(), 1);
}

TEST(DIBListTest, AssignAndSameContent) {
    // The two lists get different allocBy values, so matching capacities below show that Assign
    // copies it.
    TDIBList32 a(16, 2, 16), b(16, 8, 16);
    AddImages(a, 3);
    a.SetOverlay(2, 1);
    // They differ in count: 0 against 3.
    EXPECT_FALSE(b.SameContent(a));
    b.Assign(&a);
    EXPECT_TRUE(b.SameContent(a));
    // a's capacity is 2 after its first add and 3 + 2 - 1 = 4 on its third.
    EXPECT_EQ(b.Capacity(), a.Capacity());
    EXPECT_EQ(b.Overlay(2), 1);
    AddImages(b, 1);
    b.Strip().ScanLine(0)[3] ^= 1;
    TDIBList32 c(16, 1, 16);
    c.Assign(&a);
    // Row 20 lies in image 1, so one flipped bit in the copy is enough to tell them apart.
    c.Strip().ScanLine(20)[3] ^= 1;
    EXPECT_FALSE(c.SameContent(a));
    c.Assign(nullptr);
    EXPECT_EQ(c.Count(), 0);
    // Null empties c, so it matches a fresh list of the same size.
    EXPECT_TRUE(c.SameContent(TDIBList32(16, 1, 16)));
}

// ---- "PngDIB" ------------------------------------------------------------------------------

TEST(PngStripTest, EmptyListIsFourBytes) {
    TDIBList32 list(16, 1, 16);
    runtime::TMemoryStream stream;
    WritePngStrip(stream, list);
    ASSERT_EQ(stream.Size(), 4);
    // Four zero bytes form a count of 0.
    EXPECT_EQ(std::memcmp(stream.Memory(), "\0\0\0\0", 4), 0);
    stream.Seek(0, runtime::soFromBeginning);
    EXPECT_EQ(ReadPngStrip(stream, list), 0);
    EXPECT_EQ(list.Count(), 0);
    // Reading consumes only the count.
    EXPECT_EQ(stream.Position(), 4);
}

// Counts that do not match the picture add nothing, quietly; a count whose
// 32-bit product with the height wraps round to the picture's height
// among them.
TEST(PngStripTest, CountMustMatchThePicture) {
    // 150 rows are not a whole number of 32-row images, and 4 images need 128 rows. 134217733 is
    // 2^27 + 5, so times 32 it is 2^32 + 160.
    struct Row {
        const char* name;
        int32_t n;
        int pngWidth, pngHeight;
        int32_t added;
    } rows[] = {
        {"32 x 150 for five", 5, 32, 150, 0},
        {"32 x 160 for five", 5, 32, 160, 5},
        {"too wide", 5, 33, 160, 0},
        {"four in five's room", 4, 32, 160, 0},
        {"negative", -5, 0, 0, 0},
        {"product wraps to 160", 134217733, 32, 160, 0},
        {"largest count", 0x7FFFFFFF, 32, 160, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh list per row, so the count afterwards equals what was added.
        TDIBList32 list(32, 1, 32);
        runtime::TMemoryStream stream;
        WriteStrip(stream, r.n, r.pngWidth, r.pngHeight);
        codecs::testing::TAllocationCap cap(1 << 20);
        EXPECT_EQ(ReadPngStrip(stream, list), r.added);
        EXPECT_EQ(list.Count(), r.added);
    }
}

TEST(PngStripTest, SavingWritesOnlyTheImagesHeld) {
    TDIBList32 list(16, 8, 16);
    AddImages(list, 3);
    // Room for 8 images but only 3 held.
    ASSERT_EQ(list.Capacity(), 8);
    runtime::TMemoryStream stream;
    WritePngStrip(stream, list);
    // Skips the 4-byte count to reach the PNG.
    stream.Seek(4, runtime::soFromBeginning);
    codecs::TPNGReader reader;
    reader.ReadPNG(stream);
    EXPECT_EQ(reader.Width(), 16u);
    EXPECT_EQ(reader.Height(), 48u);
}

// Strips like the program's: five images of 32 x 32 and eleven of 16 x 16,
// appended to what a list holds.
TEST(PngStripTest, ProgramStripsRoundTrip) {
    for (auto [size, n] : {std::pair{32, 5}, {16, 11}}) {
        SCOPED_TRACE(size);
        // allocBy 0 takes the default growth.
        TDIBList32 list(size, 0, size);
        AddImages(list, n);
        // One fully transparent black pixel per image checks that an alpha of 0 survives the PNG.
        for (int k = 0; k < n; ++k) list.Strip().ScanLine(k * size + 3)[5] = 0x00000000;
        runtime::TMemoryStream stream;
        WritePngStrip(stream, list);
        stream.Seek(0, runtime::soFromBeginning);
        TDIBList32 back(size, 0, size);
        EXPECT_EQ(ReadPngStrip(stream, back), n);
        EXPECT_TRUE(back.SameContent(list));
        // The reader consumes exactly the PNG and nothing after it.
        EXPECT_EQ(stream.Position(), stream.Size());

        stream.Seek(0, runtime::soFromBeginning);
        // Reading again appends rather than replacing: image n of back is image 0 of list.
        EXPECT_EQ(ReadPngStrip(stream, back), n);
        EXPECT_EQ(back.Count(), 2 * n);
        EXPECT_EQ(FirstPixels(back)[size_t(n)], FirstPixels(list)[0]);
    }
}

TEST(PngStripTest, PictureLoadAndSave) {
    TDIB32 empty;
    runtime::TMemoryStream stream;
    EXPECT_EQ(ExceptionText([&] { PNGBitmapSave(stream, empty); }), SPngInvalidImageDimensions);
    // The refusal comes before anything is written.
    EXPECT_EQ(stream.Size(), 0);
    TDIB32 image(3, 2), back;
    // Each pixel gets a different multiple, alpha bytes included.
    for (int i = 0; i < 6; ++i) image.Pixels()[i] = 0x11223344u * uint32_t(i + 1);
    PNGBitmapSave(stream, image);
    stream.Seek(0, runtime::soFromBeginning);
    PNGBitmapLoad(stream, back);
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 2);
    EXPECT_TRUE(std::equal(image.Pixels(), image.Pixels() + 6, back.Pixels()));
}

// ---- drawing --------------------------------------------------------------------------------

constexpr uint32_t kImage = 0x80FF0000;    // half-transparent red
constexpr uint32_t kOverlay = 0xFF00FF00;  // opaque green, at one pixel
constexpr uint32_t kGround = 0x00808080;

struct DrawCase {
    const char* name;
    uint32_t bk, blend, style;
    int32_t overlay;
    uint32_t expected;  // pixel (1, 1) of the target
};

TEST(DIBListDrawTest, StylesBlendColoursAndOverlays) {
    // Image 0 is solid half-transparent red; image 1 is transparent except for one green pixel at
    // (2, 2), and overlay 3 names it.
    TDIBList32 list(4, 1, 4);
    TDIB32 image(4, 4);
    image.Fill(kImage);
    list.AddFromDIB(&image, image.Bounds());
    image.Fill(0);
    image.ScanLine(2)[2] = kOverlay;
    list.AddFromDIB(&image, image.Bounds());
    list.SetOverlay(3, 1);

    // Expected pixels are computed with BlendPixel, BlendRow and TColorEffects rather than written
    // out.
    const uint32_t overRed = BlendPixel(kGround, kImage);
    const auto withOpacity = [](uint32_t ground, uint8_t opacity) {
        uint32_t d = ground;
        BlendRow(&kImage, &d, 1, opacity);
        return d;
    };
    const auto throughEffects = [](uint32_t ground, uint32_t color, uint32_t strength) {
        TColorEffects effects;
        effects.Add(3, color | strength << 24);
        effects.Add(4, color | 0x20u << 24);
        uint32_t d = ground;
        effects.Apply(&kImage, &d, 1);
        return d;
    };
    // As pixels, blue becomes 0x000000FF and the highlight becomes 0x000080FF.
    const uint32_t blue = 0x00FF0000;  // as a colour value: blue in the third byte
    const uint32_t highlight = 0x00FF8000;
    const DrawCase cases[] = {
        {"plain, no background", kDrawNoColor, kDrawNoColor, 0, 0, overRed},
        {"background filled first", 0x00000000, kDrawNoColor, 0, 0, BlendPixel(0, kImage)},
        {"default background is not filled", kDrawDefaultColor, kDrawNoColor, 0, 0, overRed},
        {"transparent ignores the background", 0x00000000, kDrawNoColor, kDrawTransparent, 0,
         overRed},
        {"25 %", kDrawNoColor, kDrawNoColor, kDrawBlend25, 0, withOpacity(kGround, 64)},
        {"50 %", kDrawNoColor, kDrawNoColor, kDrawBlend50, 0, withOpacity(kGround, 128)},
        {"25 % in a colour", kDrawNoColor, blue, kDrawBlend25, 0,
         throughEffects(kGround, 0x0000FF, 0x20)},
        {"50 % in a colour", kDrawNoColor, blue, kDrawBlend50, 0,
         throughEffects(kGround, 0x0000FF, 0x60)},
        {"50 % in the highlight", kDrawNoColor, kDrawDefaultColor, kDrawBlend50, 0,
         throughEffects(kGround, 0x0080FF, 0x60)},
        {"other styles draw no image", kDrawNoColor, kDrawNoColor, 3, 0, kGround},
        {"overlay elsewhere leaves this pixel", kDrawNoColor, kDrawNoColor, 0, 3, overRed},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDIB32 dest(8, 8);
        dest.Fill(kGround);
        // Drawn at (1, 1): image pixel (1, 1) lands on (2, 2) and the overlay's green pixel on (3,
        // 3); the target spans (1, 1) to (4, 4), so (0, 0) and (5, 5) keep the ground.
        TDIBListDrawPlan plan = list.PlanDraw(0, c.overlay, dest.Bounds(), 1, 1, 0, 0, c.bk,
                                              c.blend, c.style, highlight);
        list.DrawPlanTo(plan, dest);
        EXPECT_EQ(dest.Pixel(2, 2), c.expected);
        EXPECT_EQ(dest.Pixel(0, 0), kGround);
        EXPECT_EQ(dest.Pixel(5, 5), kGround);
        // Image 0 is uniform, so without an overlay (3, 3) matches (2, 2).
        EXPECT_EQ(dest.Pixel(3, 3), c.overlay ? kOverlay : dest.Pixel(2, 2));
    }
}

// An image index past 255 draws that image, and a size smaller than the
// image draws its top-left part only; nothing is drawn off the device.
TEST(DIBListDrawTest, IndexSizeAndVisibility) {
    // allocBy 0 gives 256 images per growth, so 300 images need a second growth.
    TDIBList32 list(4, 0, 4);
    AddImages(list, 300);
    TDIB32 dest(8, 8);
    TDIBListDrawPlan plan =
        list.PlanDraw(260, 0, dest.Bounds(), 0, 0, 2, 3, kDrawNoColor, kDrawNoColor, 0, 0);
    // Image 260 of 4-row images starts at row 1040.
    EXPECT_EQ(plan.Source, (TRect{0, 260 * 4, 2, 260 * 4 + 3}));
    list.DrawPlanTo(plan, dest);
    // (1, 2) is inside the 2 x 3 target, while (2, 2) and (1, 3) lie just outside it.
    EXPECT_EQ(dest.Pixel(1, 2), BlendPixel(0, ImageColor(260)));
    EXPECT_EQ(dest.Pixel(2, 2), 0u);
    EXPECT_EQ(dest.Pixel(1, 3), 0u);

    // A 10 x 10 request is cut to the 4 x 4 image.
    plan = list.PlanDraw(260, 0, dest.Bounds(), 0, 0, 10, 10, 0, kDrawNoColor, 0, 0);
    EXPECT_EQ(plan.Target, (TRect{0, 0, 4, 4}));
    // x = 8 puts the target just off the 8-pixel-wide device.
    plan = list.PlanDraw(1, 0, dest.Bounds(), 8, 0, 0, 0, 0, kDrawNoColor, 0, 0);
    EXPECT_FALSE(plan.Fill || plan.Image || plan.Overlay);
    // Index 300 equals Count, so no image is drawn, but the background colour 0 is still filled.
    plan = list.PlanDraw(300, 0, dest.Bounds(), 0, 0, 0, 0, 0, kDrawNoColor, 0, 0);
    EXPECT_TRUE(plan.Fill);
    EXPECT_FALSE(plan.Image);
}

}  // namespace
}  // namespace toolbar
