// Pictures on GDI and in the viewer under Wine: masked drawing compared
// pixel by pixel, the stock pictures, animations on the document's timer,
// image maps and ISMAP clicks, the image request event and a JPEG page.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "controls/common/timers_testing.h"
#include "controls/html/dither.h"
#include "controls/html/gif_test_support.h"
#include "controls/html/htmlview_testing_win.h"
#include "controls/html/htmlview_win.h"
#include "controls/html/imageobj.h"
#include "controls/html/jpeg_test_support.h"
#include "controls/html/picture_decoder.h"
#include "controls/html/picture_gdi_win.h"
#include "controls/html/picture_play_win.h"
#include "gui/dibsection.h"
#include "gui/forms.h"
#include "gui/layout.h"
#include "gui/screen.h"
#include "gui/testing.h"
#include "runtime/strings.h"

namespace html {
namespace {

namespace gt = gui::testing;
using controls::common::TFakeTimers;
using controls::common::TTimersOverride;
using testing::TempFile;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

std::string Le32(uint32_t v) {
    return testing::Le16(int(v & 0xFFFF)) + testing::Le16(int(v >> 16));
}

// A 24-bit BMP file of w x h pixels of one colour (0xRRGGBB).
std::string SolidBmp(int w, int h, uint32_t colour) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::string data;
    for (int y = 0; y < h; ++y) {
        std::string line;
        for (int x = 0; x < w; ++x)
            line += {char(colour & 0xFF), char(colour >> 8 & 0xFF), char(colour >> 16)};
        line.resize(size_t(row), '\0');
        data += line;
    }
    std::string s = "BM" + Le32(54 + uint32_t(data.size())) + Le32(0) + Le32(54);
    s += Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + testing::Le16(1) + testing::Le16(24);
    s += Le32(0) + Le32(uint32_t(data.size())) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    return s + data;
}

// A 24-bit BMP file of pixels (0xRRGGBB, top row first).
std::string PixelBmp(int w, int h, const std::vector<uint32_t>& pixels) {
    std::string s = SolidBmp(w, h, 0);
    const size_t row = size_t(w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixels[size_t(y * w + x)];
            const size_t at = 54 + size_t(h - 1 - y) * row + size_t(x) * 3;
            s[at] = char(c & 0xFF);
            s[at + 1] = char(c >> 8 & 0xFF);
            s[at + 2] = char(c >> 16);
        }
    return s;
}

// ---- GDI routines ---------------------------------------------------------------------

uint32_t DibPixel(const gui::TDibSection& dib, int width, int x, int y) {
    return dib.Pixels()[y * width + x] & 0xFFFFFF;
}

TEST(HtmlPictureGdi, AMaskedDrawLeavesMaskedPixelsAlone) {
    // A 4 x 4 picture: red with a blue column; transparent where the
    // frame's mask says (the checkerboard's odd squares).
    std::vector<uint32_t> pixels(16, kRed);
    std::vector<uint8_t> mask(16, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            if (x == 2) pixels[size_t(y * 4 + x)] = kBlue;
            mask[size_t(y * 4 + x)] = uint8_t((x + y) % 2);
        }
    const TFrameBitmaps bitmaps = FrameBitmaps({4, 4, pixels.data(), mask.data()});
    ASSERT_TRUE(bitmaps.Picture);
    ASSERT_TRUE(bitmaps.Mask);
    for (int scale : {1, 2}) {
        gui::TDibSection dest(12, 12);
        ASSERT_TRUE(dest);
        std::fill_n(dest.Pixels(), 144, kGreen);
        StretchDrawMasked(dest.DC(), bitmaps.Picture.Get(), bitmaps.Mask.Get(), 2, 2, 4 * scale,
                          4 * scale);
        GdiFlush();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int px = (x - 2) / scale, py = (y - 2) / scale;
                const bool inside = x >= 2 && y >= 2 && px < 4 && py < 4;
                const uint32_t want = !inside || (px + py) % 2 ? kGreen : px == 2 ? kBlue : kRed;
                ASSERT_EQ(DibPixel(dest, 12, x, y), want) << x << "," << y << " x" << scale;
            }
    }
}

TEST(HtmlPictureGdi, AMonochromeDestinationGetsNothing) {
    std::vector<uint32_t> pixels(16, 0);
    std::vector<uint8_t> mask(16, 0);
    const TFrameBitmaps bitmaps = FrameBitmaps({4, 4, pixels.data(), mask.data()});
    gui::TDCHandle dc(CreateCompatibleDC(nullptr));
    gui::TBitmapHandle mono(CreateBitmap(8, 8, 1, 1, nullptr));
    gui::TSelectObject select(dc.Get(), mono.Get());
    PatBlt(dc.Get(), 0, 0, 8, 8, WHITENESS);
    StretchDrawMasked(dc.Get(), bitmaps.Picture.Get(), bitmaps.Mask.Get(), 0, 0, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(GetPixel(dc.Get(), x, y), RGB(255, 255, 255));
}

TEST(HtmlPictureGdi, MasksFromTheLowerLeftPixel) {
    // One colour: all transparent (white).
    std::vector<uint32_t> pixels(12, kRed);
    gui::TBitmapHandle solid = std::move(FrameBitmaps({4, 3, pixels.data(), nullptr}).Picture);
    gui::TBitmapHandle all = MakeTransparencyMask(solid.Get());
    ASSERT_TRUE(all);
    gui::TDCHandle dc(CreateCompatibleDC(nullptr));
    {
        gui::TSelectObject select(dc.Get(), all.Get());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dc.Get(), x, y), RGB(255, 255, 255));
    }
    // The lower-left pixel's colour, wherever it is.
    pixels[8] = kBlue;  // (0, 2)
    pixels[1] = kBlue;
    gui::TBitmapHandle two = std::move(FrameBitmaps({4, 3, pixels.data(), nullptr}).Picture);
    gui::TBitmapHandle mask = MakeTransparencyMask(two.Get());
    ASSERT_TRUE(mask);
    gui::TSelectObject select(dc.Get(), mask.Get());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(GetPixel(dc.Get(), i % 4, i / 4) == RGB(255, 255, 255),
                  pixels[size_t(i)] == kBlue)
            << i;
}

TEST(HtmlPictureGdi, ADibCopyMakesTheSameDeviceBitmap) {
    std::vector<uint32_t> pixels = {kRed, kGreen, kBlue, kWhite, 0x123456, 0x654321};
    gui::TBitmapHandle source = std::move(FrameBitmaps({3, 2, pixels.data(), nullptr}).Picture);
    const TDib dib(nullptr, source.Get(), nullptr);
    EXPECT_EQ(dib.Header().biBitCount, 24);  // 32 bits are kept as 24
    EXPECT_EQ(dib.Header().biSizeImage, TDib::DibRowBytes(24 * 3) * 2);
    gui::TBitmapHandle copy = RemapToDisplayPalette(source.Get(), nullptr);
    ASSERT_TRUE(copy);
    gui::TDCHandle dc(CreateCompatibleDC(nullptr));
    gui::TSelectObject select(dc.Get(), copy.Get());
    for (int i = 0; i < 6; ++i) {
        const COLORREF c = GetPixel(dc.Get(), i % 3, i / 3);
        EXPECT_EQ(uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c),
                  pixels[size_t(i)])
            << i;
    }
}

// An 8-bit DIB section whose colour table is the display palette, as the
// paint panel's buffer is on a screen of 256 colours.
class TPaletteDib {
  public:
    TPaletteDib(int width, int height, const TPalette& palette) : width_(width) {
        struct {
            BITMAPINFOHEADER Header;
            RGBQUAD Colors[256];
        } info{};
        info.Header = {sizeof(BITMAPINFOHEADER), width, -height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (size_t i = 0; i < palette.size() && i < 256; ++i)
            info.Colors[i] = {palette[i].Blue, palette[i].Green, palette[i].Red, 0};
        void* bits = nullptr;
        bitmap_ = gui::TBitmapHandle(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                                      DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<uint8_t*>(bits);
        dc_ = gui::TDCHandle(CreateCompatibleDC(nullptr));
        selected_.emplace(dc_.Get(), bitmap_.Get());
    }
    HDC DC() const { return dc_.Get(); }
    // Palette indices of the pixels of a rectangle.
    std::multiset<int> Indices(const RECT& r) const {
        GdiFlush();
        const int row = (width_ + 3) / 4 * 4;
        std::multiset<int> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.insert(bits_[y * row + x]);
        return out;
    }

  private:
    int width_;
    gui::TBitmapHandle bitmap_;
    gui::TDCHandle dc_;
    std::optional<gui::TSelectObject> selected_;  // goes before the context
    uint8_t* bits_ = nullptr;
};

// The display palette of a screen of 256 colours for one test.
struct TScreenOf256Colours {
    TScreenOf256Colours() { InitDisplayPalette(8); }
    ~TScreenOf256Colours() { InitDisplayPalette(); }
};

// Wine's halftone picks the nearest colour without a pattern, so the
// check is that the strip reaches an 8-bit buffer as the palette's
// nearest entry, its masked half left alone, both stretch paths taken.
TEST(HtmlPictureGdi, StripsDrawnOnAScreenOf256ColoursTakeThePalettesColours) {
    TScreenOf256Colours screen;
    ASSERT_NE(DisplayPalette(), nullptr);
    const TPalette& palette = *DisplayPalette();
    // Grey 100, which the palette lacks, and a mask over the right half.
    std::vector<uint32_t> pixels(16 * 16, 0x646464);
    std::vector<uint8_t> mask(16 * 16, 0);
    for (int i = 0; i < 256; ++i) mask[size_t(i)] = i % 16 >= 8;
    const TFrameBitmaps bitmaps = FrameBitmaps({16, 16, pixels.data(), mask.data()});
    ASSERT_TRUE(bitmaps.Picture);
    uint8_t r, g, b;
    const int nearest = TFastColorLookup(palette).Nearest(100, 100, 100, r, g, b);
    EXPECT_EQ(r, 115);  // the cube's grey
    for (const bool masked : {false, true}) {
        TPaletteDib dest(32, 32, palette);
        PatBlt(dest.DC(), 0, 0, 32, 32, WHITENESS);
        const int white = *dest.Indices({31, 31, 32, 32}).begin();
        const int mode = SetStretchBltMode(dest.DC(), BLACKONWHITE);
        StretchDrawStripPart(dest.DC(), bitmaps.Picture.Get(),
                             masked ? bitmaps.Mask.Get() : nullptr, nullptr, {0, 0, 32, 32},
                             {0, 0, 16, 16});
        EXPECT_EQ(GetStretchBltMode(dest.DC()), BLACKONWHITE) << masked;
        SetStretchBltMode(dest.DC(), mode);
        EXPECT_EQ(dest.Indices({0, 0, 16, 32}).count(nearest), 16u * 32u) << masked;
        EXPECT_EQ(dest.Indices({16, 0, 32, 32}).count(masked ? white : nearest), 16u * 32u)
            << masked;
    }
}

// A page's 24-bit picture on a screen of 256 colours: loaded, it is
// dithered to the display palette, so a grey the palette lacks paints as
// a mix of the palette's colours around it.
TEST(HtmlPictureGdi, PicturesAreDitheredForAScreenOf256Colours) {
    TScreenOf256Colours screen;
    ASSERT_NE(DisplayPalette(), nullptr);
    std::set<uint32_t> colours;
    for (const TPaletteEntry& e : *DisplayPalette())
        colours.insert(uint32_t(e.Red) << 16 | uint32_t(e.Green) << 8 | e.Blue);
    const std::string bmp = TempFile("pictures_grey_256.bmp", SolidBmp(32, 32, 0x646464));
    uint8_t kind = 0;
    const auto pic = LoadImageFile(bmp, kind);
    ASSERT_NE(pic, nullptr);
    std::set<uint32_t> used;
    double sum = 0;
    for (uint32_t p : std::span(pic->Pixels(), pic->PixelCount())) {
        EXPECT_TRUE(colours.count(p)) << std::hex << p;
        used.insert(p);
        sum += p & 0xFF;
    }
    EXPECT_GE(used.size(), 2u);
    EXPECT_NEAR(sum / double(pic->PixelCount()), 100, 6);
    // Drawn onto a true-colour buffer as they are.
    gui::TDibSection dest(32, 32);
    DrawFramePixels(dest.DC(), pic->FrameAt(0), {0, 0, 32, 32});
    GdiFlush();
    for (int i = 0; i < 32 * 32; ++i)
        ASSERT_EQ(DibPixel(dest, 32, i % 32, i / 32), pic->Pixels()[size_t(i)]) << i;
}

// ---- in the viewer --------------------------------------------------------------------

constexpr char kLayout[] = R"(object ViewerForm: TForm
  Left = 40
  Top = 40
  Width = 420
  Height = 360
  Caption = 'Pictures'
  object View: ThtmlView
    Left = 0
    Top = 0
    Width = 400
    Height = 300
    DefBackground = clWhite
    BorderStyle = htNone
    ScrollBars = ssVertical
  end
end
)";

class HtmlViewPictures : public testing::ViewerFormTest {
  protected:
    HtmlViewPictures() : ViewerFormTest(kLayout) {}
    void BeforeShow() override {
        view_->Document().Clock = [this] { return now_; };
    }

    TPaintPanel& Panel() { return *view_->PaintPanel(); }
    std::unique_ptr<gui::TBitmap> Paint() { return gt::PaintControl(Panel()); }
    // The display items of one kind the panel paints.
    std::vector<TDisplayItem> Items(TDisplayItem::Kind kind) {
        TDisplayList list;
        view_->PaintDocument(list, Panel().ClientRect());
        std::vector<TDisplayItem> out;
        for (const TDisplayItem& item : list.Items)
            if (item.What == kind) out.push_back(item);
        return out;
    }
    std::vector<TDisplayItem> Images() { return Items(TDisplayItem::Kind::Image); }
    // Fires the animation timer (the one running every 50 ms).
    void FireAnimation() {
        for (auto& [owner, timer] : timers_.running)
            if (timer.first == 50) {
                timers_.Fire(owner);
                return;
            }
        ADD_FAILURE() << "no animation timer";
    }
    std::string Clicked(int x, int y) {
        std::string url;
        view_->OnHotSpotClick = [&](runtime::TObject*, const std::string& u, bool& handled) {
            url = u;
            handled = true;
        };
        const LPARAM at = MAKELPARAM(x, y);
        SendMessageW(Panel().Handle(), WM_MOUSEMOVE, 0, at);
        SendMessageW(Panel().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(Panel().Handle(), WM_LBUTTONUP, 0, at);
        return url;
    }

    TFakeTimers timers_;
    TTimersOverride timersOverride_{timers_};
    uint32_t now_ = 1000;
};

TEST_F(HtmlViewPictures, PicturesFromFilesDrawAtTheirPlace) {
    const std::string bmp = TempFile("pictures_red.bmp", SolidBmp(30, 20, kRed));
    view_->LoadFromString("<p><img src=\"" + bmp + "\"> <img src=\"" + bmp +
                          "\" width=60 height=10></p>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    auto bitmap = Paint();
    for (const TDisplayItem& i : images) {
        ASSERT_NE(i.Picture, nullptr);
        EXPECT_EQ(gt::PixelAt(*bitmap, i.X, i.Y), kRed);
        EXPECT_EQ(gt::PixelAt(*bitmap, i.X2 - 1, i.Y2 - 1), kRed);
        EXPECT_EQ(gt::PixelAt(*bitmap, i.X2, i.Y2 - 1), kWhite);
    }
    EXPECT_EQ(images[1].X2 - images[1].X, 60);
}

TEST_F(HtmlViewPictures, AMissingPictureShowsTheErrorPictureAndItsAltText) {
    view_->LoadFromString(
        "<img src=\"missing_picture.gif\" width=90 height=60 alt=\"words that wrap inside\">");
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Stock, 2);
    const auto texts = Items(TDisplayItem::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].Wrapped);
    EXPECT_EQ(texts[0].X, images[0].X - 4 + 24);
    auto bitmap = Paint();
    // Inset 4: the cross's red at the picture's centre, the masked corner
    // and the box's inside left alone.
    const int x = images[0].X, y = images[0].Y;
    EXPECT_EQ(gt::PixelAt(*bitmap, x + 8, y + 8), kRed);
    EXPECT_EQ(gt::PixelAt(*bitmap, x, y), kWhite);
    EXPECT_EQ(gt::PixelAt(*bitmap, x - 2, y + 30), kWhite);
    // The ALT text wraps below its first line, inside the box.
    bool below = false;
    for (int yy = y + 16; yy < y + 50 && !below; ++yy)
        for (int xx = x + 20; xx < x + 80 && !below; ++xx)
            below = gt::PixelAt(*bitmap, xx, yy) != kWhite;
    EXPECT_TRUE(below);
}

TEST_F(HtmlViewPictures, WithPicturesOffTheDelayedPictureStandsIn) {
    const std::string bmp = TempFile("pictures_off.bmp", SolidBmp(40, 40, kRed));
    view_->SetViewImages(false);
    // Its box is large enough to show it.
    view_->LoadFromString("<img src=\"" + bmp + "\" width=40 height=40>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Stock, 1);
    auto bitmap = Paint();
    // The delayed picture's clock face is blue; nothing red shows.
    bool blue = false, red = false;
    for (int y = images[0].Y; y < images[0].Y + 16; ++y)
        for (int x = images[0].X; x < images[0].X + 16; ++x) {
            const uint32_t p = gt::PixelAt(*bitmap, x, y);
            blue |= p == kBlue;
            red |= p == kRed;
        }
    EXPECT_TRUE(blue);
    EXPECT_FALSE(red);
    view_->SetViewImages(true);
    view_->LoadFromString("<img src=\"" + bmp + "\" width=40 height=40>");
    ASSERT_EQ(Images().size(), 1u);
    EXPECT_NE(Images()[0].Picture, nullptr);
}

TEST_F(HtmlViewPictures, AnAnimationAdvancesOnTheTimerAndRepaintsOnlyItself) {
    // Three frames of 100 ms: black, red, green.
    const std::string gif = TempFile("pictures_anim.gif", testing::AnimatedGif(3, 20, 20, {10}));
    view_->LoadFromString("<p>Before the picture</p><p><img src=\"" + gif + "\"></p>");
    auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    const TDisplayItem img = images[0];
    auto before = Paint();
    EXPECT_EQ(gt::PixelAt(*before, img.X + 5, img.Y + 5), 0x000000u);
    ValidateRect(Panel().Handle(), nullptr);

    now_ += 50;  // not yet its time
    FireAnimation();
    RECT dirty{};
    EXPECT_FALSE(GetUpdateRect(Panel().Handle(), &dirty, FALSE));
    now_ += 50;
    FireAnimation();
    ASSERT_TRUE(GetUpdateRect(Panel().Handle(), &dirty, FALSE));
    EXPECT_EQ(dirty.left, img.X);
    EXPECT_EQ(dirty.top, img.Y);
    EXPECT_EQ(dirty.right, img.X2);
    EXPECT_EQ(dirty.bottom, img.Y2);
    auto after = Paint();
    EXPECT_EQ(gt::PixelAt(*after, img.X + 5, img.Y + 5), kRed);
    // Nothing else changed.
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 300; x += 3) {
            if (x >= img.X && x < img.X2 && y >= img.Y && y < img.Y2) continue;
            ASSERT_EQ(gt::PixelAt(*before, x, y), gt::PixelAt(*after, x, y)) << x << "," << y;
        }
}

TEST_F(HtmlViewPictures, TwoCopiesOfOneAnimationShowTheirOwnFrames) {
    const std::string gif = TempFile("pictures_twice.gif", testing::AnimatedGif(3, 20, 20, {10}));
    view_->LoadFromString("<img src=\"" + gif + "\"> <img src=\"" + gif + "\">");
    auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    ASSERT_NE(images[0].Picture, images[1].Picture);
    const_cast<THtmlPicture*>(images[1].Picture)->SetCurrentFrame(2);
    auto bitmap = Paint();
    EXPECT_EQ(gt::PixelAt(*bitmap, images[0].X + 5, images[0].Y + 5), 0x000000u);
    EXPECT_EQ(gt::PixelAt(*bitmap, images[1].X + 5, images[1].Y + 5), kGreen);
    now_ += 100;
    FireAnimation();
    bitmap = Paint();
    // Each moved on from its own frame: the second from the last to the
    // first.
    EXPECT_EQ(gt::PixelAt(*bitmap, images[0].X + 5, images[0].Y + 5), kRed);
    EXPECT_EQ(gt::PixelAt(*bitmap, images[1].X + 5, images[1].Y + 5), 0x000000u);
}

TEST_F(HtmlViewPictures, ImageMapsAndIsmapAnswerClicks) {
    const std::string bmp = TempFile("pictures_map.bmp", SolidBmp(60, 40, kGreen));
    view_->LoadFromString(
        "<map name=nav><area shape=rect coords=0,0,10,10 nohref>"
        "<area shape=rect coords=0,0,30,40 href=\"left.htm\">"
        "<area shape=rect coords=30,0,60,40 href=\"right.htm\"></map>"
        "<img src=\"" +
        bmp +
        "\" usemap=\"#nav\"><br>"
        "<a href=\"where.htm\"><img src=\"" +
        bmp + "\" ismap></a>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    const TDisplayItem map = images[0], ismap = images[1];
    EXPECT_EQ(Clicked(map.X + 20, map.Y + 20), "left.htm");
    EXPECT_EQ(Clicked(map.X + 45, map.Y + 5), "right.htm");
    // NOHREF covers the areas after it.
    EXPECT_EQ(Clicked(map.X + 5, map.Y + 5), "");
    EXPECT_EQ(Clicked(ismap.X + 7, ismap.Y + 9), "where.htm?7,9");
}

TEST_F(HtmlViewPictures, TheImageRequestEventServesPictures) {
    const std::string red = SolidBmp(10, 10, kRed);
    runtime::TMemoryStream data;
    data.Write(red.data(), int64_t(red.size()));
    std::vector<std::string> asked;
    view_->OnImageRequest = [&](runtime::TObject*, const std::string& src,
                                runtime::TMemoryStream*& stream) {
        asked.push_back(src);
        if (src == "red.bmp") stream = &data;
        if (src == "later.gif") stream = PendingImageStream();
    };
    // Sizes given: the stock pictures show only in boxes of 24 and more.
    view_->LoadFromString(
        "<img src=red.bmp><img src=later.gif width=30 height=30>"
        "<img src=none.bmp width=30 height=30>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_NE(images[0].Picture, nullptr);
    EXPECT_EQ(images[1].Stock, 1);
    EXPECT_EQ(images[2].Stock, 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"red.bmp", "later.gif", "none.bmp"}));
    // A name on another machine never reaches the files.
    view_->OnImageRequest = nullptr;
    view_->LoadFromString("<img src=\"\\\\server\\share\\p.bmp\" width=30 height=30>");
    ASSERT_EQ(Images().size(), 1u);
    EXPECT_EQ(Images()[0].Stock, 2);
}

TEST_F(HtmlViewPictures, TheBackgroundPictureTilesAndScrollsWithTheText) {
    // 4 x 4: red at the top left, blue elsewhere.
    std::vector<uint32_t> tile(16, kBlue);
    tile[0] = kRed;
    const std::string bmp = TempFile("pictures_tile.bmp", PixelBmp(4, 4, tile));
    std::string page = "<body background=\"" + bmp + "\">";
    for (int i = 0; i < 60; ++i) page += "line<br>";
    view_->LoadFromString(page + "</body>");
    for (int scroll : {0, 6}) {
        view_->ScrollTo(scroll);
        auto bitmap = Paint();
        // Away from the text, at the panel's right.
        for (int y = 100; y < 140; ++y)
            for (int x = 340; x < 360; ++x) {
                const bool red = x % 4 == 0 && (y + scroll) % 4 == 0;
                ASSERT_EQ(gt::PixelAt(*bitmap, x, y), red ? kRed : kBlue)
                    << x << "," << y << " at " << scroll;
            }
    }
}

TEST_F(HtmlViewPictures, ImageEventsNameThePictureUnderTheMouse) {
    const std::string bmp = TempFile("pictures_events.bmp", SolidBmp(40, 30, kRed));
    view_->LoadFromString("<p>text <img src=\"" + bmp + "\"></p>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    std::vector<std::string> seen;
    TImageObj* over = nullptr;
    view_->OnImageOver = [&](runtime::TObject*, TImageObj* image, runtime::TShiftState, int x,
                             int y) {
        over = image;
        seen.push_back("over " + std::to_string(x) + "," + std::to_string(y));
    };
    view_->OnImageClick = [&](runtime::TObject*, TImageObj* image, runtime::TMouseButton button,
                              runtime::TShiftState, int, int) {
        seen.push_back(std::string("click ") + (image == over ? "same" : "other") +
                       (button == runtime::mbLeft ? " left" : " other"));
    };
    const int x = images[0].X + 5, y = images[0].Y + 5;
    (void)Clicked(x, y);
    (void)Clicked(images[0].X2 + 30, y);  // beside it: nothing
    EXPECT_EQ(seen, (std::vector<std::string>{"over " + std::to_string(x) + "," + std::to_string(y),
                                              "click same left"}));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->ImageWidth, 40);
}

// Real pointer moves: over a picture that answers the image events the
// arrow shows, over a linked one the hand, over text the viewer's own
// cursor; without those events a picture shows the text cursor too.
TEST_F(HtmlViewPictures, PicturesAnsweringImageEventsShowTheArrow) {
    const std::string bmp = TempFile("pictures_cursor.bmp", SolidBmp(40, 30, kRed));
    // The I-beam becomes the viewer's text cursor at the layout.
    view_->SetCursor(gui::crIBeam);
    view_->LoadFromString("<p>Some words <img src=\"" + bmp +
                          "\"> <a href=\"next.htm\"><img src=\"" + bmp + "\"></a></p>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    const auto texts = Items(TDisplayItem::Kind::Text);
    ASSERT_FALSE(texts.empty());
    const gui::TPoint text{texts[0].X + 3, texts[0].Y - 3};  // Y is the baseline
    const gui::TPoint plain{images[0].X + 10, images[0].Y + 10};
    const gui::TPoint linked{images[1].X + 10, images[1].Y + 10};
    int overs = 0;
    // Moves the pointer to a panel point and waits until the panel asks
    // for the cursor wanted and the system shows it.
    const auto shows = [&](const gui::TPoint& at, gui::TCursor cursor, HCURSOR handle) {
        POINT p{at.X, at.Y};
        ClientToScreen(Panel().Handle(), &p);
        gt::SendMouseMove({p.x, p.y});
        return gt::PumpUntil([&] { return Panel().Cursor() == cursor && GetCursor() == handle; },
                             3000);
    };
    // The program's cursor resources are not in this test program: copies
    // of system cursors stand in for them.
    gui::Screen->SetCursorHandle(crHtmlHand, CopyCursor(LoadCursorW(nullptr, IDC_HAND)));
    gui::Screen->SetCursorHandle(crHtmlText, CopyCursor(LoadCursorW(nullptr, IDC_IBEAM)));
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR hand = gui::Screen->Cursors(crHtmlHand);
    const HCURSOR textCursor = gui::Screen->Cursors(view_->Cursor());
    ASSERT_NE(hand, arrow);
    ASSERT_EQ(view_->Cursor(), crHtmlText);
    ASSERT_NE(textCursor, arrow);

    // Without image events a picture is like the text around it.
    EXPECT_TRUE(shows(plain, crHtmlText, textCursor));
    view_->OnImageOver = [&](runtime::TObject*, TImageObj*, runtime::TShiftState, int, int) {
        ++overs;
    };
    EXPECT_TRUE(shows(linked, crHtmlHand, hand));
    EXPECT_TRUE(shows(plain, gui::crArrow, arrow));
    EXPECT_GT(overs, 0);
    EXPECT_TRUE(shows(text, crHtmlText, textCursor));
    // A click handler alone is enough.
    view_->OnImageOver = nullptr;
    view_->OnImageClick = [](runtime::TObject*, TImageObj*, runtime::TMouseButton,
                             runtime::TShiftState, int, int) {};
    EXPECT_TRUE(shows(plain, gui::crArrow, arrow));
}

TEST_F(HtmlViewPictures, AJpegPageAndItsScreenshot) {
    const std::string jpeg = TempFile("pictures_photo.jpg", testing::MakeJpeg(120, 80));
    const std::string gif = TempFile("pictures_shot.gif", testing::AnimatedGif(3, 24, 24, {10}));
    const std::string bmp = TempFile("pictures_shot.bmp", SolidBmp(40, 30, kBlue));
    view_->LoadFromString(
        "<h3>Pictures</h3><p><img src=\"" + jpeg +
        "\" align=left hspace=8>A photograph made by libjpeg floats at the left while this text "
        "flows around it, line after line, until it passes the picture's bottom edge.</p>"
        "<p><a href=\"x.htm\"><img src=\"" +
        bmp +
        "\"></a> a linked picture, "
        "<img src=\"" +
        gif +
        "\"> an animation and "
        "<img src=\"gone.gif\" alt=\"a missing one\"> a missing one.</p>");
    const auto images = Images();
    ASSERT_EQ(images.size(), 4u);
    ASSERT_NE(images[0].Picture, nullptr);
    EXPECT_EQ(images[0].X2 - images[0].X, 120);
    auto bitmap = Paint();
    // The gradient: red rises to the right, green downwards.
    const uint32_t left = gt::PixelAt(*bitmap, images[0].X + 2, images[0].Y + 40);
    const uint32_t right = gt::PixelAt(*bitmap, images[0].X + 117, images[0].Y + 40);
    EXPECT_LT(left >> 16, 0x20u);
    EXPECT_GT(right >> 16, 0xE0u);
    gt::SavePng(*bitmap,
                runtime::AnsiToWide(std::string(HTML_VIEW_TEST_DIR) + "/pictures_page.png"));
}

}  // namespace
}  // namespace html
