// The keyword list rules apart from any window: names without regard to
// letter case, keyword files, and the exports as lines and CSV files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exports.h"
#include "core/keyword.h"
#include "core/keyword_file.h"
#include "core/keyword_names.h"
#include "core/link.h"
#include "core/site.h"
#include "runtime/container_test_support.h"
#include "runtime/datetime.h"
#include "runtime/locale.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace core {
namespace {

using Keywords = std::vector<std::u16string>;

// Builds a UTF-16 file as the reader expects one: the mark for the chosen byte order, then the
// text's code units in that order, so the case reaches the reader's UTF-16 branch.
std::string Utf16File(const std::u16string& text, bool bigEndian = false) {
    return std::string(runtime::TextMarkBytes(bigEndian ? runtime::TTextMark::Utf16BE
                                                        : runtime::TTextMark::Utf16LE)) +
           runtime::Utf16Bytes(text, bigEndian);
}

// ---- names ---------------------------------------------------------------------------------

// One rule for the dialog's rows and the site's keywords: a pair of names
// is one keyword exactly when the runtime's upper case makes them equal.
TEST(KeywordNamesTest, OneRuleTellsNamesApart) {
    struct Case {
        std::u16string a, b;
        bool same;
    };
    for (const Case& c :
         {Case{u"seo", u"SEO", true}, Case{u"Caf\u00e9", u"CAF\u00c9", true},
          Case{u"\u043a\u043b\u044e\u0447", u"\u041a\u041b\u042e\u0427", true},
          Case{u"seo", u"seo ", false}, Case{u"seo", u"se0", false}, Case{u"", u"", true}}) {
        // Each pair is checked three ways: SameKeyword, equality of the keys, and that the key is
        // exactly the runtime's upper case, so the dialog's rule and ApplyKeywordNames agree. "seo
        // " differs in length and "se0" holds a digit where a letter stands, so neither matches
        // "seo".
        EXPECT_EQ(SameKeyword(c.a, c.b), c.same) << runtime::WideToUtf8(c.a + u"|" + c.b);
        EXPECT_EQ(KeywordKey(c.a) == KeywordKey(c.b), c.same);
        EXPECT_EQ(KeywordKey(c.a), runtime::WideUpperCase(c.a));
    }
}

TEST(KeywordNamesTest, KeywordsStayUniqueWithoutRegardToCaseAndKeepTheirHistory) {
    struct Case {
        const char* what;
        std::vector<std::u16string> before;
        std::vector<std::u16string> rows;
        std::vector<std::u16string> after;
        // The keyword of this name after is the one of the first name
        // before (its position kept).
        std::u16string kept;
    };
    // Traced: in the first case the exact pass gives "tools" its keyword, the case pass lets "SEO"
    // claim "seo" and renames it, and "new" matches nothing and is added at the end. In the second
    // case "seo" takes the keyword exactly; "SEO" then finds it claimed and its key already known,
    // so nothing is added.
    const Case cases[] = {
        {"a row in other letter case renames",
         {u"seo", u"tools"},
         {u"SEO", u"tools", u"new"},
         {u"SEO", u"tools", u"new"},
         u"SEO"},
        {"no pair in two letter cases", {u"seo"}, {u"seo", u"SEO"}, {u"seo"}, u"seo"},
        {"rows gone, keywords gone", {u"a", u"b", u"c"}, {u"c"}, {u"c"}, u""},
        {"an empty row adds nothing", {}, {u"", u"x"}, {u"x"}, u""},
        {"an old pair stays while both rows do",
         {u"seo", u"SEO"},
         {u"seo", u"SEO"},
         {u"seo", u"SEO"},
         u"seo"},
        {"of an old pair, the exact name's keyword stays",
         {u"SEO", u"seo"},
         {u"seo"},
         {u"seo"},
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSite site("www.x.example");
        // Every keyword starts at position 0, then the first two are set to 42 and 7. A Position
        // of 42 afterwards therefore identifies the first keyword from before, whatever name it
        // has now.
        for (const std::u16string& name : c.before) site.AddKeyword(name).Position = 0;
        if (!c.before.empty()) site.Keywords.Items(0)->Position = 42;
        if (c.before.size() > 1) site.Keywords.Items(1)->Position = 7;
        ApplyKeywordNames(site, c.rows);
        std::vector<std::u16string> names;
        for (int i = 0; i < site.Keywords.Count(); ++i)
            names.push_back(site.Keywords.Items(i)->Name);
        EXPECT_EQ(names, c.after);
        // An empty kept skips the history check, for cases where the first keyword from before is
        // expected to go.
        if (!c.kept.empty()) {
            const int index = site.Keywords.FindName(c.kept);
            ASSERT_GE(index, 0);
            EXPECT_EQ(site.Keywords.Items(index)->Position, 42);
        }
    }
    // The exact name's keyword of an old pair is the one that stays.
    TSite site("www.x.example");
    // The same old pair as the last table case, with positions set directly. Position 2 shows that
    // the survivor is the second keyword "seo", not "SEO" renamed to it.
    site.AddKeyword(u"SEO").Position = 1;
    site.AddKeyword(u"seo").Position = 2;
    ApplyKeywordNames(site, {u"seo"});
    ASSERT_EQ(site.Keywords.Count(), 1);
    EXPECT_EQ(site.Keywords.Items(0)->Position, 2);
}

// Thousands of rows against thousands of keywords take one look-up each.
TEST(KeywordNamesTest, LargeListsKeepEveryKeywordOnce) {
    TSite site("www.x.example");
    Keywords rows;
    // Odd rows are upper-cased, so half the rows are matched only in the case pass. Row 3 is
    // "KEYWORD 3": it claims keyword 3 and renames it, which keeps position 3. The extra "KEYWORD
    // 3" row then finds that keyword claimed and its key known, so only "brand new" is added:
    // 20001 in all.
    for (int i = 0; i < 20000; ++i) {
        const std::u16string name = u"keyword " + runtime::AnsiToWide(std::to_string(i));
        site.AddKeyword(name).Position = i;
        rows.push_back(i % 2 == 0 ? name : runtime::WideUpperCase(name));
    }
    rows.push_back(u"KEYWORD 3");
    rows.push_back(u"brand new");
    ApplyKeywordNames(site, rows);
    ASSERT_EQ(site.Keywords.Count(), 20001);
    EXPECT_EQ(site.Keywords.Items(3)->Name, u"KEYWORD 3");
    EXPECT_EQ(site.Keywords.Items(3)->Position, 3);
    EXPECT_EQ(site.Keywords.Items(20000)->Name, u"brand new");
}

// ---- keyword files -------------------------------------------------------------------------

TEST(KeywordFileTest, ImportsEveryEncodingCutsLinesAndSkipsBlanks) {
    struct Case {
        const char* name;
        std::string bytes;
        Keywords keywords;
    };
    const std::u16string russian = u"\u043a\u043b\u044e\u0447";
    const std::u16string japanese = u"\u65e5\u672c\u8a9e";
    // Cases to trace: ", x" is cut at its comma and leaves an empty first column, so it gives no
    // keyword. In the CSV export line the closing quote of "a;b" is followed by "; ", which a
    // separator ends. In the UTF-16 case the trailing 0x41 is half a code unit. "\xFF\xFE" is a
    // little-endian mark with no text after it.
    for (const Case& c : {
             Case{"plain lines",
                  "seo\r\nrank tracker\nweb tools\rlast",
                  {u"seo", u"rank tracker", u"web tools", u"last"}},
             Case{"columns end at , ; and tab, never at a dot",
                  "two words, third\r\namazon.com reviews\r\na;b\r\ntab\tseparated\r\n"
                  "3.5 inch floppy\r\n.com\r\n",
                  {u"two words", u"amazon.com reviews", u"a", u"tab", u"3.5 inch floppy", u".com"}},
             Case{"a quoted first column is taken whole",
                  "\"shoes, red\",120,0.5\r\n  \"say \"\"hi\"\"\" ; 3; 0\r\n\"a\tb\"\r\n"
                  "\" kept blanks \"\r\n\"x\"\ty\r\n",
                  {u"shoes, red", u"say \"hi\"", u"a\tb", u" kept blanks ", u"x"}},
             Case{"quotes that close no column are text",
                  "\"best\" shoes\r\n\"open, not closed\r\nsize 9\"\r\n",
                  {u"\"best\" shoes", u"\"open", u"size 9\""}},
             Case{"the keyword export in CSV",
                  Utf16File(u"\"a;b\"; 3; 0; 3; 30.12.1899\r\nseo.tools; 0; 0; 0; "
                            u"30.12.1899\r\n"),
                  {u"a;b", u"seo.tools"}},
             Case{"blank, blank-only and cut-away lines",
                  "\r\n   \r\n\t\r\n, x\r\n  spaced  \r\n\r\n",
                  {u"spaced"}},
             Case{"UTF-8 with a mark",
                  "\xEF\xBB\xBF" + runtime::WideToUtf8(russian) + "\r\n" +
                      runtime::WideToUtf8(japanese),
                  {russian, japanese}},
             Case{"UTF-8 without a mark", runtime::WideToUtf8(russian) + "\r\n", {russian}},
             Case{"code page", "caf\xE9\r\n", {u"caf\u00e9"}},
             Case{"UTF-16 little-endian",
                  Utf16File(russian + u"\r\n\r\n" + japanese + u", x\r\n"),
                  {russian, japanese}},
             Case{"UTF-16 big-endian",
                  Utf16File(japanese + u"\r\n  \r\n" + russian, true),
                  {japanese, russian}},
             Case{"UTF-16 with half a character at its end", Utf16File(u"ab") + "\x41", {u"ab"}},
             Case{"empty file", "", {}},
             Case{"a mark alone", "\xFF\xFE", {}},
         }) {
        EXPECT_EQ(ReadKeywordLines(c.bytes), c.keywords) << c.name;
    }
}

TEST(KeywordFileTest, ExportWritesUtf8LinesAndNamesTxtFiles) {
    // No mark is written: the bytes start with the first keyword, and é is written as its two
    // UTF-8 bytes.
    EXPECT_EQ(KeywordFileBytes({u"seo", u"caf\u00e9"}), "seo\r\ncaf\xC3\xA9\r\n");
    EXPECT_EQ(KeywordFileBytes({}), "");
    // What an export writes reads back as it was, whatever the keywords
    // hold; only those a plain line would not give back are quoted.
    const Keywords list = {u"one",
                           u"\u043a\u043b\u044e\u0447 \u65e5\u672c\u8a9e \U0001F600",
                           u"three words",
                           u"amazon.com reviews",
                           u"3.5 inch floppy",
                           u"shoes, red",
                           u"a;b",
                           u"tab\there",
                           u"\"quoted\" start",
                           u"ends with \"",
                           u" leading blank",
                           u"trailing blank ",
                           u"\"",
                           u"\"\"",
                           u"\"a\", b"};
    // The list holds one of each kind NeedsQuotes flags. For example "\"" is written as four
    // quotes, and QuotedColumn reads its doubled inner pair back as one.
    EXPECT_EQ(ReadKeywordLines(KeywordFileBytes(list)), list);
    // "a.b" stays plain because a dot is no separator; the quotes in "\"q\" z" are doubled inside
    // the added ones.
    EXPECT_EQ(KeywordFileBytes({u"a.b", u"x, y", u"\"q\" z"}),
              "a.b\r\n\"x, y\"\r\n\"\"\"q\"\" z\"\r\n");

    struct Case {
        std::u16string chosen, written;
    };
    // A dot in a folder name is not an extension, and a trailing dot gets only "txt" added.
    for (const Case& c :
         {Case{u"C:\\out\\list", u"C:\\out\\list.txt"},
          Case{u"C:\\out\\list.csv", u"C:\\out\\list.csv"},
          Case{u"C:\\out.d\\list", u"C:\\out.d\\list.txt"},
          Case{u"C:\\out\\list.", u"C:\\out\\list.txt"}, Case{u"list", u"list.txt"}})
        EXPECT_EQ(ExportFileName(c.chosen), c.written) << runtime::WideToAnsi(c.chosen);
}

// ---- exports -------------------------------------------------------------------------------

// The CSV files as they were always written, byte for byte: the keywords'
// UTF-16 file with its mark, the results' 8-bit file; quoted fields where
// a separator, a quote or a line break stands.
TEST(ExportsTest, CsvFilesAreWrittenByteForByteAsBefore) {
    // Pins the date separator and formats so that the date text in the files and the clipboard
    // does not depend on the machine's regional settings.
    runtime::TFormatSettings settings = runtime::DefaultFormatSettings();
    settings.DateSeparator = '.';
    settings.ShortDateFormat = "dd/mm/yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    runtime::ScopedFormatSettings scoped(settings);

    TSite site("www.x.example");
    struct Row {
        std::u16string name;
        int position, last, best;
        double date;
    };
    // The rows exercise the quoting and encoding paths: a quote and ";" in one name, non-Latin
    // text, an embedded CR LF, and a never-checked keyword with a zero date.
    for (const Row& row : {
             Row{u"moved up", 3, 5, 2, runtime::EncodeDate(2024, 3, 15)},
             Row{u"never checked", 0, 0, 0, 0},
             Row{u"say \"hi\"; now", 12, 10, 9, runtime::EncodeDate(2024, 3, 16) + 14.5 / 24},
             Row{u"\u6771\u4eac \u043f\u043e\u0438\u0441\u043a", 7, 7, 1,
                 runtime::EncodeDate(2024, 1, 1)},
             Row{u"two\r\nlines", 1, 0, 1, runtime::EncodeDate(2024, 1, 2)},
         }) {
        TKeyword& keyword = site.AddKeyword(row.name);
        keyword.Position = row.position;
        keyword.LastPosition = row.last;
        keyword.Best = row.best;
        keyword.Date = row.date;
    }
    const std::string testdata = std::string(CORE_TESTDATA_DIR) + "/";
    EXPECT_TRUE(KeywordCsvBytes(site.Keywords) ==
                runtime::testing::ReadBytes(testdata + "keywords.csv"));
    // Only the first 32 code units are compared: the first tab-separated row, with its date in the
    // pinned dd.mm.yyyy form, and the start of the second.
    EXPECT_EQ(KeywordClipboardText(site.Keywords).substr(0, 32),
              u"moved up\t3\t2\t2\t15.03.2024\r\nnever");

    TLinkList links;
    // The URLs hold ";", a quote and é, to exercise the 8-bit file's quoting and its code-page
    // bytes.
    for (const char16_t* url : {u"http://a.example/", u"http://b.example/?q=1;2",
                                u"http://c.example/\"x\"", u"http://d.example/\u00e9"})
        links.Add(std::make_unique<TLink>(url, u"", u"", 1, 1, 0.0));
    EXPECT_TRUE(ResultCsvBytes(links) == runtime::testing::ReadBytes(testdata + "results.csv"));
    EXPECT_EQ(ResultClipboardText(links).substr(0, 19), "http://a.example/\r\n");
}

TEST(ExportsTest, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        std::u16string field, written;
    };
    // A field is quoted for ";", a quote, CR or LF, but not for a comma or a tab. The same table
    // checks both the wide and the 8-bit forms of CsvField.
    for (const Case& c :
         {Case{u"plain", u"plain"}, Case{u"", u""}, Case{u"a;b", u"\"a;b\""},
          Case{u"say \"hi\"", u"\"say \"\"hi\"\"\""}, Case{u"line\nbreak", u"\"line\nbreak\""},
          Case{u"cr\r", u"\"cr\r\""}, Case{u"comma, tab\t", u"comma, tab\t"}}) {
        EXPECT_EQ(CsvField(c.field), c.written) << runtime::WideToUtf8(c.field);
        EXPECT_EQ(CsvField(runtime::WideToAnsi(c.field)), runtime::WideToAnsi(c.written));
    }
}

}  // namespace
}  // namespace core
