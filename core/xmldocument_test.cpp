/*
 * Exercises TXmlDocument and the tagged-text helpers it writes with: value markers, escaping, the
 * locale order of children, loading, malformed texts and their error messages, debug dumps, nil
 * streams and progress events. Every save and load goes through an in-memory TStringStream by way
 * of the helpers below. Those helpers turn UTF-16 text into its raw bytes and back, so expected
 * texts can be written as UTF-16 literals. Each test builds its own documents and shares no state
 * with the others.
 */
#include "core/xmldocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/tagged_text.h"
#include "runtime/container_test_support.h"
#include "runtime/exceptions.h"
#include "runtime/locale.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core {
namespace {

using runtime::testing::ReadBytes;
using runtime::testing::TempFolder;

// Two bytes per UTF-16 unit in the host's byte order, the form LoadFromStream reads; u"<A>"
// becomes 6 bytes.
std::string Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// The inverse of Bytes; an odd trailing byte is dropped by the division.
std::u16string Text(const std::string& bytes) {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// The whole text SaveToStream wrote, read back as UTF-16 units.
std::u16string Save(TXmlDocument& document) {
    runtime::TStringStream stream;
    document.SaveToStream(&stream);
    return Text(stream.DataString());
}

void Load(TXmlDocument& document, std::u16string_view text) {
    runtime::TStringStream stream(Bytes(text));
    document.LoadFromStream(&stream);
}

// Escape puts '&' before each of '<', '/', '>' and '&', so "a</b>&c" gains four of them; Unescape
// drops each such '&' again.
TEST(TaggedTextTest, EscapingRoundTrips) {
    const std::u16string value = u"a</b>&c";
    EXPECT_EQ(tagged::Escape(value), u"a&<&/b&>&&c");
    EXPECT_EQ(tagged::Unescape(tagged::Escape(value)), value);
    // A lone "&" before anything else is kept.
    EXPECT_EQ(tagged::Unescape(u"x&y&"), u"x&y&");
}

TEST(TaggedTextTest, NumbersAreWrittenWithADotAndReadWithEither) {
    // The scoped settings use a comma decimal separator and a dot thousand separator. FloatText
    // ignores them, so 1.5 still comes out as "1.5" and 1e20 as "1E20". ParseFloat accepts the dot
    // and also the comma in "2,25".
    runtime::TFormatSettings comma = runtime::DefaultFormatSettings();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    runtime::ScopedFormatSettings scoped(comma);
    struct Case {
        double value;
        std::u16string text;
    } cases[] = {{1.5, u"1.5"}, {-1, u"-1"}, {39447, u"39447"}, {0.125, u"0.125"}, {1e20, u"1E20"}};
    for (const Case& c : cases) {
        EXPECT_EQ(tagged::FloatText(c.value), c.text);
        EXPECT_EQ(tagged::ParseFloat(c.text), c.value);
    }
    EXPECT_EQ(tagged::ParseFloat(u"2,25"), 2.25);
    // The whole text must be a number: "12x" throws rather than giving 12.
    EXPECT_THROW(tagged::ParseFloat(u"abc"), runtime::EConvertError);
    EXPECT_THROW(tagged::ParseInteger(u"12x"), runtime::EConvertError);
}

// Children are written in name order E, F, I, S, T, whatever order they were set in. Each value is
// led by a marker unit: 2 before a float, 1 before an integer, 0 before a string, and none for the
// empty E. The Boolean true goes out as the integer -1, and the string's markup characters are
// escaped.
TEST(XmlDocumentTest, ValuesAreWrittenWithTheirMarkers) {
    TXmlDocument document;
    document.Root().SetValue(u"S", runtime::Variant(std::u16string(u"a<b/c>&d")));
    document.Root().SetValue(u"T", runtime::Variant(true));
    document.Root().SetValue(u"I", runtime::Variant(int32_t(-42)));
    document.Root().SetValue(u"F", runtime::Variant(0.5));
    document.Root().AddChild(u"E");
    EXPECT_EQ(Save(document), std::u16string(u"<DocumentRoot><E></E><F>\x02"
                                             u"0.5</F><I>\x01-42</I><S>") +
                                  u'\0' + u"a&<b&/c&>&&d</S><T>\x01-1</T></DocumentRoot>");

    // Read back, T is the integer -1, which GetBool takes as true; E is Empty while the absent
    // child is Null.
    TXmlDocument read;
    Load(read, Save(document));
    EXPECT_EQ(read.Root().GetString(u"S"), u"a<b/c>&d");
    EXPECT_EQ(read.Root().GetInteger(u"T"), -1);
    EXPECT_TRUE(read.Root().GetBool(u"T"));
    EXPECT_EQ(read.Root().GetInteger(u"I"), -42);
    EXPECT_EQ(read.Root().GetValue(u"F").AsDouble(), 0.5);
    EXPECT_TRUE(read.Root().GetValue(u"E").IsEmpty());
    EXPECT_TRUE(read.Root().GetValue(u"Missing").IsNull());
    EXPECT_EQ(read.Root().GetString(u"Missing"), u"");
    EXPECT_FALSE(read.Root().GetBool(u"Missing"));
    // Five: only the five children read are counted, not the root.
    EXPECT_EQ(read.ElementCount, 5);
}

// In the locale order "Site10" sorts before "Site2", as '1' meets '2' at the fifth character. So
// Site2 sits at index 1, and a second AddChild of it returns that same child.
TEST(XmlDocumentTest, ChildrenKeepTheLocaleOrder) {
    TXmlDocument document;
    auto& sites = document.Root().AddChild(u"Sites");
    sites.AddChild(u"Site2");
    sites.AddChild(u"Site10");
    EXPECT_EQ(&sites.AddChild(u"Site2"), sites.Children.Items(1));  // no second child
    EXPECT_EQ(Save(document),
              u"<DocumentRoot><Sites><Site10></Site10><Site2></Site2></Sites></DocumentRoot>");

    // Renaming moves a child to its new place.
    sites.Children.Items(1)->SetName(u"Site0");
    // Site2 renamed to Site0 moves to index 0 and pushes Site10 to index 1; the old name is no
    // longer found.
    EXPECT_EQ(sites.Children.Items(0)->Name(), u"Site0");
    EXPECT_EQ(sites.Children.IndexOfName(u"Site10"), 1);
    EXPECT_EQ(sites.Children.IndexOfName(u"Site2"), -1);
    // Three: Sites, Site2 and Site10. The repeated AddChild made nothing, and renaming does not
    // change the count.
    EXPECT_EQ(document.ElementCount, 3);
}

TEST(XmlDocumentTest, ChildrenAddedInAnyOrderAreOneSortedList) {
    // Children added between looks, renamed while they wait, added again,
    // and added after the list was looked at.
    TXmlDocument document;
    TXmlElement& root = document.Root();
    TXmlElement& c = root.AddChild(u"C");
    root.AddChild(u"A");
    // C still waits unmerged here, yet AddChild finds it rather than making a second C.
    EXPECT_EQ(&root.AddChild(u"C"), &c);
    // E is renamed to B while it waits, so it must be filed under B; Find then sees it at index 1
    // of A, B, C.
    root.AddChild(u"E").SetName(u"B");
    EXPECT_EQ(root.Children.Count(), 3);
    EXPECT_EQ(root.Children.Find(u"B"), root.Children.Items(1));
    root.SetValue(u"D", runtime::Variant(int32_t(4)));
    // D and A0 come after Items merged the list, so they wait again and join at the next look.
    root.AddChild(u"A0");
    EXPECT_EQ(&root.AddChild(u"B"), root.Children.Items(2));
    std::u16string names;
    for (int i = 0; i < root.Children.Count(); ++i) names += root.Children.Items(i)->Name() + u" ";
    EXPECT_EQ(names, u"A A0 B C D ");
    EXPECT_EQ(root.GetInteger(u"D"), 4);
    // Five elements were made: C, A, E (now B), D and A0; the repeated AddChild calls made none.
    EXPECT_EQ(document.ElementCount, 5);
}

// The children arrive in text order B, C, A and come out A, B, C, with B's value 2 kept.
TEST(XmlDocumentTest, SiblingsWrittenInAnotherOrderLoadSorted) {
    TXmlDocument document;
    Load(document,
         u"<DocumentRoot><B>\x01"
         u"2</B><C></C><A>\x01"
         u"1</A></DocumentRoot>");
    ASSERT_EQ(document.Root().Children.Count(), 3);
    EXPECT_EQ(document.Root().Children.Items(0)->Name(), u"A");
    EXPECT_EQ(document.Root().Children.Items(2)->Name(), u"C");
    EXPECT_EQ(document.Root().GetInteger(u"B"), 2);
}

// A child with no marker and no inner tags loads as Empty, not Null, and the root takes the
// outermost tag's name.
TEST(XmlDocumentTest, AnEmptyChildLoadsWithoutValueOrChildren) {
    TXmlDocument document;
    Load(document, u"<DocumentRoot><Sites></Sites></DocumentRoot>");
    ASSERT_EQ(document.Root().Children.Count(), 1);
    TXmlElement* sites = document.Root().Children.Find(u"Sites");
    ASSERT_NE(sites, nullptr);
    EXPECT_TRUE(sites->Value.IsEmpty());
    EXPECT_EQ(sites->Children.Count(), 0);
    EXPECT_EQ(document.Root().Name(), u"DocumentRoot");
}

TEST(XmlDocumentTest, MalformedTextsFailWithTheLoadError) {
    struct Case {
        std::u16string text;
        std::string reason;
    } cases[] = {
        {u"<DocumentRoot", "Unequal number of brackets."},
        {u"<DocumentRoot><Sites>", "The closing tag of <Sites> is missing."},
        {u"<A><B></C></A>", "The closing tag of <B> is missing; </C> stands in its place."},
        {u"<A>\x01"
         u"5<B></B></A>",
         "The closing tag of <A> is missing."},
        {u"<A></A><B></B>", "The text holds a second outermost element."},
        {u"</A>", "The text starts with a closing tag."},
        {u"<A>\x01"
         u"five</A>",
         "'five' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        TXmlDocument document;
        try {
            Load(document, c.text);
            ADD_FAILURE() << "loaded: " << c.reason;
        } catch (const runtime::Exception& e) {
            std::string message = e.what();
            // The reason must follow the first line directly and end in a line break. rfind at 0
            // checks only that prefix, so any extra info after it is not compared.
            EXPECT_EQ(message.rfind("Error while loading project.\r\n" + c.reason + "\r\n", 0), 0u)
                << message;
        }
    }
}

// The text is 20 UTF-16 units ("<DocumentRoot>" is 14, "<Sites" is 6), so the stream holds 40
// bytes: stream size=40 and buf size=20. The dump must hold exactly those 40 bytes.
TEST(XmlDocumentTest, FailedLoadLeavesADebugDumpAndTellsWhere) {
    TempFolder folder;
    TXmlDocument document;
    // folder.File("") is the folder path that "debug.xml" is appended to, which is the
    // trailing-delimiter form DumpFolder takes.
    document.DumpFolder = runtime::AnsiToWide(folder.File(""));
    const std::u16string text = u"<DocumentRoot><Sites";
    try {
        Load(document, text);
        FAIL();
    } catch (const runtime::Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error while loading project.\r\nUnequal number of brackets.\r\n"
                  "Additional info: stream size=40; buf size=20\r\n\r\n"
                  "A debug dump has been created at:\r\n" +
                      folder.File("") +
                      "debug.xml\r\n\r\n"
                      "Please send the debug dump file and the bug report to the developer");
    }
    EXPECT_EQ(ReadBytes(folder.File("debug.xml")), Bytes(text));

    // Without a folder (or when the dump cannot be written) no dump is
    // claimed.
    for (const std::u16string& dumpFolder :
         {std::u16string(), runtime::AnsiToWide(folder.File("no such folder/"))}) {
        TXmlDocument undumped;
        undumped.DumpFolder = dumpFolder;
        try {
            Load(undumped, text);
            FAIL();
        } catch (const runtime::Exception& e) {
            // Both folders give the message without the dump paragraph: an empty folder is not
            // tried, and a folder that does not exist makes the write fail.
            EXPECT_EQ(std::string(e.what()),
                      "Error while loading project.\r\nUnequal number of brackets.\r\n"
                      "Additional info: stream size=40; buf size=20")
                << runtime::WideToUtf8(dumpFolder);
        }
    }
}

// MaxDepth + 1 opening tags, none closed; only that some runtime::Exception ends the load is
// checked.
TEST(XmlDocumentTest, NestingIsBounded) {
    std::u16string deep;
    for (int i = 0; i < tagged::MaxDepth + 1; ++i) deep += u"<A>";
    TXmlDocument document;
    EXPECT_THROW(Load(document, deep), runtime::Exception);
}

TEST(XmlDocumentTest, NilStreamsAreRefused) {
    TXmlDocument document;
    try {
        document.SaveToStream(nullptr);
        FAIL();
    } catch (const runtime::Exception& e) {
        EXPECT_STREQ(e.what(), "Attempted to write to nil stream");
    }
    try {
        document.LoadFromStream(nullptr);
        FAIL();
    } catch (const runtime::Exception& e) {
        EXPECT_STREQ(e.what(), "Attempted to read from nil stream");
    }
}

// The tree is root, A, B, and ElementCount is 2 because the root is not counted. The save reports
// each element with the count written before it: root at 0, A at 1, B at 2, each with total 2.
TEST(XmlDocumentTest, ProgressCountsEveryElement) {
    TXmlDocument document;
    document.Root().AddChild(u"A").AddChild(u"B");
    std::vector<int64_t> saved;
    document.OnSaveProgress = [&](runtime::TObject*, int64_t position, int64_t total) {
        saved.push_back(position);
        EXPECT_EQ(total, 2);
    };
    std::u16string text = Save(document);
    EXPECT_EQ(saved, (std::vector<int64_t>{0, 1, 2}));

    TXmlDocument read;
    std::vector<int64_t> positions;
    read.OnLoadProgress = [&](runtime::TObject*, int64_t position, int64_t total) {
        positions.push_back(position);
        EXPECT_EQ(total, int64_t(text.size()));
    };
    Load(read, text);
    // The text is "<DocumentRoot><A><B></B></A></DocumentRoot>", 43 units long. Positions count
    // from 1, so the opening tags <DocumentRoot>, <A> and <B> start at 1, 15 and 18.
    EXPECT_EQ(positions, (std::vector<int64_t>{1, 15, 18}));
}

}  // namespace
}  // namespace core
