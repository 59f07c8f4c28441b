/*
 * Checks the binary form through the document's public calls: the exact layout of a small
 * document, the packing of lengths, round trips of typed values, names and ids, loading from
 * memory, string and file streams, and errors on cut, oversized or malformed input. Small helpers
 * build binary input by hand from the signature, a four-byte options word, a name table and a
 * body. Typed and EveryKindOfValue together compare values by type code, text and exact payload
 * bits. Each test makes its own documents, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "xml/document.h"
#include "xml/limits.h"
#include "xml/test_trees.h"
#include "xml/values.h"

namespace xml {
namespace {

using testing::DumpMode;
using testing::DumpTree;
using testing::ErrorOf;

// Fourteen bytes, so the options word sits at offsets 14 to 17 and a whole header with options is
// 18 bytes.
const std::string kSignature = "< binary-xml >";

// Each call gets a fresh name table, so a loaded document's ids come only from the data it reads.
Ref<IXmlDocument> NewDoc(int buckets = 16) {
    return CreateXmlDocument(u"", "1.0", "UTF-8", CreateNameTable(buckets));
}

// The value's four bytes in host order; the four-byte forms in PacksIntegers are little-endian,
// such as 0x12345 as 45 23 01 00.
std::string Int32(int32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Options, a name table of the given names in one bucket, then the document
// body as given.
std::string Binary(const std::vector<std::string>& names, const std::string& body) {
    // Name count and name lengths are single bytes, which by the packing rule holds only for up to
    // 127 names of up to 127 bytes each.
    std::string out = kSignature + Int32(0) + static_cast<char>(names.size());
    for (const std::string& n : names) out += static_cast<char>(n.size()) + n;
    out += "\x01";  // one bucket
    if (names.empty()) {
        out += '\0';
    } else {
        out += std::string("\x01\x00", 2) + static_cast<char>(names.size());
        // Ids are listed as 0 to n-1 in the order the names were given.
        for (size_t id = 0; id < names.size(); ++id) out += Int32(static_cast<int32_t>(id));
    }
    return out + body;
}

TEST(XmlBinary, WritesTheDocumentedLayout) {
    Ref<IXmlDocument> doc = NewDoc(1);
    // An empty document still writes the signature and the options word; options 0 give four zero
    // bytes, 18 bytes in all.
    EXPECT_EQ(doc->BinaryXML().substr(0, 18), kSignature + std::string(4, '\0'));
    doc->AppendElement(u"a");
    // Six names: the five the table starts with, then "a" as the sixth, with id 5. Each name comes
    // behind its length byte, for example 5 and "#text".
    std::string expected = kSignature + Int32(0) + "\x06" + "\x05#text" + "\x0E#cdata-section" +
                           "\x08#comment" + "\x09#document" + "\x03xml" +
                           "\x01"
                           "a" +
                           "\x01" + "\x01" + std::string("\x00\x06", 2);
    // The single bucket lists all six ids, 0 to 5, in order.
    for (int id = 0; id < 6; ++id) expected += Int32(id);
    expected += std::string("\x00\x01", 2) + std::string("\x01\x05\x00\x00\x00", 5);
    EXPECT_EQ(doc->BinaryXML(), expected);
    Ref<IXmlDocument> back = NewDoc();
    back->LoadBinaryXML(expected);
    // Reading the hand-built bytes gives back the one empty element.
    EXPECT_EQ(back->XML(), u"<a/>");
}

// Lengths, counts and ids are packed: one byte up to 127, two bytes up to
// 0x7FFF unless the first would be 0xFF, else 0xFF and four bytes.
TEST(XmlBinary, PacksIntegers) {
    // A string length and the packed bytes it must be written as.
    struct Row {
        int length;
        std::string packed;
    };
    // Traced by the rule: 128 becomes 0x80|0x00 then 0x80; 0x1234 becomes 0x92 0x34; 0x7EFF gives
    // a first byte of 0xFE, so two bytes still fit. 0x7F00 would start with 0xFF, so it takes 0xFF
    // and four little-endian bytes.
    const Row rows[] = {
        {0, std::string(1, '\0')},
        {127, "\x7F"},
        {128, "\x80\x80"},
        {0x1234, "\x92\x34"},
        {0x7EFF, "\xFE\xFF"},
        {0x7F00, std::string("\xFF\x00\x7F\x00\x00", 5)},
        {0x7FFF, std::string("\xFF\xFF\x7F\x00\x00", 5)},
        {0x12345, std::string("\xFF\x45\x23\x01\x00", 5)},
    };
    for (const Row& row : rows) {
        Ref<IXmlDocument> doc = NewDoc();
        // The packed length is the attribute value's length in UTF-16 units.
        const std::u16string value(static_cast<size_t>(row.length), u'x');
        doc->AppendElement(u"e")->SetAttr(u"v", value);
        std::string bytes = doc->BinaryXML();
        std::string units;
        // Each 'x' is written as two bytes, 'x' then 0, so the packed length must stand just
        // before exactly that many units.
        for (int i = 0; i < row.length; ++i) units += std::string("x\0", 2);
        // The search includes the byte ahead of the packed length, so the match is the value's own
        // length and not another field.
        EXPECT_NE(bytes.find("\x08" + row.packed + units), std::string::npos) << row.length;
        Ref<IXmlDocument> back = NewDoc();
        back->LoadBinaryXML(bytes);
        EXPECT_EQ(back->DocumentElement()->GetAttr(u"v"), value) << row.length;
    }
    // The empty name has the id -1.
    Ref<IXmlDocument> doc = NewDoc();
    doc->AppendChild(doc->CreateElement(u""));
    std::string bytes = doc->BinaryXML();
    // -1 does not fit the short forms, so it takes 0xFF and then the four bytes of -1, all 0xFF.
    EXPECT_NE(bytes.find("\x01\xFF\xFF\xFF\xFF\xFF"), std::string::npos);
    Ref<IXmlDocument> back = NewDoc();
    back->LoadBinaryXML(bytes);
    EXPECT_EQ(back->DocumentElement()->NodeNameID(), -1);
}

TEST(XmlBinary, KeepsNamesIdsAndTypedValues) {
    Ref<IXmlDocument> doc = testing::BuildRichDocument();
    const std::string typed = DumpTree(*doc, DumpMode::Typed);
    // Options 0 and 1 are both read back by Load from a stream.
    for (uint32_t options : {0u, 1u}) {
        SCOPED_TRACE(options);
        runtime::TMemoryStream stream;
        doc->SaveBinary(stream, options);
        stream.SetPosition(0);
        Ref<IXmlDocument> back = NewDoc();
        back->Load(stream);
        EXPECT_EQ(DumpTree(*back, DumpMode::Typed), typed);
        // Loading restores each name's id, not just its text, so the ids match those of the
        // document that was saved.
        for (std::u16string name : {u"catalog", u"item", u"price", u"render"})
            EXPECT_EQ(back->NameTable()->GetID(name), doc->NameTable()->GetID(name));
        Ref<IXmlElement> typedElement =
            back->DocumentElement()->FindElement(u"notes")->FindElement(u"typed");
        // The element's value keeps its double type rather than coming back as text.
        EXPECT_EQ(typedElement->DataType(), runtime::varDouble);
    }
    Ref<IXmlDocument> back = NewDoc();
    back->LoadBinaryXML(doc->BinaryXML());
    EXPECT_EQ(DumpTree(*back, DumpMode::Typed), typed);
    // The narrow LoadXML overload finds the signature and takes the binary path.
    back->LoadXML(std::string_view(doc->BinaryXML()));
    EXPECT_EQ(DumpTree(*back, DumpMode::Typed), typed);
}

// A binary document loads whole from where the stream stands, whether the
// stream lends its memory, is a file that tells its length, or is read on
// to its end.
TEST(XmlBinary, LoadsFromTheStreamsPosition) {
    Ref<IXmlDocument> doc = testing::BuildRichDocument();
    const std::string typed = DumpTree(*doc, DumpMode::Typed);
    const std::string bytes = doc->BinaryXML();
    const std::string prefix = "ahead of the document";
    // Each stream starts just past the prefix. Load must read exactly the document and leave the
    // position at its end.
    const auto check = [&](runtime::TStream& stream, const char* what) {
        SCOPED_TRACE(what);
        stream.SetPosition(static_cast<int64_t>(prefix.size()));
        Ref<IXmlDocument> back = NewDoc();
        EXPECT_EQ(ErrorOf([&] { back->Load(stream); }), "");
        EXPECT_EQ(DumpTree(*back, DumpMode::Typed), typed);
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(prefix.size() + bytes.size()));
    };
    runtime::TMemoryStream memory;
    memory.WriteBuffer(prefix.data(), static_cast<int64_t>(prefix.size()));
    memory.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    check(memory, "memory");
    runtime::TStringStream text(prefix + bytes);
    check(text, "string");
    const std::string path =
        (std::filesystem::temp_directory_path() / "serplow_xml_binary_test.bin").string();
    {
        runtime::TFileStream file(path, runtime::fmCreate);
        file.WriteBuffer(prefix.data(), static_cast<int64_t>(prefix.size()));
        file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    {
        runtime::TFileStream file(path, runtime::fmOpenRead);
        check(file, "file");
    }
    // Both file streams are closed by now, so the file can be removed.
    std::filesystem::remove(path);
}

// A document of megabytes, whose nodes fill many chunks, loads
// whole from a stream that tells its length, from one that tells less than
// it holds (read into a block that grows many times), and from a file
// (mapped); a file cut short is an error.
TEST(XmlBinary, LargeDocumentsLoadWhole) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> root = doc->AppendElement(u"root");
    // 40000 items, each with a URL and an int attribute, push the binary form past 2 MiB (2 << 20
    // = 2097152 bytes).
    for (int i = 0; i < 40000; ++i) {
        Ref<IXmlElement> e = root->AppendElement(u"item");
        e->SetAttr(u"name", u"http://www.example.com/" + runtime::AnsiToWide(std::to_string(i)));
        e->SetIntAttr(u"position", i);
    }
    const std::string typed = DumpTree(*doc, DumpMode::Typed);
    const std::string bytes = doc->BinaryXML();
    ASSERT_GT(bytes.size(), size_t(2) << 20);
    // Tells a length a kilobyte short of what it reads out.
    class TShortStream final : public runtime::TStream {
      public:
        // Keeps a reference, so the bytes must outlive the stream.
        explicit TShortStream(const std::string& bytes) : bytes_(bytes) {}
        int64_t Read(void* buffer, int64_t count) override {
            // Reads clamp to what is left of the string, so a read at the end returns 0 and ends
            // loading.
            const auto n = std::min<int64_t>(count, int64_t(bytes_.size()) - position_);
            std::memcpy(buffer, bytes_.data() + position_, size_t(n));
            position_ += n;
            return n;
        }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t offset, uint16_t origin) override {
            if (origin == runtime::soFromBeginning) position_ = offset;
            if (origin == runtime::soFromCurrent) position_ += offset;
            // From the end, the position counts from the short size, 1024 before the real end.
            if (origin == runtime::soFromEnd) position_ = Size() + offset;
            return position_;
        }
        int64_t Size() override { return int64_t(bytes_.size()) - 1024; }

      private:
        // The test's bytes are read in place, not copied.
        const std::string& bytes_;
        int64_t position_ = 0;
    };
    runtime::TStringStream exact(bytes);
    TShortStream shorter(bytes);
    // The exact-length string stream and the stream that reports a short size must load the same
    // tree.
    for (runtime::TStream* stream :
         {static_cast<runtime::TStream*>(&exact), static_cast<runtime::TStream*>(&shorter)}) {
        Ref<IXmlDocument> back = NewDoc();
        EXPECT_EQ(ErrorOf([&] { back->Load(*stream); }), "");
        // Not EXPECT_EQ: the difference of megabytes of text takes long.
        EXPECT_TRUE(DumpTree(*back, DumpMode::Typed) == typed);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "serplow_xml_binary_large.bin").string();
    // A cut of 0 writes the whole file; a cut of 1000 drops its last 1000 bytes.
    for (const size_t cut : {size_t{0}, size_t{1000}}) {
        {
            runtime::TFileStream file(path, runtime::fmCreate);
            file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size() - cut));
        }
        Ref<IXmlDocument> back = NewDoc();
        const std::string error = ErrorOf([&] { back->Load(path); });
        if (cut == 0) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(DumpTree(*back, DumpMode::Typed) == typed);
        } else {
            // A file cut short must fail with the read error, not load part of the tree.
            EXPECT_EQ(error, "Error reading XML data.");
        }
    }
    std::filesystem::remove(path);
}

TEST(XmlBinary, ChoosesWideStringsWhenTheCodePageLosesCharacters) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> site = doc->AppendElement(u"\u0421\u0430\u0439\u0442");
    site->AppendComment(u"ok");
    // A Cyrillic element name turns the options word (bytes 14 to 17) to 1.
    EXPECT_EQ(doc->BinaryXML().substr(14, 4), Int32(1));
    Ref<IXmlDocument> plain = NewDoc();
    plain->AppendElement(u"caf\u00E9")->AppendCDATA(u"\u20AC");
    // An é in the name and a euro sign in CDATA still leave the options at 0.
    EXPECT_EQ(plain->BinaryXML().substr(14, 4), Int32(0));
    Ref<IXmlDocument> comment = NewDoc();
    comment->AppendElement(u"a")->AppendComment(u"\u0416");
    runtime::TMemoryStream stream;
    // Saved with options 0 although the comment holds a Cyrillic letter; the check is that the
    // letter reads back unchanged.
    comment->SaveBinary(stream, 0);
    stream.SetPosition(0);
    Ref<IXmlDocument> back = NewDoc();
    back->Load(stream);
    EXPECT_EQ(back->DocumentElement()->ChildNodes()->Item(0)->Text(), u"\u0416");
    // The same document reused to load the options-1 form shows that the wide name reads back.
    back->LoadBinaryXML(doc->BinaryXML());
    EXPECT_EQ(back->DocumentElement()->NodeName(), u"\u0421\u0430\u0439\u0442");
}

TEST(XmlBinary, ElementWithChildrenDropsItsOwnValue) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> e = doc->AppendElement(u"e");
    // The int value set before the child is added must not come back once the children are
    // removed.
    e->SetTypedValue(Variant(int32_t{5}));
    e->AppendChild(doc->CreateElement(u"child"));
    Ref<IXmlDocument> back = NewDoc();
    back->LoadBinaryXML(doc->BinaryXML());
    Ref<IXmlElement> copy = back->DocumentElement();
    copy->RemoveAllChildren();
    // With the children gone, the loaded element holds an empty string, not the 5.
    EXPECT_EQ(copy->DataType(), runtime::varOleStr);
    EXPECT_EQ(copy->Text(), u"");
}

TEST(XmlBinary, LoadXMLRecognisesTheSignature) {
    Ref<IXmlDocument> doc = NewDoc();
    doc->AppendElement(u"root")->SetAttr(u"a", u"b");
    std::string bytes = doc->BinaryXML();
    Ref<IXmlDocument> back = NewDoc();
    // Widening the bytes one unit per byte keeps the signature, so the wide LoadXML takes the
    // binary path as well.
    back->LoadXML(runtime::AnsiToWide(bytes));
    EXPECT_EQ(back->XML(), u"<root a=\"b\"/>");
    // A text load in between shows that the next binary load replaces the tree.
    back->LoadXML(u"<other/>");
    back->LoadXML(std::string_view(bytes));
    EXPECT_EQ(back->XML(), u"<root a=\"b\"/>");
}

TEST(XmlBinary, RaisesItsWritingErrors) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> root = doc->AppendElement(u"root");
    // A document appended under an element cannot be written in binary.
    root->AppendChild(NewDoc());
    EXPECT_EQ(ErrorOf([&] { (void)doc->BinaryXML(); }),
              "Error writing binary XML: wrong node type.");
    // The bad child is removed, so each later error comes from the attribute alone.
    root->RemoveAllChildren();
    root->SetVarAttr(u"bad", Variant::FromError(5));
    EXPECT_EQ(ErrorOf([&] { (void)doc->BinaryXML(); }), "Error writing value: incorrect type.");
    // An array of variants is refused, as is the error value before it.
    root->SetVarAttr(u"bad", Variant::CreateArray({0, 1}, runtime::varVariant));
    EXPECT_EQ(ErrorOf([&] { (void)doc->BinaryXML(); }), "Error writing value: incorrect type.");
}

// Any cut of a valid file fails cleanly.
TEST(XmlBinary, TruncatedInputRaisesReadError) {
    const std::string bytes = testing::BuildRichDocument()->BinaryXML();
    Ref<IXmlDocument> doc = NewDoc();
    // Every prefix, from zero bytes to one byte short, fails with the same read error. One
    // document is reused each time, so a failed load leaves it fit for the next.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_EQ(ErrorOf([&] { doc->LoadBinaryXML(bytes.substr(0, size)); }),
                  "Error reading XML data.")
            << size;
    // Outside ErrorOf, so the whole data must load without throwing.
    doc->LoadBinaryXML(bytes);
}

// Counts and lengths far beyond the data are refused before anything is
// allocated for them.
TEST(XmlBinary, ChecksCountsAgainstWhatIsLeft) {
    // By the packing rule: 0xFF, then 0x7FFFFFFF in little-endian.
    const std::string huge = std::string("\xFF\xFF\xFF\xFF\x7F", 5);
    // 0xFF, then four 0xFF bytes: -1 as a 32-bit value.
    const std::string negative = std::string("\xFF\xFF\xFF\xFF\xFF", 5);
    // Closes rows whose fault lies earlier, so that they do not fail only because the data runs
    // out.
    const std::string emptyBody = std::string("\x00\x00", 2);
    struct Row {
        const char* what;
        std::string bytes;
    };
    // Each row puts one count, length or id beyond what follows or out of range. Every row must
    // fail with the same read error.
    const Row rows[] = {
        {"name count", kSignature + Int32(0) + huge},
        {"negative name count", kSignature + Int32(0) + negative},
        {"name length", kSignature + Int32(0) + "\x01" + huge},
        {"wide name length",
         kSignature + Int32(1) + "\x01" + std::string("\xFF\x00\x00\x00\x40", 5)},
        {"no buckets", kSignature + Int32(0) + std::string("\x00\x00\x00", 3) + emptyBody},
        {"too many buckets",
         kSignature + Int32(0) + std::string("\x00", 1) + huge + std::string(1, '\0') + emptyBody},
        {"bucket list count", kSignature + Int32(0) + std::string("\x00\x01", 2) + huge},
        {"bucket index",
         Binary({}, "").substr(0, 19) + std::string("\x01\x01\x05\x00", 4) + emptyBody},
        {"bucket id", kSignature + Int32(0) +
                          "\x01\x01"
                          "a" +
                          std::string("\x01\x01\x00\x01", 4) + Int32(1) + emptyBody},
        {"id count", kSignature + Int32(0) +
                         "\x01\x01"
                         "a" +
                         std::string("\x01\x01\x00", 3) + huge},
        {"attribute count", Binary({}, huge)},
        {"child count", Binary({}, std::string(1, '\0') + huge)},
        {"wide value", Binary({"a"}, std::string("\x01\x00\x08", 3) + huge)},
        {"8-bit value", Binary({"a"}, std::string("\x01\x00\x81\x00", 4) + huge)},
        {"byte array", Binary({"a"}, std::string("\x01\x00\xA0\x11", 4) + huge)},
        {"element name id", Binary({"a"}, std::string("\x00\x01\x01\x07\x00\x00\x00", 7))},
        {"attribute name id", Binary({"a"}, std::string("\x01\x02\x00\x00\x00", 5))},
        {"fixed value", Binary({"a"}, std::string("\x01\x00\x05\x00\x00", 5))},
    };
    // Each row gets a fresh document, so a failure in one row cannot affect the next.
    for (const Row& row : rows) {
        Ref<IXmlDocument> doc = NewDoc();
        EXPECT_EQ(ErrorOf([&] { doc->LoadBinaryXML(row.bytes); }), "Error reading XML data.")
            << row.what;
    }
}

TEST(XmlBinary, ReadsNodeTypesAndValueCodes) {
    Ref<IXmlDocument> doc = NewDoc();
    EXPECT_EQ(ErrorOf([&] { doc->LoadBinaryXML(Binary({}, std::string("\x00\x01\x02\x00", 4))); }),
              "Error reading binary XML: wrong node type.");
    EXPECT_EQ(ErrorOf([&] { doc->LoadBinaryXML(Binary({}, std::string("\x00\x01\x09\x00", 4))); }),
              "Error reading binary XML: wrong node type.");
    // An unknown value code gives a null value and no payload.
    doc->LoadBinaryXML(Binary({"a"}, std::string("\x01\x00\x09\x01\x03\x0B\xFF\xFF", 8)));
    EXPECT_TRUE(doc->GetVarAttr(u"a", Variant()).IsNull());
    EXPECT_EQ(doc->ChildNodes()->Item(0)->DataType(), runtime::varBoolean);
    // The boolean child's text is "1".
    EXPECT_EQ(doc->Text(), u"1");
}

// The type code, the text and, for numbers and dates, the exact payload.
std::string Typed(const Variant& value) {
    // Type code first, so values with the same text but different types compare unequal.
    std::string out = std::to_string(value.Type()) + ":" + testing::Printable(XmlVarToStr(value));
    if (value.IsOrdinal()) out += "=" + std::to_string(value.AsInt64());
    if (value.IsFloat() || value.Type() == runtime::varDate) {
        // The raw bits of the double are compared, so even a rounding of the last bit, or -0.0
        // against 0.0, would show.
        double d = value.Type() == runtime::varDate ? value.AsDate() : value.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        out += "=" + std::to_string(bits);
    }
    return out;
}

// Values of every kind the binary form keeps, with the ends of their ranges
// and texts whose units fit one byte or not.
std::vector<Variant> EveryKindOfValue() {
    // Byte values at each end of the signed and unsigned ranges.
    const char bytes[] = {'\0', '\x7F', '\x80', '\xFF'};
    // Covers empty and null, signed and unsigned integers at the limits of their sizes, currency,
    // both booleans, single, double and date. It also has wide texts that fit one byte per unit,
    // that do not, or that hold a surrogate pair, plus 8-bit texts and a byte array.
    return {
        Variant(),
        Variant::Null(),
        Variant::FromSmallint(-32768),
        Variant(int32_t{-2147483647 - 1}),
        Variant::FromShortInt(-128),
        Variant(int64_t{-1} << 62),
        Variant::FromCurrency(-123456789),
        Variant::FromByte(255),
        Variant::FromWord(65535),
        Variant(uint32_t{0xFFFFFFFF}),
        Variant(true),
        Variant(false),
        Variant::FromSingle(-1.5f),
        Variant(0.1),
        Variant::FromDate(45356.75),
        Variant(u""),
        Variant(u"plain ascii"),
        Variant(std::u16string(u"nul\0 caf\u00E9 \u00FF", 11)),
        Variant(u"\u0100 wide"),
        Variant(u"odd \u0416 \U0001F600"),
        Variant(std::string("8-bit caf\xE9")),
        Variant(std::string()),
        XmlBytesToVar(std::string_view(bytes, sizeof bytes)),
    };
}

TEST(XmlBinary, LoadedNodesKeepEveryKindOfValue) {
    const std::vector<Variant> values = EveryKindOfValue();
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> root = doc->AppendElement(u"root");
    // Each value goes to three places: attribute a<i>, the value of element e<i>, and the value of
    // the text child of t<i>.
    for (size_t i = 0; i < values.size(); ++i) {
        std::u16string n = runtime::AnsiToWide(std::to_string(i));
        root->SetVarAttr(u"a" + n, values[i]);
        root->AppendElement(u"e" + n)->SetTypedValue(values[i]);
        root->AppendElement(u"t" + n)->AppendChild(doc->CreateText(u"x"))->SetTypedValue(values[i]);
    }
    for (uint32_t options : {0u, 1u}) {
        SCOPED_TRACE(options);
        runtime::TMemoryStream stream;
        doc->SaveBinary(stream, options);
        stream.SetPosition(0);
        Ref<IXmlDocument> back = NewDoc();
        back->Load(stream);
        Ref<IXmlElement> copy = back->DocumentElement();
        // Every attribute must come back; a dropped one would shift the names checked by index
        // below.
        ASSERT_EQ(copy->AttrCount(), static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i);
            std::u16string n = runtime::AnsiToWide(std::to_string(i));
            EXPECT_EQ(Typed(copy->GetVarAttr(u"a" + n, Variant(u"missing"))), Typed(values[i]));
            EXPECT_EQ(copy->AttrType(u"a" + n), values[i].Type());
            EXPECT_EQ(copy->GetAttr(u"a" + n), XmlVarToStr(values[i]));
            EXPECT_EQ(copy->AttrName(static_cast<int>(i)), u"a" + n);
            Ref<IXmlNode> element = copy->SelectSingleNode(u"e" + n);
            // The element is compared with the original element rather than with values[i]. This
            // checks only that the round trip keeps what setting the value produced.
            EXPECT_EQ(element->DataType(), root->SelectSingleNode(u"e" + n)->DataType());
            EXPECT_EQ(Typed(element->TypedValue()),
                      Typed(root->SelectSingleNode(u"e" + n)->TypedValue()));
            Ref<IXmlNode> text = copy->SelectSingleNode(u"t" + n)->ChildNodes()->Item(0);
            EXPECT_EQ(Typed(text->TypedValue()), Typed(values[i]));
        }
        EXPECT_EQ(DumpTree(*back, DumpMode::Typed), DumpTree(*doc, DumpMode::Typed));
        // The loaded tree must write the same bytes as the original, so reading then writing loses
        // nothing.
        EXPECT_EQ(back->BinaryXML(), doc->BinaryXML());
    }
}

// Attributes of a loaded element change, keep their order and outlive the
// document like those of any other node.
TEST(XmlBinary, LoadedAttributesChangeLikeOthers) {
    // With 65536 buckets, the bucket index no longer fits the one-byte form.
    Ref<IXmlDocument> doc = NewDoc(1 << 16);
    Ref<IXmlElement> e = doc->AppendElement(u"e");
    // 300 attributes, then n and w, make 302 before far and long.
    for (int i = 0; i < 300; ++i)
        e->SetAttr(u"a" + runtime::AnsiToWide(std::to_string(i)),
                   u"v\u00E9" + runtime::AnsiToWide(std::to_string(i)));
    e->SetIntAttr(u"n", 5);
    e->SetAttr(u"w", u"\u0416");
    // Ids and lengths beyond 16 bits.
    for (int i = 0; i < 40000; ++i)
        doc->NameTable()->GetID(u"n" + runtime::AnsiToWide(std::to_string(i)));
    e->SetVarAttr(u"far", Variant::FromSmallint(-7));
    // 70000 units is past 0x7FFF, so the length takes the five-byte form.
    const std::u16string longText(70000, u'\u00E9');
    e->SetAttr(u"long", longText);
    const std::string bytes = doc->BinaryXML();

    Ref<IXmlDocument> back = NewDoc();
    back->LoadBinaryXML(bytes);
    Ref<IXmlElement> copy = back->DocumentElement();
    // Only the element is held from here on, so its attributes must not depend on the document.
    back.reset();  // the element keeps its attributes
    ASSERT_EQ(copy->AttrCount(), 304);
    EXPECT_EQ(copy->AttrName(299), u"a299");
    EXPECT_EQ(copy->AttrName(302), u"far");
    // Index 304 is one past the last attribute and gives -1.
    EXPECT_EQ(copy->AttrNameID(304), -1);
    EXPECT_EQ(copy->GetAttr(u"a150"),
              u"v\u00E9"
              u"150");
    EXPECT_EQ(copy->GetIntAttr(u"n"), 5);
    EXPECT_GT(copy->AttrNameID(302), 40000);
    EXPECT_EQ(copy->GetVarAttr(u"far", Variant()).Type(), runtime::varSmallint);
    EXPECT_EQ(copy->GetIntAttr(u"far"), -7);
    EXPECT_EQ(copy->GetAttr(u"long"), longText);

    copy->SetAttr(u"a0", u"replaced");
    copy->RemoveAttr(u"a1");
    copy->SetFloatAttr(u"f", 0.5);
    // Removing a1 and adding f leaves the count at 304: a0 keeps its place, a2 moves to index 1
    // and f goes last.
    EXPECT_EQ(copy->AttrCount(), 304);
    EXPECT_EQ(copy->AttrName(0), u"a0");
    EXPECT_EQ(copy->AttrName(1), u"a2");
    EXPECT_EQ(copy->AttrName(303), u"f");
    EXPECT_EQ(copy->GetAttr(u"long"), longText);
    EXPECT_EQ(copy->GetAttr(u"a0"), u"replaced");
    EXPECT_EQ(copy->GetAttr(u"a299"),
              u"v\u00E9"
              u"299");
    EXPECT_EQ(copy->GetAttr(u"w"), u"\u0416");
    EXPECT_EQ(copy->AttrType(u"n"), runtime::varInteger);

    Ref<IXmlDocument> other = NewDoc();
    other->LoadBinaryXML(bytes);
    Ref<IXmlElement> cleared = other->DocumentElement();
    // Clearing all loaded attributes, then setting one, leaves exactly that one in the text form.
    cleared->RemoveAllAttrs();
    EXPECT_EQ(cleared->AttrCount(), 0);
    cleared->SetAttr(u"only", u"one");
    EXPECT_EQ(other->XML(), u"<e only=\"one\"/>");
}

// A name id that comes twice in one attribute list replaces the value it
// had, in its first place, as setting an attribute twice does.
TEST(XmlBinary, RepeatedAttributeIdsReplaceTheValue) {
    Ref<IXmlDocument> doc = NewDoc();
    doc->LoadBinaryXML(Binary({"e", "a", "b"}, std::string("\x00\x01\x01\x00\x00\x03"
                                                           "\x01\x03\x01\x00\x00\x00"
                                                           "\x02\x03\x02\x00\x00\x00"
                                                           "\x01\x08\x01z\x00"
                                                           "\x00",
                                                           24)));
    Ref<IXmlElement> e = doc->DocumentElement();
    // Three entries name only two ids, so there are two attributes.
    EXPECT_EQ(e->AttrCount(), 2);
    EXPECT_EQ(e->AttrName(0), u"a");
    // The later string value replaces the int one, and its type goes with it.
    EXPECT_EQ(e->GetVarAttr(u"a", Variant()).Type(), runtime::varOleStr);
    EXPECT_EQ(e->GetAttr(u"a"), u"z");
    EXPECT_EQ(e->GetIntAttr(u"b"), 2);
}

TEST(XmlBinary, LimitsTheNestingDepth) {
    // The chain is depth elements deep, each holding one child, down to an empty one.
    auto nested = [](int depth) {
        std::string body = std::string("\x00\x01", 2);
        for (int i = 1; i < depth; ++i) body += std::string("\x01\x00\x00\x00\x01", 5);
        return Binary({"e"}, body + std::string("\x01\x00\x00\x00\x00", 5));
    };
    Ref<IXmlDocument> doc = NewDoc();
    // Exactly kMaxNestingDepth loads; one more must fail with the nesting error.
    doc->LoadBinaryXML(nested(kMaxNestingDepth));
    EXPECT_EQ(ErrorOf([&] { doc->LoadBinaryXML(nested(kMaxNestingDepth + 1)); }),
              "XML nesting is too deep.");
}

}  // namespace
}  // namespace xml
