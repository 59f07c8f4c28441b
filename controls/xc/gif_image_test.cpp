/*
 * Tests the GIF container by loading and saving through string streams, with files the support
 * header builds byte by byte, so each test knows the exact bytes it expects. They cover corpus
 * round trips, loop blocks and comments, control blocks owned by other extensions, cut or short
 * input, header errors, bitmaps encoded from scratch, transparency kept by index, frames moved
 * between images, long delays and shared data.
 */
#include "controls/xc/gif_image.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codecs/allocation_cap_test_support.h"
#include "codecs/gif_lzw_test_support.h"
#include "controls/xc/gif_image_test_support.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"

namespace xc {
namespace {

using testing::TCorpusFile;
using testing::TCorpusFrame;

// The whole string is the GIF, so size is its length; decodeFirst defaults to true, so the first
// frame's bitmap is built during the load.
void Load(TGifContainer& image, const std::string& bytes, bool decodeFirst = true) {
    runtime::TStringStream in(bytes);
    image.DecodeStream(int64_t(bytes.size()), in, decodeFirst);
}

std::string Save(TGifContainer& image) {
    runtime::TStringStream out;
    image.EncodeStream(out, false);
    return out.DataString();
}

// Unpacks the decoded 1, 4 or 8 bit rows into one index per pixel, the form the corpus
// descriptions use.
std::vector<uint8_t> FramePixels(TGifFrame& frame) {
    const TDibBitmap& b = frame.DecodedBitmap();
    return codecs::testing::FromBuffer(b.Bits, b.Width, b.Height, b.BitCount);
}

TEST(XcGifImage, CorpusLoadsAndSavesByteForByte) {
    for (const auto& [name, file] : testing::Corpus()) {
        SCOPED_TRACE(name);
        const std::string bytes = testing::Build(file);
        TGifContainer image;
        Load(image, bytes);
        ASSERT_EQ(image.Frames().size(), file.Frames.size());
        EXPECT_FALSE(image.IsDamaged);
        for (size_t i = 0; i < file.Frames.size(); ++i) {
            TGifFrame& frame = image.Frame(int(i));
            const TCorpusFrame& want = file.Frames[i];
            EXPECT_EQ(FramePixels(frame), want.Pixels) << "frame " << i;
            EXPECT_EQ(frame.IsInterlaced, want.Interlaced);
            EXPECT_EQ(frame.HasLocalColors, want.LocalBits > 0);
            // Corpus delays are hundredths and frames keep milliseconds: Delay 5 gives 50, and -1,
            // a frame with no control block, clamps to 0.
            EXPECT_EQ(frame.DelayTime, uint32_t(std::max(want.Delay, 0)) * 10);
            EXPECT_EQ(frame.TransparentIndex, want.Transparent);
            EXPECT_EQ(frame.Left, want.Left);
        }
        // Equal bytes after saving show the LZW data, tables and extensions are written back
        // exactly as read.
        EXPECT_EQ(Save(image), bytes);
    }
}

TEST(XcGifImage, LoopsCommentsAndPrivateExtensions) {
    TCorpusFile file = testing::Corpus().at("animated");
    // A stored count of 65535 is expected to load as Repeats 30000, while 7 under the ANIMEXTS1.0
    // id stays 7.
    file.LoopCount = 65535;
    TGifContainer image;
    Load(image, testing::Build(file));
    EXPECT_TRUE(image.Loops);
    EXPECT_EQ(image.Repeats, 30000);

    file.LoopCount = 7;
    file.AnimExts = true;
    Load(image, testing::Build(file));
    EXPECT_TRUE(image.Loops);
    EXPECT_EQ(image.Repeats, 7);

    // Two comments before the trailer become the image's, joined by a line.
    TCorpusFile commented = testing::Corpus().at("single");
    // The first comment has one sub-block and the second has two; each sub-block becomes a line,
    // and a line of two CRLF pairs separates the comments.
    commented.TrailingComments = {{"first"}, {"second", "part"}};
    Load(image, testing::Build(commented));
    EXPECT_EQ(image.Data().CommentLines,
              (std::vector<std::string>{"first", "\r\n\r\n", "second", "part"}));

    // A private extension is passed over: the file loads, the frame keeps
    // only its graphic control block.
    TCorpusFile privateExt = testing::Corpus().at("single");
    // Build writes this unknown extension before the first frame; the frame's single extension is
    // then the one built from its own delay and transparency.
    privateExt.PrivateExtension = true;
    Load(image, testing::Build(privateExt));
    ASSERT_EQ(image.Frames().size(), 1u);
    ASSERT_EQ(image.Frame(0).Extensions().size(), 1u);
    EXPECT_EQ(image.Frame(0).Extensions()[0]->Kind, ekGraphicControl);
    EXPECT_EQ(FramePixels(image.Frame(0)), privateExt.Frames[0].Pixels);
}

// The file's control block (delay 77, transparency flag set) precedes a plain text extension, and
// Build writes none for the frame itself; delay 0 and index -1 show the block was not carried over
// to the image.
TEST(XcGifImage, GraphicControlBeforePlainTextDoesNotReachTheFrame) {
    TCorpusFile file = testing::Corpus().at("single");
    file.Frames[0].Delay = 0;
    file.Frames[0].Transparent = -1;
    file.ControlBeforePlainText = true;
    TGifContainer image;
    Load(image, testing::Build(file));
    ASSERT_EQ(image.Frames().size(), 1u);
    EXPECT_EQ(image.Frame(0).DelayTime, 0u);
    EXPECT_EQ(image.Frame(0).TransparentIndex, -1);
}

TEST(XcGifImage, DamagedDataByTolerance) {
    const TCorpusFile file = testing::Corpus().at("single");
    std::string bytes = testing::Build(file);

    // The last frame without the 0 terminator and trailer: loads, not damaged.
    std::string unterminated = bytes.substr(0, bytes.size() - 2);
    TGifContainer image;
    Load(image, unterminated);
    ASSERT_EQ(image.Frames().size(), 1u);
    EXPECT_FALSE(image.Frame(0).IsDamaged);
    EXPECT_EQ(FramePixels(image.Frame(0)), file.Frames[0].Pixels);

    // A sub-block claiming more than remains: damaged, never read past.
    std::string cut = bytes.substr(0, bytes.size() - 12);
    Load(image, cut);
    ASSERT_EQ(image.Frames().size(), 1u);
    EXPECT_TRUE(image.Frame(0).IsDamaged);
    EXPECT_TRUE(image.IsDamaged);

    // With tolerance off, the same cut raises EReadError; DecodeTolerant is global, so it is set
    // back to true for the tests that follow.
    DecodeTolerant = false;
    EXPECT_THROW(Load(image, cut), runtime::EReadError);
    DecodeTolerant = true;

    // Fewer bytes than the size asked for.
    runtime::TStringStream shortStream(bytes);
    EXPECT_THROW(image.DecodeStream(int64_t(bytes.size()) + 5, shortStream, true),
                 runtime::EReadError);

    // A size in front (clipboard, form data) claiming far more than the
    // stream holds costs no more memory than what the stream holds.
    for (int64_t claim : {int64_t{0xFFFFFFFF}, int64_t{64} << 20}) {
        // Fourteen bytes: the 6-byte signature, the 7-byte screen descriptor and one byte of the
        // global table; the cap of 1 << 20 bytes lies below both claims.
        runtime::TStringStream claimed(bytes.substr(0, 14));
        codecs::testing::TAllocationCap cap(1 << 20);
        EXPECT_THROW(image.DecodeStream(claim, claimed, false), runtime::EReadError) << claim;
    }
}

TEST(XcGifImage, HeaderAndSizeErrors) {
    struct Case {
        std::string bytes;
        const char* error;
    };
    // A wrong version, a wrong signature and a header cut to two bytes all raise the same
    // SGifUnknownVersion message.
    const Case cases[] = {
        {"GIF88a\x01\x00\x01\x00\x00\x00\x00;", SGifUnknownVersion},
        {"PNG89a", SGifUnknownVersion},
        {"GI", SGifUnknownVersion},
    };
    for (const Case& c : cases) {
        TGifContainer image;
        try {
            Load(image, c.bytes);
            ADD_FAILURE() << c.bytes;
        } catch (const runtime::EInvalidGraphicOperation& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    TGifContainer lower;
    std::string bytes = testing::Build(testing::Corpus().at("single"));
    // Signature and version in other letter case are still read, as version 2 (89a).
    bytes.replace(0, 6, "gif89A");
    Load(lower, bytes);
    EXPECT_EQ(lower.GifVersion, 2);

    // With no frames, encoding raises SGifNoData, while decoding zero bytes is no error and leaves
    // the image empty with width 0.
    TGifContainer empty;
    runtime::TStringStream out;
    try {
        empty.EncodeStream(out, false);
        ADD_FAILURE();
    } catch (const runtime::EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), SGifNoData);
    }
    runtime::TStringStream none("");
    empty.DecodeStream(0, none, true);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Width(), 0);
}

// Each pixel of the 10x6 bitmap has its own colour, 60 in all, so no reduction is needed and the
// colours decode exactly; rows are blue, green, red, so p[0] is checked against Blue.
TEST(XcGifImage, BitmapsAreReducedAndEncoded) {
    TDibBitmap rgb(10, 6, 24);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            uint8_t* p = rgb.Row(y) + 3 * x;
            p[0] = uint8_t(x * 20);
            p[1] = uint8_t(y * 40);
            p[2] = uint8_t((x + y) * 10);
        }
    TGifContainer image;
    EXPECT_EQ(image.AddFrame(rgb), 0);
    const std::string once = Save(image);
    EXPECT_EQ(once.substr(0, 6), "GIF87a");
    // Byte 10 is the screen's packed field after the signature and the two 16-bit sizes: 0x80
    // marks a global table, and low bits 7 give 2^(7+1) = 256 entries.
    EXPECT_EQ(uint8_t(once[10]) & 0x87, 0x87) << "a global table of 256 entries";
    EXPECT_EQ(image.Data().GlobalColors.Count, 256);
    EXPECT_EQ(once.find('!'), std::string::npos) << "no extensions";

    TGifContainer back;
    Load(back, once);
    const TDibBitmap& decoded = back.Frame(0).DecodedBitmap();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const TRGBQuad c = decoded.PixelColor(x, y);
            const uint8_t* p = rgb.Row(y) + 3 * x;
            EXPECT_EQ(c.Blue, p[0]);
            EXPECT_EQ(c.Green, p[1]);
            EXPECT_EQ(c.Red, p[2]);
        }

    image.AddFrame(rgb);
    EXPECT_EQ(Save(image).substr(0, 6), "GIF89a") << "two frames";
}

TEST(XcGifImage, TransparencyStaysWithItsIndex) {
    // The palette holds the transparent colour twice: only the index read
    // is left out, and saving writes that index back.
    TCorpusFile file = testing::Corpus().at("duplicates");
    // Entry 3 repeats entry 1 and the transparent index is 3, so TransparentKey equals entry 1's
    // colour, yet saving must write index 3 again.
    TGifContainer image;
    Load(image, testing::Build(file));
    TGifFrame& frame = image.Frame(0);
    EXPECT_EQ(frame.TransparentIndex, 3);
    EXPECT_EQ(frame.TransparentKey(), frame.Data().ImageColors.ColorValue(1));
    EXPECT_EQ(Save(image), testing::Build(file));
}

TEST(XcGifImage, APicturesKeyBecomesItsIndexWhenEncoded) {
    // Four colours, magenta in the middle column.
    TDibBitmap rgb(6, 4, 24);
    // Columns 2 and 3 hold blue 255, green 0, red 255; as a value with red in the low byte that is
    // 0xFF00FF, the first key tried.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t* p = rgb.Row(y) + 3 * x;
            const bool key = x == 2 || x == 3;
            p[0] = key ? 255 : uint8_t(40 * y);
            p[1] = key ? 0 : 100;
            p[2] = key ? 255 : uint8_t(x < 2 ? 10 : 200);
        }
    struct Case {
        uint32_t key;
        bool transparent;
    };
    // 0xFF00FF is in the bitmap and becomes an index; no pixel is 0x00FF00, so encoding finds no
    // index for it; kGifNoColor asks for none.
    for (const Case c : {Case{0xFF00FF, true}, Case{0x00FF00, false}, Case{kGifNoColor, false}}) {
        SCOPED_TRACE(c.key);
        TGifContainer image;
        image.AddFrame(rgb, c.key);
        EXPECT_EQ(image.Frame(0).TransparentKey(), c.key) << "before encoding";
        TGifContainer back;
        Load(back, Save(image));
        TGifFrame& frame = back.Frame(0);
        ASSERT_EQ(frame.TransparentIndex >= 0, c.transparent);
        if (!c.transparent) continue;
        EXPECT_EQ(frame.TransparentKey(), 0xFF00FFu);
        const TDibBitmap& decoded = frame.DecodedBitmap();
        // Reading Row(y)[x] as one index per byte relies on the decoded bitmap being 8 bits per
        // pixel here.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(decoded.Row(y)[x] == frame.TransparentIndex, x == 2 || x == 3)
                    << x << "," << y;
    }
}

TEST(XcGifImage, FramesJoinOtherImages) {
    TGifContainer source;
    Load(source, testing::Build(testing::Corpus().at("animated")));
    TGifFrame& second = source.Frame(1);

    // Appended: the same data, current, the screen grown over it.
    TGifContainer joined;
    Load(joined, testing::Build(testing::Corpus().at("single")));
    // The second frame is 30x20 at (5, 7), so the 20x15 screen grows to 5 + 30 = 35 by 7 + 20 =
    // 27, and the new frame holds the same TGifItem.
    EXPECT_EQ(joined.AddFrame(second), 1);
    EXPECT_EQ(joined.CurrentFrame, 1);
    EXPECT_EQ(&joined.Frame(1).Data(), &second.Data());
    EXPECT_TRUE(joined.Frame(1).HasLocalColors) << "another image's colours";
    EXPECT_EQ(joined.LogicalWidth, 35);
    EXPECT_EQ(joined.LogicalHeight, 27);

    // The image becomes the frame with its owner's screen colours, also
    // when the frame is its own.
    for (TGifContainer* from : {&source, &joined}) {
        // The first pass gives a fresh 87a image the source's frame; the second gives joined its
        // own frame 1, replacing the frames that include it.
        TGifContainer image;
        Load(image, testing::Build(testing::Corpus().at("plain87")));
        TGifContainer& target = from == &source ? image : joined;
        TGifFrame& frame = from == &source ? second : joined.Frame(1);
        // These are copied out first because AssignFrame replaces the target's frames, in the
        // second pass those of the frame's own image.
        const std::string lzw = frame.Data().LzwData;
        const TGifData screen = frame.OwnerImage().Data();
        const std::vector<uint8_t> pixels = FramePixels(frame);
        target.AssignFrame(frame);
        ASSERT_EQ(target.Frames().size(), 1u);
        EXPECT_EQ(target.CurrentFrame, 0);
        EXPECT_EQ(target.Frame(0).Data().LzwData, lzw);
        EXPECT_EQ(target.Data().GlobalColors.Count, screen.GlobalColors.Count);
        EXPECT_EQ(target.Data().GlobalColors.Colors, screen.GlobalColors.Colors);
        EXPECT_EQ(target.Frame(0).TransparentIndex, 6);
        TGifContainer back;
        Load(back, Save(target));
        EXPECT_EQ(FramePixels(back.Frame(0)), pixels);
    }
}

TEST(XcGifImage, LongDelaysKeepTheirValue) {
    TCorpusFile file = testing::Corpus().at("single");
    file.Frames[0].Delay = 65000;  // 650 seconds
    TGifContainer image;
    Load(image, testing::Build(file));
    // 65000 hundredths is 650000 ms, more than 16 bits hold, and saving gives back the stored
    // 65000.
    EXPECT_EQ(image.Frame(0).DelayTime, 650000u);
    EXPECT_EQ(Save(image), testing::Build(file));
}

TEST(XcGifImage, CopiesShareTheirData) {
    TGifContainer image;
    Load(image, testing::Build(testing::Corpus().at("animated")));
    TGifContainer copy;
    // Assign shares the data; the first MutableData call on the copy then copies them, leaving the
    // original's AspectByte at 0.
    copy.Assign(image);
    EXPECT_TRUE(copy.SameData(image));
    ASSERT_EQ(copy.Frames().size(), image.Frames().size());
    EXPECT_EQ(&copy.Frame(1).Data(), &image.Frame(1).Data());
    EXPECT_EQ(Save(copy), Save(image));
    copy.MutableData().AspectByte = 49;
    EXPECT_FALSE(copy.SameData(image));
    EXPECT_EQ(image.Data().AspectByte, 0);
}

TEST(XcGifImage, RepeatBlocks) {
    auto block = [](std::string id, std::string sub) {
        TExtension e;
        e.Kind = ekApplication;
        const std::string header = char(id.size()) + id;
        e.HeaderBytes.assign(header.begin(), header.end());
        if (!sub.empty()) e.SubBlocks.push_back(sub);
        return e;
    };
    // Only these ids with a sub-block of at least three bytes starting with 1 count; a first byte
    // of 2, two bytes, no sub-block or another id gives false.
    EXPECT_TRUE(block("NETSCAPE2.0", std::string("\x01\x05\x00", 3)).IsRepeatBlock());
    EXPECT_TRUE(block("ANIMEXTS1.0", std::string("\x01\x05\x00", 3)).IsRepeatBlock());
    EXPECT_FALSE(block("NETSCAPE2.0", std::string("\x02\x05\x00", 3)).IsRepeatBlock());
    EXPECT_FALSE(block("NETSCAPE2.0", std::string("\x01\x05", 2)).IsRepeatBlock());
    EXPECT_FALSE(block("NETSCAPE2.0", "").IsRepeatBlock());
    EXPECT_FALSE(block("XMP DataXMP", std::string("\x01\x05\x00", 3)).IsRepeatBlock());
}

}  // namespace
}  // namespace xc
