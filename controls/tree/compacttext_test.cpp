#include "controls/tree/compacttext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace controls::tree {
namespace {

using TText = TGtCompactText<6>;

std::u16string Units(size_t n) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char16_t>(u'a' + i % 26);
    return s;
}

// Every length from empty to past the room inside, assigned over every
// other: the text reads back whole whether it moved in, out or stayed.
TEST(GtCompactText, KeepsEveryLengthWhateverItHeldBefore) {
    const size_t lengths[] = {0, 1, 5, 6, 7, 8, 40};
    for (size_t before : lengths) {
        for (size_t after : lengths) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after));
            TText text(Units(before));
            EXPECT_EQ(text.View(), Units(before));
            text = std::u16string(after, u'x');
            EXPECT_EQ(text.View(), std::u16string(after, u'x'));
            EXPECT_EQ(text.Size(), after);
        }
    }
}

// A text assigned a part of itself, kept inside or in its own block: the
// part is read before the old block goes.
TEST(GtCompactText, TakesAPartOfItself) {
    struct Case {
        size_t length, from, count;
    };
    const Case cases[] = {
        {6, 2, 3},    // inside, to inside
        {40, 5, 30},  // block to block
        {40, 10, 4},  // block to inside
        {40, 0, 40},  // the whole text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string units = Units(c.length);
        TText text(units);
        text = text.View().substr(c.from, c.count);
        EXPECT_EQ(text.View(), units.substr(c.from, c.count));
    }
}

// Moving hands the text over, the block with it, and leaves the source
// empty: a vector of texts keeps every text as it grows and shuffles them.
TEST(GtCompactText, MovesWithoutCopying) {
    TText from(Units(40));
    const char16_t* block = from.View().data();
    TText to(std::move(from));
    EXPECT_EQ(to.View().data(), block);
    EXPECT_EQ(from.View(), u"");
    from = std::move(to);
    EXPECT_EQ(from.View().data(), block);

    std::vector<TText> texts;
    for (size_t n = 0; n < 50; ++n) texts.emplace_back(Units(n));
    std::swap(texts.front(), texts.back());
    texts.erase(texts.begin() + 10);
    EXPECT_EQ(texts.front().View(), Units(49));
    EXPECT_EQ(texts.back().View(), Units(0));
    EXPECT_EQ(texts[10].View(), Units(11));
}

}  // namespace
}  // namespace controls::tree
