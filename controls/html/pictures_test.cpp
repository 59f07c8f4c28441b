/*
 * Tests picture loading, decoding and display adaptation: BMP files of each depth and compression,
 * refusal of damaged BMP, JPEG and GIF data, JPEG warnings, GIF timing on a fake clock, frame
 * composition and copies, GIF and PNG transparency probes, dithering to low-colour screens, and
 * sniffing and loading of files on disk. Test files are built in memory with Bmp, Le32 and the
 * testing helpers. The screen fixture changes the display depth and palette and sets them back to
 * 24 bits with no palette after each test. The file fixture writes into a fresh temporary
 * directory and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controls/html/dither.h"
#include "controls/html/gif_picture.h"
#include "controls/html/gif_test_support.h"
#include "controls/html/image_probes.h"
#include "controls/html/jpeg_picture.h"
#include "controls/html/jpeg_test_support.h"
#include "controls/html/picture_decoder.h"

namespace html {
namespace {

using testing::AnimatedGif;

// The low half goes first, so 0x00010002 becomes the bytes of Le16(2) followed by those of
// Le16(1), which is little-endian order.
std::string Le32(uint32_t v) {
    return testing::Le16(int(v & 0xFFFF)) + testing::Le16(int(v >> 16));
}

// A BMP file: a 40-byte header (52 with bit fields) and the palette,
// then `data` as the rows.
std::string Bmp(int32_t w, int32_t h, int bits, uint32_t compression, const std::string& palette,
                const std::string& data, const std::string& masks = "") {
    // The offset counts the 14-byte file header, the 40-byte info header, the masks and the
    // palette; with kPalette and no masks it is 14 + 40 + 16 = 70.
    const uint32_t offset = 14 + 40 + uint32_t(masks.size() + palette.size());
    // The file header holds the total size, the two reserved words as a single 32-bit zero, and
    // the offset of the rows.
    std::string s = "BM" + Le32(offset + uint32_t(data.size())) + Le32(0) + Le32(offset);
    // The info header's size field stays 40 even when masks follow; planes is 1.
    s += Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + testing::Le16(1) + testing::Le16(bits);
    s += Le32(compression) + Le32(uint32_t(data.size())) + Le32(0) + Le32(0);
    // The colours-used count is one per 4 palette bytes, so kPalette declares 4 entries.
    s += Le32(uint32_t(palette.size() / 4)) + Le32(0);
    // The order must match the offset: masks, then palette, then rows.
    return s + masks + palette + data;
}

// Palette entries are blue, green, red, 0.
const std::string kPalette(
    "\x00\x00\xFF\x00"
    "\x00\xFF\x00\x00"
    "\xFF\x00\x00\x00"
    "\xFF\xFF\xFF\x00",
    16);
// Pixels compare as 0x00RRGGBB.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// The current frame's pixels are copied into a vector, or an empty vector is returned when there
// are none, so comparing against {} also checks that no pixels were given.
std::vector<uint32_t> PixelsOf(const THtmlPicture& pic) {
    const TPictureFrame f = pic.FrameAt(pic.CurrentFrame());
    if (!f.Pixels) return {};
    return {f.Pixels, f.Pixels + size_t(f.Width) * size_t(f.Height)};
}

TEST(HtmlPictures, BmpFilesOfEveryDepth) {
    // Rows bottom up unless the height is negative; each padded to 4 bytes.
    const struct {
        const char* What;
        std::string File;
        std::vector<uint32_t> Pixels;  // top row first
    } rows[] = {
        {"24-bit",
         Bmp(2, 2, 24, 0, "",
             std::string("\x00\x00\xFF\x00\xFF\x00\0\0"
                         "\xFF\x00\x00\xFF\xFF\xFF\0\0",
                         16)),
         {kBlue, kWhite, kRed, kGreen}},
        {"24-bit top down",
         Bmp(2, -2, 24, 0, "",
             std::string("\x00\x00\xFF\x00\xFF\x00\0\0"
                         "\xFF\x00\x00\xFF\xFF\xFF\0\0",
                         16)),
         {kRed, kGreen, kBlue, kWhite}},
        {"8-bit", Bmp(2, 1, 8, 0, kPalette, std::string("\x01\x03\0\0", 4)), {kGreen, kWhite}},
        {"8-bit index beyond the palette",
         Bmp(2, 1, 8, 0, kPalette, std::string("\x09\x00\0\0", 4)),
         {0, kRed}},
        {"4-bit",
         Bmp(3, 1, 4, 0, kPalette, std::string("\x21\x30\0\0", 4)),
         {kBlue, kGreen, kWhite}},
        {"1-bit",
         Bmp(3, 1, 1, 0, kPalette.substr(0, 8), std::string("\xA0\0\0\0", 4)),
         {kGreen, kRed, kGreen}},
        {"16-bit 5-5-5", Bmp(2, 1, 16, 0, "", std::string("\x00\x7C\x1F\x00", 4)), {kRed, kBlue}},
        {"16-bit fields 5-6-5",
         Bmp(2, 1, 16, 3, "", std::string("\xE0\x07\x00\xF8", 4),
             Le32(0xF800) + Le32(0x07E0) + Le32(0x001F)),
         {kGreen, kRed}},
        {"32-bit", Bmp(1, 1, 32, 0, "", std::string("\x00\xFF\x00\x00", 4)), {kGreen}},
        // Runs: 2 x index 2, then absolute 1, 3, 0 (padded), end of line,
        // end of picture; the second row, above, stays at index 0.
        {"RLE8",
         Bmp(5, 2, 8, 1, kPalette,
             std::string("\x02\x02\x00\x03\x01\x03\x00\x00\x00\x00\x00\x01", 12)),
         {kRed, kRed, kRed, kRed, kRed, kBlue, kBlue, kGreen, kWhite, kRed}},
        {"RLE4",
         Bmp(3, 1, 4, 2, kPalette, std::string("\x03\x12\x00\x01", 4)),
         {kGreen, kBlue, kGreen}},
    };
    // Each file must load, and its pixels must match top row first.
    for (const auto& r : rows) {
        const auto pic = LoadBmp(r.File);
        ASSERT_NE(pic, nullptr) << r.What;
        EXPECT_EQ(PixelsOf(*pic), r.Pixels) << r.What;
    }
}

TEST(HtmlPictures, BmpFilesThatAreRefused) {
    // Eight zero bytes are one padded row of two 24-bit pixels (6 bytes plus 2 of padding).
    const std::string row(8, '\0');
    const struct {
        const char* What;
        std::string File;
    } rows[] = {
        {"no width", Bmp(0, 1, 24, 0, "", row)},
        {"no height", Bmp(1, 0, 24, 0, "", row)},
        // 65536 x 65536 is 0 in 32 bits: the budget is checked in 64.
        {"beyond the budget in 32 bits", Bmp(65536, 65536, 24, 0, "", row)},
        {"beyond the budget", Bmp(5000, 5000, 24, 0, "", row)},
        {"rows cut short", Bmp(4, 4, 24, 0, "", std::string(40, '\0'))},
        {"palette cut short", Bmp(1, 1, 8, 0, "", "").substr(0, 54) + std::string(2, '\0')},
        {"unknown depth", Bmp(1, 1, 7, 0, "", row)},
        {"RLE8 without its end", Bmp(4, 2, 8, 1, kPalette, std::string("\x02\x01", 2))},
        {"RLE on 24 bits", Bmp(1, 1, 24, 1, "", row)},
        {"header cut short", Bmp(1, 1, 24, 0, "", row).substr(0, 30)},
    };
    // Every row must be refused with a null result rather than an exception.
    for (const auto& r : rows) EXPECT_EQ(LoadBmp(r.File), nullptr) << r.What;
}

TEST(HtmlPictures, ImageStreamsTakeOnlyBmpAndJpeg) {
    // Two 24-bit pixels take 6 bytes plus 2 of padding, so 8 bytes form the single row.
    const std::string bmp = Bmp(2, 1, 24, 0, "", std::string(8, '\xFF'));
    uint8_t kind = 0;
    EXPECT_NE(LoadImageStream(bmp, kind), nullptr);
    // Nineteen bytes end partway into the info header.
    std::string nineteen = bmp.substr(0, 19);
    EXPECT_EQ(LoadImageStream(nineteen, kind), nullptr);
    // A GIF is refused by this loader even though it holds a valid picture.
    EXPECT_EQ(LoadImageStream(AnimatedGif(1, 4, 4, {}), kind), nullptr);

    // Kind 1 masks the lower-left pixel's colour: one colour, all masked.
    kind = 1;
    // kind is both input and output; 1 asks for a mask built from the lower-left colour.
    const auto masked = LoadImageStream(bmp, kind);
    ASSERT_NE(masked, nullptr);
    // Both pixels share that colour, so both mask entries are 1.
    EXPECT_EQ(masked->Mask, std::vector<uint8_t>(2, 1));
    // JPEG data has no such colour.
    kind = 1;
    EXPECT_NE(LoadImageStream(testing::MakeJpeg(8, 8), kind), nullptr);
    // JPEG data resets the kind to 0.
    EXPECT_EQ(kind, 0);

    // The decoder takes a GIF's first frame as a still, without its mask.
    TPictureDecoder decoder;
    const auto still = decoder.DecodeStill(AnimatedGif(3, 4, 2, {}));
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(still->IsGif());
    // Four by two gives 8 pixels, all 0 in the first frame.
    EXPECT_EQ(PixelsOf(*still), std::vector<uint32_t>(8, 0));
    // Text that is not a picture gives null, however long it is.
    EXPECT_EQ(decoder.DecodeStill("not a picture at all, long enough"), nullptr);
}

TEST(HtmlPictures, JpegFilesMadeHere) {
    const struct {
        const char* What;
        std::string File;
    } rows[] = {
        {"colour", testing::MakeJpeg(64, 32)},
        {"grey", testing::MakeJpeg(64, 32, true)},
        {"progressive", testing::MakeJpeg(64, 32, false, true)},
    };
    for (const auto& r : rows) {
        const auto pic = LoadJpeg(r.File);
        ASSERT_NE(pic, nullptr) << r.What;
        ASSERT_EQ(pic->Width(), 64);
        ASSERT_EQ(pic->Height(), 32);
        // Red rises across; grey repeats it in every channel.
        const uint32_t left = pic->Row(16)[1], right = pic->Row(16)[62];
        EXPECT_LT(left >> 16, 24u) << r.What;
        EXPECT_GT(right >> 16, 230u) << r.What;
        // In grey each channel repeats red; in colour, blue stays near 128 within 12.
        if (std::string(r.What) == "grey")
            EXPECT_EQ(right & 0xFF, right >> 16 & 0xFF);
        else
            EXPECT_NEAR(int(right & 0xFF), 128, 12) << r.What;
    }
}

TEST(HtmlPictures, JpegWarningsStillShowThePicture) {
    // What the library mends with a warning is shown: stray bytes before
    // a marker change nothing, a file cut short keeps its top and ends
    // grey.
    const std::string good = testing::MakeJpeg(64, 64);
    const auto whole = LoadJpeg(good);
    ASSERT_NE(whole, nullptr);
    // The file must end with the JPEG end marker for the stray bytes to land just before a marker.
    ASSERT_EQ(good.substr(good.size() - 2), "\xFF\xD9");
    std::string stray = good;
    stray.insert(good.size() - 2, "\x12\x34\x56");
    const struct {
        const char* What;
        std::string File;
        int32_t SameRows;  // the top rows that match the whole file's
    } rows[] = {
        {"extraneous bytes before a marker", stray, 64},
        {"cut short", good.substr(0, good.size() * 3 / 4), 8},
    };
    for (const auto& r : rows) {
        const auto pic = LoadJpeg(r.File);
        ASSERT_NE(pic, nullptr) << r.What;
        ASSERT_EQ(pic->Width(), 64) << r.What;
        ASSERT_EQ(pic->Height(), 64) << r.What;
        // Only the top SameRows rows are compared; in the cut file the rest are filled in by the
        // library.
        for (int32_t y = 0; y < r.SameRows; ++y)
            ASSERT_EQ(std::vector<uint32_t>(pic->Row(y), pic->Row(y) + 64),
                      std::vector<uint32_t>(whole->Row(y), whole->Row(y) + 64))
                << r.What << " row " << y;
    }
}

TEST(HtmlPictures, DamagedJpegFilesAreRefused) {
    const std::string good = testing::MakeJpeg(64, 64);
    std::string oversized = good;
    // JpegSizeOffset gives where the frame size starts, with npos if none is found.
    const size_t at = testing::JpegSizeOffset(oversized);
    ASSERT_NE(at, std::string::npos);
    // 65280 x 65280: within libjpeg's sides, far beyond the budget.
    oversized[at] = oversized[at + 2] = '\xFF';
    // Height and width both become 0xFF00, which is 65280.
    oversized[at + 1] = oversized[at + 3] = '\0';
    std::string corrupt = good;
    // Markers in the middle of the picture's data.
    for (size_t i = good.size() / 2; i < good.size() / 2 + 40; i += 2) {
        // Twenty pairs of marker bytes are written over the middle of the scan data.
        corrupt[i] = '\xFF';
        corrupt[i + 1] = '\xD3';
    }
    std::string noSize = good;
    // Zeroing the first two size bytes leaves a height of 0.
    noSize[at] = noSize[at + 1] = '\0';
    const struct {
        const char* What;
        std::string File;
        const char* Message;
    } rows[] = {
        {"oversized header", oversized, "image too large"},
        {"corrupt", corrupt, ""},
        {"header only", good.substr(0, 40), ""},
        {"zero height", noSize, ""},
        {"empty", "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(LoadJpeg(r.File), nullptr) << r.What;
        // Each damaged file must also make DecodeJpeg throw rather than return.
        try {
            (void)DecodeJpeg(r.File);
            ADD_FAILURE() << r.What << " decoded";
        } catch (const EJpegError& e) {
            // An empty Message is found at position 0 of any text, so those rows only check that
            // EJpegError is thrown.
            EXPECT_NE(std::string(e.what()).find(r.Message), std::string::npos) << e.what();
        }
    }
}

// The frame numbers (1-based) shown at each 100 ms tick of the clock, up to
// `ticks` of them.
std::vector<int32_t> Played(TGifPicture& gif, int ticks) {
    // The starting frame is recorded first, so the result holds one more entry than the number of
    // frame changes.
    std::vector<int32_t> shown{gif.FrameIndex};
    gif.SetAnimating(true, 0);
    // Ticks come at 100, 200, ... ms after a start at 0, and the loop stops once the animation
    // ends.
    for (int i = 1; i <= ticks && gif.Animating; ++i)
        if (gif.Tick(uint32_t(i) * 100)) shown.push_back(gif.FrameIndex);
    return shown;
}

TEST(HtmlPictures, AnimationOnAFakeClock) {
    bool single = false;
    // Delays of 100 ms: each tick shows the next frame.
    auto twice = TGifPicture::LoadGifFromStream(AnimatedGif(3, 4, 4, {10}, 2), single);
    ASSERT_NE(twice, nullptr);
    EXPECT_FALSE(single);
    // A loop count of 2 gives two passes through the three frames and then a stop.
    EXPECT_EQ(twice->RepeatLimit, 2);
    EXPECT_EQ(Played(*twice, 20), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    EXPECT_FALSE(twice->Animating);
    // The animation stops on the last frame, 3.
    EXPECT_EQ(twice->FrameIndex, 3);

    // No NETSCAPE block, and a loop count of 0: endless.
    for (int loop : {-1, 0}) {
        // -1 builds the GIF without a loop block and 0 sets a loop count of 0; both must loop
        // endlessly.
        auto endless = TGifPicture::LoadGifFromStream(AnimatedGif(3, 4, 4, {10}, loop), single);
        ASSERT_NE(endless, nullptr);
        // Each of the 30 ticks changes the frame, so 1 + 30 = 31 entries are recorded.
        EXPECT_EQ(Played(*endless, 30).size(), 31u) << loop;
        EXPECT_TRUE(endless->Animating);
    }

    auto one = TGifPicture::LoadGifFromStream(AnimatedGif(1, 4, 4, {}), single);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(single);
    EXPECT_FALSE(one->IsAnimated);
    // A single frame never changes, so only the starting index 1 is recorded.
    EXPECT_EQ(Played(*one, 5), std::vector<int32_t>{1});
}

TEST(HtmlPictures, FrameDelays) {
    bool single = false;
    auto gif = TGifPicture::LoadGifFromStream(AnimatedGif(4, 2, 2, {0, 2, 50, 3}), single);
    ASSERT_NE(gif, nullptr);
    std::vector<int32_t> delays;
    for (const TgfFrame& f : gif->FrameList) delays.push_back(f.DelayMs);
    // The delays are given in hundredths of a second: 50 becomes 500 ms, and 0, 2 and 3 all become
    // 30 ms.
    EXPECT_EQ(delays, (std::vector<int32_t>{30, 30, 500, 30}));

    // Frame 3 stays until 500 ms have passed, across a wrap of the clock.
    gif->SetFrameIndex(3);
    // The start is 256 ms before the 32-bit clock wraps, so start + 500 passes zero; the elapsed
    // time must still come out as 500.
    gif->SetAnimating(true, 0xFFFFFF00u);
    EXPECT_FALSE(gif->Tick(0xFFFFFF00u + 499));
    // The frame advances at exactly 500 ms, not at 499.
    EXPECT_TRUE(gif->Tick(0xFFFFFF00u + 500));
    EXPECT_EQ(gif->FrameIndex, 4);
    // The new frame, 4, takes its own 30 ms delay.
    EXPECT_EQ(gif->CurrentDelay, 30u);
}

TEST(HtmlPictures, FrameIndexEdges) {
    bool single = false;
    auto gif = TGifPicture::LoadGifFromStream(AnimatedGif(3, 2, 2, {}), single);
    ASSERT_NE(gif, nullptr);
    // FrameIndex is 1-based: 0 and -5 end up on the last frame (3), and 4 wraps round to 1.
    const struct { int32_t Set, Shown; } rows[] = {{0, 3}, {4, 1}, {2, 2}, {-5, 3}, {3, 3}};
    for (const auto& r : rows) {
        gif->SetFrameIndex(r.Set);
        EXPECT_EQ(gif->FrameIndex, r.Shown) << r.Set;
    }
}

TEST(HtmlPictures, FramesComposeAsTheyShow) {
    bool single = false;
    auto gif = TGifPicture::LoadGifFromStream(AnimatedGif(5, 3, 2, {}), single);
    ASSERT_NE(gif, nullptr);
    for (int frame : {0, 3, 1, 4}) {
        // SetCurrentFrame is 0-based; the comma expression sets the frame and then passes the
        // picture to PixelsOf.
        const auto pixels = PixelsOf((gif->SetCurrentFrame(frame), *gif));
        const uint32_t colours[] = {0, kRed, kGreen, kBlue};
        // Frame n is filled with colours[n % 4], so frames 0, 3, 1 and 4 give 0, blue, red and 0.
        // The frames are visited out of order so each one is composed afresh.
        EXPECT_EQ(pixels, std::vector<uint32_t>(6, colours[frame % 4])) << frame;
    }
    // Hidden: nothing to paint.
    gif->Shown = false;
    // Once Shown is false, FrameAt gives no pixels.
    EXPECT_EQ(gif->FrameAt(0).Pixels, nullptr);
}

TEST(HtmlPictures, AnyFrameOfALongAnimation) {
    bool single = false;
    auto gif = TGifPicture::LoadGifFromStream(AnimatedGif(40, 64, 64, {}), single);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->FrameCount(), 40);
    // Jumping to the last of 40 frames and then back to frame 1 checks composition in both
    // directions.
    gif->SetCurrentFrame(39);
    EXPECT_EQ(PixelsOf(*gif)[64 * 64 - 1], kBlue);
    gif->SetCurrentFrame(1);
    EXPECT_EQ(PixelsOf(*gif)[0], kRed);
}

TEST(HtmlPictures, CopiesOutliveTheirSourceAndTheOtherWayRound) {
    bool single = false;
    for (bool sourceFirst : {true, false}) {
        auto source = TGifPicture::LoadGifFromStream(AnimatedGif(3, 2, 2, {10}), single);
        ASSERT_NE(source, nullptr);
        // The copy keeps its own current frame; only the source is moved to frame 1.
        auto copy = source->Copy();
        source->SetCurrentFrame(1);
        EXPECT_EQ(copy->CurrentFrame(), 0);  // each animates alone
        EXPECT_EQ(PixelsOf(*copy), std::vector<uint32_t>(4, 0));
        EXPECT_EQ(PixelsOf(*source), std::vector<uint32_t>(4, kRed));
        std::unique_ptr<THtmlPicture> survivor;
        if (sourceFirst) {
            source.reset();
            survivor = std::move(copy);
        } else {
            copy.reset();
            survivor = std::move(source);
        }
        // Whichever picture survives must still compose frame 2 (green) once the other is
        // destroyed.
        survivor->SetCurrentFrame(2);
        EXPECT_EQ(PixelsOf(*survivor), std::vector<uint32_t>(4, kGreen)) << sourceFirst;
    }
}

TEST(HtmlPictures, GifsThatAreRefused) {
    bool single = false;
    // A bare header is refused, and single is set true.
    EXPECT_EQ(TGifPicture::LoadGifFromStream("GIF89a", single), nullptr);
    EXPECT_TRUE(single);
    // An empty screen.
    std::string empty = AnimatedGif(1, 1, 1, {});
    // Bytes 6 and 7 hold the GIF screen width; zeroing them gives a screen 0 wide.
    empty[6] = empty[7] = '\0';
    EXPECT_EQ(TGifPicture::LoadGifFromStream(empty, single), nullptr);
}

TEST(HtmlPictures, TransparencyProbes) {
    using testing::Control;
    using testing::Header;
    // The four entries are black, (10, 20, 30), black and black.
    const std::vector<uint8_t> colours = {0, 0, 0, 10, 20, 30, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* What;
        std::string File;
        bool Found;
        uint32_t Color;
    } gifs[] = {
        {"transparent index 1", Header(1, 1, colours) + Control(0, 1), true, 0x1E140A},
        {"no transparency flag", Header(1, 1, colours) + Control(0), false, 0},
        {"GIF87a", Header(1, 1, colours, 0, "GIF87a") + Control(0, 1), false, 0},
        {"image first", Header(1, 1, colours) + ",", false, 0},
        {"cut short", Header(1, 1, colours).substr(0, 12), false, 0},
    };
    for (const auto& r : gifs) {
        runtime::TStringStream s{r.File};
        // The probe starts at position 3 and must leave the stream there on every path.
        s.SetPosition(3);
        uint32_t color = 0;
        // The colour comes back with red in the low byte: red 10, green 20 and blue 30 give
        // 0x1E140A.
        EXPECT_EQ(GifTransparentColorOfStream(s, color), r.Found) << r.What;
        EXPECT_EQ(color, r.Color) << r.What;
        EXPECT_EQ(s.Position(), 3) << r.What;
    }

    // A PNG chunk is a big-endian length, the type, the data and 4 zero bytes in place of the CRC.
    const auto chunk = [](const char* type, const std::string& data) {
        const uint32_t n = uint32_t(data.size());
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + type + data +
               std::string(4, '\0');
    };
    // The IHDR describes a 1 by 1 image with 8-bit depth, the given colour type and three zero
    // method bytes; type 3 is palette, 2 is true colour and 0 is grey.
    const auto ihdr = [&](int colorType) {
        return chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08", 9) + char(colorType) +
                                 std::string(3, '\0'));
    };
    const std::string sig("\x89PNG\r\n\x1a\n", 8);
    // Two palette entries: (1, 2, 3) and (4, 5, 6).
    const std::string plte = chunk("PLTE", std::string("\x01\x02\x03\x04\x05\x06", 6));
    std::string huge = chunk("tRNS", "");
    // A length byte of 0x7F at the top declares far more data than the file holds.
    huge[0] = '\x7F';  // a length far beyond the file
    const struct {
        const char* What;
        std::string File;
        bool Found;
        uint32_t Color;
    } pngs[] = {
        {"palette entry before the tRNS length",
         sig + ihdr(3) + plte + chunk("tRNS", std::string(2, '\0')), true, 0x060504},
        {"tRNS longer than the palette",
         sig + ihdr(3) + plte + chunk("tRNS", std::string(200, '\0')), false, 0},
        {"no palette", sig + ihdr(3) + chunk("tRNS", "\0"), false, 0},
        {"true colour", sig + ihdr(2) + chunk("tRNS", std::string(6, '\0')), true, 0},
        {"grey", sig + ihdr(0) + chunk("tRNS", "\0\0"), false, 0},
        {"image data first", sig + ihdr(3) + plte + chunk("IDAT", "x") + chunk("tRNS", "\0"), false,
         0},
        {"length beyond the data", sig + ihdr(3) + plte + huge, false, 0},
        {"not a PNG", "GIF89a", false, 0},
    };
    for (const auto& r : pngs) {
        runtime::TStringStream s{r.File};
        // The PNG probe starts at position 5 and must restore it.
        s.SetPosition(5);
        uint32_t color = 0;
        EXPECT_EQ(PngTransparentColorOfStream(s, color), r.Found) << r.What;
        EXPECT_EQ(color, r.Color) << r.What;
        EXPECT_EQ(s.Position(), 5) << r.What;
    }

    uint32_t color = 0;
    // A missing file gives false; it does not throw.
    EXPECT_FALSE(GifTransparentColorOfFile("/nonexistent/a.gif", color));
    EXPECT_FALSE(PngTransparentColorOfFile("/nonexistent/a.png", color));
}

// The screen's depth class and palette for one test; 24 bits again after.
class HtmlPicturesOnAScreen : public ::testing::Test {
  protected:
    // The display is reset so that later tests start on a 24-bit screen with no palette.
    ~HtmlPicturesOnAScreen() override {
        SetDisplayColorBits(24);
        SetDisplayPalette(std::nullopt);
    }
    // An 8-bit screen: the display palette around the stock colours.
    void Use8Bits() {
        // A 256-entry palette holding the stock default's first 10 colours at the start and its
        // next 10 at the end.
        TPalette system(256);
        for (size_t i = 0; i < 10; ++i) {
            system[i] = StockDefaultPalette()[i];
            system[246 + i] = StockDefaultPalette()[10 + i];
        }
        SetDisplayColorBits(8);
        // The display palette is built from this one, and its colours are what 8-bit tests must
        // match.
        SetDisplayPalette(CreateDisplayPalette(system));
    }
    static std::set<uint32_t> ColorsOf(const TPalette& palette) {
        // Entries are packed as 0xRRGGBB, the same form as the pixels.
        std::set<uint32_t> out;
        for (const TPaletteEntry& e : palette)
            out.insert(uint32_t(e.Red) << 16 | uint32_t(e.Green) << 8 | e.Blue);
        return out;
    }
    // A 24-bit picture: a 64-wide band of grey 100 (no palette has it)
    // above a red gradient over 64 columns, green 90, blue 30.
    static std::unique_ptr<TStillPicture> Picture() {
        auto pic = std::make_unique<TStillPicture>(64, 16);
        // The top 8 rows are grey 100. Below them red rises as x * 4, from 0 at x = 0 to 252 at x
        // = 63, with green 90 and blue 30.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 64; ++x)
                pic->Row(y)[x] = y < 8 ? 0x646464 : uint32_t(x * 4) << 16 | 90 << 8 | 30;
        return pic;
    }
    // The mean of one channel (shift 16, 8, 0) over rows [top, bottom) and
    // columns [left, right).
    static double Mean(const TStillPicture& pic, int shift, int top, int bottom, int left = 0,
                       int right = 64) {
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                sum += pic.Pixels()[size_t(y * 64 + x)] >> shift & 0xFF;
        // The channel sum is divided by the number of pixels in the rectangle: 8 rows by 64
        // columns makes 512.
        return sum / ((bottom - top) * (right - left));
    }
};

TEST_F(HtmlPicturesOnAScreen, FewColoursDitherEveryPictureToThePalette) {
    struct {
        int Bits;
        std::set<uint32_t> Colors;
    } screens[] = {{8, {}}, {4, ColorsOf(StockDefaultPalette())}};
    for (auto& screen : screens) {
        if (screen.Bits == 8) {
            Use8Bits();
            screen.Colors = ColorsOf(*DisplayPalette());
        } else {
            SetDisplayColorBits(4);
            SetDisplayPalette(std::nullopt);
        }
        auto source = Picture();
        // The mask is made from grey 100 before adapting, and the adapted picture must keep it
        // exactly.
        source->MakeTransparencyMask(0x646464);
        const std::vector<uint8_t> mask = source->Mask;
        const TStillPicture* before = source.get();
        const auto shown = AdaptBitmapToDisplay(std::move(source));
        ASSERT_NE(shown, nullptr) << screen.Bits;
        // Adapting on a low-colour screen returns a new picture object.
        EXPECT_NE(shown.get(), before) << screen.Bits;
        ASSERT_EQ(shown->Width(), 64);
        ASSERT_EQ(shown->Height(), 16);
        EXPECT_EQ(shown->Mask, mask) << screen.Bits;
        for (uint32_t p : PixelsOf(*shown))
            ASSERT_TRUE(screen.Colors.count(p)) << screen.Bits << " " << std::hex << p;
        // The error spreads: the grey band mixes colours around 100, and the
        // gradient's halves keep their own brightness.
        std::set<uint32_t> band(shown->Pixels(), shown->Pixels() + 64 * 8);
        // Error diffusion is shown by at least two colours in the grey band and a band average
        // within 6 of 100.
        EXPECT_GE(band.size(), 2u) << screen.Bits;
        EXPECT_NEAR(Mean(*shown, 8, 0, 8), 100, 6) << screen.Bits;
        // Each half of the gradient is compared on its own, so a shift in one half cannot be
        // hidden by the other.
        EXPECT_NEAR(Mean(*shown, 16, 8, 16, 0, 32), Mean(*Picture(), 16, 8, 16, 0, 32), 8)
            << screen.Bits;
        EXPECT_NEAR(Mean(*shown, 16, 8, 16, 32, 64), Mean(*Picture(), 16, 8, 16, 32, 64), 8)
            << screen.Bits;
        // Green over the gradient rows stays within 8 of 90.
        EXPECT_NEAR(Mean(*shown, 8, 8, 16), 90, 8) << screen.Bits;
    }
}

TEST_F(HtmlPicturesOnAScreen, TrueColourKeepsDeepPicturesAndRemapsPaletteOnes) {
    // On the 24-bit screen a deep picture is returned as the same object.
    for (const int bits : {15, 16, 24, 32}) {
        auto pic = Picture();
        pic->BitsPerPixel = bits;
        const TStillPicture* before = pic.get();
        EXPECT_EQ(AdaptBitmapToDisplay(std::move(pic)).get(), before) << bits;
    }
    for (const int bits : {1, 4, 8}) {
        auto pic = Picture();
        pic->BitsPerPixel = bits;
        // Palette depths (1, 4 and 8 bits) become a new 24-bit picture with the same pixels and
        // mask.
        pic->MakeTransparencyMask();
        const std::vector<uint32_t> pixels = PixelsOf(*pic);
        const std::vector<uint8_t> mask = pic->Mask;
        const TStillPicture* before = pic.get();
        const auto shown = AdaptBitmapToDisplay(std::move(pic));
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown.get(), before) << bits;
        EXPECT_EQ(shown->BitsPerPixel, 24) << bits;
        EXPECT_EQ(PixelsOf(*shown), pixels) << bits;
        EXPECT_EQ(shown->Mask, mask) << bits;
    }
    // A null picture gives null.
    EXPECT_EQ(AdaptBitmapToDisplay(nullptr), nullptr);
    // Loaded 4-bit BMPs keep their colours.
    uint8_t kind = 0;
    const auto bmp =
        LoadImageStream(Bmp(3, 1, 4, 0, kPalette, std::string("\x21\x30\0\0", 4)), kind);
    ASSERT_NE(bmp, nullptr);
    // A 4-bit BMP loaded on a true-colour screen keeps its palette colours exactly.
    EXPECT_EQ(PixelsOf(*bmp), (std::vector<uint32_t>{kBlue, kGreen, kWhite}));
}

TEST_F(HtmlPicturesOnAScreen, LoadersAdaptWhatTheyLoad) {
    Use8Bits();
    const std::set<uint32_t> colors = ColorsOf(*DisplayPalette());
    const auto inPalette = [&](const THtmlPicture& pic) {
        const std::vector<uint32_t> pixels = PixelsOf(pic);
        return std::all_of(pixels.begin(), pixels.end(),
                           [&](uint32_t p) { return colors.count(p) > 0; });
    };
    // Grey 128 is in no palette.
    std::string grey;
    // Sixteen grey pixels make 48 bytes, which is four rows of 12 bytes with no padding needed.
    for (int i = 0; i < 16; ++i) grey += "\x80\x80\x80";
    uint8_t kind = 0;
    // The loader adapts even a 24-bit BMP on the 8-bit screen.
    const auto bmp = LoadImageStream(Bmp(4, 4, 24, 0, "", grey), kind);
    ASSERT_NE(bmp, nullptr);
    EXPECT_TRUE(inPalette(*bmp));
    const auto jpeg = LoadImageStream(testing::MakeJpeg(32, 32), kind);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(inPalette(*jpeg));
    // The document decoder's stills are adapted in the same way.
    TPictureDecoder decoder;
    const auto still = decoder.DecodeStill(testing::MakeJpeg(16, 16));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(inPalette(*still));
}

// Files written for one test, removed after it.
class HtmlPictureFiles : public HtmlPicturesOnAScreen {
  protected:
    // A random suffix keeps runs that overlap in time from sharing a directory.
    HtmlPictureFiles()
        : dir_(std::filesystem::temp_directory_path() /
               ("html_picture_files_" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(dir_);
    }
    ~HtmlPictureFiles() override { std::filesystem::remove_all(dir_); }
    // The file is written in binary mode and closed at the end of the statement, and its full path
    // is returned.
    std::string Write(const std::string& name, const std::string& data) {
        std::ofstream(dir_ / name, std::ios::binary) << data;
        return (dir_ / name).string();
    }
    // Nothing is ever written under this name, so it names a missing file.
    std::string Missing() const { return (dir_ / "none.bmp").string(); }

  private:
    std::filesystem::path dir_;
};

// Long: one file per picture format, each sniffed, probed, masked and loaded.
TEST_F(HtmlPictureFiles, ImageFilesAreSniffedProbedMaskedAndLoaded) {
    using testing::Control;
    using testing::Header;
    using testing::ImageBlock;
    using testing::LiteralLzw;
    // Lower-left blue, the rest white and red.
    const std::string bmp = Write("p.bmp", Bmp(2, 2, 24, 0, "",
                                               std::string("\xFF\x00\x00\x00\x00\xFF\0\0"
                                                           "\xFF\xFF\xFF\xFF\xFF\xFF\0\0",
                                                           16)));
    // A 16 by 8 JPEG file.
    const std::string jpeg = Write("p.jpg", testing::MakeJpeg(16, 8));
    // Two images over black, red, green, blue; index 2 (green) transparent.
    const std::string frames = Header(2, 1, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}) +
                               Control(1, 2) + ImageBlock(0, 0, 2, 1, LiteralLzw(2, {1, 2})) +
                               Control(1, 2) + ImageBlock(0, 0, 2, 1, LiteralLzw(2, {3, 3})) + ";";
    const std::string gif = Write("t.gif", frames);
    // GIF data saved under a BMP name.
    const std::string gifAsBmp = Write("t.bmp", frames);
    // A 1 by 1 true-colour PNG with a 6-byte tRNS chunk and zero CRCs.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                      std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13) + std::string(4, '\0') +
                      std::string("\0\0\0\x06tRNS", 8) + std::string(6, '\0') +
                      std::string(4, '\0');
    const std::string pngFile = Write("t.png", png);
    // These 19 bytes still begin as a BMP.
    const std::string short19 =
        Write("short.bmp", Bmp(2, 2, 24, 0, "", std::string(16, 'x')).substr(0, 19));
    const std::string empty = Write("empty.bmp", "");

    // The kind each file's first bytes tell.
    for (const auto& [file, type] :
         {std::pair{bmp, 1}, {jpeg, 5}, {gif, 3}, {pngFile, 4}, {short19, 1}, {empty, 0}})
        EXPECT_EQ(SniffImageFile(file), type) << file;
    // Sniffing a missing file throws, unlike loading it.
    EXPECT_THROW((void)SniffImageFile(Missing()), runtime::Exception);

    const struct {
        const char* What;
        std::string File;
        uint8_t KindIn, KindOut;
        bool Loads;
        std::vector<uint32_t> Pixels;
        std::vector<uint8_t> Mask;
    } rows[] = {
        {"BMP", bmp, 0, 0, true, {kWhite, kWhite, kBlue, kRed}, {}},
        {"BMP, lower-left transparent",
         bmp,
         1,
         1,
         true,
         {kWhite, kWhite, kBlue, kRed},
         {0, 0, 1, 0}},
        {"GIF by its probe: the first frame, transparent where green",
         gif,
         0,
         2,
         true,
         {kRed, 0},
         {0, 1}},
        {"GIF data under another name: no probe", gifAsBmp, 0, 0, true, {kRed, 0}, {}},
        {"PNG with a transparent colour: probed, never decoded", pngFile, 0, 3, false, {}, {}},
        {"missing", Missing(), 1, 1, false, {}, {}},
        {"19 bytes", short19, 0, 0, false, {}, {}},
        {"empty", empty, 0, 0, false, {}, {}},
    };
    for (const auto& r : rows) {
        // kind is in-out: the GIF probe raises it to 2, the PNG probe to 3, and a missing file
        // keeps the 1 it was given.
        uint8_t kind = r.KindIn;
        const auto pic = LoadImageFile(r.File, kind);
        EXPECT_EQ(kind, r.KindOut) << r.What;
        // A PNG is probed but never decoded, so nothing loads.
        ASSERT_EQ(pic != nullptr, r.Loads) << r.What;
        if (!pic) continue;
        EXPECT_EQ(PixelsOf(*pic), r.Pixels) << r.What;
        EXPECT_EQ(pic->Mask, r.Mask) << r.What;
        // LoadBitmapFromFile must give the same pixels as LoadImageFile.
        EXPECT_EQ(PixelsOf(*LoadBitmapFromFile(r.File, true)), r.Pixels) << r.What;
    }
    uint8_t kind = 1;
    const auto masked = LoadImageFile(jpeg, kind);
    ASSERT_NE(masked, nullptr);
    // Kind 1 gives a JPEG file a mask, which the in-memory JPEG stream above did not get.
    EXPECT_TRUE(masked->HasMask());
    EXPECT_EQ(LoadBitmapFromFile(Missing(), true), nullptr);

    // On a screen of 256 colours the pictures are adapted, masks made from
    // their own colours first; a GIF of one image is not adapted.
    Use8Bits();
    const std::set<uint32_t> colors = ColorsOf(*DisplayPalette());
    std::string grey;
    for (int i = 0; i < 4; ++i) grey += "\x80\x80\x80";
    // Each row holds two grey pixels (6 bytes) plus 2 bytes of padding.
    const std::string greyBmp = Write("grey.bmp", Bmp(2, 2, 24, 0, "",
                                                      grey.substr(0, 6) + std::string(2, '\0') +
                                                          grey.substr(6) + std::string(2, '\0')));
    kind = 1;
    const auto adapted = LoadImageFile(greyBmp, kind);
    ASSERT_NE(adapted, nullptr);
    // All four pixels share the lower-left grey, so all four mask entries are 1; the mask is taken
    // before dithering changes the colours.
    EXPECT_EQ(adapted->Mask, std::vector<uint8_t>(4, 1));
    for (uint32_t p : PixelsOf(*adapted)) EXPECT_TRUE(colors.count(p)) << std::hex << p;
    const std::string single =
        Write("single.gif", Header(2, 1, {0, 0, 0, 128, 128, 128}) +
                                ImageBlock(0, 0, 2, 1, LiteralLzw(2, {1, 1})) + ";");
    kind = 0;
    const auto one = LoadImageFile(single, kind);
    ASSERT_NE(one, nullptr);
    // A GIF of one image keeps grey 128 even though no palette colour matches it.
    EXPECT_EQ(PixelsOf(*one), (std::vector<uint32_t>{0x808080, 0x808080}));
    kind = 0;
    const auto animated = LoadImageFile(gif, kind);
    ASSERT_NE(animated, nullptr);
    for (uint32_t p : PixelsOf(*animated)) EXPECT_TRUE(colors.count(p)) << std::hex << p;
    // The animated GIF is adapted, but its mask from the transparent index is kept.
    EXPECT_EQ(animated->Mask, (std::vector<uint8_t>{0, 1}));

    // The decoder of documents loads files so.
    TPictureDecoder decoder;
    kind = 0;
    EXPECT_NE(decoder.DecodeFile(gif, kind), nullptr);
    // DecodeFile reports the GIF probe's kind 2, the same as LoadImageFile.
    EXPECT_EQ(kind, 2);
}

}  // namespace
}  // namespace html
