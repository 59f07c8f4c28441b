// PNG image lists and PNG pictures under Wine: images with alpha drawn
// through the list by every client, disabled ones embossed, "PngDIB" read
// once, and PNG files opening as pictures.

#include <gtest/gtest.h>

#include "controls/toolbar/pictures/barimagelist_win.h"
#include "controls/toolbar/pictures/pngpicture_win.h"
#include "gui/graphic.h"
#include "gui/graphics.h"
#include "gui/testing.h"
#include "runtime/objectstream.h"
#include "runtime/os/folders.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace toolbar {
namespace {

constexpr uint32_t kHalfRed = 0x80FF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// The alpha byte is dropped, so only the colour is compared.
uint32_t Rgb(uint32_t pixel) {
    return pixel & 0xFFFFFF;
}

uint32_t SysPixel(int index) {
    // COLORREF holds red in its low byte; it is reordered into the 0xRRGGBB form that Rgb gives.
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
    // Rewound so that a reader starts at the PNG.
    stream.Seek(0, runtime::soFromBeginning);
}

// Counts the change notices a list gives its clients.
struct TChangeCounter : gui::TChangeLink {
    int count = 0;
    void Change() override { ++count; }
};

// A raw byte search, enough to tell which property names a writer put in the stream.
bool Contains(runtime::TMemoryStream& stream, std::string_view text) {
    const std::string_view bytes(static_cast<const char*>(stream.Memory()),
                                 static_cast<size_t>(stream.Size()));
    return bytes.find(text) != std::string_view::npos;
}

class BarImageTest : public ::testing::Test {
  protected:
    // With the PNG picture registered, a .png file loads as a TPNGBitmap; it is unregistered after
    // the suite.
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
    // LoadPngStrip added one base placeholder per strip image.
    EXPECT_EQ(list.Count(), 2);  // the placeholders
    EXPECT_EQ(list.Strip().Count(), 2);

    // A second image data is not applied.
    stream.Seek(0, runtime::soFromBeginning);
    // The flag set by the first read makes this one return early.
    list.LoadPngStrip(stream);
    EXPECT_EQ(list.Count(), 2);

    gui::TBitmap target(64, 32);
    target.Canvas().Brush().SetColor(gui::clWhite);
    target.Canvas().FillRect({0, 0, 64, 32});
    list.Draw(target.Canvas(), 0, 0, 0);  // through the base's entry
    // Enabled is false here, so image 1 takes the embossed path.
    list.Draw(target.Canvas(), 20, 0, 1, false);
    list.Draw(target.Canvas(), 40, 0, 2);  // nothing: no such image
    GdiFlush();
    // (8, 8) lies inside image 0, whose half-transparent red is blended over the white.
    EXPECT_EQ(Rgb(target.ScanLine(8)[8]), Rgb(BlendPixel(0x00FFFFFF, kHalfRed)));
    // Embossed in the system's shadow colour, never the image's blue.
    EXPECT_EQ(Rgb(target.ScanLine(8)[28]), SysPixel(COLOR_BTNSHADOW));
    // x 48 is where index 2 would have gone; it stays white.
    EXPECT_EQ(Rgb(target.ScanLine(8)[48]), 0xFFFFFFu);

    // Saved and read back into another list: the same images.
    runtime::TMemoryStream saved;
    list.SavePngStrip(saved);
    saved.Seek(0, runtime::soFromBeginning);
    TBarXImageList copy(nullptr);
    copy.LoadPngStrip(saved);
    // The saved PNG restores the same strip, so the save and the read agree.
    EXPECT_TRUE(copy.Strip().SameContent(list.Strip()));
}

TEST_F(BarImageTest, PngFilesOpenAsPicturesAndDrawBlended) {
    TDIB32 image(8, 4);
    image.Fill(kHalfRed);
    runtime::TMemoryStream png;
    PNGBitmapSave(png, image);
    // A temporary file, deleted at the end of the test.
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
    // (8, 4) in the stretched 16 x 8 copy still shows the blended half red.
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

TEST_F(BarImageTest, UpdatesTellOneChangeAndANewSizeResetsTheStrip) {
    TBarXImageList list(nullptr);
    TChangeCounter changes;
    list.RegisterChanges(&changes);
    runtime::TMemoryStream stream;
    WriteTwoImages(stream);
    list.LoadPngStrip(stream);
    // LoadPngStrip runs under one update, so adding both placeholders gives one notice.
    EXPECT_EQ(changes.count, 1);  // not one per placeholder

    // Outside an update the new width resets the strip at once, losing its images and
    // placeholders.
    list.SetWidth(32);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(list.Strip().Width(), 32);
    EXPECT_EQ(list.Strip().Count(), 0);
    EXPECT_EQ(list.Count(), 0);

    list.BeginUpdate();
    list.BeginUpdate();
    list.SetHeight(24);
    list.SetWidth(20);
    list.EndUpdate();
    EXPECT_EQ(changes.count, 2);  // held until the outermost end
    // Inside the update the strip keeps its old size; it is synced only by the held notice.
    EXPECT_EQ(list.Strip().Height(), 16);
    list.EndUpdate();
    // Both held changes give one notice at the outermost EndUpdate.
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(list.Strip().Width(), 20);
    EXPECT_EQ(list.Strip().Height(), 24);

    // An update without changes tells nothing.
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_EQ(changes.count, 3);
    list.UnRegisterChanges(&changes);
}

TEST_F(BarImageTest, AssignTakesAnotherListsImagesWithTheirAlpha) {
    TBarXImageList source(nullptr);
    runtime::TMemoryStream stream;
    WriteTwoImages(stream);
    source.LoadPngStrip(stream);

    TBarXImageList list(nullptr);
    // The sizes are set before the counter is registered, so only Assign's notices count.
    list.SetWidth(32);
    list.SetHeight(32);
    TChangeCounter changes;
    list.RegisterChanges(&changes);
    list.Assign(&source);
    // SetWidth, SetHeight, Clear and the placeholders all fall in Assign's update, giving one
    // notice.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Strip().SameContent(source.Strip()));

    // A null source empties both the strip and the base list.
    list.Assign(nullptr);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Strip().Count(), 0);

    // A classic list: left half opaque blue, right half transparent.
    gui::TImageList classic(nullptr);
    classic.SetWidth(8);
    classic.SetHeight(8);
    gui::TBitmap image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.ScanLine(y)[x] = x < 4 ? kBlue : 0;
    image.SetAlphaChannel(true);
    classic.Add(image);
    list.Assign(&classic);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(list.Width(), 8);
    ASSERT_EQ(list.Strip().Count(), 1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strip().Strip().Pixel(1, 3), kBlue);
    // x 6 is in the transparent half; its alpha of 0 is kept through the system list.
    EXPECT_EQ(list.Strip().Strip().Pixel(6, 3) >> 24, 0u);
    list.UnRegisterChanges(&changes);

    // Anything else is the base's refusal.
    TPNGBitmap picture;
    // A picture is not an image list, so the base's Assign refuses it.
    EXPECT_THROW(list.Assign(&picture), runtime::EConvertError);
}

// Copied into a classic image list, the list gives its images, not the
// empty placeholders of its own store.
TEST_F(BarImageTest, AClassicListAssignedFromThisListGetsItsImages) {
    TBarXImageList source(nullptr);
    TDIB32 half(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) half.ScanLine(y)[x] = x < 8 ? kBlue : 0;
    source.Strip().AddFromDIB(&half, half.Bounds());
    TDIB32 red(16, 16);
    red.Fill(0xFFFF0000);
    source.Strip().AddFromDIB(&red, red.Bounds());
    runtime::TMemoryStream stream;
    source.SavePngStrip(stream);
    stream.Seek(0, runtime::soFromBeginning);
    TBarXImageList loaded(nullptr);
    loaded.LoadPngStrip(stream);

    gui::TImageList classic(nullptr);
    // AssignTo sets the classic list's size itself, so this width of 8 is replaced with 16.
    classic.SetWidth(8);
    classic.Assign(&loaded);
    EXPECT_EQ(classic.Width(), 16);
    EXPECT_EQ(classic.Height(), 16);
    ASSERT_EQ(classic.Count(), 2);
    gui::TBitmap image;
    classic.GetBitmap(0, image);
    EXPECT_EQ(Rgb(image.ScanLine(5)[2]), Rgb(kBlue));
    // Alpha survives the copy: x 2 is opaque and x 12 fully transparent.
    EXPECT_EQ(image.ScanLine(5)[2] >> 24, 0xFFu);
    EXPECT_EQ(image.ScanLine(5)[12] >> 24, 0u);
    classic.GetBitmap(1, image);
    EXPECT_EQ(Rgb(image.ScanLine(9)[9]), 0xFF0000u);

    // Anything that is not an image list is refused as before.
    TPNGBitmap picture;
    // The other direction: a picture given the list is still refused by its own Assign.
    EXPECT_THROW(picture.Assign(&loaded), runtime::EConvertError);
}

TEST_F(BarImageTest, TheBaseListsOverlaysDrawFromTheStrip) {
    TBarXImageList list(nullptr);
    runtime::TMemoryStream stream;
    WriteTwoImages(stream);
    list.LoadPngStrip(stream);
    // Base overlay 0 becomes strip overlay 1, showing image 1.
    list.Overlay(1, 0);  // the blue image is overlay 0

    gui::TBitmap target(16, 16);
    target.Canvas().Brush().SetColor(gui::clWhite);
    target.Canvas().FillRect({0, 0, 16, 16});
    list.Draw(target.Canvas(), 0, 0, 0, gui::dsNormal, true, 0);
    GdiFlush();
    // The opaque blue overlay covers the half red of image 0 entirely.
    EXPECT_EQ(Rgb(target.ScanLine(8)[8]), Rgb(kBlue));
}

TEST_F(BarImageTest, LayoutsKeepThePlaceAndTheStripUnlessTheAncestorHasThem) {
    TBarXImageList list(nullptr);
    runtime::TMemoryStream strip;
    WriteTwoImages(strip);
    list.LoadPngStrip(strip);
    // Left 5 goes in the low half and Top 7 in the high half.
    list.SetDesignInfo(5 | 7 << 16);
    EXPECT_EQ(TBarXImageList::StaticClassInfo().FindProperty("OnChange")->Name(), "Onchange");

    runtime::TMemoryStream stream;
    // With no ancestor, both halves are non-zero and the strip is non-empty, so all three
    // properties are written.
    runtime::WriteComponentToStream(stream, list);
    EXPECT_TRUE(Contains(stream, "Left"));
    EXPECT_TRUE(Contains(stream, "Top"));
    EXPECT_TRUE(Contains(stream, "PngDIB"));
    stream.Seek(0, runtime::soFromBeginning);
    TBarXImageList copy(nullptr);
    runtime::ReadComponentFromStream(stream, copy);
    EXPECT_EQ(copy.DesignInfo(), 5 | 7 << 16);
    EXPECT_TRUE(copy.Strip().SameContent(list.Strip()));

    // Against an ancestor with the same place and images nothing is written;
    // against one with other images only the strip is.
    struct TCase {
        int32_t ancestorInfo;
        bool sameImages;
        bool left, top, png;
    } cases[] = {
        {5 | 7 << 16, true, false, false, false},
        {5 | 7 << 16, false, false, false, true},
        {5, true, false, true, false},
        {7 << 16, true, true, false, false},
    };
    for (const TCase& c : cases) {
        TBarXImageList ancestor(nullptr);
        ancestor.SetDesignInfo(c.ancestorInfo);
        // Assign copies the strip, so SameContent holds; otherwise the ancestor's strip is empty,
        // it differs, and PngDIB is written.
        if (c.sameImages) ancestor.Assign(&list);
        runtime::TMemoryStream out;
        runtime::TWriter writer(out);
        writer.SetAncestor(&ancestor);
        writer.WriteProperties(list);
        EXPECT_EQ(Contains(out, "Left"), c.left) << c.ancestorInfo;
        EXPECT_EQ(Contains(out, "Top"), c.top) << c.ancestorInfo;
        EXPECT_EQ(Contains(out, "PngDIB"), c.png) << c.ancestorInfo;
    }
}

}  // namespace
}  // namespace toolbar
