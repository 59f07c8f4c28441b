#include "core/tagged_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core::tagged {
namespace {

// The tokens of a text, one letter each (o, v, c) with the text they show:
// "o:a v:x c:a".
std::string Tokens(const std::u16string& text) {
    runtime::TMemoryStream stream;
    stream.WriteBuffer(text.data(), int64_t(text.size() * sizeof(char16_t)));
    stream.SetPosition(0);
    TTaggedTextReader reader(stream);
    std::string out;
    for (auto token = reader.Next(); token != TTaggedTextReader::Token::End;
         token = reader.Next()) {
        const char kind = token == TTaggedTextReader::Token::Open    ? 'o'
                          : token == TTaggedTextReader::Token::Value ? 'v'
                                                                     : 'c';
        if (!out.empty()) out += ' ';
        out += kind;
        out += ':';
        const std::u16string& shown = reader.Text();
        out += shown.size() > 8 ? std::to_string(shown.size()) : runtime::WideToAnsi(shown);
    }
    return out;
}

// Every piece the writer puts (names of every short length, escaped values,
// 8-bit values within and beyond ASCII, a value longer than its buffer)
// arrives whole and in order wherever the buffer's end falls.
TEST(TaggedTextWriter, WritesEveryPieceWholeWhereverItsBufferEnds) {
    const std::u16string longValue = [] {
        std::u16string text;
        for (int i = 0; i < 9000; ++i) text += u"ab<&/>";
        return text;
    }();
    for (size_t lead = 32700; lead < 32780; ++lead) {
        runtime::TMemoryStream stream;
        std::u16string expected;
        {
            TTaggedTextWriter writer(stream);
            auto element = [&](std::u16string_view name, std::u16string_view value) {
                writer.StringElement(name, value);
                expected += u"<" + std::u16string(name) + u">" + std::u16string(1, StringMarker) +
                            Escape(value) + u"</" + std::u16string(name) + u">";
            };
            element(u"lead", std::u16string(lead, u'x'));
            for (size_t n = 0; n <= 18; ++n) element(std::u16string(n, u'n'), u"a<b/c>&d");
            element(u"long", longValue);
            writer.AnsiStringElement(u"url", "http://a.example/<x>&y");
            expected +=
                u"<url>" + std::u16string(1, StringMarker) + u"http:&/&/a.example&/&<x&>&&y</url>";
            writer.AnsiStringElement(u"caf", "caf\xE9/");
            expected += u"<caf>" + std::u16string(1, StringMarker) + u"caf\u00E9&/</caf>";
            writer.IntegerElement(u"i", -42);
            expected += u"<i>\x01-42</i>";
            writer.Flush();
        }
        std::u16string written(size_t(stream.Size() / 2), u'\0');
        stream.SetPosition(0);
        stream.ReadBuffer(written.data(), stream.Size());
        ASSERT_EQ(written, expected) << lead;
    }
}

// Open and Close show their element's name, Value its text, whichever
// element opened or closed before at that depth.
TEST(TaggedTextReader, ShowsEachTokensNameOrText) {
    using namespace std::string_literals;
    const struct {
        std::u16string text;
        std::string tokens;
    } rows[] = {
        {u"<a>\0x</a>"s, "o:a v:x c:a"},
        {u"<a><b>\0x</b><cc>\x01"
         u"5</cc><b></b></a>"s,
         "o:a o:b v:x c:b o:cc v:5 c:cc o:b c:b c:a"},
        {u"<Links><Link0><Name>\0u</Name></Link0><Link1></Link1></Links>"s,
         "o:Links o:Link0 o:Name v:u c:Name c:Link0 o:Link1 c:Link1 c:Links"},
        {u"<a></a>"s, "o:a c:a"},
        {u"<a>\0x&<y&&z&>&/q</a>"s, "o:a v:x<y&z>/q c:a"},
    };
    for (const auto& row : rows) EXPECT_EQ(Tokens(row.text), row.tokens);
}

// A closing tag read across the end of what the reader holds, at every
// place around it: its name is compared whole and shown.
TEST(TaggedTextReader, ReadsClosingTagsAcrossItsBuffer) {
    for (size_t pad = 32740; pad < 32800; ++pad) {
        const std::u16string text = u"<root><name>" + std::u16string(1, StringMarker) +
                                    std::u16string(pad, u'x') + u"</name></root>";
        EXPECT_EQ(Tokens(text), "o:root o:name v:" + std::to_string(pad) + " c:name c:root") << pad;
        const std::u16string wrong = u"<root><name>" + std::u16string(1, StringMarker) +
                                     std::u16string(pad, u'x') + u"</namf></root>";
        EXPECT_THROW(Tokens(wrong), ETaggedTextError) << pad;
        const std::u16string longer = u"<root><name>" + std::u16string(1, StringMarker) +
                                      std::u16string(pad, u'x') + u"</names></root>";
        EXPECT_THROW(Tokens(longer), ETaggedTextError) << pad;
    }
}

}  // namespace
}  // namespace core::tagged
