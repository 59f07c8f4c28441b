// Cross-checks the GIF container with Debian's giflib: every frame of the
// corpus decodes to the pixels giflib reads, and so does a file giflib wrote.
#include <gtest/gtest.h>

#include "codecs/gif_lzw_test_support.h"
#include "controls/xc/gif_image.h"
#include "controls/xc/gif_image_test_support.h"
#include "tests/oracles/giflib_support.h"

namespace xc {
namespace {

// Decodes the frame through DecodedBitmap and unpacks its packed rows into one palette index per
// pixel, the form giflib's frames hold, so the two compare as plain vectors.
std::vector<uint8_t> Pixels(TGifFrame& frame) {
    const TDibBitmap& b = frame.DecodedBitmap();
    return codecs::testing::FromBuffer(b.Bits, b.Width, b.Height, b.BitCount);
}

// Each corpus file is loaded with the first frame decoded at once; the frame count, every frame's
// indices and its left offset must equal what giflib reads from the same bytes.
TEST(XcGifImageOracle, FramesDecodeAsGiflibReadsThem) {
    for (const auto& [name, file] : testing::Corpus()) {
        SCOPED_TRACE(name);
        const std::string bytes = testing::Build(file);
        auto theirs = oracles::GiflibRead(bytes);
        ASSERT_TRUE(theirs.has_value());
        TGifContainer ours;
        runtime::TStringStream in(bytes);
        ours.DecodeStream(int64_t(bytes.size()), in, true);
        ASSERT_EQ(ours.Frames().size(), theirs->frames.size());
        for (size_t i = 0; i < theirs->frames.size(); ++i) {
            EXPECT_EQ(Pixels(ours.Frame(int(i))), theirs->frames[i].pixels) << "frame " << i;
            EXPECT_EQ(ours.Frame(int(i)).Left, theirs->frames[i].left);
        }
    }
}

TEST(XcGifImageOracle, GiflibsFilesLoad) {
    oracles::GifFile file;
    file.width = 40;
    file.height = 30;
    // Sixteen grey entries, each index's three bytes equal to i * 16: 0, 16, ..., 240.
    for (int i = 0; i < 16; ++i)
        file.globalColours.insert(file.globalColours.end(), 3, uint8_t(i * 16));
    file.loopCount = 3;
    for (int f = 0; f < 3; ++f) {
        oracles::GifFrame frame{f * 5, f * 2,       20, 12, f == 1, testing::Pattern(20, 12, 4, f),
                                {},    std::nullopt};
        file.frames.push_back(frame);
    }
    // The bytes come from giflib's writer, so this checks that the container reads a file it did
    // not build, loop count 3 included.
    const std::string bytes = oracles::GiflibWrite(file);
    ASSERT_FALSE(bytes.empty());
    TGifContainer ours;
    runtime::TStringStream in(bytes);
    ours.DecodeStream(int64_t(bytes.size()), in, true);
    ASSERT_EQ(ours.Frames().size(), 3u);
    EXPECT_TRUE(ours.Loops);
    EXPECT_EQ(ours.Repeats, 3);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(Pixels(ours.Frame(f)), file.frames[size_t(f)].pixels);

    // What we write, giflib reads back to the same pixels.
    runtime::TStringStream out;
    // No size prefix, so the stream holds only the GIF that giflib parses back.
    ours.EncodeStream(out, false);
    auto back = oracles::GiflibRead(out.DataString());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->frames.size(), 3u);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(back->frames[size_t(f)].pixels, file.frames[size_t(f)].pixels);
}

}  // namespace
}  // namespace xc
