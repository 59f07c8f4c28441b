/*
 * Serializes a component tree to a binary stream and rebuilds it from one. TWriter emits a
 * four-byte signature and then each component as its class name, its name, its stored properties
 * and its children, with a list-end tag closing each run. TReader walks the same layout, creating
 * or finding components under the root's ownership. It also walks dotted paths into sub-objects,
 * fills collections and queues component references as fixups that are resolved only after the
 * whole tree is read. Both sides share one depth counter, which limits nesting through
 * NestingGuard.
 */
#include "runtime/objectstream.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/collection.h"
#include "runtime/component.h"
#include "runtime/exceptions.h"
#include "runtime/intidents.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace runtime {

namespace {

// Written first by WriteSignature and compared byte for byte by ReadSignature, which throws
// SInvalidImage on any difference.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

// ---- little-endian numbers and the 80-bit extended format -------------------------

template <typename T>
void PutLE(uint8_t* out, T value) {
    // Shifting through the unsigned type keeps the sign bit from spreading, so int16_t -2 becomes
    // 0xFFFE and is stored as the bytes FE FF.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Reassembles what PutLE wrote; converting back to T restores negative values, so the bytes FE FF
// read as int16_t give -2.
template <typename T>
T GetLE(const uint8_t* in) {
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::make_unsigned_t<T>>(in[i]) << (8 * i);
    return static_cast<T>(bits);
}

// memcpy copies the object representation without breaking aliasing rules; WriteDouble and
// WriteDate store these bits as they are.
uint64_t DoubleBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double BitsToDouble(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 64-bit mantissa with its explicit integer bit, then sign and a 15-bit
// exponent biased by 16383. Every double converts exactly.
void DoubleToExtended(double value, uint8_t out[10]) {
    // Worked case: for 1.0, frexp gives 0.5 with exponent 1, so the mantissa is 0.5 * 2^64 =
    // 0x8000000000000000 and the exponent field is 1 - 1 + 16383 = 16383. Zero leaves both fields
    // zero apart from the sign.
    uint64_t mantissa = 0;
    // The sign comes from the raw bits rather than a comparison, so -0.0 keeps its sign bit.
    uint16_t signExponent = (DoubleBits(value) >> 63) != 0 ? 0x8000 : 0;
    // The all-ones exponent marks both special values. ExtendedToDouble reads a mantissa with
    // nothing set below the integer bit as infinity and anything else as NaN.
    if (std::isnan(value)) {
        mantissa = 0xC000000000000000ull;
        signExponent |= 0x7FFF;
    } else if (std::isinf(value)) {
        mantissa = 0x8000000000000000ull;
        signExponent |= 0x7FFF;
    } else if (value != 0) {
        int exponent;
        const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
        // frexp's fraction lies in [0.5, 1), so scaling by 2^64 always sets the top bit, which is
        // the explicit integer bit, and fits in 64 bits.
        mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        // frexp's exponent is one larger than the exponent of a 1.xxx form, hence the -1 before
        // the bias is added.
        signExponent |= static_cast<uint16_t>(exponent - 1 + 16383);
    }
    PutLE(out, mantissa);
    PutLE(out + 8, signExponent);
}

// Rounds to the nearest double; values beyond the double range become
// infinite or zero.
double ExtendedToDouble(const uint8_t in[10]) {
    // Reverse of DoubleToExtended: the value is mantissa * 2^(exponent - 16383 - 63). With
    // mantissa 2^63 and exponent 16383 this gives 2^63 * 2^-63 = 1.0.
    const auto mantissa = GetLE<uint64_t>(in);
    const auto signExponent = GetLE<uint16_t>(in + 8);
    const bool negative = (signExponent & 0x8000) != 0;
    const int exponent = signExponent & 0x7FFF;
    double value;
    // Shifting out the integer bit leaves only the fraction, so any set fraction bit under the
    // all-ones exponent means NaN.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    else
        value =
            std::ldexp(static_cast<double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    // The sign is applied last, so a negative zero in the stream comes back as -0.0.
    return negative ? -value : value;
}

// ReadCollection and SkipValue use this to spot the optional integer that may come before a
// collection item.
bool IsIntegerValue(TValueType type) {
    return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64;
}

// Shared by every reader check that meets an unexpected tag or an out-of-range value; it never
// returns.
[[noreturn]] void InvalidValue() {
    throw EReadError(SInvalidPropertyValue);
}

// Counts nesting of objects, lists and collections while it lives.
class NestingGuard {
  public:
    // Raising the count before the check and lowering it again on failure keeps depth_ balanced,
    // because the destructor does not run when the constructor throws.
    NestingGuard(int& depth, bool reading) : depth_(depth) {
        if (++depth_ > kMaxStreamNesting) {
            --depth_;
            if (reading) throw EReadError(SStreamNestingTooDeep);
            throw EWriteError(SStreamNestingTooDeep);
        }
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    int& depth_;
};

// Sets a component state flag for the guard's lifetime.
template <typename Setter>
class StateGuard {
  public:
    // The flag is cleared in the destructor, so it is also dropped when an exception leaves
    // WriteComponent.
    explicit StateGuard(Setter set) : set_(set) { set_(true); }
    ~StateGuard() { set_(false); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

  private:
    Setter set_;
};

// The registered name of an integer property's value, if it has one.
bool IntegerIdent(const TPropInfo& prop, int64_t value, std::string& ident) {
    // Used by both sides: the writer emits the name instead of the number when the property's type
    // has a registered name for that value.
    const TIntegerIdents* idents = FindIntegerIdents(prop.PropType());
    return idents != nullptr && idents->ToIdent(value, ident);
}

// The properties an object defines beyond its published ones.
void DefineObjectProperties(TFiler& filer, TObject& instance) {
    // Only TPersistent objects can add non-published properties. The same call serves writing and
    // reading, because the filer passed in decides whether DefineProperty emits or consumes.
    if (auto* persistent = dynamic_cast<TPersistent*>(&instance))
        persistent->DefineProperties(filer);
}

}  // namespace

// ---- TWriter ----------------------------------------------------------------------------

void TWriter::DefineProperty(std::string_view name, const TReaderProc&,
                             const TWriterProc& writeData, bool hasData) {
    // When nothing needs saving, not even the name is written, so the reader never sees the
    // property.
    if (!hasData || !writeData) return;
    WritePropName(name);
    writeData(*this);
}

void TWriter::DefineBinaryProperty(std::string_view name, const TStreamProc&,
                                   const TStreamProc& writeData, bool hasData) {
    if (!hasData || !writeData) return;
    // The payload is produced first into memory because its length must go into the vaBinary
    // header before the bytes.
    TMemoryStream data;
    writeData(data);
    WritePropName(name);
    WriteBinary(data.Memory(), static_cast<size_t>(data.Size()));
}

// root_ is fixed before anything is written so that WriteReference can name components relative to
// it.
void TWriter::WriteRootComponent(TComponent& root) {
    root_ = &root;
    WriteSignature();
    WriteComponent(root);
}

void TWriter::WriteSignature() {
    WriteBytes(kSignature, sizeof kSignature);
}

// Layout per component: optional prefix, class name, name, properties up to a list end, then child
// components up to a second list end. ReadComponent and ReadComponentBody expect this exact order.
void TWriter::WriteComponent(TComponent& component) {
    NestingGuard nesting(depth_, false);
    // When WriteComponent is called without WriteRootComponent, the first component written
    // becomes the root for reference naming.
    if (root_ == nullptr) root_ = &component;
    auto setWriting = [&component](bool on) { component.SetState(csWriting, on); };
    StateGuard<decltype(setWriting)> writing(setWriting);
    // Flags are zero here, so WritePrefix writes nothing and the class-name length byte follows
    // directly.
    WritePrefix(0, 0);
    WriteStr(component.ClassName());
    WriteStr(component.Name());
    // A component's property names are never prefixed by the path of the object that holds it.
    // After a move the string's contents are unspecified, hence the explicit clear.
    const std::string savedPath = std::move(propPath_);
    propPath_.clear();
    WriteProperties(component);
    // Ends the property run; children follow and are closed by the second list end.
    WriteListEnd();
    // Children are written recursively, each with its own nesting guard and path save.
    component.GetChildren([this](TComponent& child) { WriteComponent(child); }, root_);
    WriteListEnd();
    propPath_ = savedPath;
}

// Published properties come in declaration order, then those added through DefineProperties. The
// reader accepts them in any order because each is looked up by name.
void TWriter::WriteProperties(TObject& instance) {
    NestingGuard nesting(depth_, false);
    for (const TPropInfo* prop : instance.ClassInfo().PropertiesInDeclarationOrder())
        WriteProperty(instance, *prop);
    DefineObjectProperties(*this, instance);
}

// Omits properties whose IsStored is false, values equal to their default and unset object or
// method values, so the stream carries only what differs.
void TWriter::WriteProperty(TObject& instance, const TPropInfo& prop) {
    if (!prop.IsStored(instance)) return;
    const TTypeKind kind = prop.Kind();
    // Object properties are handled before the writability check: a read-only property that holds
    // a sub-object still has its inner properties saved through the getter.
    if (kind == tkClass) {
        TObject* value = GetObjectProp(instance, prop);
        if (value == nullptr) return;
        // Components are saved by name, not inline. Since the reader can only restore them through
        // a setter, a read-only reference is skipped.
        if (auto* component = dynamic_cast<TComponent*>(value)) {
            if (prop.IsWritable()) WriteReference(*component, prop.Name());
        } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
            WritePropName(prop.Name());
            WriteCollection(*collection);
        } else {
            // A plain sub-object's properties are written as dotted names such as "Font.Size",
            // which ReadProperty splits again to reach the sub-object.
            const std::string savedPath = propPath_;
            propPath_ += prop.Name();
            propPath_ += '.';
            WriteProperties(*value);
            propPath_ = savedPath;
        }
        return;
    }
    if (!prop.IsWritable()) return;
    switch (kind) {
        case tkInteger:
        case tkInt64:
        case tkChar:
        case tkWChar:
        case tkEnumeration:
        case tkSet: {
            // All ordinal kinds are read as int64_t and compared with the declared default before
            // any name is written.
            const int64_t value = GetOrdProp(instance, prop);
            if (prop.HasDefault() && value == prop.Default().AsInt64()) return;
            WritePropName(prop.Name());
            if (kind == tkChar)
                WriteChar(static_cast<char>(value));
            else if (kind == tkWChar)
                WriteWideChar(static_cast<char16_t>(value));
            else if (kind == tkEnumeration && &prop.PropType() == &BooleanTypeInfo())
                WriteBoolean(value != 0);
            else if (kind == tkEnumeration)
                WriteIdent(prop.PropType().EnumName(value));
            else if (kind == tkSet)
                WriteSet([&] {
                    // Bit i of the set value selects element name i. For example, a value of 5
                    // (bits 0 and 2) with names {A, B, C} gives {"A", "C"}.
                    std::vector<std::string> names;
                    const auto& all = prop.PropType().ElementType()->EnumNames();
                    for (size_t i = 0; i < all.size(); ++i)
                        if ((static_cast<uint64_t>(value) >> i) & 1) names.push_back(all[i]);
                    return names;
                }());
            else if (std::string ident; kind == tkInteger && IntegerIdent(prop, value, ident))
                WriteIdent(ident);
            else
                WriteInteger(value);
            break;
        }
        case tkFloat: {
            const double value = GetFloatProp(instance, prop);
            // Without a declared default, zero counts as the default. NaN never compares equal, so
            // a NaN value is always written.
            if (value == (prop.HasDefault() ? prop.Default().AsDouble() : 0)) return;
            WritePropName(prop.Name());
            // Single-precision properties use the four-byte form; all others use the ten-byte
            // extended form.
            if (prop.PropType().FloatType() == ftSingle)
                WriteSingle(static_cast<float>(value));
            else
                WriteFloat(value);
            break;
        }
        case tkLString: {
            const std::string value = GetStrProp(instance, prop);
            // Without a declared default, the empty string is treated as the default and is not
            // written.
            if (prop.HasDefault() ? value == prop.Default().AsString() : value.empty()) return;
            WritePropName(prop.Name());
            WriteString(value);
            break;
        }
        case tkWString: {
            const std::u16string value = GetWideStrProp(instance, prop);
            if (prop.HasDefault() ? value == prop.Default().AsWideString() : value.empty()) return;
            WritePropName(prop.Name());
            WriteWideString(value);
            break;
        }
        case tkVariant: {
            const Variant value = GetVariantProp(instance, prop);
            if (value.IsEmpty()) return;
            WritePropName(prop.Name());
            WriteVariant(value);
            break;
        }
        case tkMethod: {
            const TMethod method = GetMethodProp(instance, prop);
            // A handler is saved by name only. ReadMethodValue later looks that name up on the
            // root's class.
            if (!method.IsAssigned() || method.Name().empty()) return;
            WritePropName(prop.Name());
            WriteIdent(method.Name());
            break;
        }
        default:
            break;
    }
}

// Components owned by the root get their bare name, the root itself is "Owner", and components
// with another named owner get "OwnerName.Name". ResolveFixups undoes these forms when reading.
void TWriter::WriteReference(const TComponent& component, std::string_view propName) {
    std::string name;
    if (root_ != nullptr && component.Owner() == root_)
        name = component.Name();
    else if (&component == root_)
        name = "Owner";
    else if (component.Owner() != nullptr && !component.Owner()->Name().empty() &&
             !component.Name().empty())
        name = component.Owner()->Name() + "." + component.Name();
    else
        name = component.Name();
    // A component without a usable name cannot be found again, so the property is left out
    // entirely.
    if (name.empty()) return;
    WritePropName(propName);
    WriteIdent(name);
}

// propPath_ holds the dotted prefix of the sub-object being written, such as "Font.", and is empty
// at component and collection-item level.
void TWriter::WritePropName(std::string_view name) {
    WriteStr(propPath_ + std::string(name));
}

// The prefix byte has its top four bits set and carries the flags in the low four. ReadPrefix
// treats any byte with the top four bits set as a prefix and rewinds otherwise.
void TWriter::WritePrefix(uint8_t flags, int32_t childPos) {
    if (flags == 0) return;
    const uint8_t prefix = 0xF0 | (flags & 0x0F);
    WriteBytes(&prefix, 1);
    if ((flags & ffChildPos) != 0) WriteInteger(childPos);
}

// Layout: vaCollection, then for each item a list begin, its properties and a list end, then a
// final list end. No item index is written, although ReadCollection accepts one.
void TWriter::WriteCollection(TCollection& collection) {
    NestingGuard nesting(depth_, false);
    WriteValue(vaCollection);
    // Item properties are not qualified by the path of the object that holds the collection.
    const std::string savedPath = std::move(propPath_);
    propPath_.clear();
    for (int i = 0; i < collection.Count(); ++i) {
        WriteListBegin();
        WriteProperties(*collection.Items(i));
        WriteListEnd();
    }
    WriteListEnd();
    propPath_ = savedPath;
}

void TWriter::WriteValue(TValueType value) {
    const auto byte = static_cast<uint8_t>(value);
    WriteBytes(&byte, 1);
}

// Picks the smallest tag that holds the value. For example, 200 does not fit int8, so it is
// written as vaInt16 with the bytes C8 00, three bytes in all.
void TWriter::WriteInteger(int64_t value) {
    uint8_t buffer[9];
    size_t size;
    if (value >= INT8_MIN && value <= INT8_MAX) {
        buffer[0] = vaInt8;
        PutLE(buffer + 1, static_cast<int8_t>(value));
        size = 2;
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        buffer[0] = vaInt16;
        PutLE(buffer + 1, static_cast<int16_t>(value));
        size = 3;
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        buffer[0] = vaInt32;
        PutLE(buffer + 1, static_cast<int32_t>(value));
        size = 5;
    } else {
        buffer[0] = vaInt64;
        PutLE(buffer + 1, value);
        size = 9;
    }
    WriteBytes(buffer, size);
}

// A char is written as a one-character string, and ReadChar requires the decoded string to have
// exactly one character.
void TWriter::WriteChar(char value) {
    WriteString(std::string_view(&value, 1));
}

void TWriter::WriteWideChar(char16_t value) {
    WriteWideString(std::u16string_view(&value, 1));
}

// Doubles are stored in the ten-byte extended form, which holds every double exactly, so ReadFloat
// gives back the same value.
void TWriter::WriteFloat(double value) {
    uint8_t buffer[11] = {vaExtended};
    DoubleToExtended(value, buffer + 1);
    WriteBytes(buffer, sizeof buffer);
}

void TWriter::WriteSingle(float value) {
    uint8_t buffer[5] = {vaSingle};
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutLE(buffer + 1, bits);
    WriteBytes(buffer, sizeof buffer);
}

void TWriter::WriteDouble(double value) {
    uint8_t buffer[9] = {vaDouble};
    PutLE(buffer + 1, DoubleBits(value));
    WriteBytes(buffer, sizeof buffer);
}

// The argument is the amount times 10000. ReadFloat divides by 10000 again, so 12345 reads back as
// 1.2345.
void TWriter::WriteCurrency(int64_t scaledBy10000) {
    uint8_t buffer[9] = {vaCurrency};
    PutLE(buffer + 1, scaledBy10000);
    WriteBytes(buffer, sizeof buffer);
}

// Dates are stored as the raw bits of the double, the same as WriteDouble but under their own tag.
void TWriter::WriteDate(TDateTime value) {
    uint8_t buffer[9] = {vaDate};
    PutLE(buffer + 1, DoubleBits(value));
    WriteBytes(buffer, sizeof buffer);
}

namespace {

// Lengths go into a signed 32-bit field, so anything above INT32_MAX bytes is refused before a
// header is written.
void CheckLongLength(size_t count) {
    if (count > static_cast<size_t>(INT32_MAX)) throw EWriteError("Value too long for a stream");
}

}  // namespace

void TWriter::WriteString(std::string_view value) {
    // Short strings take a one-byte length. For example, a 300-character string instead gets
    // vaLString, a four-byte length of 300, then 300 bytes.
    if (value.size() <= 255) {
        WriteValue(vaString);
        WriteStr(value);
        return;
    }
    CheckLongLength(value.size());
    uint8_t header[5] = {vaLString};
    PutLE(header + 1, static_cast<int32_t>(value.size()));
    WriteBytes(header, sizeof header);
    WriteBytes(value.data(), value.size());
}

void TWriter::WriteWideString(std::u16string_view value) {
    // The check is on the byte count; the header itself stores the number of 16-bit code units.
    CheckLongLength(value.size() * 2);
    uint8_t header[5] = {vaWString};
    PutLE(header + 1, static_cast<int32_t>(value.size()));
    WriteBytes(header, sizeof header);
    // Each code unit is laid out as two little-endian bytes whatever the host byte order.
    std::string bytes(value.size() * 2, '\0');
    for (size_t i = 0; i < value.size(); ++i)
        PutLE(reinterpret_cast<uint8_t*>(bytes.data()) + 2 * i, static_cast<uint16_t>(value[i]));
    WriteBytes(bytes.data(), bytes.size());
}

void TWriter::WriteUTF8String(std::string_view value) {
    CheckLongLength(value.size());
    uint8_t header[5] = {vaUTF8String};
    PutLE(header + 1, static_cast<int32_t>(value.size()));
    WriteBytes(header, sizeof header);
    WriteBytes(value.data(), value.size());
}

// The four reserved words are matched case-insensitively and get their own one-byte tags.
// ReadIdent returns the canonical spelling, so "true" reads back as "True".
void TWriter::WriteIdent(std::string_view ident) {
    if (SameText(ident, "False"))
        WriteValue(vaFalse);
    else if (SameText(ident, "True"))
        WriteValue(vaTrue);
    else if (SameText(ident, "nil"))
        WriteValue(vaNil);
    else if (SameText(ident, "Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TWriter::WriteVariant(const Variant& value) {
    // Arrays are refused before the type switch, so no part of an array variant is written.
    if (value.IsArray()) throw EWriteError("Cannot write a variant array to a stream");
    switch (value.Type()) {
        case varEmpty:
            WriteValue(vaNil);
            break;
        case varNull:
            WriteValue(vaNull);
            break;
        case varOleStr:
            WriteWideString(value.AsWideString());
            break;
        case varString:
            WriteString(value.AsString());
            break;
        // All integer subtypes collapse to WriteInteger. ReadVariant returns an int32 variant for
        // the three smaller tags and int64 only for vaInt64, so the original subtype is not kept.
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            WriteInteger(value.AsInt64());
            break;
        // Singles keep their four-byte form, so ReadVariant can return a single variant again.
        case varSingle:
            WriteSingle(static_cast<float>(value.AsDouble()));
            break;
        // Doubles use the extended form rather than WriteDouble. ReadVariant returns a plain
        // double for both tags.
        case varDouble:
            WriteFloat(value.AsDouble());
            break;
        case varCurrency:
            WriteCurrency(value.AsCurrency());
            break;
        case varDate:
            WriteDate(value.AsDate());
            break;
        case varBoolean:
            WriteBoolean(value.AsBoolean());
            break;
        default:
            throw EWriteError("Cannot write a variant of type " + VarTypeAsText(value.Type()) +
                              " to a stream");
    }
}

// Layout: vaBinary, a four-byte length, then the raw bytes. DefineBinaryProperty and ReadBinary on
// the reader side expect the same.
void TWriter::WriteBinary(const void* data, size_t count) {
    CheckLongLength(count);
    uint8_t header[5] = {vaBinary};
    PutLE(header + 1, static_cast<int32_t>(count));
    WriteBytes(header, sizeof header);
    WriteBytes(data, count);
}

void TWriter::WriteSet(const std::vector<std::string>& names) {
    // An empty string ends the set, so empty names are dropped to keep them from cutting the list
    // short.
    WriteValue(vaSet);
    for (const std::string& name : names)
        if (!name.empty()) WriteStr(name);
    WriteStr("");
}

// Used for names, class names, short strings and set elements: a single length byte then the
// bytes, so at most 255 bytes.
void TWriter::WriteStr(std::string_view value) {
    if (value.size() > 255) throw EWriteError("Name too long for a stream: " + std::string(value));
    const auto length = static_cast<uint8_t>(value.size());
    WriteBytes(&length, 1);
    WriteBytes(value.data(), value.size());
}

// The whole stream is written through this, so any failure comes from the stream's WriteBuffer.
void TWriter::WriteBytes(const void* data, size_t count) {
    stream_.WriteBuffer(data, static_cast<int64_t>(count));
}

// ---- TReader ------------------------------------------------------------------------------

TReader::TReader(TStream& stream) : TFiler(stream), end_(stream.Size()) {}

TReader::~TReader() = default;

// ReadProperty stores an unknown property name in propName_. The matching definition reads the
// value and clears the name, which tells ReadProperty the property was consumed.
void TReader::DefineProperty(std::string_view name, const TReaderProc& readData, const TWriterProc&,
                             bool) {
    // The name is compared case-insensitively, the same as with published properties.
    if (propName_.empty() || !readData || !SameText(name, propName_)) return;
    propName_.clear();
    readData(*this);
}

// Reads a value written by the writer's DefineBinaryProperty and hands it to the callback as its
// own stream.
void TReader::DefineBinaryProperty(std::string_view name, const TStreamProc& readData,
                                   const TStreamProc&, bool) {
    if (propName_.empty() || !readData || !SameText(name, propName_)) return;
    propName_.clear();
    CheckValue(vaBinary);
    const size_t count = ReadLength(1);
    TMemoryStream data;
    // The buffer is sized only after ReadLength has checked the count against the bytes left in
    // the stream.
    data.SetSize(static_cast<int64_t>(count));
    ReadBytes(data.Memory(), count);
    // The callback sees the payload from its start, not from the end where ReadBytes left it.
    data.SetPosition(0);
    readData(data);
}

void TReader::ReadSignature() {
    char signature[sizeof kSignature];
    ReadBytes(signature, sizeof signature);
    if (std::memcmp(signature, kSignature, sizeof signature) != 0) throw EReadError(SInvalidImage);
}

// On return, flags is 0 and childPos is -1 unless a prefix byte was present. A non-prefix byte is
// pushed back so that it reads as the class-name length.
void TReader::ReadPrefix(uint8_t& flags, int32_t& childPos) {
    flags = 0;
    childPos = -1;
    uint8_t prefix;
    ReadBytes(&prefix, 1);
    if ((prefix & 0xF0) != 0xF0) {
        stream_.Seek(-1, soFromCurrent);
        return;
    }
    flags = prefix & 0x0F;
    // The child position is present only when its flag is set, and it is read as a tagged integer.
    if ((flags & ffChildPos) != 0) childPos = ReadInteger();
}

namespace {

// True when `info` or an ancestor is named `name`.
bool ClassIsOrDerivesFrom(const TClassInfo& info, std::string_view name) {
    // Comparison is case-insensitive and walks up through Parent() until it is null.
    for (const TClassInfo* c = &info; c != nullptr; c = c->Parent())
        if (SameText(c->Name(), name)) return true;
    return false;
}

}  // namespace

// Fills an existing root in place. The stream's class must be the root's class or one of its
// ancestors. References are resolved only after the whole tree is read, then Loaded is called on
// every new component.
void TReader::ReadRootComponent(TComponent& root) {
    ReadSignature();
    uint8_t flags;
    int32_t childPos;
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    // The check runs before any state is changed, so a mismatch leaves the root untouched.
    if (!ClassIsOrDerivesFrom(root.ClassInfo(), className))
        throw EReadError("Cannot read a " + className + " into a " + root.ClassName());

    root_ = &root;
    owner_ = &root;
    // currentName_ only labels error messages; a nameless component is reported by its class name.
    currentName_ = name.empty() ? className : name;
    root.SetState(csLoading, true);
    root.SetState(csReading, true);
    // The root is first in loaded_, so it receives Loaded before its children.
    loaded_.assign(1, &root);
    // Anything above this count after a failure was added by this read and is removed again.
    const int ownedBefore = root.ComponentCount();
    try {
        try {
            // SetName errors are rethrown as read errors so that all failures leave with
            // EReadError.
            root.SetName(name);
        } catch (const Exception& e) {
            throw EReadError(e.Message());
        }
        ReadComponentBody(root);
        // Fixups run after all components exist, so a property may refer to a component that
        // appears later in the stream.
        ResolveFixups();
    } catch (...) {
        // Leave the root as it was: free what this read added to it.
        while (root.ComponentCount() > ownedBefore) {
            // Taking the last component each time removes them in reverse order of creation.
            // Resetting the returned pointer destroys each one.
            TComponent* added = root.Components(root.ComponentCount() - 1);
            root.RemoveComponent(*added).reset();
        }
        root.SetState(csLoading, false);
        root.SetState(csReading, false);
        fixups_.clear();
        loaded_.clear();
        throw;
    }
    // The root keeps csLoading at this point; only csReading is cleared here.
    fixups_.clear();
    for (TComponent* component : loaded_) component->SetState(csReading, false);
    // The list is moved out and cleared before any Loaded call, so the reader holds no list while
    // those callbacks run.
    const std::vector<TComponent*> loaded = std::move(loaded_);
    loaded_.clear();
    for (TComponent* component : loaded) component->Loaded();
}

// Reads the class name, creates an instance of it, then rewinds and reads the stream again from
// the signature with the other overload.
std::unique_ptr<TComponent> TReader::ReadRootComponent() {
    // The position is taken before the signature so that the second pass starts from the same
    // byte.
    const int64_t start = stream_.Position();
    ReadSignature();
    uint8_t flags;
    int32_t childPos;
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const TClassInfo* classInfo = FindClass(className);
    if (classInfo == nullptr) throw EReadError("Class " + className + " not found");
    if (!classInfo->IsComponentClass() || !classInfo->CanCreate())
        throw EReadError("Class " + className + " is no component class that can be created");
    std::unique_ptr<TObject> object = classInfo->Create();
    // The downcast depends on the IsComponentClass check above.
    std::unique_ptr<TComponent> root(static_cast<TComponent*>(object.release()));
    // If the second pass throws, the unique_ptr frees the new root as the exception passes.
    stream_.SetPosition(start);
    ReadRootComponent(*root);
    return root;
}

// Reads one component and its subtree. New components are owned by the parent's child owner, or by
// the root when it has none. The returned reference is valid while that owner keeps it.
TComponent& TReader::ReadComponent(TComponent& parent) {
    NestingGuard nesting(depth_, true);
    uint8_t flags;
    int32_t childPos;
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    const std::string savedName = currentName_;
    currentName_ = name.empty() ? className : name;

    // Ownership and visual parent are separate: GetChildOwner picks who owns the component,
    // GetChildParent picks what it is placed inside.
    TComponent* owner = parent.GetChildOwner();
    if (owner == nullptr) owner = root_;
    TComponent* component;
    // Inherited components already exist in the owner and are updated in place. They are not
    // created, not flagged and not added to loaded_, so Loaded is not called for them here.
    if ((flags & ffInherited) != 0) {
        component = owner->FindComponent(name);
        if (component == nullptr) throw EReadError("Ancestor for '" + name + "' not found");
    } else {
        const TClassInfo* classInfo = FindClass(className);
        if (classInfo == nullptr) throw EReadError("Class " + className + " not found");
        if (!classInfo->IsComponentClass() || !classInfo->CanCreate())
            throw EReadError("Class " + className + " is no component class that can be created");
        // The component is created before its flags are set or its name checked. If SetName fails,
        // the owner still holds it, and ReadRootComponent's cleanup removes it.
        component = &classInfo->CreateComponent(*owner);
        component->SetState(csLoading, true);
        component->SetState(csReading, true);
        // Recording it here puts components in load order for the later Loaded calls.
        loaded_.push_back(component);
        try {
            component->SetName(name);
        } catch (const Exception& e) {
            throw EReadError(e.Message());
        }
    }
    if (component->HasParent()) component->SetParentComponent(parent.GetChildParent());
    ReadComponentBody(*component);
    // The outer name is restored so that errors in the remaining properties of the parent name the
    // parent.
    currentName_ = savedName;
    return *component;
}

// Mirrors WriteComponent: properties until a list end, then child components until a second list
// end.
void TReader::ReadComponentBody(TComponent& component) {
    while (!EndOfList()) ReadProperty(component);
    ReadListEnd();
    // parent_ holds the container for this component's children and is put back once they are
    // read.
    TComponent* savedParent = parent_;
    parent_ = component.GetChildParent();
    while (!EndOfList()) ReadComponent(component);
    ReadListEnd();
    parent_ = savedParent;
}

// Reads one name/value pair. A dotted name is followed through object properties to the sub-object
// that holds the last segment, and names that are not published are offered to DefineProperties.
// For example, "Font.Size" gets the Font object and then sets its Size.
void TReader::ReadProperty(TObject& instance) {
    const std::string path = ReadStr();
    // Only the outermost property names the component; values inside it
    // (collection items) report through it.
    const bool outermost = !inProperty_;
    // Collection items call back into ReadProperty, so this flag tells nested calls not to wrap
    // the error again.
    inProperty_ = true;
    try {
        TObject* target = &instance;
        size_t start = 0;
        // Each segment before the last must be a non-nil object property. Anything else stops the
        // read with a named error.
        for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
            const std::string_view segment = std::string_view(path).substr(start, dot - start);
            const TPropInfo* prop = GetPropInfo(*target, segment);
            if (prop == nullptr || prop->Kind() != tkClass)
                throw EReadError("Property " + std::string(segment) + " does not exist");
            target = GetObjectProp(*target, *prop);
            if (target == nullptr) throw EReadError("Property " + std::string(segment) + " is nil");
            start = dot + 1;
        }
        const std::string name = path.substr(start);
        if (const TPropInfo* prop = GetPropInfo(*target, name)) {
            ReadPropValue(*target, *prop);
        } else {
            // DefineProperty or DefineBinaryProperty clears propName_ when a definition matches
            // the name. If it is still set afterwards, no definition took it.
            propName_ = name;
            DefineObjectProperties(*this, *target);
            if (!propName_.empty()) {
                propName_.clear();
                throw EReadError("Property " + name + " does not exist");
            }
        }
    } catch (const Exception& e) {
        // Nested calls rethrow unchanged so that only the outermost adds the context, giving for
        // example "Error reading Button1.Items.Caption: ...".
        if (!outermost) throw;
        inProperty_ = false;
        throw EReadError("Error reading " + currentName_ + "." + path + ": " + e.Message());
    }
    // The flag is dropped only by the call that set it, so an outer read stays marked while its
    // collection items are read.
    if (outermost) inProperty_ = false;
}

// Dispatches on the property's type kind and reads the value form the writer used for that kind.
// Kinds the writer never emits are rejected.
void TReader::ReadPropValue(TObject& instance, const TPropInfo& prop) {
    switch (prop.Kind()) {
        case tkInteger:
        case tkInt64:
            // An identifier means the writer used a registered name for the integer. It is mapped
            // back through the same table and is invalid if the name is unknown.
            if (NextValue() == vaIdent) {
                const TIntegerIdents* idents = FindIntegerIdents(prop.PropType());
                int64_t value = 0;
                if (idents == nullptr || !idents->ToInt(ReadIdent(), value)) InvalidValue();
                SetOrdProp(instance, prop, value);
            } else {
                SetOrdProp(instance, prop, ReadInt64());
            }
            break;
        case tkChar:
            // Going through unsigned char keeps bytes at or above 0x80 in the 128-255 range
            // instead of turning them negative.
            SetOrdProp(instance, prop, static_cast<unsigned char>(ReadChar()));
            break;
        case tkWChar:
            SetOrdProp(instance, prop, ReadWideChar());
            break;
        case tkEnumeration:
            // Booleans are stored as vaFalse/vaTrue tags, not as identifiers, so they take their
            // own branch.
            if (&prop.PropType() == &BooleanTypeInfo()) {
                SetOrdProp(instance, prop, ReadBoolean() ? 1 : 0);
            } else {
                const int value = prop.PropType().EnumValue(ReadIdent());
                if (value < 0) InvalidValue();
                SetOrdProp(instance, prop, value);
            }
            break;
        case tkSet: {
            CheckValue(vaSet);
            // Each name is mapped to its ordinal within the element type and that bit is set. For
            // example, "C" in {A, B, C} sets bit 2, giving a mask of 4.
            const TTypeInfo& element = *prop.PropType().ElementType();
            uint32_t mask = 0;
            for (const std::string& name : ReadSet()) {
                const int value = element.EnumValue(name);
                if (value < 0) InvalidValue();
                mask |= uint32_t{1} << value;
            }
            SetOrdProp(instance, prop, mask);
            break;
        }
        case tkFloat:
            SetFloatProp(instance, prop, ReadFloat());
            break;
        case tkLString:
            SetStrProp(instance, prop, ReadString());
            break;
        case tkWString:
            SetWideStrProp(instance, prop, ReadWideString());
            break;
        case tkVariant:
            SetVariantProp(instance, prop, ReadVariant());
            break;
        case tkClass:
            ReadClassValue(instance, prop);
            break;
        case tkMethod:
            ReadMethodValue(instance, prop);
            break;
        default:
            InvalidValue();
    }
}

// Decides by the next tag without consuming it: nil clears the property, an identifier queues a
// reference and a collection fills the existing collection.
void TReader::ReadClassValue(TObject& instance, const TPropInfo& prop) {
    switch (NextValue()) {
        case vaNil:
            ReadValue();
            SetObjectProp(instance, prop, nullptr);
            break;
        case vaIdent:
            if (!prop.IsWritable())
                throw EPropertyError("Property " + prop.Name() + " is read-only");
            // The reference is only recorded here, with the current component name for messages;
            // ResolveFixups sets it once every component exists.
            fixups_.push_back({&instance, &prop, ReadIdent(), currentName_});
            break;
        // The collection is not replaced; its current instance is read into, so the getter must
        // return a collection.
        case vaCollection: {
            ReadValue();
            auto* collection = dynamic_cast<TCollection*>(GetObjectProp(instance, prop));
            if (collection == nullptr) InvalidValue();
            ReadCollection(*collection);
            break;
        }
        default:
            InvalidValue();
    }
}

// Handlers are looked up by name on the root's class and bound to the root itself. A handler whose
// signature differs from the property's event type is rejected.
void TReader::ReadMethodValue(TObject& instance, const TPropInfo& prop) {
    if (NextValue() == vaNil) {
        ReadValue();
        SetMethodProp(instance, prop, TMethod());
        return;
    }
    const std::string name = ReadIdent();
    if (root_ == nullptr) InvalidValue();
    const TMethodEntry* method = root_->ClassInfo().FindMethod(name);
    if (method == nullptr)
        throw EReadError("Event handler " + name + " not found in " + root_->ClassName());
    // Signatures are compared as whole values; a name match alone is not enough.
    if (method->Signature() != prop.PropType().Signature())
        throw EReadError("Event handler " + name + " does not take the parameters of " +
                         prop.PropType().Name());
    SetMethodProp(instance, prop, method->Bind(*root_));
}

// Replaces the collection's items with those in the stream. Updates stay bracketed by BeginUpdate
// and EndUpdate even when reading fails partway.
void TReader::ReadCollection(TCollection& collection) {
    NestingGuard nesting(depth_, true);
    collection.BeginUpdate();
    try {
        collection.Clear();
        while (!EndOfList()) {
            // An integer before an item is accepted and discarded; items take their order from
            // their position in the stream.
            if (IsIntegerValue(NextValue())) ReadInteger();  // the item's order: kept by position
            ReadListBegin();
            TCollectionItem* item = collection.Add();
            while (!EndOfList()) ReadProperty(*item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        // EndUpdate runs on the failure path too, so the collection is not left in update mode.
        // Items added so far remain.
        collection.EndUpdate();
        throw;
    }
    collection.EndUpdate();
}

// Maps each recorded name back to a component, undoing WriteReference: "Owner" is the root, a bare
// name is a component of the root or the root itself, and "Root.Name" is looked up only when the
// prefix matches the root's name.
void TReader::ResolveFixups() {
    for (const Fixup& fixup : fixups_) {
        TComponent* target = nullptr;
        const std::string& name = fixup.name;
        const size_t dot = name.find('.');
        if (SameText(name, "Owner")) {
            target = root_;
        } else if (dot == std::string::npos) {
            // A bare name is first looked up among the root's components and only then compared
            // with the root's own name.
            target = root_->FindComponent(name);
            if (target == nullptr && !name.empty() && SameText(name, root_->Name())) target = root_;
        } else if (SameText(std::string_view(name).substr(0, dot), root_->Name())) {
            // A dotted name whose prefix is not the root's name leaves target null, so it is
            // reported as unresolved.
            target = root_->FindComponent(std::string_view(name).substr(dot + 1));
        }
        try {
            // The first failure stops resolution, and the message names the component and property
            // that held the reference.
            if (target == nullptr) throw EReadError("Unresolved reference to '" + name + "'");
            SetObjectProp(*fixup.instance, *fixup.prop, target);
        } catch (const Exception& e) {
            throw EReadError("Error reading " + fixup.componentName + "." + fixup.prop->Name() +
                             ": " + e.Message());
        }
    }
    fixups_.clear();
}

// ---- values ------------------------------------------------------------------------------

int64_t TReader::Remaining() {
    // end_ is the stream size when the reader was created. Every read is measured against it, and
    // the result is never negative even after a seek past the end.
    const int64_t left = end_ - stream_.Position();
    return left > 0 ? left : 0;
}

// A zero count returns at once, which makes empty strings and empty payloads safe to read from an
// exhausted stream.
void TReader::ReadBytes(void* buffer, size_t count) {
    if (count == 0) return;
    // The length is checked before ReadBuffer, so a short stream raises SReadError without a
    // partial read.
    if (static_cast<int64_t>(count) > Remaining()) throw EReadError(SReadError);
    stream_.ReadBuffer(buffer, static_cast<int64_t>(count));
}

// Returns a length that is not negative and is checked against the bytes left. unitSize is the
// width of one element, 2 for wide strings, so callers can allocate count elements knowing the
// stream holds them.
size_t TReader::ReadLength(size_t unitSize) {
    uint8_t bytes[4];
    ReadBytes(bytes, sizeof bytes);
    const auto count = GetLE<int32_t>(bytes);
    if (count < 0) InvalidValue();
    // Multiplying in 64 bits keeps INT32_MAX * 2 from overflowing.
    if (static_cast<int64_t>(count) * static_cast<int64_t>(unitSize) > Remaining())
        throw EReadError(SReadError);
    return static_cast<size_t>(count);
}

// Consumes one tag byte. Bytes beyond vaDouble, the largest tag accepted, throw before any cast.
TValueType TReader::ReadValue() {
    uint8_t byte;
    ReadBytes(&byte, 1);
    if (byte > vaDouble) throw EReadError("Invalid value type " + std::to_string(byte));
    return static_cast<TValueType>(byte);
}

TValueType TReader::NextValue() {
    // Not checked here: an object prefix byte is looked at through it too.
    uint8_t byte;
    ReadBytes(&byte, 1);
    // The byte is pushed back, so the following ReadValue or ReadPrefix sees it again.
    stream_.Seek(-1, soFromCurrent);
    return static_cast<TValueType>(byte);
}

void TReader::ReadListBegin() {
    CheckValue(vaList);
}

// A vaNull tag closes properties, child lists, collection items and collections.
void TReader::ReadListEnd() {
    CheckValue(vaNull);
}

void TReader::CheckValue(TValueType expected) {
    if (ReadValue() != expected) InvalidValue();
}

// Accepts any integer width and rejects values that do not fit 32 bits.
int32_t TReader::ReadInteger() {
    const int64_t value = ReadInt64();
    if (value < INT32_MIN || value > INT32_MAX) InvalidValue();
    return static_cast<int32_t>(value);
}

// Each tag is followed by a little-endian value of its own width, which is sign-extended to 64
// bits.
int64_t TReader::ReadInt64() {
    uint8_t bytes[8];
    switch (ReadValue()) {
        case vaInt8:
            ReadBytes(bytes, 1);
            return GetLE<int8_t>(bytes);
        case vaInt16:
            ReadBytes(bytes, 2);
            return GetLE<int16_t>(bytes);
        case vaInt32:
            ReadBytes(bytes, 4);
            return GetLE<int32_t>(bytes);
        case vaInt64:
            ReadBytes(bytes, 8);
            return GetLE<int64_t>(bytes);
        default:
            InvalidValue();
    }
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
        case vaFalse:
            return false;
        case vaTrue:
            return true;
        default:
            InvalidValue();
    }
}

// Any string form is accepted, but the decoded text must be exactly one character long.
char TReader::ReadChar() {
    const std::string value = ReadString();
    if (value.size() != 1) InvalidValue();
    return value[0];
}

char16_t TReader::ReadWideChar() {
    const std::u16string value = ReadWideString();
    if (value.size() != 1) InvalidValue();
    return value[0];
}

// Besides the floating tags, integers and currency are accepted and converted. The integer case is
// checked first by peeking, because ReadInt64 needs the tag left in place.
double TReader::ReadFloat() {
    uint8_t bytes[10];
    switch (NextValue()) {
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            return static_cast<double>(ReadInt64());
        default:
            break;
    }
    switch (ReadValue()) {
        case vaExtended:
            ReadBytes(bytes, 10);
            return ExtendedToDouble(bytes);
        case vaDouble:
        case vaDate:
            ReadBytes(bytes, 8);
            return BitsToDouble(GetLE<uint64_t>(bytes));
        case vaSingle: {
            ReadBytes(bytes, 4);
            const auto bits = GetLE<uint32_t>(bytes);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        // Currency is stored times 10000, so 12345 gives 1.2345.
        case vaCurrency:
            ReadBytes(bytes, 8);
            return static_cast<double>(GetLE<int64_t>(bytes)) / 10000;
        default:
            InvalidValue();
    }
}

// Finite values beyond float range are refused. Infinities and NaN pass through unchanged.
float TReader::ReadSingle() {
    const double value = ReadFloat();
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) InvalidValue();
    return static_cast<float>(value);
}

double TReader::ReadDouble() {
    return ReadFloat();
}

// A currency tag is taken raw with no rounding. Any other number is scaled by 10000 and rounded,
// so 1.5 gives 15000.
int64_t TReader::ReadCurrency() {
    if (NextValue() == vaCurrency) {
        ReadValue();
        uint8_t bytes[8];
        ReadBytes(bytes, 8);
        return GetLE<int64_t>(bytes);
    }
    // The bounds test below is written as a negation so that a NaN result also fails it.
    const double scaled = std::round(ReadFloat() * 10000);
    // 2^63 is the first double beyond the int64 range.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) InvalidValue();
    return static_cast<int64_t>(scaled);
}

// Dates go through ReadFloat, so an integer or extended value is also accepted as a date.
TDateTime TReader::ReadDate() {
    return ReadFloat();
}

// Wide and UTF-8 forms are peeked for and converted to ANSI. Narrow forms are consumed with their
// tag: vaString has a one-byte length and vaLString a four-byte one.
std::string TReader::ReadString() {
    switch (NextValue()) {
        case vaWString:
            return WideToAnsi(ReadWideString());
        case vaUTF8String:
            // The lambda consumes the tag itself, since the switch above only peeked at it.
            return Utf8ToAnsi([&] {
                ReadValue();
                std::string bytes(ReadLength(1), '\0');
                ReadBytes(bytes.data(), bytes.size());
                return bytes;
            }());
        default:
            break;
    }
    switch (ReadValue()) {
        case vaString:
            return ReadStr();
        case vaLString: {
            std::string value(ReadLength(1), '\0');
            ReadBytes(value.data(), value.size());
            return value;
        }
        default:
            InvalidValue();
    }
}

// Narrow forms are widened through ReadString. Wide strings are read as counts of 16-bit units and
// UTF-8 strings as byte counts.
std::u16string TReader::ReadWideString() {
    switch (NextValue()) {
        case vaString:
        case vaLString:
            return AnsiToWide(ReadString());
        default:
            break;
    }
    switch (ReadValue()) {
        case vaWString: {
            // The count is checked against the remaining stream at two bytes per unit before the
            // buffer is allocated.
            const size_t count = ReadLength(2);
            std::string bytes(count * 2, '\0');
            ReadBytes(bytes.data(), bytes.size());
            std::u16string value(count, u'\0');
            for (size_t i = 0; i < count; ++i)
                value[i] = static_cast<char16_t>(
                    GetLE<uint16_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * i));
            return value;
        }
        case vaUTF8String: {
            std::string bytes(ReadLength(1), '\0');
            ReadBytes(bytes.data(), bytes.size());
            return Utf8ToWide(bytes);
        }
        default:
            InvalidValue();
    }
}

// Returns the stored identifier, or the canonical spelling of the four reserved words that
// WriteIdent stores as tags.
std::string TReader::ReadIdent() {
    switch (ReadValue()) {
        case vaIdent:
            return ReadStr();
        case vaFalse:
            return "False";
        case vaTrue:
            return "True";
        case vaNil:
            return "nil";
        case vaNull:
            return "Null";
        default:
            InvalidValue();
    }
}

// Picks the variant type from the next tag: small integers become 32-bit, vaInt64 stays 64-bit,
// and extended and double both become double.
Variant TReader::ReadVariant() {
    switch (NextValue()) {
        case vaNil:
            ReadValue();
            return Variant();
        case vaNull:
            ReadValue();
            return Variant::Null();
        case vaInt8:
        case vaInt16:
        case vaInt32:
            return Variant(ReadInteger());
        case vaInt64:
            return Variant(ReadInt64());
        case vaExtended:
        case vaDouble:
            return Variant(ReadFloat());
        case vaSingle:
            return Variant::FromSingle(ReadSingle());
        case vaCurrency:
            return Variant::FromCurrency(ReadCurrency());
        case vaDate:
            return Variant::FromDate(ReadDate());
        case vaString:
        case vaLString:
            return Variant(ReadString());
        case vaWString:
        case vaUTF8String:
            return Variant(ReadWideString());
        case vaFalse:
        case vaTrue:
            return Variant(ReadBoolean());
        default:
            // The unrecognized tag is consumed before reporting, and ReadValue itself throws first
            // for bytes above vaDouble.
            ReadValue();
            InvalidValue();
    }
}

std::vector<std::string> TReader::ReadSet() {
    // Element names run until the first empty one, which is the terminator WriteSet appends.
    std::vector<std::string> names;
    for (std::string name = ReadStr(); !name.empty(); name = ReadStr())
        names.push_back(std::move(name));
    return names;
}

std::string TReader::ReadBinary() {
    CheckValue(vaBinary);
    std::string bytes(ReadLength(1), '\0');
    ReadBytes(bytes.data(), bytes.size());
    return bytes;
}

// A single length byte limits the result to 255 bytes, and a zero length yields an empty string.
std::string TReader::ReadStr() {
    uint8_t length;
    ReadBytes(&length, 1);
    std::string value(length, '\0');
    ReadBytes(value.data(), length);
    return value;
}

// Moves past one complete value of any type, including nested lists and collections, without
// building it. Sizes come from the tag and any length field, and are checked against the remaining
// bytes before seeking.
void TReader::SkipValue() {
    // Seeking skips data without reading it, so the bounds check here does the job ReadBytes does
    // elsewhere.
    auto skip = [this](size_t count) {
        if (static_cast<int64_t>(count) > Remaining()) throw EReadError(SReadError);
        stream_.Seek(static_cast<int64_t>(count), soFromCurrent);
    };
    switch (ReadValue()) {
        case vaNull:
        case vaNil:
        case vaFalse:
        case vaTrue:
            break;
        case vaList: {
            // Nested lists share the reader's depth limit, so deep nesting throws instead of
            // recursing without bound.
            NestingGuard nesting(depth_, true);
            while (!EndOfList()) SkipValue();
            ReadListEnd();
            break;
        }
        case vaInt8:
            skip(1);
            break;
        case vaInt16:
            skip(2);
            break;
        case vaInt32:
        case vaSingle:
            skip(4);
            break;
        case vaInt64:
        case vaDouble:
        case vaCurrency:
        case vaDate:
            skip(8);
            break;
        case vaExtended:
            skip(10);
            break;
        case vaString:
        case vaIdent:
            ReadStr();
            break;
        case vaLString:
        case vaUTF8String:
        case vaBinary:
            skip(ReadLength(1));
            break;
        case vaWString:
            // The stored count is in 16-bit units, so it is doubled to get the bytes to skip.
            skip(ReadLength(2) * 2);
            break;
        case vaSet:
            ReadSet();
            break;
        // Mirrors ReadCollection: each item may start with an integer, then holds name/value pairs
        // up to a list end.
        case vaCollection: {
            NestingGuard nesting(depth_, true);
            while (!EndOfList()) {
                if (IsIntegerValue(NextValue())) ReadInteger();
                ReadListBegin();
                while (!EndOfList()) {
                    ReadStr();
                    SkipValue();
                }
                ReadListEnd();
            }
            ReadListEnd();
            break;
        }
    }
}

// ---- convenience ---------------------------------------------------------------------------

void WriteComponentToStream(TStream& stream, TComponent& root) {
    // One-shot writer: the signature and the whole tree of root go into stream from its current
    // position.
    TWriter writer(stream);
    writer.WriteRootComponent(root);
}

// One-shot reader that fills an existing root. On failure, the components this read added are
// removed again before the exception propagates.
void ReadComponentFromStream(TStream& stream, TComponent& root) {
    TReader reader(stream);
    reader.ReadRootComponent(root);
}

// One-shot reader that creates the root from the class named in the stream; the caller owns the
// result.
std::unique_ptr<TComponent> ReadComponentFromStream(TStream& stream) {
    TReader reader(stream);
    return reader.ReadRootComponent();
}

}  // namespace runtime
