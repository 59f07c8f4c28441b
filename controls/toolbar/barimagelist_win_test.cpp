// PNG image lists and PNG pictures under Wine: images with alpha drawn
// through the list by every client, disabled ones embossed, "PngDIB" read
// once, and PNG files opening as pictures.

#include <gtest/gtest.h>

#include "controls/toolbar/barimagelist_win.h"
#include "controls/toolbar/pngpicture_win.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/testing.h"
#include "runtime/os/folders.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

constexpr uint32_t kHalfRed = 0x80FF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

uint32_t Rgb(uint32_t pixel) {
    return pixel & 0xFFFFFF;
}

uint32_t SysPixel(int index) {
    const COLORREF c = GetSysColor(index);
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// A strip of two 16 x 16 images: half-transparent red, opaque blue.
void WriteTwoImages(runtime::TStream& stream) {
    TDIBList32 list(16, 0, 16);
    TDIB32 image(16, 16);
    image.Fill(kHalfRed);
    list.AddFromDIB(&image, image.Bounds());
    image.Fill(kBlue);
    list.AddFromDIB(&image, image.Bounds());
    WritePngStrip(stream, list);
    stream.Seek(0, runtime::soFromBeginning);
}

class BarImageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        RegisterPngPicture();
    }
    static void TearDownTestSuite() { UnregisterPngPicture(); }
};

TEST_F(BarImageTest, ListDrawsEnabledImagesWithAlphaAndDisabledOnesEmbossed) {
    TBarXImageList list(nullptr);
    runtime::TMemoryStream stream;
    WriteTwoImages(stream);
    list.LoadPngStrip(stream);
    EXPECT_EQ(list.Count(), 2);  // the placeholders
    EXPECT_EQ(list.Strip().Count(), 2);

    // A second image data is not applied.
    stream.Seek(0, runtime::soFromBeginning);
    list.LoadPngStrip(stream);
    EXPECT_EQ(list.Count(), 2);

    gui::TBitmap target(64, 32);
    target.Canvas().Brush().SetColor(gui::clWhite);
    target.Canvas().FillRect({0, 0, 64, 32});
    list.Draw(target.Canvas(), 0, 0, 0);  // through the base's entry
    list.Draw(target.Canvas(), 20, 0, 1, false);
    list.Draw(target.Canvas(), 40, 0, 2);  // nothing: no such image
    GdiFlush();
    EXPECT_EQ(Rgb(target.ScanLine(8)[8]), Rgb(BlendPixel(0x00FFFFFF, kHalfRed)));
    // Embossed in the system's shadow colour, never the image's blue.
    EXPECT_EQ(Rgb(target.ScanLine(8)[28]), SysPixel(COLOR_BTNSHADOW));
    EXPECT_EQ(Rgb(target.ScanLine(8)[48]), 0xFFFFFFu);

    // Saved and read back into another list: the same images.
    runtime::TMemoryStream saved;
    list.SavePngStrip(saved);
    saved.Seek(0, runtime::soFromBeginning);
    TBarXImageList copy(nullptr);
    copy.LoadPngStrip(saved);
    EXPECT_TRUE(copy.Strip().SameContent(list.Strip()));
}

TEST_F(BarImageTest, PngFilesOpenAsPicturesAndDrawBlended) {
    TDIB32 image(8, 4);
    image.Fill(kHalfRed);
    runtime::TMemoryStream png;
    PNGBitmapSave(png, image);
    const std::u16string file = runtime::os::WideTempFolder() + u"serplow_picture_test.png";
    png.SaveToFile(file);

    gui::TPicture picture;
    picture.LoadFromFile(file);
    auto* graphic = dynamic_cast<TPNGBitmap*>(picture.Graphic());
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->Width(), 8);
    EXPECT_EQ(graphic->Height(), 4);
    EXPECT_TRUE(graphic->Transparent());

    gui::TBitmap target(16, 8);
    target.Canvas().Brush().SetColor(gui::clWhite);
    target.Canvas().FillRect({0, 0, 16, 8});
    graphic->Draw(target.Canvas(), {0, 0, 16, 8});  // stretched to twice the size
    GdiFlush();
    EXPECT_EQ(Rgb(target.ScanLine(4)[8]), Rgb(BlendPixel(0x00FFFFFF, kHalfRed)));

    // Width 10 and height 0 is empty, and draws nothing.
    TPNGBitmap empty;
    empty.SetWidth(10);
    empty.SetHeight(0);
    EXPECT_TRUE(empty.Empty());
    target.Canvas().FillRect({0, 0, 16, 8});
    empty.Draw(target.Canvas(), {0, 0, 16, 8});
    GdiFlush();
    EXPECT_EQ(Rgb(target.ScanLine(4)[8]), 0xFFFFFFu);
    runtime::TMemoryStream out;
    EXPECT_THROW(empty.SaveToStream(out), runtime::EStreamError);
    DeleteFileW(reinterpret_cast<const wchar_t*>(file.c_str()));
}

}  // namespace
}  // namespace toolbar
