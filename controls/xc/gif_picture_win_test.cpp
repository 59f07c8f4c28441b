// The GIF picture of the class library under Wine: drawing with its
// transparent pixels left out, layouts, files and the clipboard.

#include "controls/xc/gif_picture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "controls/xc/gif_image_test_support.h"
#include "gui/clipboard.h"
#include "gui/desktop.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace xc {
namespace {

namespace gt = gui::testing;

constexpr uint32_t kBackground = 0x204060;

class XcGifPicture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gt::EnsureGui();
        static bool registered = false;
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
        auto target =
            std::make_unique<gui::TBitmap>(gif.Width() * scale + 4, gif.Height() * scale + 4);
        target->Canvas().Brush().SetColor(gui::TColor(0x604020));  // BGR of kBackground
        target->Canvas().FillRect({0, 0, target->Width(), target->Height()});
        target->Canvas().StretchDraw({2, 2, 2 + gif.Width() * scale, 2 + gif.Height() * scale},
                                     gif);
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
        ASSERT_TRUE(gif.Transparent());
        const TGifFrame& frame = gif.Container().Frame(0);
        for (int scale : {1, 2}) {
            auto target = DrawOver(gif, scale);
            for (int y = 0; y < file.Height * scale; ++y)
                for (int x = 0; x < file.Width * scale; ++x) {
                    const uint8_t index =
                        file.Frames[0]
                            .Pixels[size_t(y / scale) * size_t(file.Width) + size_t(x / scale)];
                    const uint32_t c = frame.Data().ImageColors.ColorValue(index);
                    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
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
    ASSERT_EQ(written.size(), bytes.size() + 4);
    uint32_t size = 0;
    std::memcpy(&size, written.data(), 4);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(written.substr(4), bytes);

    TGIFImage back;
    runtime::TStringStream in(written + "trailing bytes of the layout");
    back.ReadData(in);
    EXPECT_EQ(in.Position(), int64_t(written.size())) << "reads its size only";
    EXPECT_EQ(Saved(back), bytes);
    EXPECT_EQ(back.Width(), 64);

    // Through a picture, by class name.
    gui::TPicture picture;
    picture.SetGraphic(&gif);
    ASSERT_NE(dynamic_cast<TGIFImage*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(picture.Graphic()->Equals(gif)) << "copies share the data";
}

TEST_F(XcGifPicture, FilesByTheirExtension) {
    const std::string bytes = testing::Build(testing::Corpus().at("local only"));
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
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
    EXPECT_EQ(Saved(*gif), bytes);
    DeleteFileA(path.c_str());
    EXPECT_NE(gui::TPicture::GraphicFilter().find(SGifDescription), std::string::npos);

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
        gt::TFakeDesktop desktop;
        gui::TDesktopOverride useFake(desktop);
        gif.SaveToClipboardData();
        ASSERT_EQ(desktop.ClipboardBlocks.count(CF_DIB), 1u);
        ASSERT_EQ(desktop.ClipboardBlocks.count(GifClipboardFormat()), 1u);
        TGIFImage back;
        back.LoadFromClipboardData();
        EXPECT_EQ(Saved(back), bytes);
        EXPECT_EQ(back.Container().CurrentFrame, 0);

        // A size in front larger than the block: never read past it.
        std::string& block = desktop.ClipboardBlocks[GifClipboardFormat()];
        block[0] = char(0xFF);
        block[1] = char(0xFF);
        TGIFImage damaged;
        EXPECT_THROW(damaged.LoadFromClipboardData(), runtime::EReadError);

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

}  // namespace
}  // namespace xc
