/*
 * Checks, with a counting source, that a text is measured once per font id and that the cache
 * stays bounded.
 */
#include "controls/tree/textcache.h"

#include <gtest/gtest.h>

#include <string>

namespace controls::tree {
namespace {

struct CountingMeasurer : TGtFontMeasurer {
    int runs = 0;
    // Widths grow by (5 + font) per unit, so "abc" in font f ends at 3 * (5 + f).
    common::TTextMetrics Metrics(int font) override { return {10 + font, 8, 0, 5, 0}; }
    void MeasureRun(int font, std::u16string_view text, int* ends) override {
        ++runs;
        for (size_t i = 0; i < text.size(); ++i) ends[i] = (5 + font) * static_cast<int>(i + 1);
    }
};

// A text is measured once per font; the same text in another font is
// another measurement, and the cache stays bounded however many texts pass.
TEST(GtTextCache, MeasuresEachTextOncePerFontAndStaysBounded) {
    TGtTextCache cache;
    CountingMeasurer source;
    // Only Styles differs, so bold interns as a new id while the repeated plain key returns the
    // first one.
    const int plain = cache.FontId({"Tahoma", -11, 0, 1, 0});
    const int bold = cache.FontId({"Tahoma", -11, 1, 1, 0});
    EXPECT_NE(plain, bold);
    EXPECT_EQ(cache.FontId({"Tahoma", -11, 0, 1, 0}), plain);

    int ends[8];
    TGtTextCache::TMeasurer a(cache, source, plain), b(cache, source, bold);
    a.MeasureRun(u"abc", ends);
    a.MeasureRun(u"abc", ends);
    EXPECT_EQ(ends[2], 15 + 3 * plain);
    b.MeasureRun(u"abc", ends);
    EXPECT_EQ(ends[2], 3 * (5 + bold));
    // Two source calls: the repeated plain "abc" hit the cache, and bold was a new key.
    EXPECT_EQ(source.runs, 2);
    EXPECT_EQ(a.Metrics().Height, 10 + plain);
    EXPECT_EQ(b.Metrics().Height, 10 + bold);

    // Makes 32768 distinct texts, each one unit from 20000 plus a '0' or '1' suffix. They pass the
    // bound, so the map clears at least once.
    for (size_t i = 0; i < TGtTextCache::kMaxCachedTexts * 2; ++i)
        a.MeasureRun(u"row " + std::u16string(1, static_cast<char16_t>(0x4E00 + i % 20000)) +
                         static_cast<char16_t>(u'0' + i / 20000),
                     ends);
    EXPECT_LE(cache.TextCount(), TGtTextCache::kMaxCachedTexts);
}

}  // namespace
}  // namespace controls::tree
