/*
 * Table-driven tests for the text helpers: decoding character references, the XHTML entity table
 * and its lookup, numeric encoding of non-ASCII text with its round trip through the decoder,
 * replace-all, the 1-based WideCopy and its argument errors, and the UTF-8-or-code-page decoder.
 * Each test runs an array of rows through one function and compares each result with the row's
 * expectation. The tests share no state.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/entity_table.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace core {
namespace {

// gtest messages take narrow text, so UTF-16 inputs are converted to UTF-8 for failure output
// only; the comparisons stay on UTF-16.
std::string show(std::u16string_view s) {
    return runtime::WideToUtf8(s);
}

TEST(ReplaceISOSymbolsTest, DecodesReferences) {
    struct Row {
        std::u16string input, expected;
    };
    // The rows pin down the syntax: after "&#" the markers x, X, $, 0x and 0X all start hex digits
    // (0x41 = 65 = 'A'), a space or plus before decimal digits is skipped but a space before ";"
    // is not, and code points above U+FFFF such as 128512 = 0x1F600 become the pair D83D DE00.
    const Row rows[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"&amp;", u"&"},
        {u"caf&#233;", u"caf\u00E9"},
        {u"a&nbsp;b", u"a\u00A0b"},
        {u"&thetasym;", u"&thetasym;"},  // eight letters: too long to be a reference
        {u"&Amp;", u"&Amp;"},            // names are case-sensitive
        {u"&#x41;", u"A"},
        {u"&#X41;&#$41;&#0x41;&#0X41;", u"AAAA"},
        {u"&# 65;&#+65;", u"AA"},
        {u"&#abc;", u"&#abc;"},
        {u"&#65 ;", u"&#65 ;"},
        {u"&lt;b&gt; and &lt;", u"<b> and <"},
        // The visible hyphen, not the soft one that only shows at a break.
        {u"&euro;&epsi;&hyphen;&phiv;&shy;", u"\u20AC\u03B5\u2010\u03D5\u00AD"},
        {u"&zzzz;&;&#;&unknown;", u"&zzzz;&;&#;&unknown;"},
        {u"&amp", u"&amp"},
        {u"a&b&amp;", u"a&b&"},
        // Decoded text is not decoded again.
        {u"&amp;lt; &lt;", u"&lt; <"},
        {u"&amp;amp;", u"&amp;"},
        // A stray "&" far from the next ";" hides nothing behind it.
        {u"Tom & Jerry show &amp; more", u"Tom & Jerry show & more"},
        // Characters beyond the system code page around references.
        {u"\u0416&amp;\u042F&#1078;", u"\u0416&\u042F\u0436"},
        // Beyond U+FFFF: a surrogate pair.
        {u"&#128512;", u"\U0001F600"},
        {u"&#x1F600;", u"\U0001F600"},
        // Halves given one by one join up; a half alone is no character.
        {u"&#55357;&#56832;", u"\U0001F600"},
        {u"&#55357;x&#56832;", u"\uFFFDx\uFFFD"},
        {u"&#xDE00;&#xD83D;", u"\uFFFD\uFFFD"},
        {u"&#55357;&#55357;&#56832;", u"\uFFFD\U0001F600"},
        {u"&#xD83D;&amp;", u"\uFFFD&"},
        // Not characters: left as they stand.
        {u"&#0;&#x0;&#-65;", u"&#0;&#x0;&#-65;"},
    };
    for (const Row& row : rows) {
        // ReplaceISOSymbols changes its argument in place, so each row's input is copied first.
        std::u16string s = row.input;
        ReplaceISOSymbols(s);
        EXPECT_EQ(s, row.expected) << show(row.input);
    }
}

TEST(EntityTableTest, HoldsTheWholeTable) {
    // The table has 255 entries with no repeated name, each found again by its own name, and
    // covers all 96 Latin-1 codes from 0xA0 to 0xFF (0xFF - 0xA0 + 1 = 96).
    const auto entities = XhtmlEntities();
    ASSERT_EQ(entities.size(), 255u);
    std::set<std::u16string_view> names;
    std::set<char16_t> latin1;
    for (const TXhtmlEntity& entity : entities) {
        names.insert(entity.Name);
        if (entity.Code >= 0xA0 && entity.Code <= 0xFF) {
            latin1.insert(entity.Code);
        }
        EXPECT_EQ(FindXhtmlEntity(entity.Name), entity.Code) << show(entity.Name);
    }
    EXPECT_EQ(names.size(), entities.size());
    // Every Latin-1 character from U+00A0 has its name.
    EXPECT_EQ(latin1.size(), 96u);

    struct Row {
        const char16_t* name;
        char16_t code;
    };
    // Spot checks across the table's blocks, including epsi, hyphen and phiv.
    const Row rows[] = {
        {u"quot", 0x22},    {u"nbsp", 0xA0},     {u"yuml", 0xFF},     {u"fnof", 0x192},
        {u"Omega", 0x3A9},  {u"sigmaf", 0x3C2},  {u"upsih", 0x3D2},   {u"piv", 0x3D6},
        {u"bull", 0x2022},  {u"oline", 0x203E},  {u"image", 0x2111},  {u"alefsym", 0x2135},
        {u"crarr", 0x21B5}, {u"hArr", 0x21D4},   {u"lowast", 0x2217}, {u"there4", 0x2234},
        {u"sdot", 0x22C5},  {u"lang", 0x2329},   {u"loz", 0x25CA},    {u"diams", 0x2666},
        {u"OElig", 0x152},  {u"Yuml", 0x178},    {u"tilde", 0x2DC},   {u"zwnj", 0x200C},
        {u"bdquo", 0x201E}, {u"permil", 0x2030}, {u"rsaquo", 0x203A}, {u"euro", 0x20AC},
        {u"epsi", 0x3B5},   {u"hyphen", 0x2010}, {u"phiv", 0x3D5},    {u"shy", 0xAD},
    };
    for (const Row& row : rows) EXPECT_EQ(FindXhtmlEntity(row.name), row.code) << show(row.name);
    // A miss gives a false value, and lookup is case-sensitive: "AMP" is not "amp".
    EXPECT_FALSE(FindXhtmlEntity(u"zzzz"));
    EXPECT_FALSE(FindXhtmlEntity(u"AMP"));
}

TEST(EncodeNumericEntitiesTest, EncodesEverythingBeyondAscii) {
    struct Row {
        std::u16string input, expected;
        // input is declared before decoded, so it is already set when this initializer runs; a row
        // that omits decoded expects the round trip to return its input.
        std::u16string decoded = input;  // what decoding gives back
    };
    // Only units above 0x7F are encoded, each as a decimal reference, so <, & and U+007F stay; a
    // surrogate pair becomes one reference of its code point, 128512.
    const Row rows[] = {
        {u"", u""},
        {u"plain <ASCII> & more\u007F", u"plain <ASCII> & more\u007F"},
        {u"\u00E9", u"&#233;"},
        {u"\u0430", u"&#1072;"},
        {u"a\u0080b\u00E9c", u"a&#128;b&#233;c"},
        {u"\U0001F600!", u"&#128512;!"},
        {u"\xD83D"
         u"x",
         u"&#55357;x", u"\uFFFDx"},  // a lone half stays one unit, which is no character
    };
    for (const Row& row : rows) {
        std::u16string s = row.input;
        EncodeNumericEntities(s);
        EXPECT_EQ(s, row.expected) << show(row.input);
        // Decoding must restore the input; the bare "&" in the ASCII row survives because "& more"
        // is no reference.
        ReplaceISOSymbols(s);
        EXPECT_EQ(s, row.decoded) << "round trip of " << show(row.input);
    }
}

TEST(WideReplaceAllTest, ReplacesEveryOccurrence) {
    struct Row {
        std::u16string s, oldText, newText, expected;
    };
    // Matches are replaced left to right without overlap, so "aaa" with "aa" gives "ba"; an empty
    // search text changes nothing.
    const Row rows[] = {
        {u"aXbXc", u"X", u"--", u"a--b--c"},
        {u"aaaa", u"aa", u"b", u"bb"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"abc", u"", u"x", u"abc"},
        {u"", u"a", u"b", u""},
        {u"abc", u"abc", u"", u""},
        // Characters without an 8-bit form are told apart.
        {u"\u0416\u042F\u0416", u"\u0416", u"x", u"x\u042Fx"},
        {u"\u0416\u042F", u"?", u"x", u"\u0416\u042F"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WideReplaceAll(row.s, row.oldText, row.newText), row.expected) << show(row.s);
    }
}

TEST(WideCopyTest, CopiesIntoTheStartOfDest) {
    struct Row {
        std::u16string dest, source;
        int index, count;
        std::u16string expected;
    };
    // The index is 1-based: index 2 of "abcdef" starts at 'b'. The count is cut to what the source
    // holds from there, then written over the start of dest without changing its length; an index
    // past the source or a negative count copies nothing.
    const Row rows[] = {
        {u"xxxxx", u"abcdef", 2, 3, u"bcdxx"},
        {u"xxxx", u"abc", 2, 10, u"bcxx"},  // cut to what the source holds
        {u"xx", u"abc", 2, 10, u"bc"},
        {u"xx", u"abc", 4, 1, u"xx"},
        {u"xx", u"abc", 9, 1, u"xx"},
        {u"xx", u"abc", 1, -1, u"xx"},
        {u"", u"abc", 1, 0, u""},
    };
    for (const Row& row : rows) {
        std::u16string dest = row.dest;
        WideCopy(dest, row.source, row.index, row.count);
        EXPECT_EQ(dest, row.expected) << row.index << "," << row.count;
    }
}

TEST(WideCopyTest, RejectsBadArguments) {
    struct Row {
        std::u16string dest;
        int index, count;
        const char* message;
    };
    // An index below 1 is rejected, and so is a copy longer than dest after the cut, as with three
    // units from index 1 into "xx"; dest stays as it was.
    const Row rows[] = {
        {u"xxxx", 0, 1, "Invalid parameters in WideCopy."},
        {u"xxxx", -3, 1, "Invalid parameters in WideCopy."},
        {u"xx", 1, 3,
         "Destination string is not initialized or has not enough space to receive the data in "
         "WideCopy."},
        {u"", 2, 1,
         "Destination string is not initialized or has not enough space to receive the data in "
         "WideCopy."},
    };
    for (const Row& row : rows) {
        std::u16string dest = row.dest;
        try {
            WideCopy(dest, u"abc", row.index, row.count);
            ADD_FAILURE() << "no error for " << row.index << "," << row.count;
        } catch (const runtime::Exception& e) {
            EXPECT_EQ(e.Message(), row.message);
        }
        EXPECT_EQ(dest, row.dest);
    }
}

TEST(DecodeUtf8OrAnsiTest, FallsBackToTheSystemCodePage) {
    struct Row {
        std::string input;
        std::u16string expected;
    };
    // Input that is valid UTF-8 as a whole decodes as UTF-8; otherwise every byte goes through the
    // code page, and these rows expect Windows-1252, where 0x80 is the euro sign.
    const Row rows[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE9", u"\u00E9"},  // not UTF-8: Windows-1252
        {"\x80 \xE9", u"\u20AC \u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC3\xA9\xE9", u"\u00C3\u00A9\u00E9"},  // one bad byte spoils the UTF-8 reading
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DecodeUtf8OrAnsi(row.input), row.expected) << row.input;
    }
}

}  // namespace
}  // namespace core
