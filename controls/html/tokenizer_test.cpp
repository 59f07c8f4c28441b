#include <gtest/gtest.h>

#include <algorithm>

#include "controls/html/tokenizer.h"
#include "runtime/html_entities.h"
#include "runtime/strings.h"

namespace html {
namespace {

// Every token of the text, one per line: symbol, then for text the
// characters and their source positions, for tags the kept attributes.
std::string Tokens(std::string_view text, bool nobreak = false, TIncludeEvent include = nullptr,
                   bool pre = false) {
    ThlTokenizer t;
    t.Start(text);
    t.NoBreak = nobreak;
    t.InPre = pre;
    if (include) t.SetIncludeHandler(std::move(include));
    std::string out;
    try {
        t.GetChar();
        for (int guard = 0; guard < 1000; ++guard) {
            t.GetToken();
            out += SymbolName(t.Sy);
            if (t.Sy == HeadingSy || t.Sy == HeadingEndSy) out += std::to_string(t.HeadingLevel);
            if (t.Sy == TextSy || t.Sy == OtherChar) {
                out += " \"";
                for (char c : t.Token.Text)
                    out += static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126
                               ? "\\" + std::to_string(static_cast<unsigned char>(c))
                               : std::string(1, c);
                out += "\"";
                for (int i = 0; i < t.Token.Length(); ++i)
                    out += (i ? "," : " @") + std::to_string(t.Token.Position(i));
                if (t.TokenUtf8) out += " utf8";
            } else if (t.Sy != EofSy && t.Sy != UnknownTagSy) {
                const bool endTag = t.Sy >= HtmlEndSy && t.Sy < LISy;
                for (int i = 0; !endTag && i < t.Attributes.Count(); ++i) {
                    const TAttribute& a = t.Attributes[i];
                    out += " " + SymbolName(static_cast<Symbol>(a.Symbol)) + "=" + a.Text + "#" +
                           std::to_string(a.IntValue);
                }
                out += " <" + std::to_string(t.TagPosition);
            }
            out += "\n";
            if (t.Sy == EofSy) break;
        }
    } catch (const EParseError& e) {
        out += "error: " + e.Message() + "\n";
    }
    return out;
}

struct Row {
    const char* html;
    const char* tokens;
};

TEST(HtmlTokenizer, TextEntitiesAndPositions) {
    const Row rows[] = {
        {"a &amp; b", "Text \"a \" @0,1\nText \"&\" @2\nText \" b\" @7,8\nEof\n"},
        {"&AMP;", "Text \"&AMP;\" @0,1,2,3,4\nEof\n"},
        {"&nbsp;x", "Text \"\\160\" @0\nText \"x\" @6\nEof\n"},
        {"&hellip;", "Text \"\\133\" @0\nEof\n"},
        {"&#65;&#9;&#10;", "Text \"A\" @0\nText \" \" @5\nText \"\\10\" @9\nEof\n"},
        {"&#5;", "Text \"&#5;\" @0,1,2,3\nEof\n"},
        {"&#123456;", "Text \"&#12345\" @0,1,2,3,4,5,6\nText \"6;\" @7,8\nEof\n"},
        {"&#8364;", "Text \"\\128\" @0\nEof\n"},
        // Names are read up to the longest, thetasym.
        {"&abcdefghi;", "Text \"&abcdefgh\" @0,1,2,3,4,5,6,7,8\nText \"i;\" @9,10\nEof\n"},
        {"&abcdefg;", "Text \"&abcdefg;\" @0,1,2,3,4,5,6,7,8\nEof\n"},
        {"&copy &lt;", "Text \"\\169\" @0\nText \" \" @5\nText \"<\" @6\nEof\n"},
        {"& x", "Text \"&\" @0\nText \" x\" @1,2\nEof\n"},
        // Blanks and line ends collapse to one blank; CR LF is one line end.
        {"a  \r\n\t b\n\rc", "Text \"a b c\" @0,1,7,8,10\nEof\n"},
        {"a < b", "Text \"a \" @0,1\nText \"<\" @2\nText \" b\" @3,4\nEof\n"},
        // Control characters are single other characters; byte 26 too.
        {"a\x1a"
         "b",
         "Text \"a\" @0\nOther \"\\26\" @1\nText \"b\" @2\nEof\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(Tokens(r.html), r.tokens) << r.html;
}

// Every name of HTML 4 gives its character in the text's code page (here
// the Western one): the special set's dashes, quotes, ellipsis, euro,
// bullet, per mille and daggers as its bytes; a character the page lacks,
// named or numbered, comes as UTF-8 and says so.
TEST(HtmlTokenizer, EntitiesGiveTheirCharactersInTheCodePage) {
    const Row rows[] = {
        {"&mdash;&ndash;", "Text \"\\151\" @0\nText \"\\150\" @7\nEof\n"},
        {"&lsquo;&rsquo;&sbquo;",
         "Text \"\\145\" @0\nText \"\\146\" @7\nText \"\\130\" @14\nEof\n"},
        {"&ldquo;&rdquo;&bdquo;",
         "Text \"\\147\" @0\nText \"\\148\" @7\nText \"\\132\" @14\nEof\n"},
        {"&euro;&bull;&permil;", "Text \"\\128\" @0\nText \"\\149\" @6\nText \"\\137\" @12\nEof\n"},
        {"&dagger;&Dagger;&lsaquo;",
         "Text \"\\134\" @0\nText \"\\135\" @8\nText \"\\139\" @16\nEof\n"},
        {"&OElig;&Scaron;&fnof;",
         "Text \"\\140\" @0\nText \"\\138\" @7\nText \"\\131\" @15\nEof\n"},
        {"&yuml;&eacute;&apos;",
         "Text \"\\255\" @0\nText \"\\233\" @6\nText \"&apos;\" @14,15,16,17,18,19\nEof\n"},
        {"&alpha;", "Text \"\\206\\177\" @0,0 utf8\nEof\n"},
        {"&thetasym;x", "Text \"\\207\\145\" @0,0 utf8\nText \"x\" @10\nEof\n"},
        {"&hearts;", "Text \"\\226\\153\\165\" @0,0,0 utf8\nEof\n"},
        {"&#946;", "Text \"\\206\\178\" @0,0 utf8\nEof\n"},
        {"&#66376;", "Text \"\\240\\144\\141\\136\" @0,0,0,0 utf8\nEof\n"},
        // 128 to 159 are the Western page's; a lone surrogate is no character.
        {"&#151;", "Text \"\\151\" @0\nEof\n"},
        {"&#55296;", "Text \"?\" @0\nEof\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(Tokens(r.html), r.tokens) << r.html;
}

// Every name of HTML 4, written as a page writes it, gives its character:
// in the code page's byte, or in UTF-8 where the page lacks it.
TEST(HtmlTokenizer, EveryNameOfHtml4IsKnown) {
    for (const runtime::THtmlEntity& entity : runtime::kHtml4Entities) {
        const std::string name(entity.Name.begin(), entity.Name.end());
        const std::string text = "&" + name + ";";
        ThlTokenizer t;
        t.Start(text);
        t.GetChar();
        t.GetToken();
        const std::u16string shown =
            t.TokenUtf8 ? runtime::Utf8ToWide(t.Token.Text) : runtime::AnsiToWide(t.Token.Text);
        EXPECT_EQ(shown, std::u16string(1, entity.Code)) << name;
        t.GetToken();
        EXPECT_EQ(t.Sy, EofSy) << name;
    }
}

// Names of characters written down here, apart from the table the
// tokenizer reads: a slip in a row shows as a wrong character on the page.
// In UTF-8 text every character beyond ASCII comes as itself.
TEST(HtmlTokenizer, NamesGiveTheirCodePoints) {
    struct {
        const char* name;
        char16_t code;
    } rows[] = {
        {"quot", 0x0022},   {"amp", 0x0026},    {"lt", 0x003C},       {"gt", 0x003E},
        {"copy", 0x00A9},   {"not", 0x00AC},    {"shy", 0x00AD},      {"reg", 0x00AE},
        {"times", 0x00D7},  {"divide", 0x00F7}, {"yuml", 0x00FF},     {"OElig", 0x0152},
        {"Scaron", 0x0160}, {"Yuml", 0x0178},   {"fnof", 0x0192},     {"circ", 0x02C6},
        {"tilde", 0x02DC},  {"Omega", 0x03A9},  {"alpha", 0x03B1},    {"beta", 0x03B2},
        {"sigmaf", 0x03C2}, {"omega", 0x03C9},  {"thetasym", 0x03D1}, {"upsih", 0x03D2},
        {"piv", 0x03D6},    {"ensp", 0x2002},   {"emsp", 0x2003},     {"thinsp", 0x2009},
        {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},      {"rlm", 0x200F},
        {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},    {"rsquo", 0x2019},
        {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},    {"bdquo", 0x201E},
        {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},     {"hellip", 0x2026},
        {"permil", 0x2030}, {"prime", 0x2032},  {"lsaquo", 0x2039},   {"rsaquo", 0x203A},
        {"oline", 0x203E},  {"frasl", 0x2044},  {"euro", 0x20AC},     {"image", 0x2111},
        {"weierp", 0x2118}, {"real", 0x211C},   {"trade", 0x2122},    {"alefsym", 0x2135},
        {"larr", 0x2190},   {"crarr", 0x21B5},  {"rArr", 0x21D2},     {"part", 0x2202},
        {"sum", 0x2211},    {"minus", 0x2212},  {"lowast", 0x2217},   {"radic", 0x221A},
        {"sub", 0x2282},    {"sdot", 0x22C5},   {"lceil", 0x2308},    {"lang", 0x2329},
        {"rang", 0x232A},   {"loz", 0x25CA},    {"spades", 0x2660},   {"hearts", 0x2665},
    };
    for (const auto& r : rows) {
        const std::string text = std::string("&") + r.name + ";";
        ThlTokenizer t;
        t.CodePage = 65001;
        t.Start(text);
        t.GetChar();
        t.GetToken();
        EXPECT_EQ(t.Sy, TextSy) << r.name;
        EXPECT_EQ(runtime::Utf8ToWide(t.Token.Text), std::u16string(1, r.code)) << r.name;
    }
}

// Only the names pages wrote before HTML 4, those of ASCII's specials and
// of Latin-1, stand without their ";"; a later one stays as written.
TEST(HtmlTokenizer, NamesWithoutSemicolonInText) {
    const Row rows[] = {
        {"&copy 2009", "Text \"\\169\" @0\nText \" 2009\" @5,6,7,8,9\nEof\n"},
        {"&copy=1", "Text \"\\169\" @0\nText \"=1\" @5,6\nEof\n"},
        {"&amp", "Text \"&\" @0\nEof\n"},
        {"&nbsp.", "Text \"\\160\" @0\nText \".\" @5\nEof\n"},
        {"&Eacute,", "Text \"\\201\" @0\nText \",\" @7\nEof\n"},
        {"&lang=en", "Text \"&lang\" @0,1,2,3,4\nText \"=en\" @5,6,7\nEof\n"},
        {"&euro 5", "Text \"&euro\" @0,1,2,3,4\nText \" 5\" @5,6\nEof\n"},
        {"&hellip.", "Text \"&hellip\" @0,1,2,3,4,5,6\nText \".\" @7\nEof\n"},
        {"&trade", "Text \"&trade\" @0,1,2,3,4,5\nEof\n"},
        {"&euro;5", "Text \"\\128\" @0\nText \"5\" @6\nEof\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(Tokens(r.html), r.tokens) << r.html;
}

// A link's address keeps its query: a name that "=" follows is a
// parameter's, even an old one; numbers and closed names still decode.
TEST(HtmlTokenizer, AttributeValuesKeepQueryParameters) {
    struct {
        const char* tag;
        const char* href;
    } rows[] = {
        {"<a href=\"item.php?id=3&lang=en\">", "item.php?id=3&lang=en"},
        {"<a href='?a=1&image=2&part=3&sub=4&sum=5'>", "?a=1&image=2&part=3&sub=4&sum=5"},
        {"<a href=\"?a=1&not=x&copy=1&reg=&euro=2\">", "?a=1&not=x&copy=1&reg=&euro=2"},
        {"<a href=\"?id=3&amp;lang=en\">", "?id=3&lang=en"},
        {"<a href=\"?c=&copy;=1\">", "?c=\xA9=1"},
        {"<a href=\"?c=&copy 2009&amp\">", "?c=\xA9 2009&"},
        {"<a href=\"&euro 5&euro;\">", "&euro 5\x80"},
        {"<a href=\"&#65=1&AMP=2\">", "A=1&AMP=2"},
    };
    for (const auto& r : rows) {
        ThlTokenizer t;
        t.Start(r.tag);
        t.GetChar();
        t.GetToken();
        ASSERT_EQ(t.Attributes.Count(), 1) << r.tag;
        EXPECT_EQ(t.Attributes[0].Text, r.href) << r.tag;
    }
}

TEST(HtmlTokenizer, NoBreakBlanksBecomeCharacterFive) {
    EXPECT_EQ(Tokens("a  b", true), "Text \"a\\5b\" @0,1,3\nEof\n");
}

TEST(HtmlTokenizer, PreformattedTextKeepsBlanksAndLineEnds) {
    EXPECT_EQ(Tokens("a  b\r\n\tc", false, nullptr, true),
              "Text \"a  b\\13 c\" @0,1,2,3,4,6,7\nEof\n");
}

TEST(HtmlTokenizer, TextTokensHoldAtMostAHundredCharacters) {
    const std::string text(250, 'x');
    const std::string dump = Tokens(text);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 4);
}

TEST(HtmlTokenizer, TagsAndAttributes) {
    const Row rows[] = {
        {"<P ALIGN=center>", "P ALIGN=center#0 <0\nEof\n"},
        {"<p align='ri\nght' width=50%>", "P ALIGN=right#0 WIDTH=50%#50 <0\nEof\n"},
        {"<table border>", "TABLE BORDER=#1 <0\nEof\n"},
        {"<img width=10px height=\" 20% \" alt=\"a&amp;b\">",
         "IMG WIDTH=10PX#0 HEIGHT= 20% #20 ALT=a&b#0 <0\nEof\n"},
        {"<font size=+2 color=#FF0000 data-x=1>",
         "FONT SIZE=+2#2 COLOR=#FF0000#0 UnknownAttr=1#1 <0\nEof\n"},
        {"<h3>x</h3>", "H3 <0\nText \"x\" @4\n/H3 <5\nEof\n"},
        {"<H>", "H0 <0\nEof\n"},
        // A digit beyond 6 is no level: it is text after a level-0 heading.
        {"<h7 align=left>x</h70>",
         "H0 ALIGN=left#0 <0\nText \"7\" @2\nText \"x\" @15\n/H0 "
         "<16\nText \"7\" @19\nEof\n"},
        {"</LI><BLINK>", "Unknown\nUnknown\nEof\n"},
        // LI keeps no attributes: the list keeps those of the last tag that did.
        {"<A HREF=x.htm><LI TYPE=a>", "A HREF=x.htm#0 <0\nLI HREF=x.htm#0 <14\nEof\n"},
        {"<a href=\"x\" target=_top >t</a>",
         "A HREF=x#0 TARGET=_top#0 <0\nText \"t\" @25\n/A <26\nEof\n"},
        // A page that ends with its break keeps one blank after it.
        {"x<BR>", "Text \"x\" @0\nBR <1\nText \" \" @4\nEof\n"},
        {"x</P>", "Text \"x\" @0\n/P <1\nText \" \" @4\nEof\n"},
        {"x<BR> ", "Text \"x\" @0\nBR <1\nText \" \" @5\nEof\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(Tokens(r.html), r.tokens) << r.html;
}

TEST(HtmlTokenizer, CommentsAndDeclarations) {
    const Row rows[] = {
        {"a<!-- x -- y -- >b", "Text \"ab\" @0,17\nEof\n"},
        {"<!DOCTYPE html>x", "Text \"x\" @15\nEof\n"},
        {"a<!---->b", "Text \"ab\" @0,8\nEof\n"},
        // A dash, a blank, a dash and ">" do not end a comment.
        {"<!-- - -> still -->z", "Text \"z\" @19\nEof\n"},
        {"ab<!-- open", "error: Open Comment at End of HTML File\n"},
        {"<!DOCTYPE", "error: Open Comment at End of HTML File\n"},
        // An include comment without a handler is an ordinary comment.
        {"<!--#include file=x-->y", "Text \"y\" @22\nEof\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(Tokens(r.html), r.tokens) << r.html;
}

TEST(HtmlTokenizer, IncludeCommentsReadTheHandlersText) {
    std::vector<std::string> seen;
    auto handler = [&](const std::string& command, const std::vector<std::string>& params,
                       std::string& text) {
        seen.push_back(command);
        for (const auto& p : params) seen.push_back(p);
        text = "<B>in<!--#include file=y.htm-->c</B>";
    };
    EXPECT_EQ(Tokens("a<!--#include file=x.htm -->b", false, handler),
              "Text \"a\" @0\nB <27\nText \"inc\" @27,27,27\n/B <27\nText \"b\" @28\nEof\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "include");
    EXPECT_EQ(seen[1], "FILE=\"x.htm\"");
}

TEST(HtmlTokenizer, IncludeCommentsEndAtTheirDashesWhateverTheLastValue) {
    // An unquoted last value, a number or a bare name reaches up to ">";
    // the comment still ends there and the rest of the page stays.
    struct {
        const char* html;
        const char* param;
    } rows[] = {
        {"<!--#include file=x.htm-->b", "FILE=\"x.htm\""},
        {"<!--#include size=5-->b", "SIZE=\"5\""},
        {"<!--#include file=-->b", "FILE=\"\""},
        {"<!--#include virtual-->b", "VIRTUAL=\"\""},
        {"<!--#include file=\"x--\" -->b", "FILE=\"x--\""},
    };
    for (const auto& r : rows) {
        std::vector<std::string> seen;
        auto handler = [&](const std::string&, const std::vector<std::string>& params,
                           std::string& text) {
            seen = params;
            text = "a";
        };
        EXPECT_EQ(Tokens(r.html, false, handler).substr(0, 10), "Text \"ab\" ") << r.html;
        ASSERT_EQ(seen.size(), 1u) << r.html;
        EXPECT_EQ(seen[0], r.param) << r.html;
    }
}

TEST(HtmlTokenizer, ColorFromString) {
    struct {
        const char* text;
        bool ok;
        TColor color;
    } rows[] = {
        {"red", true, RGB(255, 0, 0)},
        {"Silver", true, RGB(192, 192, 192)},
        {"#FF8000", true, RGB(255, 128, 0)},
        {"#F80", true, RGB(248, 0, 0)},
        {"8000ff", true, RGB(128, 0, 255)},
        {"", false, 0},
        {"#GG0000", false, 0},
        {"nocolour", false, 0},
        {"#123456789", false, 0},
    };
    for (const auto& r : rows) {
        TColor c = 0;
        EXPECT_EQ(ColorFromString(r.text, c), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(c, r.color) << r.text;
        }
    }
}

}  // namespace
}  // namespace html
