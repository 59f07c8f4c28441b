// The GIF picture of the class library under Wine: drawing with its
// transparent pixels left out, layouts, files and the clipboard.

#include "controls/xc/gif_picture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "codecs/allocation_cap_test_support.h"
#include "controls/xc/gif_image_test_support.h"
#include "controls/xc/icon_clipboard.h"
#include "gui/clipboard.h"
#include "gui/desktop.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace xc {
namespace {

namespace gt = gui::testing;

// The background as 0xRRGGBB, the form PixelAt reports; the brush below takes it in TColor order.
constexpr uint32_t kBackground = 0x204060;

class XcGifPicture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gt::EnsureGui();
        static bool registered = false;
        // The static flag limits RegisterGifPicture to a single call, even if this setup runs
        // again.
        if (!registered) RegisterGifPicture();
        registered = true;
    }
    static void Load(TGIFImage& gif, const std::string& bytes) {
        runtime::TStringStream in(bytes);
        gif.LoadFromStream(in);
    }
    static std::string Saved(TGIFImage& gif) {
        runtime::TStringStream out;
        gif.SaveToStream(out);
        return out.DataString();
    }
    // The picture drawn at (2, 2) over the background, `scale` times larger.
    static std::unique_ptr<gui::TBitmap> DrawOver(TGIFImage& gif, int scale) {
        // Four pixels extra in each direction leave a 2-pixel border of background around the
        // drawn picture.
        auto target =
            std::make_unique<gui::TBitmap>(gif.Width() * scale + 4, gif.Height() * scale + 4);
        target->Canvas().Brush().SetColor(gui::TColor(0x604020));  // BGR of kBackground
        target->Canvas().FillRect({0, 0, target->Width(), target->Height()});
        // The rectangle is the image scaled, so at scale 2 every pixel is doubled both ways.
        target->Canvas().StretchDraw({2, 2, 2 + gif.Width() * scale, 2 + gif.Height() * scale},
                                     gif);
        // Flushes batched GDI drawing before the pixels are read.
        GdiFlush();
        return target;
    }
};

TEST_F(XcGifPicture, TransparentPixelsShowTheBackground) {
    for (const char* name : {"single", "duplicates"}) {
        SCOPED_TRACE(name);
        const testing::TCorpusFile& file = testing::Corpus().at(name);
        TGIFImage gif;
        Load(gif, testing::Build(file));
        // Each corpus file must load as transparent before its pixels are checked.
        ASSERT_TRUE(gif.Transparent());
        const TGifFrame& frame = gif.Container().Frame(0);
        for (int scale : {1, 2}) {
            auto target = DrawOver(gif, scale);
            for (int y = 0; y < file.Height * scale; ++y)
                for (int x = 0; x < file.Width * scale; ++x) {
                    // Each source pixel covers scale x scale target pixels: at scale 2, target (5,
                    // 3) reads source (2, 1).
                    const uint8_t index =
                        file.Frames[0]
                            .Pixels[size_t(y / scale) * size_t(file.Width) + size_t(x / scale)];
                    const uint32_t c = frame.Data().ImageColors.ColorValue(index);
                    // Table colours are in TColor order; swapping red and blue gives PixelAt's
                    // order, so 0x0000FF becomes 0xFF0000.
                    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                    // Pixels with the transparent index must show the background, and all others
                    // their palette colour.
                    const uint32_t want =
                        int(index) == file.Frames[0].Transparent ? kBackground : rgb;
                    ASSERT_EQ(gt::PixelAt(*target, x + 2, y + 2), want)
                        << x << "," << y << " index " << int(index) << " scale " << scale;
                }
        }
    }
    // Without the transparency property every pixel is drawn.
    TGIFImage opaque;
    Load(opaque, testing::Build(testing::Corpus().at("single")));
    // Turning the property off overrides the frames' keys.
    opaque.SetTransparent(false);
    EXPECT_FALSE(opaque.Transparent());
}

TEST_F(XcGifPicture, LayoutsHoldTheSizeThenTheFile) {
    const std::string bytes = testing::Build(testing::Corpus().at("animated"));
    TGIFImage gif;
    Load(gif, bytes);
    runtime::TStringStream data;
    gif.WriteData(data);
    const std::string written = data.DataString();
    // Layout data is the file plus a 4-byte size.
    ASSERT_EQ(written.size(), bytes.size() + 4);
    uint32_t size = 0;
    // The size is read in host byte order, the same way ReadData reads it.
    std::memcpy(&size, written.data(), 4);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(written.substr(4), bytes);

    TGIFImage back;
    // Extra bytes after the image check that ReadData stops at the stated size.
    runtime::TStringStream in(written + "trailing bytes of the layout");
    back.ReadData(in);
    EXPECT_EQ(in.Position(), int64_t(written.size())) << "reads its size only";
    EXPECT_EQ(Saved(back), bytes);
    EXPECT_EQ(back.Width(), 64);

    // Through a picture, by class name.
    gui::TPicture picture;
    picture.SetGraphic(&gif);
    // The picture's own graphic must be a TGIFImage that shares gif's data.
    ASSERT_NE(dynamic_cast<TGIFImage*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(picture.Graphic()->Equals(gif)) << "copies share the data";
}

TEST_F(XcGifPicture, FilesByTheirExtension) {
    const std::string bytes = testing::Build(testing::Corpus().at("local only"));
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The .gif extension is what makes TPicture choose the class when the file is loaded.
    const std::string path = std::string(folder) + "xc_gif_picture_test.gif";
    {
        runtime::TStringStream s(bytes);
        runtime::TMemoryStream m;
        m.LoadFromStream(s);
        m.SaveToFile(path);
    }
    gui::TPicture picture;
    picture.LoadFromFile(runtime::AnsiToWide(path));
    auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->Width(), 33);
    // Saving writes back exactly the bytes that were loaded.
    EXPECT_EQ(Saved(*gif), bytes);
    DeleteFileA(path.c_str());
    // Registration also puts the format's description into TPicture's file filter.
    EXPECT_NE(gui::TPicture::GraphicFilter().find(SGifDescription), std::string::npos);

    // Setting a size must throw with the resize message; reaching ADD_FAILURE means nothing was
    // thrown.
    try {
        gif->SetWidth(10);
        ADD_FAILURE();
    } catch (const runtime::EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), SGifCannotResize);
    }
}

TEST_F(XcGifPicture, ThroughTheClipboardAndBack) {
    const std::string bytes = testing::Build(testing::Corpus().at("animated"));
    TGIFImage gif;
    Load(gif, bytes);
    {
        // Until the end of this scope, the fake desktop records clipboard blocks instead of the
        // system clipboard taking them.
        gt::TFakeDesktop desktop;
        gui::TDesktopOverride useFake(desktop);
        gif.SaveToClipboardData();
        // Saving puts on both the first frame's DIB and the GIF block.
        ASSERT_EQ(desktop.ClipboardBlocks.count(CF_DIB), 1u);
        ASSERT_EQ(desktop.ClipboardBlocks.count(GifClipboardFormat()), 1u);
        TGIFImage back;
        back.LoadFromClipboardData();
        EXPECT_EQ(Saved(back), bytes);
        // An image loaded from the clipboard starts at frame 0.
        EXPECT_EQ(back.Container().CurrentFrame, 0);

        // A size in front larger than the block: never read past it, nor
        // take memory for more than the block holds.
        std::string& block = desktop.ClipboardBlocks[GifClipboardFormat()];
        const std::string whole = block;
        // Overwriting the low 2 bytes, or all 4, of the little-endian size with 0xFF makes the
        // block claim far more than it holds.
        for (size_t claimBytes : {2u, 4u}) {
            block = whole;
            for (size_t i = 0; i < claimBytes; ++i) block[i] = char(0xFF);
            // Allocations are capped at 16 MiB while the damaged block is read.
            codecs::testing::TAllocationCap cap(16 << 20);
            TGIFImage damaged;
            EXPECT_THROW(damaged.LoadFromClipboardData(), runtime::EReadError) << claimBytes;
        }

        // Only a bitmap: it becomes the one frame.
        desktop.ClipboardBlocks.erase(GifClipboardFormat());
        TGIFImage fromBitmap;
        fromBitmap.LoadFromClipboardData();
        EXPECT_EQ(fromBitmap.Width(), 64);
        EXPECT_EQ(fromBitmap.Height(), 48);
    }
    // The system's clipboard, for real.
    gif.SaveToClipboardData();
    TGIFImage real;
    real.LoadFromClipboardData();
    EXPECT_EQ(Saved(real), bytes);
}

// A w x h icon: red where x < w / 2, transparent elsewhere.
HICON HalfIcon(int w, int h) {
    gui::TBitmap colour(w, h);
    // Monochrome mask rows are padded to 16-bit words: (w + 15) / 16 * 2 bytes, which is 2 for
    // both w = 16 and w = 8.
    std::vector<uint8_t> mask(size_t((w + 15) / 16 * 2) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        // Colour pixels are 0xAARRGGBB: opaque red on the left half and zero on the right.
        for (int x = 0; x < w; ++x) colour.ScanLine(y)[x] = x < w / 2 ? 0xFFFF0000u : 0;
        for (int x = w / 2; x < w; ++x)
            mask[size_t(y) * size_t((w + 15) / 16 * 2) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    gui::TBitmapHandle maskBits(CreateBitmap(w, h, 1, 1, mask.data()));
    // TRUE in ICONINFO makes an icon rather than a cursor.
    ICONINFO info{TRUE, 0, 0, maskBits.Get(), colour.Handle()};
    return CreateIconIndirect(&info);
}

TEST_F(XcGifPicture, PicturesComeOffTheClipboardByTheirRegisteredFormats) {
    // Formats registered by RegisterGifPicture are supported; the standard text format, registered
    // by nobody, is not.
    EXPECT_TRUE(gui::TPicture::SupportsClipboardFormat(GifClipboardFormat()));
    EXPECT_TRUE(gui::TPicture::SupportsClipboardFormat(IconClipboardFormat()));
    EXPECT_FALSE(gui::TPicture::SupportsClipboardFormat(CF_TEXT));
    gt::TFakeDesktop desktop;
    gui::TDesktopOverride useFake(desktop);

    // An icon goes on as its file and comes back as an icon.
    gui::TPicture icon;
    icon.Icon().SetHandle(HalfIcon(16, 16));
    // The icon is saved in the icon format registered alongside the GIF one.
    icon.SaveToClipboardFormat();
    ASSERT_EQ(desktop.ClipboardBlocks.count(IconClipboardFormat()), 1u);
    gui::TPicture back;
    back.LoadFromClipboardFormat(IconClipboardFormat());
    ASSERT_NE(dynamic_cast<gui::TIcon*>(back.Graphic()), nullptr);
    EXPECT_EQ(back.Width(), 16);
    gui::TBitmap drawn(16, 16);
    drawn.Canvas().Brush().SetColor(gui::TColor(0x604020));
    drawn.Canvas().FillRect({0, 0, 16, 16});
    drawn.Canvas().Draw(0, 0, *back.Graphic());
    GdiFlush();
    // x = 3 lies in the red half of a 16-wide icon, and x = 12 in its transparent half.
    EXPECT_EQ(gt::PixelAt(drawn, 3, 8), 0xFF0000u);
    EXPECT_EQ(gt::PixelAt(drawn, 12, 8), kBackground) << "its transparent half";

    // A GIF's block is its layout data; one that claims more than it holds
    // is never read past.
    const std::string bytes = testing::Build(testing::Corpus().at("animated"));
    TGIFImage gif;
    Load(gif, bytes);
    gui::TPicture gifPicture;
    gifPicture.SetGraphic(&gif);
    gifPicture.SaveToClipboardFormat();
    back.LoadFromClipboardFormat(GifClipboardFormat());
    auto* read = dynamic_cast<TGIFImage*>(back.Graphic());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Saved(*read), bytes);
    desktop.ClipboardBlocks[GifClipboardFormat()][1] = char(0x7F);
    EXPECT_THROW(back.LoadFromClipboardFormat(GifClipboardFormat()), runtime::EReadError);

    // Nothing of a registered format, or a format nobody registered.
    desktop.ClipboardBlocks.clear();
    // With an empty clipboard, loading fails for a registered format just as for an unregistered
    // one.
    for (UINT format : {IconClipboardFormat(), UINT(CF_TEXT)})
        EXPECT_THROW(back.LoadFromClipboardFormat(format), gui::EInvalidGraphic);
    gui::TPicture bitmap;
    bitmap.Bitmap().SetSize(2, 2);
    EXPECT_THROW(bitmap.SaveToClipboardFormat(), gui::EInvalidGraphic);
}

TEST_F(XcGifPicture, FramesOfOtherGraphicsKeepTheirTransparency) {
    // Two icons of different sizes, one after the other through the shared
    // draw bitmap: each frame its own size, its transparent half left out,
    // also once written and read back.
    TGIFImage gif;
    // A 16 x 16 icon and then an 8 x 24 one, so the shared draw bitmap must be resized between
    // frames.
    for (const auto& [w, h] : {std::pair{16, 16}, std::pair{8, 24}}) {
        gui::TIcon icon;
        icon.SetHandle(HalfIcon(w, h));
        const int index = gif.AddFrame(icon);
        // Adding a frame makes it current.
        EXPECT_EQ(gif.Container().CurrentFrame, index);
        TGIFImage saved;
        Load(saved, Saved(gif));
        // The reloaded copy is set to the same frame before it is drawn.
        saved.Container().CurrentFrame = index;
        for (TGIFImage* image : {&gif, &saved}) {
            SCOPED_TRACE(image == &gif ? "made" : "read back");
            ASSERT_EQ(image->Width(), w);
            ASSERT_EQ(image->Height(), h);
            auto target = DrawOver(*image, 1);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(gt::PixelAt(*target, x + 2, y + 2),
                              x < w / 2 ? 0xFF0000u : kBackground)
                        << w << "x" << h << " at " << x << "," << y;
        }
    }

    // A bitmap's transparent colour becomes the frame's.
    gui::TBitmap bitmap(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) bitmap.ScanLine(y)[x] = x == 1 ? 0xFF00FF00u : 0xFF0000FFu;
    bitmap.SetTransparentColor(gui::TColor(0x00FF00));
    bitmap.SetTransparent(true);
    TGIFImage fromBitmap;
    fromBitmap.Assign(&bitmap);
    EXPECT_EQ(fromBitmap.Container().Frame(0).TransparentKey(), 0x00FF00u);
    auto target = DrawOver(fromBitmap, 1);
    // Target (3, 2) is column 1 of the bitmap drawn at offset 2, the keyed green, so it shows
    // background; (2, 2) is column 0, blue.
    EXPECT_EQ(gt::PixelAt(*target, 3, 2), kBackground);
    EXPECT_EQ(gt::PixelAt(*target, 2, 2), 0x0000FFu);

    // Another GIF gives its current frame, sharing its data.
    TGIFImage animated;
    Load(animated, testing::Build(testing::Corpus().at("animated")));
    // Frame 1 is made current, so AddFrame takes that frame.
    animated.Container().CurrentFrame = 1;
    EXPECT_EQ(fromBitmap.AddFrame(animated), 1);
    // The same address shows that the new frame shares the other image's frame data.
    EXPECT_EQ(&fromBitmap.Container().Frame(1).Data(), &animated.Container().Frame(1).Data());
}

TEST_F(XcGifPicture, OtherGraphicsTakeTheCurrentFrame) {
    const testing::TCorpusFile& file = testing::Corpus().at("single");
    TGIFImage gif;
    Load(gif, testing::Build(file));
    gui::TBitmap bitmap;
    // Copying into a bitmap takes the current frame and marks the bitmap transparent.
    bitmap.Assign(&gif);
    ASSERT_EQ(bitmap.Width(), file.Width);
    ASSERT_EQ(bitmap.Height(), file.Height);
    ASSERT_TRUE(bitmap.Transparent());
    const TGifFrame& frame = gif.Container().Frame(0);
    for (int y = 0; y < file.Height; ++y)
        for (int x = 0; x < file.Width; ++x) {
            const uint8_t index = file.Frames[0].Pixels[size_t(y) * size_t(file.Width) + size_t(x)];
            const gui::TColor pixel = bitmap.PixelColor(x, y);
            // Pixels with the transparent index carry the key, which the bitmap reports as its
            // transparent colour; all others keep their palette colour.
            if (index == file.Frames[0].Transparent)
                ASSERT_EQ(pixel, bitmap.TransparentColor()) << x << "," << y;
            else
                ASSERT_EQ(uint32_t(pixel), frame.Data().ImageColors.ColorValue(index))
                    << x << "," << y;
        }

    // An image without frames empties the bitmap.
    TGIFImage empty;
    // A frameless image clears the bitmap.
    bitmap.Assign(&empty);
    EXPECT_TRUE(bitmap.Empty());
    // A frame of another image becomes the whole image.
    TGIFImage animated;
    Load(animated, testing::Build(testing::Corpus().at("animated")));
    // AssignFrame replaces all the frames with this one frame alone.
    gif.AssignFrame(animated.Container().Frame(1));
    EXPECT_EQ(gif.Width(), 30);
    EXPECT_EQ(gif.Container().Frames().size(), 1u);
}

}  // namespace
}  // namespace xc
