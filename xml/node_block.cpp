#include "xml/node_block.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace xml {

namespace {

static_assert(std::endian::native == std::endian::little,
              "packed numbers are their values' low bytes");

using runtime::TVarType;

// How a kind's payload is stored.
enum class Form : uint8_t { None, Signed, Unsigned, Boolean, Float, Wide, Narrow, Bytes };

enum Kind : uint8_t {
    kEmpty,
    kNull,
    kSmallint,
    kInteger,
    kShortInt,
    kInt64,
    kCurrency,
    kByte,
    kWord,
    kLongWord,
    kBoolean,
    kSingle,
    kDouble,
    kDate,
    kWide,
    kNarrow,
    kAnsi,
    kByteArray,
    kKindCount
};

struct KindInfo {
    Kind kind;
    TVarType type;
    Form form;
    uint8_t size;  // of a number's payload
};

constexpr std::array<KindInfo, kKindCount> kKinds = {{
    {kEmpty, runtime::varEmpty, Form::None, 0},
    {kNull, runtime::varNull, Form::None, 0},
    {kSmallint, runtime::varSmallint, Form::Signed, 2},
    {kInteger, runtime::varInteger, Form::Signed, 4},
    {kShortInt, runtime::varShortInt, Form::Signed, 1},
    {kInt64, runtime::varInt64, Form::Signed, 8},
    {kCurrency, runtime::varCurrency, Form::Signed, 8},
    {kByte, runtime::varByte, Form::Unsigned, 1},
    {kWord, runtime::varWord, Form::Unsigned, 2},
    {kLongWord, runtime::varLongWord, Form::Unsigned, 4},
    {kBoolean, runtime::varBoolean, Form::Boolean, 1},
    {kSingle, runtime::varSingle, Form::Float, 4},
    {kDouble, runtime::varDouble, Form::Float, 8},
    {kDate, runtime::varDate, Form::Float, 8},
    {kWide, runtime::varOleStr, Form::Wide, 0},
    {kNarrow, runtime::varOleStr, Form::Narrow, 0},
    {kAnsi, runtime::varString, Form::Bytes, 0},
    {kByteArray, kXmlByteArrayType, Form::Bytes, 0},
}};

constexpr bool KindsMatchTheirIndexes() {
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].kind != i) return false;
    return true;
}
static_assert(KindsMatchTheirIndexes());

// Copies `count` UTF-16 units, little-endian at `units` (any address), to
// `out` one byte each; false when some unit does not fit a byte (the bytes
// written are then of no use). One pass, so that texts need not be looked
// at twice; the pointers do not overlap, which lets the loop go many units
// a step.
bool CopyNarrow(const char* __restrict units, size_t count, char* __restrict out) {
    uint16_t all = 0;
    for (size_t i = 0; i < count; ++i) {
        uint16_t unit;
        std::memcpy(&unit, units + i * sizeof(char16_t), sizeof unit);
        all |= unit;
        out[i] = static_cast<char>(unit);
    }
    return all < 0x100;
}

Kind KindOf(const TXmlValue& value) {
    switch (value.Type()) {
        case runtime::varEmpty:
            return kEmpty;
        case runtime::varNull:
            return kNull;
        case runtime::varSmallint:
            return kSmallint;
        case runtime::varInteger:
            return kInteger;
        case runtime::varShortInt:
            return kShortInt;
        case runtime::varInt64:
            return kInt64;
        case runtime::varCurrency:
            return kCurrency;
        case runtime::varByte:
            return kByte;
        case runtime::varWord:
            return kWord;
        case runtime::varLongWord:
            return kLongWord;
        case runtime::varBoolean:
            return kBoolean;
        case runtime::varSingle:
            return kSingle;
        case runtime::varDouble:
            return kDouble;
        case runtime::varDate:
            return kDate;
        case runtime::varOleStr:
            // Wide text goes narrow where its units allow (CopyChars).
            return value.HoldsNarrowText() ? kNarrow : kWide;
        case runtime::varString:
            return kAnsi;
        default:
            return kByteArray;
    }
}

size_t TextLength(const TXmlValue& value) {
    return value.HoldsNarrowText() ? value.NarrowText().size()
           : value.HoldsWideText() ? value.WideText().size()
                                   : value.BytesText().size();
}

char* AlignForWide(char* out) {
    return out + (reinterpret_cast<uintptr_t>(out) & 1);
}

const char* AlignForWide(const char* in) {
    return in + (reinterpret_cast<uintptr_t>(in) & 1);
}

// The characters of a wide text, `count` units little-endian at `units`,
// at `out`: narrow where its units allow (`kind` kNarrow), else aligned
// (`kind` kWide). Returns their end.
char* CopyUnits(char* out, const char* units, size_t count, Kind& kind) {
    if (CopyNarrow(units, count, out)) {
        kind = kNarrow;
        return out + count;
    }
    kind = kWide;
    out = AlignForWide(out);
    if (count > 0) std::memcpy(out, units, count * sizeof(char16_t));
    return out + count * sizeof(char16_t);
}

// The characters of a text value at `out`, as `kind` says (a wide text
// narrow where it can be, and `kind` then kNarrow); returns their end and
// sets `view` to them.
char* CopyChars(char* out, Kind& kind, const TXmlValue& value, TXmlValue& view) {
    if (kind == kWide) {
        std::u16string_view text = value.WideText();
        char* const start = out;
        out = CopyUnits(out, reinterpret_cast<const char*>(text.data()), text.size(), kind);
        if (kind == kNarrow)
            view = TXmlValue::NarrowView({start, text.size()});
        else
            view = TXmlValue::WideView(
                {reinterpret_cast<const char16_t*>(out) - text.size(), text.size()});
        return out;
    }
    if (kind == kNarrow) {
        std::string_view units = value.NarrowText();
        if (!units.empty()) std::memcpy(out, units.data(), units.size());
        view = TXmlValue::NarrowView({out, units.size()});
        return out + units.size();
    }
    std::string_view bytes = value.BytesText();
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    view = TXmlValue::BytesView(value.Type(), {out, bytes.size()});
    return out + bytes.size();
}

size_t CharBytes(Kind kind, size_t length) {
    return kind == kWide ? 1 + length * sizeof(char16_t) : length;
}

bool IsText(const KindInfo& info) {
    return info.form == Form::Wide || info.form == Form::Narrow || info.form == Form::Bytes;
}

// The kind byte's flag for a short record: a 2-byte name id and, for a
// text, a 2-byte length.
constexpr uint8_t kShort = 0x80;
static_assert(kKindCount <= kShort);

bool FitsShort(int32_t nameId, const KindInfo& info, size_t length) {
    return nameId >= INT16_MIN && nameId <= INT16_MAX && (!IsText(info) || length <= UINT16_MAX);
}

// Copies the low `size` bytes (1, 2, 4 or 8) of `value` to `out` and
// returns their end; each size a store of its own, not a copy of a length
// known only when run.
template <class T>
char* Store(char* out, T value, size_t size) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    switch (size) {
        case 1:
            *out = static_cast<char>(bits);
            return out + 1;
        case 2: {
            const auto low = static_cast<uint16_t>(bits);
            std::memcpy(out, &low, 2);
            return out + 2;
        }
        case 4: {
            const auto low = static_cast<uint32_t>(bits);
            std::memcpy(out, &low, 4);
            return out + 4;
        }
        default:
            std::memcpy(out, &bits, 8);
            return out + 8;
    }
}

// Reads `size` bytes into the low bytes of an integer, with the sign of
// the top one when `sign` is set.
const char* Load(const char* in, size_t size, bool sign, int64_t& value) {
    uint64_t bits = 0;
    std::memcpy(&bits, in, size);
    value = static_cast<int64_t>(bits);
    if (sign && size < 8) {
        const unsigned shift = 64 - 8 * static_cast<unsigned>(size);
        value = static_cast<int64_t>(bits << shift) >> shift;
    }
    return in + size;
}

}  // namespace

size_t PackedAttrBytes(const TXmlValue& value) {
    // The kind, a 4-byte id, an 8-byte payload or a 4-byte length, and a
    // byte that aligns wide characters.
    constexpr size_t kMostHead = 1 + 4 + 8 + 1;
    if (value.HoldsWideText()) return kMostHead + value.WideText().size() * sizeof(char16_t);
    if (value.HoldsNarrowText()) return kMostHead + value.NarrowText().size();
    if (value.HoldsBytes()) return kMostHead + value.BytesText().size();
    return kMostHead;
}

size_t PackedUnitsAttrBytes(size_t count) {
    return 1 + 4 + 4 + 1 + count * sizeof(char16_t);
}

char* PackUnitsAttr(char* out, int32_t nameId, const char* units, size_t count) {
    const bool isShort = FitsShort(nameId, kKinds[kWide], count);
    char* const head = out++;
    out = Store(out, nameId, isShort ? 2 : 4);
    out = Store(out, static_cast<uint32_t>(count), isShort ? 2 : 4);
    Kind kind;
    out = CopyUnits(out, units, count, kind);
    *head = static_cast<char>(kind | (isShort ? kShort : 0));
    return out;
}

char* PackAttr(char* out, int32_t nameId, const TXmlValue& value) {
    Kind kind = KindOf(value);
    const KindInfo& info = kKinds[kind];
    const size_t length = IsText(info) ? TextLength(value) : 0;
    const bool isShort = FitsShort(nameId, info, length);
    char* const head = out++;
    out = Store(out, nameId, isShort ? 2 : 4);
    switch (info.form) {
        case Form::None:
            break;
        case Form::Signed:
        case Form::Unsigned:
            out = Store(out, value.IntegerPayload(), info.size);
            break;
        case Form::Boolean:
            out = Store(out, value.IntegerPayload() != 0 ? 1 : 0, info.size);
            break;
        case Form::Float:
            if (info.size == sizeof(float))
                out = Store(out, static_cast<float>(value.FloatPayload()), info.size);
            else
                out = Store(out, value.FloatPayload(), info.size);
            break;
        case Form::Wide:
        case Form::Narrow:
        case Form::Bytes: {
            out = Store(out, static_cast<uint32_t>(length), isShort ? 2 : 4);
            TXmlValue view;
            out = CopyChars(out, kind, value, view);
            break;
        }
    }
    *head = static_cast<char>(kind | (isShort ? kShort : 0));
    return out;
}

const char* UnpackAttr(const char* in, int32_t& nameId, TXmlValue& value) {
    const auto head = static_cast<uint8_t>(*in++);
    const bool isShort = (head & kShort) != 0;
    const KindInfo& info = kKinds[head & ~kShort];
    int64_t number;
    in = Load(in, isShort ? 2 : 4, true, number);
    nameId = static_cast<int32_t>(number);
    switch (info.form) {
        case Form::None:
            value = TXmlValue::Integer(info.type, 0);
            return in;
        case Form::Signed:
        case Form::Unsigned:
        case Form::Boolean:
            in = Load(in, info.size, info.form == Form::Signed, number);
            value = TXmlValue::Integer(info.type, number);
            return in;
        case Form::Float:
            if (info.size == sizeof(float)) {
                float payload;
                std::memcpy(&payload, in, sizeof payload);
                value = TXmlValue::Float(info.type, payload);
            } else {
                double payload;
                std::memcpy(&payload, in, sizeof payload);
                value = TXmlValue::Float(info.type, payload);
            }
            return in + info.size;
        case Form::Wide:
        case Form::Narrow:
        case Form::Bytes: {
            in = Load(in, isShort ? 2 : 4, false, number);
            const auto length = static_cast<size_t>(number);
            if (info.form == Form::Wide) {
                in = AlignForWide(in);
                value = TXmlValue::WideView({reinterpret_cast<const char16_t*>(in), length});
                return in + length * sizeof(char16_t);
            }
            value = info.form == Form::Narrow ? TXmlValue::NarrowView({in, length})
                                              : TXmlValue::BytesView(info.type, {in, length});
            return in + length;
        }
    }
    return in;
}

size_t PlacedTextBytes(const TXmlValue& value) {
    if (!value.HoldsWideText() && !value.HoldsNarrowText() && !value.HoldsBytes()) return 0;
    return CharBytes(KindOf(value), TextLength(value));
}

TXmlValue PlaceText(TXmlValue&& value, char*& out) {
    if (!value.HoldsWideText() && !value.HoldsNarrowText() && !value.HoldsBytes())
        return std::move(value);
    TXmlValue view;
    Kind kind = KindOf(value);
    out = CopyChars(out, kind, value, view);
    return view;
}

}  // namespace xml
