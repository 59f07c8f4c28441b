/*
 * Tests the image-map code: how NextCoordToken splits text, which areas AddArea builds or rejects,
 * the order and NOHREF rule of HitTest, extreme coordinates, and which MAP elements a built page
 * keeps. Most tests are table-driven, and each row builds a fresh TMapItem so no area carries over
 * between rows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "controls/html/document_test_support.h"
#include "controls/html/maps.h"
#include "controls/html/symbols.h"

namespace html {
namespace {

// Builds the list in the order given, so a test can repeat an attribute and see that the later one
// wins.
TAttributeList Attrs(std::initializer_list<std::pair<Symbol, std::string>> items) {
    TAttributeList list;
    for (const auto& [sy, text] : items) list.Add(std::make_unique<TAttribute>(sy, text, 0));
    return list;
}

TEST(HtmlMaps, CoordinateTextsSplitOnCommasAndBlanks) {
    const struct {
        const char* Text;
        std::vector<std::string> Tokens;
    } rows[] = {
        {"10,20,30,40", {"10", "20", "30", "40"}},
        {"10 20 30 40", {"10", "20", "30", "40"}},
        {"10, 20 ,30,40", {"10", "20", "30", "40"}},
        {"1,,2", {"1", "2"}},
        {"123456789012345678901234", {"12345678901234567890"}},
        {"", {}},
    };
    for (const auto& r : rows) {
        std::string rest = r.Text;
        std::vector<std::string> tokens;
        // Calls NextCoordToken until it returns an empty token, the same end test that AddArea
        // uses.
        for (std::string t; !(t = NextCoordToken(rest)).empty();) tokens.push_back(t);
        EXPECT_EQ(tokens, r.Tokens) << r.Text;
    }
}

// Each row is one AREA with HREF a.htm: whether AddArea keeps it, pixels that must hit and pixels
// that must miss. Rectangles include both COORDS corners (30,40 hits, 31,40 misses), "default" is
// a rectangle, a circle needs three numbers and a polygon six.
TEST(HtmlMaps, AreasHitByShape) {
    const struct {
        const char* Shape;  // null: no SHAPE
        const char* Coords;
        bool Added;
        std::vector<std::pair<int, int>> In, Out;
    } rows[] = {
        {nullptr, "10,20,30,40", true, {{10, 20}, {30, 40}}, {{31, 40}, {30, 41}, {9, 20}}},
        {"rect", "10 20 30 40", true, {{30, 40}}, {{31, 40}}},
        {"default", "10, 20 ,30,40", true, {{30, 40}}, {{31, 40}}},
        // The ellipse in the box (40, 40) to (61, 61).
        {"CIRCLE",
         "50,50,10",
         true,
         {{50, 50}, {40, 50}, {60, 50}, {50, 60}},
         {{39, 50}, {61, 50}, {42, 42}}},
        {"circ", "50,50", false, {}, {}},
        // 7 numbers: the triangle of the first 3 points.
        {"polygon", "0,0,20,0,0,20,99", true, {{1, 1}, {9, 9}}, {{15, 15}, {21, 0}}},
        {"poly", "0,0,20,0,0", false, {}, {}},
        {nullptr, "1,2,3", false, {}, {}},
    };
    for (const auto& r : rows) {
        TMapItem map;
        TAttributeList attrs =
            r.Shape ? Attrs({{HrefSy, "a.htm"}, {ShapeSy, r.Shape}, {CoordsSy, r.Coords}})
                    : Attrs({{HrefSy, "a.htm"}, {CoordsSy, r.Coords}});
        map.AddArea(attrs);
        // Stops the row when the count is wrong, since the hit lists assume the area exists.
        ASSERT_EQ(map.AreaCount(), r.Added ? 1 : 0) << r.Coords;
        // The parallel lists must stay the same length, whether or not an area was added.
        EXPECT_EQ(map.AreaTargetNames.size(), map.AreaLinks.size());
        TUrlTarget t;
        for (auto [x, y] : r.In)
            EXPECT_TRUE(map.HitTest(x, y, t)) << r.Coords << " " << x << "," << y;
        for (auto [x, y] : r.Out)
            EXPECT_FALSE(map.HitTest(x, y, t)) << r.Coords << " " << x << "," << y;
    }
}

TEST(HtmlMaps, NoHrefHidesLaterAreasAndAttributesOverride) {
    TMapItem map;
    // NOHREF after HREF leaves this area without a link, so it shadows the next area: (5,5) misses
    // although the second area holds it. The second area's later COORDS replaces "1,1", making it
    // the 0..20 rectangle.
    map.AddArea(Attrs({{HrefSy, "x.htm"}, {NoHrefSy, ""}, {CoordsSy, "0,0,10,10"}}));
    map.AddArea(
        Attrs({{CoordsSy, "1,1"}, {HrefSy, "b.htm"}, {TargetSy, "f"}, {CoordsSy, "0,0,20,20"}}));
    TUrlTarget t;
    EXPECT_FALSE(map.HitTest(5, 5, t));
    ASSERT_TRUE(map.HitTest(15, 15, t));
    EXPECT_EQ(t.Url, "b.htm");
    EXPECT_EQ(t.Target, "f");
    EXPECT_FALSE(map.HitTest(21, 21, t));

    // More numbers than kept: the rest is ignored (here the last point).
    std::string coords;
    // 311 numbers alternating 5 and 0. Only 301 are kept, and the odd last one is dropped, leaving
    // 300 values.
    for (int i = 0; i < kMaxAreaCoords + 10; ++i)
        coords += (i ? "," : "") + std::to_string(i % 2 ? 0 : 5);
    TMapItem big;
    big.AddArea(Attrs({{ShapeSy, "poly"}, {HrefSy, "p"}, {CoordsSy, coords}}));
    ASSERT_EQ(big.AreaCount(), 1);
    EXPECT_EQ(big.Regions[0].Points.size(), static_cast<size_t>(kMaxAreaCoords - 1));
}

// Numbers at the ends of 32 bits still give shapes whose hit tests are
// defined and right.
TEST(HtmlMaps, HugeCoordinatesStayDefined) {
    TMapItem map;
    // Values at the ends of int32 are clamped to plus or minus 2^28 as they are read. The polygon
    // becomes the triangle (2^28,-2^28), (-2^28,2^28), (2^28,2^28), and the circle gets radius
    // 2^28. (10,10) lies in the triangle, which comes first, while (-10,-10) lies outside it but
    // inside the circle.
    map.AddArea(Attrs({{ShapeSy, "poly"},
                       {HrefSy, "p"},
                       {CoordsSy,
                        "2147483647,-2147483648,-2147483648,2147483647,2147483647,"
                        "2147483647"}}));
    map.AddArea(Attrs({{ShapeSy, "circle"}, {HrefSy, "c"}, {CoordsSy, "0,0,2147483647"}}));
    TUrlTarget t;
    ASSERT_TRUE(map.HitTest(10, 10, t));
    EXPECT_EQ(t.Url, "p");
    ASSERT_TRUE(map.HitTest(-10, -10, t));
    EXPECT_EQ(t.Url, "c");
    // The most negative pixel lies outside both shapes.
    EXPECT_FALSE(map.HitTest(INT32_MIN, INT32_MIN, t));
    EXPECT_TRUE(map.HitTest(1 << 26, 1 << 26, t));
}

TEST(HtmlMaps, TheBuilderKeepsClosedMapsOnly) {
    auto page = testing::BuildPage(
        "<map name=\"#Nav\"><area href=a.htm coords=0,0,9,9>text<area shape=circle coords=5,5,3 "
        "href=b.htm></map>"
        "<map name=two><b><i><u></map>after"
        "<map name=open><area href=c.htm coords=0,0,1,1>",
        600);
    ASSERT_EQ(page->List.MapList.size(), 1u);
    const TMapItem* nav = page->List.FindMap("#NAV");
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->AreaCount(), 2);
    EXPECT_EQ(page->List.FindMap("TWO"), nullptr);
    EXPECT_EQ(page->List.FindMap("OPEN"), nullptr);
    // The map's text is not shown; what follows an abandoned map is.
    EXPECT_NE(DumpTree(page->List).find("\"after\""), std::string::npos);
    EXPECT_EQ(DumpTree(page->List).find("text"), std::string::npos);
}

}  // namespace
}  // namespace html
