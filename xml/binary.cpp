/*
 * Turns an XML document tree into a compact binary form and reads that form back. EffectiveOptions
 * decides whether strings are stored as UTF-16. Encoder then writes the signature, an options
 * word, the name table, and the document node's attributes and children recursively, through a
 * buffered writer that emits to a string or a stream. ReadBinaryXml passes over the signature, and
 * Decoder reads from an in-memory reader that checks each count against the bytes left before
 * allocating, while a node maker built from the name table assembles the nodes. Both directions
 * share the packed integer form and the nesting limit.
 */
#include "xml/binary.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "runtime/streams.h"
#include "runtime/strings.h"
#include "xml/errors.h"
#include "xml/limits.h"
#include "xml/node_classes.h"
#include "xml/node_maker.h"
#include "xml/values.h"

namespace xml {

namespace {

// Numbers are copied byte for byte from memory, so the form comes out little-endian only on such
// hosts.
static_assert(std::endian::native == std::endian::little,
              "numbers of the binary form are copied as little-endian");

using runtime::TVarType;

// ---- writing -------------------------------------------------------------------------

// Buffers pieces and hands them on when the buffer cannot take the next one;
// a piece larger than the buffer goes on directly.
class TBinXmlWriter {
  public:
    virtual ~TBinXmlWriter() = default;

    // With a 4096-byte buffer holding 4000 bytes, a 200-byte piece first flushes the 4000 bytes
    // and is then buffered. A 10000-byte piece flushes and is emitted directly. used_ never
    // exceeds size_, so the subtraction cannot wrap.
    void Write(const void* data, size_t size) {
        if (size > size_ - used_) {
            Flush();
            if (size > size_) {
                Emit(static_cast<const char*>(data), size);
                return;
            }
        }
        if (size > 0) std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }
    void Flush() {
        if (used_ > 0) Emit(buffer_.get(), used_);
        used_ = 0;
    }

  protected:
    explicit TBinXmlWriter(size_t bufferSize)
        : buffer_(std::make_unique_for_overwrite<char[]>(bufferSize)), size_(bufferSize) {}
    virtual void Emit(const char* data, size_t size) = 0;

  private:
    std::unique_ptr<char[]> buffer_;
    size_t size_;
    size_t used_ = 0;
};

class TStmXmlWriter final : public TBinXmlWriter {
  public:
    TStmXmlWriter(runtime::TStream& stream, size_t bufferSize)
        : TBinXmlWriter(bufferSize), stream_(stream) {}

  private:
    void Emit(const char* data, size_t size) override {
        stream_.WriteBuffer(data, static_cast<int64_t>(size));
    }
    runtime::TStream& stream_;
};

class TStrXmlWriter final : public TBinXmlWriter {
  public:
    explicit TStrXmlWriter(size_t bufferSize) : TBinXmlWriter(bufferSize) {}
    std::string& Result() { return result_; }

  private:
    void Emit(const char* data, size_t size) override { result_.append(data, size); }
    std::string result_;
};

// Pure ASCII passes at once. Any other text must come back unchanged after a round trip through
// the 8-bit code page.
bool FitsCodePage(std::u16string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) return true;
    return runtime::AnsiToWide(runtime::WideToAnsi(text)) == text;
}

// True when some name, CDATA, comment or processing-instruction text would
// lose characters as 8-bit text.
bool NeedsWideStrings(const TXmlDocument& doc) {
    const TXmlNameTable& names = doc.Names();
    for (int32_t id = 0; id < names.NameCount(); ++id)
        if (!FitsCodePage(names.Name(id))) return true;
    // An explicit stack visits every node without recursion. Attribute and text values are not
    // checked, because Value writes them with their own type codes.
    std::vector<const TXmlNode*> pending{&doc};
    while (!pending.empty()) {
        const TXmlNode* node = pending.back();
        pending.pop_back();
        TXmlNodeType type = node->NodeType();
        if ((type == ntCDATASection || type == ntComment) &&
            !FitsCodePage(static_cast<const TXmlCharacterData*>(node)->Data()))
            return true;
        if (type == ntProcessingInstruction &&
            !FitsCodePage(static_cast<const TXmlProcessingInstruction*>(node)->Data()))
            return true;
        if (const TXmlNodeList* children = node->Children())
            pending.insert(pending.end(), children->Items().begin(), children->Items().end());
    }
    return false;
}

class Encoder {
  public:
    Encoder(TBinXmlWriter& out, uint32_t options) : out_(out), options_(options) {}

    // The decoder reads in this order, starting after the signature. The final flush is needed, or
    // the last buffered bytes would never reach the output.
    void Document(const TXmlDocument& doc) {
        out_.Write(kBinaryXmlSignature.data(), kBinaryXmlSignature.size());
        Fixed(options_);
        NameTable(doc.Names());
        Body(doc, 0);
        out_.Flush();
    }

  private:
    template <class T>
    void Fixed(T value) {
        out_.Write(&value, sizeof value);
    }

    // Values 0 to 127 take one byte. Values up to 0x7FFF take two bytes, the first being 0x80 plus
    // the high byte, so 300 becomes 0x81 0x2C. A first byte of 0xFF marks the five-byte form, so
    // 0x7F00 to 0x7FFF and every negative value, -1 included, are written as 0xFF followed by the
    // int32.
    void Packed(int32_t value) {
        if (value >= 0 && value <= 127) {
            Fixed(static_cast<uint8_t>(value));
        } else if (value >= 128 && value <= 0x7FFF && (0x80 | (value >> 8)) != 0xFF) {
            uint8_t bytes[2] = {static_cast<uint8_t>(0x80 | (value >> 8)),
                                static_cast<uint8_t>(value & 0xFF)};
            out_.Write(bytes, 2);
        } else {
            Fixed(uint8_t{0xFF});
            Fixed(value);
        }
    }

    // Counts above INT32_MAX cannot be encoded, so they raise.
    void Count(size_t count) {
        if (count > INT32_MAX) RaiseXmlError(XmlError::BinaryWriteValueType);
        Packed(static_cast<int32_t>(count));
    }

    void Wide(std::u16string_view text) {
        Count(text.size());
        // The count is in UTF-16 units, followed by two bytes per unit.
        out_.Write(text.data(), text.size() * 2);
    }

    void Ansi(std::string_view text) {
        Count(text.size());
        out_.Write(text.data(), text.size());
    }

    void NodeString(std::u16string_view text) {
        // The options word decides, for the whole document, whether names and node strings are
        // stored as UTF-16 or as code-page bytes.
        if (options_ & kBinaryWideStrings)
            Wide(text);
        else
            Ansi(runtime::WideToAnsi(text));
    }

    void Value(const TXmlValue& value) {
        const TVarType type = value.Type();
        if (const Variant* boxed = value.Boxed()) {
            BoxedValue(*boxed);
            return;
        }
        // Text held one byte per unit is written in the same layout as wide text: a unit count
        // followed by UTF-16 units.
        if (value.HoldsNarrowText()) {
            Packed(type);
            NarrowAsWide(value.NarrowText());
            return;
        }
        const int64_t integer = value.IntegerPayload();
        switch (type) {
            case runtime::varEmpty:
            case runtime::varNull:
                Packed(type);
                return;
            case runtime::varSmallint:
                Packed(type);
                Fixed(static_cast<int16_t>(integer));
                return;
            case runtime::varInteger:
                Packed(type);
                Fixed(static_cast<int32_t>(integer));
                return;
            case runtime::varSingle:
                Packed(type);
                Fixed(static_cast<float>(value.FloatPayload()));
                return;
            case runtime::varDouble:
            case runtime::varDate:
                Packed(type);
                Fixed(value.FloatPayload());
                return;
            case runtime::varCurrency:
            case runtime::varInt64:
                Packed(type);
                Fixed(integer);
                return;
            case runtime::varOleStr:
                Packed(type);
                Wide(value.WideText());
                return;
            case runtime::varBoolean:
                Packed(type);
                // True is stored as -1 and false as 0; the decoder reads any nonzero value as
                // true.
                Fixed(static_cast<int16_t>(integer != 0 ? -1 : 0));
                return;
            case runtime::varShortInt:
                Packed(type);
                Fixed(static_cast<int8_t>(integer));
                return;
            case runtime::varByte:
                Packed(type);
                Fixed(static_cast<uint8_t>(integer));
                return;
            case runtime::varWord:
                Packed(type);
                Fixed(static_cast<uint16_t>(integer));
                return;
            case runtime::varLongWord:
                Packed(type);
                Fixed(static_cast<uint32_t>(integer));
                return;
            case runtime::varString:
            case kXmlByteArrayType:
                Packed(type);
                Ansi(value.BytesText());
                return;
            default:
                RaiseXmlError(XmlError::BinaryWriteValueType);
        }
    }

    // A wide string kept one byte per unit, written as UTF-16.
    void NarrowAsWide(std::string_view units) {
        // Each byte becomes a unit of the same value, 256 units per write, so no buffer the size
        // of the text is needed. A 600-byte text goes out as 256, 256 and 88 units.
        Count(units.size());
        char16_t wide[256];
        while (!units.empty()) {
            const size_t n = std::min(units.size(), std::size(wide));
            for (size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(units[i]);
            out_.Write(wide, n * sizeof(char16_t));
            units.remove_prefix(n);
        }
    }

    // What a value keeps as a Variant: byte arrays, texts too long for
    // the form's counts (which Count refuses), and types it cannot hold.
    void BoxedValue(const Variant& value) {
        const TVarType type = value.Type();
        switch (type) {
            case runtime::varOleStr:
                Packed(type);
                Wide(*value.WideTextView());
                return;
            case runtime::varString:
                Packed(type);
                Ansi(*value.AnsiTextView());
                return;
            case kXmlByteArrayType:
                Packed(type);
                Ansi(XmlVarToBytes(value));
                return;
            default:
                RaiseXmlError(XmlError::BinaryWriteValueType);
        }
    }

    // Names go out in id order, so each name's position is its id. After them come the bucket
    // count, the number of non-empty buckets, and for each such bucket its index, its length and
    // its ids as four-byte integers.
    void NameTable(const TXmlNameTable& names) {
        Packed(names.NameCount());
        for (int32_t id = 0; id < names.NameCount(); ++id) NodeString(names.Name(id));
        const auto buckets = names.StoredBuckets();
        Packed(names.BucketCount());
        Count(static_cast<size_t>(std::count_if(buckets.begin(), buckets.end(),
                                                [](const auto& b) { return !b.empty(); })));
        for (size_t index = 0; index < buckets.size(); ++index) {
            if (buckets[index].empty()) continue;
            Packed(static_cast<int32_t>(index));
            Count(buckets[index].size());
            for (int32_t id : buckets[index]) Fixed(id);
        }
    }

    // node-body: attributes, then children; `depth` counts the elements
    // above the node.
    void Body(const TXmlNode& node, int depth) {
        // The attribute count comes first, then each attribute as its name id and value, then the
        // child count and the children one level deeper.
        Count(static_cast<size_t>(node.AttrCount()));
        node.ForEachAttr([&](int32_t nameId, const TXmlValue& value) {
            Packed(nameId);
            Value(value);
        });
        Count(node.ChildCount());
        if (node.ChildCount() > 0)
            for (const TXmlNode* child : node.Children()->Items()) Child(*child, depth + 1);
    }

    void Child(const TXmlNode& node, int depth) {
        TXmlNodeType type = node.NodeType();
        switch (type) {
            case ntElement: {
                // Elements and processing instructions deeper than kMaxNestingDepth are refused.
                // The decoder makes the same check at the same depths, since both start the root's
                // children at depth 1.
                if (depth > kMaxNestingDepth) RaiseXmlError(XmlError::NestingTooDeep);
                const auto& element = static_cast<const TXmlElement&>(node);
                Fixed(static_cast<uint8_t>(type));
                Packed(element.NodeNameID());
                // An element with children writes varEmpty as its own value, so any value it holds
                // alongside its children is not kept.
                if (element.ChildCount() > 0)
                    Packed(runtime::varEmpty);
                else
                    Value(element.Value());
                Body(element, depth);
                return;
            }
            case ntText:
                Fixed(static_cast<uint8_t>(type));
                Value(static_cast<const TXmlText&>(node).Value());
                return;
            case ntCDATASection:
            case ntComment:
                Fixed(static_cast<uint8_t>(type));
                NodeString(static_cast<const TXmlCharacterData&>(node).Data());
                return;
            case ntProcessingInstruction: {
                if (depth > kMaxNestingDepth) RaiseXmlError(XmlError::NestingTooDeep);
                const auto& pi = static_cast<const TXmlProcessingInstruction&>(node);
                Fixed(static_cast<uint8_t>(type));
                Packed(pi.NodeNameID());
                NodeString(pi.Data());
                Body(pi, depth);
                return;
            }
            default:
                RaiseXmlError(XmlError::BinaryWriteNodeType);
        }
    }

    TBinXmlWriter& out_;
    uint32_t options_;
};

uint32_t EffectiveOptions(const TXmlDocument& doc, uint32_t options) {
    // This only ever adds the wide bit and never removes it, so a caller's request for wide
    // strings always stands.
    if (!(options & kBinaryWideStrings) && NeedsWideStrings(doc)) options |= kBinaryWideStrings;
    return options;
}

// ---- reading -------------------------------------------------------------------------

// Serves reads from the input, held whole in memory; knows how much is left
// so that counts can be checked before anything is allocated.
class TBinXmlReader {
  public:
    explicit TBinXmlReader(std::string_view bytes)
        : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // Bytes not yet read. Count compares claimed sizes against this.
    uint64_t Left() const { return static_cast<uint64_t>(end_ - pos_); }

    void Read(void* out, size_t size) {
        if (size > 0) std::memcpy(out, Take(size), size);
    }

    // Where the next `size` bytes lie.
    const char* Take(size_t size) {
        // Raises before the position moves when fewer than `size` bytes remain.
        if (size > static_cast<size_t>(end_ - pos_)) RaiseXmlError(XmlError::BinaryReadData);
        const char* const at = pos_;
        pos_ += size;
        return at;
    }

  private:
    const char* pos_;
    const char* end_;
};

class Decoder {
  public:
    explicit Decoder(TBinXmlReader& in) : in_(in) {}

    void Document(TXmlDocument& doc) {
        options_ = Fixed<uint32_t>();
        Ref<TXmlNameTable> names = NameTable();
        doc.SetNames(*names);
        names_ = names.get();
        maker_.emplace(*names_);
        doc.RemoveAllAttrs();
        maker_->BeginNode();
        ReadAttrs();
        maker_->GiveAttrs(doc);
        Children(doc, 0);
    }

  private:
    template <class T>
    T Fixed() {
        T value;
        in_.Read(&value, sizeof value);
        return value;
    }

    // The inverse of the encoder: 0x81 0x2C gives 1 * 256 + 44 = 300. After 0xFF the four bytes
    // are read as a signed value, so negative numbers come back as written.
    int32_t Packed() {
        auto first = Fixed<uint8_t>();
        if (first <= 127) return first;
        if (first == 0xFF) return Fixed<int32_t>();
        return (first & 0x7F) * 256 + Fixed<uint8_t>();
    }

    // A count of items that take at least `itemBytes` each.
    size_t Count(size_t itemBytes) {
        // A claim of 1000 attributes with 100 bytes left fails at once, because each needs at
        // least 2 bytes. The product is taken in 64 bits, and count is at most INT32_MAX there, so
        // it cannot overflow.
        int32_t count = Packed();
        if (count < 0 || static_cast<uint64_t>(count) * itemBytes > in_.Left())
            RaiseXmlError(XmlError::BinaryReadData);
        return static_cast<size_t>(count);
    }

    std::u16string Wide() {
        std::u16string text(Count(2), u'\0');
        in_.Read(text.data(), text.size() * 2);
        return text;
    }

    std::string Ansi() {
        std::string text(Count(1), '\0');
        in_.Read(text.data(), text.size());
        return text;
    }

    std::u16string NodeString() {
        return options_ & kBinaryWideStrings ? Wide() : runtime::AnsiToWide(Ansi());
    }

    int32_t NameId() {
        int32_t id = Packed();
        // -1 passes as well as every real id.
        if (id < -1 || id >= names_->NameCount()) RaiseXmlError(XmlError::BinaryReadData);
        return id;
    }

    // Wide texts of a value read, aligned for their view, until the value is
    // copied into its node.
    struct TScratch {
        std::u16string wide;
    };

    // A typed value; a wide text is a view of `scratch`, other texts views
    // of the input.
    TXmlValue Value(TScratch& scratch) { return Value(Packed(), scratch); }

    // The same after its type code.
    TXmlValue Value(int32_t type, TScratch& scratch) {
        switch (type) {
            case runtime::varEmpty:
                return TXmlValue();
            case runtime::varSmallint:
                return TXmlValue::Integer(runtime::varSmallint, Fixed<int16_t>());
            case runtime::varInteger:
                return TXmlValue::Integer(runtime::varInteger, Fixed<int32_t>());
            case runtime::varSingle:
                return TXmlValue::Float(runtime::varSingle, Fixed<float>());
            case runtime::varDouble:
                return TXmlValue::Float(runtime::varDouble, Fixed<double>());
            case runtime::varCurrency:
                return TXmlValue::Integer(runtime::varCurrency, Fixed<int64_t>());
            case runtime::varDate:
                return TXmlValue::Float(runtime::varDate, Fixed<double>());
            case runtime::varOleStr:
                // The scratch string is resized rather than newly made, so its storage is reused
                // from one value to the next.
                scratch.wide.resize(Count(2));
                in_.Read(scratch.wide.data(), scratch.wide.size() * 2);
                return TXmlValue::WideView(scratch.wide);
            case runtime::varBoolean:
                return TXmlValue::Integer(runtime::varBoolean, Fixed<int16_t>() != 0);
            case runtime::varShortInt:
                return TXmlValue::Integer(runtime::varShortInt, Fixed<int8_t>());
            case runtime::varByte:
                return TXmlValue::Integer(runtime::varByte, Fixed<uint8_t>());
            case runtime::varWord:
                return TXmlValue::Integer(runtime::varWord, Fixed<uint16_t>());
            case runtime::varLongWord:
                return TXmlValue::Integer(runtime::varLongWord, Fixed<uint32_t>());
            case runtime::varInt64:
                return TXmlValue::Integer(runtime::varInt64, Fixed<int64_t>());
            case runtime::varString:
            case kXmlByteArrayType: {
                const size_t length = Count(1);
                return TXmlValue::BytesView(static_cast<TVarType>(type),
                                            std::string_view(in_.Take(length), length));
            }
            default:
                // null, and codes it does not know
                return TXmlValue::Integer(runtime::varNull, 0);
        }
    }

    // Reads an attribute list into the maker's; a name id that comes again
    // replaces the value it had, in its first place.
    void ReadAttrs() {
        // Checked at two bytes per attribute, since a name id and a type code take at least one
        // byte each.
        const size_t count = Count(2);
        for (size_t i = 0; i < count; ++i) {
            const int32_t id = NameId();
            const int32_t type = Packed();
            if (type == runtime::varOleStr) {
                // The most common value goes from the input into its record.
                const size_t length = Count(2);
                // The length was checked at two bytes per unit, so this Take fits. The units are
                // handed over straight from the input, with no scratch copy.
                maker_->SetWideAttr(id, in_.Take(length * 2), length);
            } else {
                maker_->SetAttr(id, Value(type, attrText_));
            }
        }
    }

    // element: name id, own value, attributes, then the children.
    void Element(TXmlNodeList& list, int depth) {
        // The own value is read before the attributes and kept in ownText_, apart from attrText_,
        // so reading the attributes cannot overwrite it before AddElement takes it.
        if (depth > kMaxNestingDepth) RaiseXmlError(XmlError::NestingTooDeep);
        const int32_t id = NameId();
        maker_->BeginNode();
        TXmlValue own = Value(ownText_);
        ReadAttrs();
        Children(maker_->AddElement(list, id, std::move(own)), depth);
    }

    void Text(TXmlNodeList& list) { maker_->AddText(list, Value(ownText_)); }

    // The data string is read before BeginNode. The instruction joins the list before its
    // attributes and children are read.
    void ProcessingInstruction(TXmlNodeList& list, int depth) {
        if (depth > kMaxNestingDepth) RaiseXmlError(XmlError::NestingTooDeep);
        const int32_t id = NameId();
        auto* pi = new TXmlProcessingInstruction(*names_, id, NodeString());
        list.AddNew(pi);
        maker_->BeginNode();
        ReadAttrs();
        maker_->GiveAttrs(*pi);
        Children(*pi, depth);
    }

    // The child count and the children of a node whose attributes are read.
    void Children(TXmlNode& node, int depth) {
        // Existing children are removed even when the count is zero, so decoding into a filled
        // document replaces its content. The checked count is reserved up front.
        const size_t count = Count(2);
        node.RemoveAllChildren();
        if (count == 0) return;
        TXmlNodeList& list = node.EnsureChildren();
        list.Reserve(count);
        for (size_t i = 0; i < count; ++i) Child(list, depth + 1);
    }

    void Child(TXmlNodeList& list, int depth) {
        switch (Fixed<uint8_t>()) {
            case ntElement:
                Element(list, depth);
                return;
            case ntText:
                Text(list);
                return;
            case ntCDATASection:
                list.AddNew(new TXmlCDATASection(*names_, NodeString()));
                return;
            case ntComment:
                list.AddNew(new TXmlComment(*names_, NodeString()));
                return;
            case ntProcessingInstruction:
                ProcessingInstruction(list, depth);
                return;
            default:
                RaiseXmlError(XmlError::BinaryReadNodeType);
        }
    }

    // Each name needs at least its one-byte length, hence Count(1). Every bucket index and every
    // stored id is range-checked, but the lists are not kept.
    Ref<TXmlNameTable> NameTable() {
        size_t count = Count(1);
        std::vector<std::u16string> names;
        names.reserve(count);
        for (size_t i = 0; i < count; ++i) names.push_back(NodeString());
        int32_t bucketCount = Packed();
        // The bucket count must lie between 1 and kMaxNameTableBuckets.
        if (bucketCount < 1 || bucketCount > kMaxNameTableBuckets)
            RaiseXmlError(XmlError::BinaryReadData);
        // The buckets follow from the names; the stored lists are checked
        // and passed over.
        size_t used = Count(2);
        for (size_t i = 0; i < used; ++i) {
            int32_t index = Packed();
            if (index < 0 || index >= bucketCount) RaiseXmlError(XmlError::BinaryReadData);
            size_t ids = Count(4);
            for (size_t k = 0; k < ids; ++k) {
                auto id = Fixed<int32_t>();
                if (id < 0 || static_cast<size_t>(id) >= count)
                    RaiseXmlError(XmlError::BinaryReadData);
            }
        }
        // The table is built from the names in the order written, so the ids in nodes and
        // attributes match positions in it.
        return Ref<TXmlNameTable>(new TXmlNameTable(std::move(names), bucketCount));
    }

    TBinXmlReader& in_;
    uint32_t options_ = 0;
    TXmlNameTable* names_ = nullptr;
    // Made once the name table is read.
    std::optional<TXmlNodeMaker> maker_;
    // Texts of the own value of the element or text node being read, and of
    // the attribute being read.
    TScratch ownText_, attrText_;
};

}  // namespace

std::string WriteBinaryXml(const TXmlDocument& doc, uint32_t options) {
    TStrXmlWriter writer(kBinaryWriteBufferSize);
    // Bytes collect in the string in pieces of kBinaryWriteBufferSize, and the result is moved out
    // of the writer.
    Encoder(writer, EffectiveOptions(doc, options)).Document(doc);
    return std::move(writer.Result());
}

void WriteBinaryXml(const TXmlDocument& doc, runtime::TStream& stream, uint32_t options) {
    TStmXmlWriter writer(stream, kBinaryWriteBufferSize);
    // Bytes reach the stream as the buffer fills. The final flush in Document sends the rest
    // before the writer is destroyed.
    Encoder(writer, EffectiveOptions(doc, options)).Document(doc);
}

void ReadBinaryXml(TXmlDocument& doc, std::string_view bytes) {
    // Input shorter than the signature raises. The signature bytes are passed over, and decoding
    // starts at the options word.
    if (bytes.size() < kBinaryXmlSignature.size()) RaiseXmlError(XmlError::BinaryReadData);
    TBinXmlReader reader(bytes.substr(kBinaryXmlSignature.size()));
    Decoder(reader).Document(doc);
}

}  // namespace xml
