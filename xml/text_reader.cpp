#include "xml/text_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/streams.h"
#include "runtime/strings.h"
#include "xml/encoding.h"
#include "xml/errors.h"
#include "xml/limits.h"
#include "xml/name_chars.h"
#include "xml/node_classes.h"
#include "xml/node_maker.h"

namespace xml {

namespace {

// Code units in a window [pos, end) that Fill() moves along the input.
class CharSource {
  public:
    virtual ~CharSource() = default;

    bool AtEnd() { return pos_ == end_ && !Fill(); }
    // The current unit; only when !AtEnd().
    char16_t Peek() const { return *pos_; }
    void Skip() { ++pos_; }

    const char16_t* pos_ = nullptr;
    const char16_t* end_ = nullptr;

  protected:
    // Makes more units available; false at the end of the input.
    virtual bool Fill() = 0;
};

class StringSource final : public CharSource {
  public:
    explicit StringSource(std::u16string_view text) {
        pos_ = text.data();
        end_ = text.data() + text.size();
    }

  private:
    bool Fill() override { return false; }
};

// A stream read from its position to its end in pieces that grow up to the
// buffer size, decoded from its encoding. It is never asked for its size
// and never sought in, so a stream that cannot seek (a decompressing
// reader) serves as well.
class StreamSource final : public CharSource {
  public:
    StreamSource(runtime::TStream& stream, std::string head, size_t bufferBytes)
        : stream_(stream),
          limit_(bufferBytes),
          piece_(std::min(bufferBytes, kTextReadFirstPiece)),
          bytes_(std::move(head)) {
        if (bufferBytes == 0 || bufferBytes % 2 != 0) RaiseXmlError(XmlError::WrongBufferSize);
        // The start tells the encoding: a mark, the first bytes, a declaration.
        while (bytes_.size() < kEncodingSniffBytes && !ended_)
            ReadMore(kEncodingSniffBytes - bytes_.size());
        size_t mark = 0;
        const TXmlCharset charset = DetectCharset(bytes_, mark);
        bytes_.erase(0, mark);
        direct_ = charset.Kind() == TXmlCharsetKind::Utf16LE;
        // The head is decoded, the rest read direct: an odd byte at the end
        // of the head is the first of the next unit.
        if (direct_ && bytes_.size() % 2 != 0) {
            carry_ = bytes_.back();
            carried_ = true;
            bytes_.pop_back();
        }
        decoder_.emplace(charset);
    }

  private:
    bool Fill() override {
        for (;;) {
            if (bytes_.empty()) {
                if (direct_) return FillDirect();
                if (!ended_) {
                    ReadMore(piece_);
                    piece_ = std::min(piece_ * 2, limit_);
                }
            }
            // A character cut by the end of a piece adds up to two units.
            if (capacity_ < bytes_.size() + 2) {
                capacity_ = bytes_.size() + 2;
                units_ = std::make_unique_for_overwrite<char16_t[]>(capacity_);
            }
            const bool last = ended_;
            size_t count = decoder_->Decode(bytes_.data(), bytes_.size(), units_.get(), last);
            bytes_.clear();
            if (count > 0) {
                pos_ = units_.get();
                end_ = units_.get() + count;
                return true;
            }
            if (last) return false;
        }
    }

    // UTF-16 in the machine's byte order is its own code units: the stream
    // is read straight into the window, without a copy to decode it.
    bool FillDirect() {
        static_assert(std::endian::native == std::endian::little);
        while (!ended_) {
            const size_t room = piece_;
            piece_ = std::min(piece_ * 2, limit_);
            if (capacity_ < room / 2 + 1) {
                capacity_ = room / 2 + 1;
                units_ = std::make_unique_for_overwrite<char16_t[]>(capacity_);
            }
            auto* raw = reinterpret_cast<char*>(units_.get());
            size_t have = 0;
            if (carried_) {
                raw[have++] = carry_;
                carried_ = false;
            }
            const int64_t got = stream_.Read(raw + have, static_cast<int64_t>(room - have));
            if (got <= 0)
                ended_ = true;
            else
                have += static_cast<size_t>(got);
            if (have % 2 != 0) {
                // A trailing odd byte is no character.
                if (!ended_) {
                    carry_ = raw[have - 1];
                    carried_ = true;
                }
                --have;
            }
            if (have > 0) {
                pos_ = units_.get();
                end_ = units_.get() + have / 2;
                return true;
            }
        }
        return false;
    }

    // Appends up to `count` bytes of the stream; sets ended_ at its end.
    void ReadMore(size_t count) {
        const size_t have = bytes_.size();
        bytes_.resize(have + count);
        int64_t got = stream_.Read(bytes_.data() + have, static_cast<int64_t>(count));
        if (got <= 0) {
            ended_ = true;
            got = 0;
        }
        bytes_.resize(have + static_cast<size_t>(got));
    }

    runtime::TStream& stream_;
    const size_t limit_;
    size_t piece_;
    std::string bytes_;  // read and not yet decoded
    bool ended_ = false;
    std::optional<TXmlDecoder> decoder_;
    std::unique_ptr<char16_t[]> units_;
    size_t capacity_ = 0;  // of units_
    // Read direct (FillDirect); a byte read and not yet in a unit.
    bool direct_ = false;
    bool carried_ = false;
    char carry_ = 0;
};

bool IsBlank(char16_t c) {
    return c <= u' ';
}

// The first of [p, end) that is `a`, `b` or `c`, or `end`. Text runs and
// attribute values are most of a document: where the processor has SSE2
// (every x86-64 one), eight units are looked at a step.
const char16_t* FindAnyOf(const char16_t* p, const char16_t* end, char16_t a, char16_t b,
                          char16_t c) {
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    const __m128i wantC = _mm_set1_epi16(static_cast<short>(c));
    for (; end - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, wantA), _mm_cmpeq_epi16(units, wantB)),
                         _mm_cmpeq_epi16(units, wantC));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0)
            return p + std::countr_zero(mask) / 2;
    }
#endif
    while (p < end && *p != a && *p != b && *p != c) ++p;
    return p;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Appends a code point given by a character reference: one unit, a
// surrogate pair above the basic plane, U+FFFD beyond U+10FFFF.
void AppendCodePoint(std::u16string& out, uint32_t code) {
    if (code <= 0xFFFF) {
        out += static_cast<char16_t>(code);
    } else if (code <= 0x10FFFF) {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
        out += u'\uFFFD';
    }
}

struct EntityName {
    std::u16string_view name;
    char16_t value;
};
constexpr EntityName kEntities[] = {
    {u"amp", u'&'}, {u"quot", u'"'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"apos", u'\''},
};

class TextParser {
  public:
    TextParser(CharSource& source, TXmlNameTable& names)
        : src_(source), names_(names), maker_(names) {
        interned_.fill(-1);
    }

    // node-list; `depth` counts the elements around the list
    void ParseList(TXmlNode& parent, int depth) {
        for (;;) {
            ReadTextRun(parent);
            if (src_.AtEnd()) return;
            src_.Skip();  // "<"
            if (src_.AtEnd()) return;
            switch (src_.Peek()) {
                case u'/':
                    return;
                case u'?':
                    src_.Skip();
                    ParseProcessingInstruction(parent);
                    break;
                case u'!':
                    src_.Skip();
                    if (src_.AtEnd()) return;
                    if (src_.Peek() == u'-')
                        ParseComment(parent);
                    else if (src_.Peek() == u'[')
                        ParseCDATA(parent);
                    else
                        SkipDoctype();
                    break;
                default:
                    ParseElement(parent, depth);
                    break;
            }
        }
    }

  private:
    // text-run: characters up to "<" or the end, references decoded
    void ReadTextRun(TXmlNode& parent) {
        if (src_.AtEnd()) return;
        // A run that ends in the window without a reference is made from
        // the window.
        const char16_t* const start = src_.pos_;
        const char16_t* p = FindAnyOf(start, src_.end_, u'<', u'&', u'&');
        if (p < src_.end_ && *p == u'<') {
            src_.pos_ = p;
            if (p > start)
                maker_.AddText(parent.EnsureChildren(),
                               TextValue({start, static_cast<size_t>(p - start)}));
            return;
        }
        text_.clear();
        while (!src_.AtEnd()) {
            p = FindAnyOf(src_.pos_, src_.end_, u'<', u'&', u'&');
            text_.append(src_.pos_, p);
            src_.pos_ = p;
            if (p == src_.end_) continue;
            if (*p == u'<') break;
            src_.Skip();
            ReadReference(text_);
        }
        if (!text_.empty()) maker_.AddText(parent.EnsureChildren(), TextValue(text_));
    }

    // reference: "#x" hex ";" | "#" digits ";" | name ";" (after "&")
    void ReadReference(std::u16string& out) {
        if (src_.AtEnd()) RaiseXmlError(XmlError::ReferenceExpected);
        if (src_.Peek() != u'#') {
            const std::u16string_view name = ReadName();
            const EntityName* found = nullptr;
            for (const EntityName& e : kEntities)
                if (name == e.name) found = &e;
            if (!found) RaiseXmlError(XmlError::WrongEntityName);
            Expect(u";");
            out += found->value;
            return;
        }
        src_.Skip();
        if (src_.AtEnd()) RaiseXmlError(XmlError::NumberExpected);
        bool hex = src_.Peek() == u'x';
        if (hex) src_.Skip();
        const uint32_t base = hex ? 16 : 10;
        uint32_t code = 0;
        bool any = false;
        for (; !src_.AtEnd(); src_.Skip()) {
            int digit =
                hex ? HexValue(src_.Peek())
                    : (src_.Peek() >= u'0' && src_.Peek() <= u'9' ? src_.Peek() - u'0' : -1);
            if (digit < 0) break;
            any = true;
            // Saturates above the last code point; the value then maps to U+FFFD.
            if (code <= 0x10FFFF) code = code * base + static_cast<uint32_t>(digit);
        }
        if (!any) RaiseXmlError(hex ? XmlError::HexNumberExpected : XmlError::NumberExpected);
        Expect(u";");
        AppendCodePoint(out, code);
    }

    // name: (letter | "_") (letter | digit | "-" | "." | ":" | "_")*
    // The result lies in the source's window, or in name_ when the name
    // runs across its end; it lasts while the character after it is not
    // passed.
    std::u16string_view ReadName() {
        if (src_.AtEnd()) RaiseXmlError(XmlError::NameStart, {u""});
        if (char16_t c = src_.Peek(); !IsXmlNameStart(c))
            RaiseXmlError(XmlError::NameStart, {std::u16string_view(&c, 1)});
        const char16_t* const start = src_.pos_;
        const char16_t* p = start + 1;
        while (p < src_.end_ && IsXmlNameChar(*p)) ++p;
        const auto length = static_cast<size_t>(p - start);
        if (length > kMaxNameLength) RaiseXmlError(XmlError::NameTooLong);
        src_.pos_ = p;
        // The next character is in the window: the name is there whole.
        if (p < src_.end_) return {start, length};
        name_.assign(start, p);
        while (!src_.AtEnd() && IsXmlNameChar(src_.Peek())) {
            if (name_.size() == kMaxNameLength) RaiseXmlError(XmlError::NameTooLong);
            name_ += src_.Peek();
            src_.Skip();
        }
        return name_;
    }

    // The id of a name. A document uses few names many times: a small
    // cache of the ids found, placed by the name's length and a few of its
    // units, spares most lookups in the table. A name takes the first free
    // of two neighbouring places, so that two names of one place both stay.
    int32_t Intern(std::u16string_view name) {
        const size_t size = name.size();
        uint32_t key = static_cast<uint32_t>(size);
        for (const size_t at : {size_t{0}, size / 2, size - 1}) key = key * 31 + name[at];
        // The top bits of a Fibonacci hash pick the place.
        const size_t first = (key * 0x9E3779B1u) >> (32 - kInternedBits);
        const size_t second = (first + 1) % kInternedNames;
        for (const size_t at : {first, second})
            if (const int32_t id = interned_[at]; id >= 0 && names_.Name(id) == name) return id;
        const int32_t id = names_.GetID(name);
        interned_[interned_[first] < 0 || interned_[second] >= 0 ? first : second] = id;
        return id;
    }

    void SkipBlanks() {
        while (!src_.AtEnd() && IsBlank(src_.Peek())) src_.Skip();
    }

    // Requires `text` next; the error names what is missing from the first
    // character that differs.
    void Expect(std::u16string_view text) {
        if (static_cast<size_t>(src_.end_ - src_.pos_) >= text.size() &&
            std::equal(text.begin(), text.end(), src_.pos_)) {
            src_.pos_ += text.size();
            return;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            if (src_.AtEnd() || src_.Peek() != text[i])
                RaiseXmlError(XmlError::Expected, {text.substr(i)});
            src_.Skip();
        }
    }

    // Collects everything up to the first `terminator` into `out` and moves
    // past it.
    void ReadUntil(std::u16string_view terminator, std::u16string& out) {
        out.clear();
        for (;;) {
            if (src_.AtEnd()) RaiseXmlError(XmlError::Expected, {terminator});
            out += src_.Peek();
            src_.Skip();
            if (out.ends_with(terminator)) {
                out.resize(out.size() - terminator.size());
                return;
            }
        }
    }

    // attributes: (blanks name blanks "=" blanks quoted-value)*, into the
    // maker's attributes of the node being read
    void ReadAttributes() {
        for (;;) {
            SkipBlanks();
            if (src_.AtEnd() || !IsXmlNameStart(src_.Peek())) return;
            const int32_t id = Intern(ReadName());
            SkipBlanks();
            Expect(u"=");
            SkipBlanks();
            if (src_.AtEnd()) RaiseXmlError(XmlError::AttrValueExpected);
            const char16_t quote = src_.Peek();
            if (quote != u'"' && quote != u'\'') RaiseXmlError(XmlError::StringConstantExpected);
            src_.Skip();
            // Only a value read whole is set: a name that came before keeps
            // its value when the new one breaks off.
            maker_.SetAttr(id, TextValue(ReadAttrValue(quote)));
        }
    }

    // The characters of an attribute value up to its closing `quote`,
    // references decoded; the quote is passed. The result lies in the
    // window when the value does and holds no reference, else in value_;
    // it lasts until the window moves.
    std::u16string_view ReadAttrValue(char16_t quote) {
        const char16_t* const start = src_.pos_;
        const char16_t* p = FindAnyOf(start, src_.end_, quote, u'<', u'&');
        if (p < src_.end_ && *p == quote) {
            src_.pos_ = p + 1;
            return {start, static_cast<size_t>(p - start)};
        }
        value_.clear();
        for (;;) {
            if (src_.AtEnd()) RaiseXmlError(XmlError::Expected, {std::u16string_view(&quote, 1)});
            p = FindAnyOf(src_.pos_, src_.end_, quote, u'<', u'&');
            value_.append(src_.pos_, p);
            src_.pos_ = p;
            if (p == src_.end_) continue;
            src_.Skip();
            if (*p == quote) return value_;
            if (*p == u'<') RaiseXmlError(XmlError::LessThanInAttribute);
            ReadReference(value_);
        }
    }

    // element: "<" name attributes ("/>" | ">" node-list "</" name blanks ">")
    void ParseElement(TXmlNode& parent, int depth) {
        const std::u16string_view name = ReadName();
        if (src_.AtEnd()) RaiseXmlError(XmlError::ElementIncomplete);
        if (char16_t c = src_.Peek(); !IsBlank(c) && c != u'/' && c != u'>')
            RaiseXmlError(XmlError::WrongSymbolInElement);
        if (depth >= kMaxNestingDepth) RaiseXmlError(XmlError::NestingTooDeep);
        const int32_t id = Intern(name);
        TXmlNodeList& list = parent.EnsureChildren();
        // The element is made once its attributes are read, with those
        // read before an error when one breaks them off.
        maker_.BeginNode();
        try {
            ReadAttributes();
        } catch (...) {
            maker_.AddElement(list, id, TXmlValue());
            throw;
        }
        TXmlElement& element = maker_.AddElement(list, id, TXmlValue());
        if (!src_.AtEnd() && src_.Peek() == u'/') {
            Expect(u"/>");
            return;
        }
        Expect(u">");
        ParseList(element, depth + 1);
        Expect(u"/");
        Expect(names_.Name(id));
        SkipBlanks();
        Expect(u">");
    }

    // processing-instruction: "<?" name (attributes "?>" for "xml" | data "?>")
    void ParseProcessingInstruction(TXmlNode& parent) {
        const std::u16string_view name = ReadName();
        const bool declaration = name == u"xml";
        auto* pi = new TXmlProcessingInstruction(names_, Intern(name), u"");
        parent.EnsureChildren().AddNew(pi);
        if (declaration) {
            maker_.BeginNode();
            try {
                ReadAttributes();
            } catch (...) {
                maker_.GiveAttrs(*pi);
                throw;
            }
            maker_.GiveAttrs(*pi);
            Expect(u"?>");
            return;
        }
        ReadUntil(u"?>", value_);
        pi->SetText(value_);
    }

    // comment: "<!--" text "-->"
    void ParseComment(TXmlNode& parent) {
        Expect(u"--");
        ReadUntil(u"-->", value_);
        parent.EnsureChildren().AddNew(new TXmlComment(names_, value_));
    }

    // cdata-section: "<![CDATA[" text "]]>"
    void ParseCDATA(TXmlNode& parent) {
        Expect(u"[CDATA[");
        ReadUntil(u"]]>", value_);
        parent.EnsureChildren().AddNew(new TXmlCDATASection(names_, value_));
    }

    // doctype: "<!DOCTYPE" (literal | "[" internal-subset "]" | other)* ">",
    // kept as no node. The internal subset is passed over whole: its
    // declarations are not read, so the entities it declares are none.
    void SkipDoctype() {
        Expect(u"DOCTYPE");
        bool inSubset = false;
        for (;;) {
            if (src_.AtEnd()) RaiseXmlError(XmlError::Expected, {inSubset ? u"]" : u">"});
            char16_t c = src_.Peek();
            src_.Skip();
            if (c == u'"' || c == u'\'') {
                // A literal may hold ">", "[" and "]".
                ReadUntil(std::u16string_view(&c, 1), value_);
            } else if (!inSubset) {
                if (c == u'>') return;
                inSubset = c == u'[';
            } else if (c == u']') {
                inSubset = false;
            } else if (c == u'<' && !src_.AtEnd() && src_.Peek() == u'?') {
                ReadUntil(u"?>", value_);
            } else if (c == u'<' && !src_.AtEnd() && src_.Peek() == u'!') {
                src_.Skip();
                if (!src_.AtEnd() && src_.Peek() == u'-') {
                    Expect(u"--");
                    ReadUntil(u"-->", value_);
                }
            }
        }
    }

    // A text run as a value: a view of the run, or a copy of one too long
    // for a view.
    static TXmlValue TextValue(std::u16string_view text) {
        return text.size() <= UINT32_MAX ? TXmlValue::WideView(text) : TXmlValue(text);
    }

    static constexpr unsigned kInternedBits = 8;
    static constexpr size_t kInternedNames = size_t{1} << kInternedBits;

    CharSource& src_;
    TXmlNameTable& names_;
    TXmlNodeMaker maker_;
    // Token buffers, reused so that a long document does not allocate one
    // string per token.
    std::u16string text_, name_, value_;
    // Ids of names, by a hash of the name.
    std::array<int32_t, kInternedNames> interned_;
};

}  // namespace

void ParseXmlText(TXmlNode& parent, std::u16string_view text) {
    StringSource source(text);
    TextParser(source, parent.Names()).ParseList(parent, 0);
}

void ParseXmlStream(TXmlNode& parent, runtime::TStream& stream, std::string head,
                    size_t bufferBytes) {
    StreamSource source(stream, std::move(head), bufferBytes);
    TextParser(source, parent.Names()).ParseList(parent, 0);
}

}  // namespace xml
