/*
 * Checks how the HTML control handles images, using pages built from markup and from image data
 * supplied by name. It covers format sniffing from the leading bytes, the shared bitmap cache's
 * use counts and ageing, IMG attribute parsing and sizing, and loading through the cache or
 * straight from files. It also covers transparency, animation, hit testing, painting, the
 * background picture and the placement of floats. Most tests build a page with BuildPage, find an
 * image with ImageAt by section and image index, and then read fields of TImageObj, the section
 * list and the cache. Cache keys appear upper-cased, so lookups use names such as "P.BMP".
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "controls/html/document_test_support.h"
#include "controls/html/imageobj.h"

namespace html {
namespace {

using testing::BuildPage;
using testing::TPage;

// Indexes are not range-checked; a reference dynamic_cast throws std::bad_cast when the section or
// object has another type, which fails the test instead of reading a wrong object.
TImageObj& ImageAt(TPage& page, int section, int image) {
    auto& s = dynamic_cast<TSection&>(*page.List.Sections[static_cast<size_t>(section)]);
    return dynamic_cast<TImageObj&>(*s.Images[static_cast<size_t>(image)]);
}

// Kind 0 means unrecognised. A partial signature is enough for some formats: "GIF8" already counts
// as kind 2, while "GIF" alone, empty input and text all give 0.
TEST(HtmlImages, SniffingByFirstBytes) {
    const struct {
        std::string Bytes;
        int Kind;
    } rows[] = {
        {"GIF87a", 2}, {"GIF89a", 3},      {"GIF8", 2},
        {"BMxx", 1},   {"\x89PNG\r\n", 4}, {std::string("\xFF\xD8\xFF", 3), 5},
        {"", 0},       {"GIF", 0},         {"<html>", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(SniffImageType(r.Bytes), r.Kind) << r.Bytes;
}

// A new entry starts with one use, as UseCount 2 after a single TakeImage shows; only ReleaseUse
// brings it to zero and lets ageing remove it.
TEST(HtmlImages, CacheEntriesAgeOutOnlyWhenUnused) {
    TStringBitmapList cache;
    const auto add = [&](const char* name) {
        cache.AddObject(name,
                        std::make_unique<TBitmapItem>(
                            std::make_unique<testing::TFakePicture>(1, 1, 1, false, false), 0));
    };
    add("UNUSED");
    add("HELD");
    cache.ReleaseUse("UNUSED");
    // Four rounds of ageing leave an unused entry in place, and the fifth removes it.
    for (int i = 0; i < 4; ++i) cache.AgeAll();
    EXPECT_NE(cache.Find("UNUSED"), nullptr);  // four changes survived
    cache.AgeAll();
    EXPECT_EQ(cache.Find("UNUSED"), nullptr);
    for (int i = 0; i < 20; ++i) cache.AgeAll();
    ASSERT_NE(cache.Find("HELD"), nullptr);  // in use: never dropped

    // Taking an entry makes it young again and holds it once more.
    TBitmapItem& held = *cache.Find("HELD");
    // TakeImage puts the age back to 0 and adds one use, so HELD now has 2 uses to release.
    cache.TakeImage(held);
    EXPECT_EQ(held.Age, 0);
    EXPECT_EQ(held.UseCount, 2);

    // After the two releases HELD is unused too; one AgeAll gives AGED, FRESH and HELD age 1, and
    // FRESH is then set back to 0 by hand.
    add("AGED");
    add("FRESH");
    cache.ReleaseUse("AGED");
    cache.ReleaseUse("FRESH");
    cache.ReleaseUse("HELD");
    cache.ReleaseUse("HELD");
    cache.AgeAll();
    cache.Find("FRESH")->Age = 0;
    // Lowering the limit to 0 removes at once every unused entry with an age above 0, so only
    // FRESH stays.
    cache.SetMaxAge(0);  // every unused entry that aged at least once goes
    EXPECT_EQ(cache.Find("AGED"), nullptr);
    EXPECT_EQ(cache.Find("HELD"), nullptr);
    EXPECT_NE(cache.Find("FRESH"), nullptr);
    // DropUnused removes unused entries whatever their age, which empties the cache.
    cache.DropUnused();
    EXPECT_EQ(cache.Count(), 0);
}

// The rows show the attribute rules. A left float gets an HSPACE of 5 by default, and HSPACE is
// capped at 40 and taken without its sign. ALIGN is case-insensitive, and an unknown value such as
// center falls back to Bottom. A percent width over 100 is not kept as a percentage. USEMAP is
// trimmed and upper-cased with its leading '#' removed, except when the '#' stands alone.
TEST(HtmlImages, AttributesOfAnImage) {
    const struct {
        const char* Html;
        TFloatingObj::Align Align;
        int32_t HSpace, VSpace;
        bool Percent;
        const char* MapName;
        bool NoBorder, Active;
        uint8_t Transparent;
    } rows[] = {
        {"<img align=left>", TFloatingObj::Align::Left, 5, 0, false, "", false, false, 0},
        {"<img align=left hspace=100>", TFloatingObj::Align::Left, 40, 0, false, "", false, false,
         0},
        {"<img align=absmiddle hspace=-7 vspace=3>", TFloatingObj::Align::Middle, 7, 3, false, "",
         false, false, 0},
        {"<img align=center>", TFloatingObj::Align::Bottom, 0, 0, false, "", false, false, 0},
        {"<img align=TOP width=50%>", TFloatingObj::Align::Top, 0, 0, true, "", false, false, 0},
        {"<img width=150%>", TFloatingObj::Align::Bottom, 0, 0, false, "", false, false, 0},
        {"<img usemap=\" #nav \" border=0 active transp>", TFloatingObj::Align::Bottom, 0, 0, false,
         "NAV", true, true, 1},
        {"<img usemap=#>", TFloatingObj::Align::Bottom, 0, 0, false, "#", false, false, 0},
    };
    for (const auto& r : rows) {
        // The page is built at width 0, because only the parsed attributes are compared here.
        auto page = BuildPage(r.Html, 0);
        const TImageObj& i = ImageAt(*page, 0, 0);
        EXPECT_EQ(i.ObjAlign, r.Align) << r.Html;
        EXPECT_EQ(i.HSpace, r.HSpace) << r.Html;
        EXPECT_EQ(i.VSpace, r.VSpace) << r.Html;
        EXPECT_EQ(i.PercentWidth, r.Percent) << r.Html;
        EXPECT_EQ(i.MapName, r.MapName) << r.Html;
        EXPECT_EQ(i.NoBorder, r.NoBorder) << r.Html;
        EXPECT_EQ(i.Active, r.Active) << r.Html;
        EXPECT_EQ(i.Transparent, r.Transparent) << r.Html;
    }
}

// The picture is 40x10. A single stated dimension scales the other one to keep the ratio: height
// 20 gives width 80, and width 20 gives height 5. Height 0 is treated as 1, which gives width 4. A
// percentage width is taken from the 200-pixel page (50% gives 100) and leaves the height at 10.
TEST(HtmlImages, SizesFromThePictureAndTheAttributes) {
    const struct {
        const char* Html;
        int32_t Width, Height;
    } rows[] = {
        {"<img src=p.bmp>", 40, 10},
        {"<img src=p.bmp height=20>", 80, 20},
        {"<img src=p.bmp width=20>", 20, 5},
        {"<img src=p.bmp width=7 height=9>", 7, 9},
        {"<img src=p.bmp height=0>", 4, 1},
        {"<img src=p.bmp width=50%>", 100, 10},
        // In a link: two pixels of border; BORDER=0 has none.
        {"<a href=x><img src=p.bmp></a>", 42, 12},
        {"<a href=x><img src=p.bmp border=0></a>", 40, 10},
        // Stock pictures: the stated size, else the picture's grown to the
        // ALT text (Arial 8: 5 pixels a byte).
        {"<img src=missing.gif width=30 height=35 alt=abc>", 30, 35},
        {"<img src=missing.gif alt=abc>", 15 + 2 + 24, 24},
        {"<img src=missing.gif>", 16, 16},
    };
    for (const auto& r : rows) {
        // The map gives the data each image name loads; the page is laid out 200 pixels wide.
        auto page = BuildPage(r.Html, 200, false, {{"p.bmp", "BM 40x10"}});
        const TImageObj& i = ImageAt(*page, 0, 0);
        EXPECT_EQ(i.ObjWidth, r.Width) << r.Html;
        EXPECT_EQ(i.ObjHeight, r.Height) << r.Html;
    }
}

// A percentage width is recomputed on each Layout: 50% of 600 gives 300, then 50% of 300 gives
// 150.
TEST(HtmlImages, PercentageWidthsFollowEveryLayout) {
    auto page = BuildPage("<img src=p.bmp width=50% height=10>", 600, false, {{"p.bmp", "BM 4x4"}});
    EXPECT_EQ(ImageAt(*page, 0, 0).ObjWidth, 300);
    page->Layout(300);
    EXPECT_EQ(ImageAt(*page, 0, 0).ObjWidth, 150);
    // The width estimate leaves it out.
    int32_t min = 0, max = 0;
    // Because the percentage image adds nothing to the maximum, the estimate is 0 for a page
    // holding only that image.
    page->List.MinMaxWidth(page->Measure, min, max);
    EXPECT_EQ(max, 0);
}

TEST(HtmlImages, LoadingThroughTheCache) {
    // The same name twice is decoded once; the second use comes from the
    // cache and both release it with the document.
    auto page = BuildPage("<img src=p.bmp><img src=\" P.BMP\">", 600, false, {{"p.bmp", "BM 4x4"}});
    // " P.BMP" and "p.bmp" reach the same entry because the name is trimmed and upper-cased, so
    // both images share one picture.
    EXPECT_EQ(page->Decoder.Decoded, 1);
    EXPECT_EQ(ImageAt(*page, 0, 0).Picture(), ImageAt(*page, 0, 1).Picture());
    ASSERT_NE(page->Cache.Find("P.BMP"), nullptr);
    EXPECT_EQ(page->Cache.Find("P.BMP")->UseCount, 2);
    page->List.Clear();
    // Clearing the list releases both uses, but the entry stays in the cache with a count of 0.
    EXPECT_EQ(page->Cache.Find("P.BMP")->UseCount, 0);

    // A pending image waits under its name with the delayed picture, and
    // nothing is cached; data that no decoder takes fails.
    auto pending = BuildPage("<img src=later.gif><img src=later.gif><img src=bad.png alt=x>", 600,
                             false, {{"later.gif", "pending"}, {"bad.png", "\x89PNG 4x4"}});
    // Data marked pending registers each image under its upper-cased name in PendingImages, so two
    // entries share "LATER.GIF". The bad PNG is not pending: it gets the error picture with
    // Transparent 1.
    EXPECT_EQ(pending->Cache.Count(), 0);
    EXPECT_EQ(pending->Decoder.Decoded, 0);
    ASSERT_EQ(pending->List.PendingImages.size(), 2u);
    EXPECT_EQ(pending->List.PendingImages.count("LATER.GIF"), 2u);
    EXPECT_EQ(ImageAt(*pending, 0, 1).Stock(), TImageObj::TStock::Delayed);
    EXPECT_EQ(ImageAt(*pending, 0, 2).Stock(), TImageObj::TStock::Error);
    EXPECT_EQ(ImageAt(*pending, 0, 2).Transparent, 1);

    // Images off: the delayed picture stands in and nothing loads.
    auto off = std::make_unique<TPage>();
    off->Images = {{"p.bmp", "BM 4x4"}};
    off->List.ShowImages = false;
    off->List.Measure = &off->Measure;
    off->Parser.ParseHtml("<img src=p.bmp>", off->List, &off->Names);
    off->Layout(600);
    EXPECT_EQ(off->Decoder.Decoded, 0);
    EXPECT_EQ(ImageAt(*off, 0, 0).Stock(), TImageObj::TStock::Delayed);
}

// Both images are in section 0, so erasing that section removes the pending entry, clears
// ActiveImage (set by the hover over the shown image) and releases the cache use of p.bmp.
TEST(HtmlImages, ABlockThatGoesTakesItsImagesOutOfTheDocument) {
    auto page = BuildPage("<img src=later.gif><img src=p.bmp>", 600, false,
                          {{"later.gif", "pending"}, {"p.bmp", "BM 30x30"}});
    TSectionList& list = page->List;
    const TImageObj& shown = ImageAt(*page, 0, 1);
    TUrlTarget link;
    (void)list.UrlAt(shown.DrawX + 1, shown.DrawY + 1, link);
    ASSERT_EQ(list.ActiveImage, &shown);
    ASSERT_EQ(list.PendingImages.size(), 1u);
    list.Sections.erase(list.Sections.begin());
    EXPECT_TRUE(list.PendingImages.empty());
    EXPECT_EQ(list.ActiveImage, nullptr);
    EXPECT_EQ(page->Cache.Find("P.BMP")->UseCount, 0);
}

// Only two decodes happen: t.gif once, and p.bmp once for both uses, the second of which finds the
// mask-bearing entry cached.
TEST(HtmlImages, TransparencyKinds) {
    // A transparent GIF brings its mask (kind 2); TRANSP asks for a mask
    // from the lower-left pixel (kind 1), which a later use finds cached.
    auto page = BuildPage("<img src=t.gif><img src=p.bmp transp><img src=p.bmp transp>", 600, false,
                          {{"t.gif", "GIF89a 4x4 1 t"}, {"p.bmp", "BM 4x4"}});
    EXPECT_EQ(ImageAt(*page, 0, 0).Transparent, 2);
    EXPECT_TRUE(ImageAt(*page, 0, 1).Picture()->HasMask());
    EXPECT_EQ(page->Cache.Find("P.BMP")->TransparencyKind, 1);
    EXPECT_EQ(ImageAt(*page, 0, 2).Transparent, 1);
    EXPECT_EQ(page->Decoder.Decoded, 2);
}

// Records the last value the list gave SetEnabled, so the test can see whether animation has
// switched the timer on.
class TRecordingTimer : public TAnimationTimer {
  public:
    void SetEnabled(bool enabled) override { Enabled = enabled; }
    bool Enabled = false;
};

// The data describes a three-frame 10x10 GIF. The <p> puts the second image in section 2, and each
// use gets its own picture so that the two advance separately.
TEST(HtmlImages, AnimatedImagesAnimateApartWhilePainted) {
    TRecordingTimer timer;
    auto page = std::make_unique<TPage>();
    page->Images = {{"a.gif", "GIF89a 10x10 3"}};
    page->List.Measure = &page->Measure;
    page->List.AnimationTimer = &timer;
    std::vector<gui::TRect> repaints;
    page->List.OnRepaintRect = [&](const gui::TRect& r) { repaints.push_back(r); };
    page->Parser.ParseHtml("<img src=a.gif><p><img src=a.gif>", page->List, &page->Names);
    page->Layout(600);
    TImageObj& first = ImageAt(*page, 0, 0);
    TImageObj& second = ImageAt(*page, 2, 0);
    ASSERT_NE(first.Picture(), second.Picture());  // the cached one is copied
    EXPECT_EQ(page->List.AnimatedImages.size(), 2u);
    EXPECT_TRUE(timer.Enabled);

    // Only what the last paint reached moves on.
    TDisplayList display;
    // The clip 0..12 reaches the first image (10 high at the top) but not the second, so only the
    // first is marked painted.
    page->List.Draw(display, {0, 0, 600, 12}, 6000, 0, 0);
    EXPECT_TRUE(first.Painted);
    EXPECT_FALSE(second.Painted);
    // A paint of another part leaves the first painted: it keeps moving.
    TDisplayList below;
    page->List.Draw(below, {0, 40, 600, 60}, 6000, 0, 0);
    EXPECT_TRUE(first.Painted);
    // After two ticks at times 50 and 100, only the painted image has moved to frame 1. Only one
    // repaint rectangle is requested, and it covers that image from DrawX down to DrawY + 10.
    page->Now = 50;
    page->List.AnimationTick();
    page->Now = 100;
    page->List.AnimationTick();
    EXPECT_EQ(first.Picture()->CurrentFrame(), 1);
    EXPECT_EQ(second.Picture()->CurrentFrame(), 0);
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].Left, first.DrawX);
    EXPECT_EQ(repaints[0].Bottom, first.DrawY + 10);

    // A new layout starts every animation from its first frame.
    page->Layout(600);
    EXPECT_EQ(first.Picture()->CurrentFrame(), 0);
    page->List.Clear();
    EXPECT_TRUE(page->List.AnimatedImages.empty());
}

// An active image does not animate until the pointer is over it. UrlAt returns false here because
// there is no link, but it still sets ActiveImage. A two-frame picture then simply shows its
// second frame without animating, while a three-frame one joins AnimatedImages.
TEST(HtmlImages, ActiveImagesAnimateOnlyWhileHovered) {
    for (const char* data : {"GIF89a 10x10 3", "GIF89a 10x10 2"}) {
        auto page = BuildPage("<img src=a.gif active>", 600, false, {{"a.gif", data}});
        TImageObj& image = ImageAt(*page, 0, 0);
        EXPECT_TRUE(page->List.AnimatedImages.empty());
        TUrlTarget link;
        EXPECT_FALSE(page->List.UrlAt(image.DrawX + 1, image.DrawY + 1, link));
        EXPECT_EQ(page->List.ActiveImage, &image);
        if (image.Picture()->FrameCount() == 2) {
            EXPECT_EQ(image.Picture()->CurrentFrame(), 1);  // the second frame shows
            EXPECT_TRUE(page->List.AnimatedImages.empty());
        } else {
            EXPECT_EQ(page->List.AnimatedImages.size(), 1u);
        }
        // The clock is run far forward, then the pointer moves 30 pixels right, past the 10-pixel
        // picture. Leaving the image clears ActiveImage, stops the animation and brings the
        // picture back to frame 0.
        image.Picture()->Tick(100000);
        EXPECT_FALSE(page->List.UrlAt(image.DrawX + 30, image.DrawY + 1, link));
        EXPECT_EQ(page->List.ActiveImage, nullptr);
        EXPECT_TRUE(page->List.AnimatedImages.empty());
        EXPECT_EQ(image.Picture()->CurrentFrame(), 0) << data;
    }
}

// The pictures are 40x20. The map's first area covers x 0..9 and links to left.htm; the second, x
// 10..19, has NOHREF. USEMAP "#nav" finds the map named NAV.
TEST(HtmlImages, HitTestsOfImages) {
    auto page = BuildPage(
        "<map name=NAV><area href=left.htm coords=0,0,9,19><area nohref coords=10,0,19,19></map>"
        "<a href=map.cgi><img src=p.bmp ismap></a> <img src=p.bmp usemap=#nav> <img src=p.bmp>",
        600, false, {{"p.bmp", "BM 40x20"}});
    TImageObj& ismap = ImageAt(*page, 0, 0);
    TImageObj& usemap = ImageAt(*page, 0, 1);
    TImageObj& plain = ImageAt(*page, 0, 2);
    TSectionList& list = page->List;
    TUrlTarget link;
    // ISMAP: the point inside the picture, its link border excluded.
    ASSERT_TRUE(list.UrlAt(ismap.DrawX + 6, ismap.DrawY + 4, link));
    // The point 6,4 from the drawn corner, less the 1-pixel link border, gives 5,3, which is
    // appended to the link's URL as a query.
    EXPECT_EQ(link.Url, "map.cgi?5,3");
    EXPECT_NE(list.ActiveLink, nullptr);
    // USEMAP: the area under the point; a NOHREF area or none answers nothing.
    ASSERT_TRUE(list.UrlAt(usemap.DrawX + 3, usemap.DrawY + 3, link));
    EXPECT_EQ(link.Url, "left.htm");
    // x 12 falls in the NOHREF area and x 30 in no area; both answer nothing, yet the pointer
    // still leaves this image as the active one.
    EXPECT_FALSE(list.UrlAt(usemap.DrawX + 12, usemap.DrawY + 3, link));
    EXPECT_FALSE(list.UrlAt(usemap.DrawX + 30, usemap.DrawY + 3, link));
    EXPECT_EQ(list.ActiveImage, &usemap);
    EXPECT_FALSE(list.UrlAt(plain.DrawX + 3, plain.DrawY + 3, link));

    TFloatingObj* object = nullptr;
    int32_t ix = 0, iy = 0;
    // PtInObject returns the object under the point and the point's position inside the picture:
    // 7,2 here.
    ASSERT_TRUE(list.PtInObject(plain.DrawX + 7, plain.DrawY + 2, object, ix, iy));
    EXPECT_EQ(object, &plain);
    EXPECT_EQ(ix, 7);
    EXPECT_EQ(iy, 2);
    // The link border is no part of the picture.
    EXPECT_FALSE(list.PtInObject(ismap.DrawX, ismap.DrawY, object, ix, iy));
    // x + 40 is one pixel past the 40-wide picture.
    EXPECT_FALSE(list.PtInObject(plain.DrawX + 40, plain.DrawY + 2, object, ix, iy));
}

// The GIF is 30x30 with a transparent colour. Inside a link it is drawn from 1,1 to 31,31 with its
// mask, and its top border line in the link colour runs from 0,0 to 31,0.
TEST(HtmlImages, PaintingPicturesAndBorders) {
    auto page = BuildPage("<a href=x><img src=t.gif></a><img src=missing alt=\"no pic\">", 600,
                          false, {{"t.gif", "GIF89a 30x30 1 t"}});
    TDisplayList display;
    page->List.Draw(display, {0, 0, 600, 400}, 6000, 0, 0);
    const std::string dump = display.Dump();
    // The picture inside its link border, then the border in the link colour.
    EXPECT_NE(dump.find("image 1,1 31,31 #000000 frame 0 masked\n"
                        "line 0,0 31,0 #0000FF\n"),
              std::string::npos)
        << dump;
    // The placeholder: the error picture inset by 4, the ALT text wrapped
    // beside it.
    EXPECT_NE(dump.find("stock 2"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Arial/8/0/0 \"no pic\" wrapped"), std::string::npos) << dump;
}

// The background picture is decoded once, and later calls to GetBackgroundBitmap return the same
// pointer while holding one cache use.
TEST(HtmlImages, TheBackgroundPictureLoadsOnce) {
    auto page = BuildPage("", 0, false, {{"bg.bmp", "BM 8x8"}, {"later.bmp", "pending"}});
    TSectionList& list = page->List;
    list.SetBackgroundBitmap("bg.bmp");
    THtmlPicture* bg = list.GetBackgroundBitmap();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(list.GetBackgroundBitmap(), bg);
    EXPECT_EQ(page->Decoder.Decoded, 1);
    EXPECT_EQ(page->Cache.Find("BG.BMP")->UseCount, 1);
    // Switching to a pending name releases the old entry's use. Until the data arrives there is no
    // background, and the pending entry carries no image object (its value is null).
    list.SetBackgroundBitmap("later.bmp");
    EXPECT_EQ(page->Cache.Find("BG.BMP")->UseCount, 0);
    EXPECT_EQ(list.GetBackgroundBitmap(), nullptr);
    ASSERT_EQ(list.PendingImages.size(), 1u);
    EXPECT_EQ(list.PendingImages.begin()->second, nullptr);
}

// With OnImageRequest cleared, GetTheBitmap reads the name as a file path. The files go in a
// temporary directory with a random suffix, which is removed at the end.
TEST(HtmlImages, FilesWithoutARequestHandler) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("html_images_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const char* data) {
        std::ofstream(dir / name, std::ios::binary) << data;
        return (dir / name).string();
    };
    // A ".gif" name reads the GIF animated; GIF data under another name
    // is a still; PNG data and missing files fail.
    const std::string anim = write("a.gif", "GIF89a 10x10 3");
    const std::string still = write("a.img", "GIF89a 10x10 3");
    const std::string png = write("p.png", "\x89PNG 10x10");
    TPage page;
    page.List.OnImageRequest = nullptr;
    for (const auto& [name, ok, animated] : {std::tuple{anim, true, true},
                                             {still, true, false},
                                             {png, false, false},
                                             {dir.string() + "/none.gif", false, false}}) {
        uint8_t transparent = 0;
        bool pending = false, fromCache = false;
        // transparent, pending and fromCache are output parameters; only the returned picture is
        // checked here.
        THtmlPicture* pic = page.List.GetTheBitmap(name, transparent, pending, fromCache);
        EXPECT_EQ(pic != nullptr, ok) << name;
        if (pic) {
            EXPECT_EQ(pic->Animated(), animated) << name;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace html

namespace html {
namespace {

// The \4 in a line's text marks where the image stands in it. The left float spans y 2..32, so the
// fourth line at y 45 returns to x 0. The right float, 50 high from y 30, makes the height 80
// while the section itself is 60.
TEST(HtmlImages, FloatingPicturesInTheLayout) {
    auto page = testing::BuildPage(
        "<img src=l.bmp align=left vspace=2>Words beside the left picture and "
        "<img src=r.gif align=right hspace=0>more words that wrap round both of them here",
        200, false, {{"l.bmp", "BM 40x30"}, {"r.gif", "GIF89a 20x50 1"}});
    // The left float keeps 5 pixels beside it and its VSPACE above; the
    // right one, met after words on its line, is placed below that line.
    EXPECT_EQ(testing::LayoutDump(*page),
              "Section y=0 height=60 draw=80 curs=0+80\n"
              "  line x=45 y=0 ht=15 before=0 after=0 imght=34 start=0 len=23 "
              "\"\\4Words beside the left \"\n"
              "  line x=45 y=15 ht=15 before=0 after=0 imght=65 start=23 len=24 "
              "\"picture and \\4more words \"\n"
              "  line x=45 y=30 ht=15 before=0 after=0 imght=15 start=47 len=16 "
              "\"that wrap round \"\n"
              "  line x=0 y=45 ht=15 before=0 after=0 imght=15 start=63 len=17 "
              "\"both of them here\"\n"
              "  float 0,2 40x30\n"
              "  float 180,30 20x50\n"
              "height 80 max 200\n"
              "image 0,2 40,32 #000000 frame 0\n"
              "text 45,12 #000000 Times New Roman/12/0/0 \"Words beside the left \"\n"
              "text 45,27 #000000 Times New Roman/12/0/0 \"picture and \"\n"
              "image 180,30 200,80 #000000 frame 0\n"
              "text 129,27 #000000 Times New Roman/12/0/0 \"more words \"\n"
              "text 45,42 #000000 Times New Roman/12/0/0 \"that wrap round \"\n"
              "text 0,57 #000000 Times New Roman/12/0/0 \"both of them here\"\n");
}

TEST(HtmlImages, FloatsMoveWithEveryLayout) {
    // A page laid out again at another width (the window resized) places
    // its floats again: the lines narrow beside them and they sit at the
    // new margins, exactly as a page laid out at that width first.
    const std::string html =
        "<p><img src=l.bmp align=left>Words beside the left picture, and a right one "
        "<img src=r.bmp align=right>with more words that wrap round both of them here "
        "and run on below them to the end of the paragraph.";
    const std::map<std::string, std::string> images = {{"l.bmp", "BM 40x30"},
                                                       {"r.bmp", "BM 60x45"}};
    auto resized = testing::BuildPage(html, 200, false, images);
    // The widths go wider, back to the first width and wider again, so each layout must replace
    // the floats left by the one before.
    for (const int32_t width : {320, 200, 500}) {
        resized->Layout(width);
        auto fresh = testing::BuildPage(html, width, false, images);
        EXPECT_EQ(testing::LayoutDump(*resized), testing::LayoutDump(*fresh)) << width;
    }
}

}  // namespace
}  // namespace html
