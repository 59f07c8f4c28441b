// The 32-bit image on a device context and the double buffer built on it:
// what GDI draws shows in the pixels, moves hand the image on, and a
// double buffer paints only the part asked for, through its own bitmap.
#include "gui/dibsection.h"

#include <gtest/gtest.h>

#include <utility>

#include "gui/doublebuffer.h"
#include "gui/testing.h"

namespace gui {
namespace {

class DibSection : public ::testing::Test {
  protected:
    // Runs once for the whole suite, before any test makes a DC or bitmap.
    static void SetUpTestSuite() { testing::EnsureGui(); }
};

// The brush handle lives only for this call, so it is freed once FillRect has used it.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
    TBrushHandle brush(CreateSolidBrush(colour));
    FillRect(dc, &r, brush.Get());
}

TEST_F(DibSection, DrawnPixelsShowTopRowFirst) {
    TDibSection image(4, 3);
    ASSERT_TRUE(image);
    Fill(image.DC(), {0, 0, 4, 3}, RGB(0, 0, 255));
    Fill(image.DC(), {1, 0, 2, 1}, RGB(255, 0, 0));
    // GDI may batch drawing, so the pixel reads below need this flush.
    GdiFlush();
    // In a top-down 4x3 image, index 1 is row 0, column 1.
    EXPECT_EQ(image.Pixels()[1] & 0xFFFFFF, 0xFF0000u) << "red at (1, 0), as 0x00RRGGBB";
    // 4 * 2 + 3 = 11 is the bottom-right pixel (3, 2), which stays blue.
    EXPECT_EQ(image.Pixels()[4 * 2 + 3] & 0xFFFFFF, 0x0000FFu);

    TDibSection moved = std::move(image);
    // A moved-from image is empty, since its bits pointer was nulled.
    EXPECT_FALSE(image);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.Pixels()[1] & 0xFFFFFF, 0xFF0000u);
    BITMAP info{};
    ASSERT_NE(GetObjectW(GetCurrentObject(moved.DC(), OBJ_BITMAP), sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 4) << "the image stays selected into its context";

    EXPECT_FALSE(TDibSection(0, 5));
    // bits starts non-null so the test shows that NewDibSection clears it even when it refuses.
    uint32_t* bits = reinterpret_cast<uint32_t*>(1);
    EXPECT_FALSE(NewDibSection(5, 0, bits));
    EXPECT_EQ(bits, nullptr);
}

TEST_F(DibSection, DoubleBufferPaintsTheClipThroughOneBitmapPerSize) {
    TDibSection target(10, 10);
    ASSERT_TRUE(target);
    Fill(target.DC(), {0, 0, 10, 10}, RGB(255, 255, 255));
    TDoubleBuffer buffer;
    int calls = 0;
    const auto paintGreen = [&](HDC dc) {
        ++calls;
        EXPECT_NE(dc, target.DC()) << "painting goes into the buffer";
        Fill(dc, {0, 0, 10, 10}, RGB(0, 255, 0));
    };
    // The clip {2,2,4,5} covers x 2..3 and y 2..4; its right and bottom edges are exclusive.
    buffer.Paint(target.DC(), {10, 10}, {2, 2, 4, 5}, paintGreen);
    GdiFlush();
    // 10 * 2 + 2 is pixel (2, 2) and 10 * 4 + 3 is pixel (3, 4), both inside the clip.
    EXPECT_EQ(target.Pixels()[10 * 2 + 2] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(target.Pixels()[10 * 4 + 3] & 0xFFFFFF, 0x00FF00u);
    // 10 * 5 + 3 is pixel (3, 5), one row below the clip; 10 * 2 + 4 is pixel (4, 2), one column
    // to its right.
    EXPECT_EQ(target.Pixels()[10 * 5 + 3] & 0xFFFFFF, 0xFFFFFFu) << "below the clip";
    EXPECT_EQ(target.Pixels()[10 * 2 + 4] & 0xFFFFFF, 0xFFFFFFu) << "right of the clip";
    EXPECT_EQ(buffer.Size(), (TSize{10, 10}));
    const HDC memory = buffer.MemoryDC();
    buffer.Paint(target.DC(), {10, 10}, {0, 0, 10, 10}, paintGreen);
    EXPECT_EQ(buffer.MemoryDC(), memory) << "the same size keeps its bitmap";
    // {20,20,30,30} lies outside the 10x10 control, so the intersection is empty and Paint returns
    // before calling paint.
    buffer.Paint(target.DC(), {10, 10}, {20, 20, 30, 30}, paintGreen);
    EXPECT_EQ(calls, 2) << "nothing to paint outside the control";
}

TEST_F(DibSection, DoubleBufferKeepsItsBitmapUntilTheControlOutgrowsItOrShrinksFarBelow) {
    TDibSection target(40, 40);
    ASSERT_TRUE(target);
    TDoubleBuffer buffer;
    const auto paintBlue = [](HDC dc) { Fill(dc, {0, 0, 40, 40}, RGB(0, 0, 255)); };
    const auto bitmapOf = [&] { return GetCurrentObject(buffer.MemoryDC(), OBJ_BITMAP); };
    // This first paint makes the 20x20 bitmap the steps start from.
    buffer.Paint(target.DC(), {20, 20}, {0, 0, 20, 20}, paintBlue);
    struct TStep {
        TSize Control;
        bool NewBitmap;
        TSize Bitmap;
    };
    // 19x20 keeps the 20x20 bitmap because 380 * 2 = 760 is not under 400. 21x20 outgrows it. For
    // 10x10, 100 * 2 = 200 is under 21 * 20 = 420, so it is remade. 10x11 is taller than 10, so it
    // is remade again.
    const TStep steps[] = {
        {{19, 20}, false, {20, 20}},                               // a resize step narrower
        {{20, 19}, false, {20, 20}}, {{20, 20}, false, {20, 20}},  // and back
        {{21, 20}, true, {21, 20}},                                // wider than the bitmap
        {{10, 10}, true, {10, 10}},                                // under half its area
        {{10, 11}, true, {10, 11}},
    };
    HGDIOBJ previous = bitmapOf();
    for (const TStep& step : steps) {
        // The target is made white again each step, so blue left from an earlier step cannot
        // satisfy the checks.
        Fill(target.DC(), {0, 0, 40, 40}, RGB(255, 255, 255));
        buffer.Paint(target.DC(), step.Control, {0, 0, 40, 40}, paintBlue);
        GdiFlush();
        const int w = step.Control.Width, h = step.Control.Height;
        // A new bitmap may take the old one's handle: its size tells.
        if (!step.NewBitmap) {
            EXPECT_EQ(bitmapOf(), previous) << w << "x" << h;
        }
        EXPECT_EQ(buffer.Size(), step.Bitmap) << w << "x" << h;
        // In the 40-wide target, 40 * (h - 1) + w - 1 is the control's bottom-right pixel.
        EXPECT_EQ(target.Pixels()[40 * (h - 1) + w - 1] & 0xFFFFFF, 0x0000FFu) << w << "x" << h;
        // Pixel w of row 0 is one column right of the control, and 40 * h is the first pixel of
        // the row just below it.
        EXPECT_EQ(target.Pixels()[w] & 0xFFFFFF, 0xFFFFFFu)
            << "only the control's area is copied, " << w << "x" << h;
        EXPECT_EQ(target.Pixels()[40 * h] & 0xFFFFFF, 0xFFFFFFu)
            << "only the control's area is copied, " << w << "x" << h;
        previous = bitmapOf();
    }
}

}  // namespace
}  // namespace gui
