/*
 * Gives checked, typed read and write access to published properties, and Variant-based access on
 * top of that. Each typed function validates the object's class and the property's kind through
 * CheckRead or CheckWrite, then calls the matching TPropAccessor virtual. GetPropValue and
 * SetPropValue dispatch on the property kind to those typed functions. The name-based overloads
 * resolve the record first with RequirePropInfo. Sets and enumerations convert between ordinals
 * and element names through the type's enumeration tables.
 */
#include "runtime/properties.h"

#include <cfloat>
#include <cmath>

#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/messages.h"
#include "runtime/strings.h"

namespace runtime {

namespace {

// Marked noreturn so the switch defaults in GetPropValue and SetPropValue need no return statement
// after calling it.
[[noreturn]] void RaiseInvalidType(const TPropInfo& prop) {
    throw EPropertyError("Invalid property type: " + prop.PropType().Name());
}

// These kinds all go through GetOrd/SetOrd, which is why SetDefault stores their defaults as an
// Int64 Variant.
bool IsOrdinalKind(TTypeKind kind) {
    switch (kind) {
        case tkInteger:
        case tkChar:
        case tkWChar:
        case tkEnumeration:
        case tkSet:
        case tkInt64:
            return true;
        default:
            return false;
    }
}

// The property must belong to the object's class (a record of another class
// would read the object as something it is not).
void CheckInstance(const TObject& instance, const TPropInfo& prop) {
    if (!instance.InheritsFrom(prop.DeclaringClass()))
        throw EPropertyError("Property " + prop.Name() + " of " + prop.DeclaringClass().Name() +
                             " does not exist in " + instance.ClassName());
}

// Checks the class before the kind, so a record from an unrelated class reports the class mismatch
// even when its kind is also wrong.
void CheckRead(const TObject& instance, const TPropInfo& prop, bool kindMatches) {
    CheckInstance(instance, prop);
    if (!kindMatches) RaiseInvalidType(prop);
}

// Writability is tested last, so a property of the wrong kind raises the type error rather than
// the read-only error.
void CheckWrite(const TObject& instance, const TPropInfo& prop, bool kindMatches) {
    CheckRead(instance, prop, kindMatches);
    if (!prop.IsWritable()) throw EPropertyError("Property " + prop.Name() + " is read-only");
}

// tkInt64 skips the test, so any int64_t reaches its setter. Example: for a type with range
// 0..255, writing 256 raises ERangeError and leaves the property unchanged.
void CheckRange(const TPropInfo& prop, int64_t value) {
    const TTypeInfo& type = prop.PropType();
    if (type.Kind() != tkInt64 && (value < type.MinValue() || value > type.MaxValue()))
        throw ERangeError(std::string(SRangeError) + ": " + std::to_string(value) +
                          " is not a value of property " + prop.Name() + " (" + type.Name() + ")");
}

bool IsBlankOrBracket(char c) {
    return c == ' ' || c == '\t' || c == '[' || c == ']';
}

// Splits on commas and trims blanks and brackets from both ends of each piece. Example: with
// elements a=0 and b=1, "[a, b]" yields "[a" → "a" (bit 0) and " b]" → "b" (bit 1), giving mask 3.
// Empty pieces such as the one in "a,,b", or a bare "[]", are skipped, and an empty text gives 0.
uint32_t ParseSet(const TPropInfo& prop, std::string_view text) {
    const TTypeInfo& element = *prop.PropType().ElementType();
    uint32_t mask = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view name = text.substr(start, end - start);
        while (!name.empty() && IsBlankOrBracket(name.front())) name.remove_prefix(1);
        while (!name.empty() && IsBlankOrBracket(name.back())) name.remove_suffix(1);
        if (!name.empty()) {
            // A negative result means the name is not an element of the set's base type.
            const int value = element.EnumValue(name);
            if (value < 0)
                throw EPropertyConvertError("Invalid property element: " + std::string(name));
            mask |= uint32_t{1} << value;
        }
        // After the last piece, end equals size, so start becomes size + 1 and the loop stops; a
        // trailing comma therefore adds nothing.
        start = end + 1;
    }
    return mask;
}

}  // namespace

// ---- TPropAccessor defaults: never reached through the checked functions --------

int64_t TPropAccessor::GetOrd(const TObject&) const {
    // TPropAccessorImpl falls back to these bodies for each operation whose type T does not match.
    // A call that reaches one raises the same invalid-type error as a kind mismatch.
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetOrd(TObject&, int64_t) const {
    throw EPropertyError(SInvalidPropertyType);
}
double TPropAccessor::GetFloat(const TObject&) const {
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetFloat(TObject&, double) const {
    throw EPropertyError(SInvalidPropertyType);
}
std::string TPropAccessor::GetStr(const TObject&) const {
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetStr(TObject&, std::string) const {
    throw EPropertyError(SInvalidPropertyType);
}
std::u16string TPropAccessor::GetWideStr(const TObject&) const {
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetWideStr(TObject&, std::u16string) const {
    throw EPropertyError(SInvalidPropertyType);
}
Variant TPropAccessor::GetVariant(const TObject&) const {
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetVariant(TObject&, const Variant&) const {
    throw EPropertyError(SInvalidPropertyType);
}
TObject* TPropAccessor::GetObjectValue(const TObject&) const {
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetObjectValue(TObject&, TObject*) const {
    throw EPropertyError(SInvalidPropertyType);
}
TMethod TPropAccessor::GetMethod(const TObject&) const {
    throw EPropertyError(SInvalidPropertyType);
}
void TPropAccessor::SetMethod(TObject&, const TMethod&) const {
    throw EPropertyError(SInvalidPropertyType);
}

// ---- TPropInfo --------------------------------------------------------------------

TPropInfo::TPropInfo(std::string name, const TTypeInfo& type,
                     std::unique_ptr<TPropAccessor> accessor, bool writable)
    : name_(std::move(name)), type_(&type), accessor_(std::move(accessor)), writable_(writable) {}

// Only ordinal, float and 8-bit or wide string kinds accept a default; Variant, class and method
// properties always raise. Ordinals are normalised to Int64 and floats to Double, so Default() has
// one representation per kind.
void TPropInfo::SetDefault(Variant value) {
    const TTypeKind kind = Kind();
    const bool fits = IsOrdinalKind(kind)                      ? value.IsOrdinal()
                      : kind == tkFloat                        ? value.IsNumeric()
                      : kind == tkLString || kind == tkWString ? value.IsString()
                                                               : false;
    if (!fits) throw EInvalidOperation("Property " + name_ + " cannot have that default");
    hasDefault_ = true;
    default_ = IsOrdinalKind(kind) ? Variant(value.AsInt64())
               : kind == tkFloat   ? Variant(value.AsDouble())
                                   : std::move(value);
}

// The handler's name and its trailing space are left out when the name is empty, e.g. "Event
// handler Foo does not…" versus "Event handler does not…".
void RaiseEventSignatureMismatch(const TMethod& method) {
    throw EPropertyError("Event handler " + (method.Name().empty() ? "" : method.Name() + " ") +
                         "does not take the event's parameters");
}

// ---- lookup -----------------------------------------------------------------------

const TPropInfo* GetPropInfo(const TObject& instance, std::string_view name) {
    // Searches the class info of the object's actual class, so a property declared by a subclass
    // is found through a base-class reference.
    return instance.ClassInfo().FindProperty(name);
}

const TPropInfo& RequirePropInfo(const TObject& instance, std::string_view name) {
    const TPropInfo* prop = GetPropInfo(instance, name);
    if (prop == nullptr) throw EPropertyError("Property " + std::string(name) + " does not exist");
    return *prop;
}

// ---- typed access -------------------------------------------------------------------

int64_t GetOrdProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, IsOrdinalKind(prop.Kind()));
    return prop.Accessor().GetOrd(instance);
}

void SetOrdProp(TObject& instance, const TPropInfo& prop, int64_t value) {
    CheckWrite(instance, prop, IsOrdinalKind(prop.Kind()));
    CheckRange(prop, value);
    prop.Accessor().SetOrd(instance, value);
}

std::string GetEnumProp(const TObject& instance, const TPropInfo& prop) {
    // The stored ordinal is mapped back to its value name through the property's own type.
    CheckRead(instance, prop, prop.Kind() == tkEnumeration);
    return std::string(prop.PropType().EnumName(prop.Accessor().GetOrd(instance)));
}

void SetEnumProp(TObject& instance, const TPropInfo& prop, std::string_view name) {
    CheckWrite(instance, prop, prop.Kind() == tkEnumeration);
    // No CheckRange is needed here, because a value found by name is always one of the type's own
    // values.
    const int value = prop.PropType().EnumValue(name);
    if (value < 0) throw EPropertyConvertError("Invalid property element: " + std::string(name));
    prop.Accessor().SetOrd(instance, value);
}

std::string GetSetProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkSet);
    // Keeps the low 32 bits of the ordinal. Only bits that have an element name are printed, in
    // element order. Example: mask 5 over a, b, c gives "a,c".
    const auto mask = static_cast<uint32_t>(prop.Accessor().GetOrd(instance));
    const TTypeInfo& element = *prop.PropType().ElementType();
    std::string text;
    for (size_t i = 0; i < element.EnumNames().size(); ++i) {
        if ((mask & (uint32_t{1} << i)) == 0) continue;
        if (!text.empty()) text += ',';
        text += element.EnumNames()[i];
    }
    return text;
}

void SetSetProp(TObject& instance, const TPropInfo& prop, std::string_view names) {
    CheckWrite(instance, prop, prop.Kind() == tkSet);
    // The mask from ParseSet goes straight to the accessor, without CheckRange.
    prop.Accessor().SetOrd(instance, ParseSet(prop, names));
}

// tkInt64 is an ordinal kind, so this applies the same checks as GetOrdProp; SetInt64Prop forwards
// to SetOrdProp in the same way.
int64_t GetInt64Prop(const TObject& instance, const TPropInfo& prop) {
    return GetOrdProp(instance, prop);
}

void SetInt64Prop(TObject& instance, const TPropInfo& prop, int64_t value) {
    SetOrdProp(instance, prop, value);
}

double GetFloatProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkFloat);
    return prop.Accessor().GetFloat(instance);
}

void SetFloatProp(TObject& instance, const TPropInfo& prop, double value) {
    CheckWrite(instance, prop, prop.Kind() == tkFloat);
    // Only finite doubles above FLT_MAX in magnitude are refused for single-precision properties,
    // e.g. 1e39; infinities and NaN pass through unchanged.
    if (prop.PropType().FloatType() == ftSingle && std::isfinite(value) &&
        std::fabs(value) > FLT_MAX)
        throw EOverflow("Floating point overflow: " + std::to_string(value) +
                        " does not fit property " + prop.Name());
    prop.Accessor().SetFloat(instance, value);
}

std::string GetStrProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkLString || prop.Kind() == tkWString);
    // A wide property is narrowed with WideToAnsi; an 8-bit one is returned as stored.
    if (prop.Kind() == tkWString) return WideToAnsi(prop.Accessor().GetWideStr(instance));
    return prop.Accessor().GetStr(instance);
}

void SetStrProp(TObject& instance, const TPropInfo& prop, std::string value) {
    CheckWrite(instance, prop, prop.Kind() == tkLString || prop.Kind() == tkWString);
    // Dispatches on the stored kind, so the accessor always receives the string type it holds.
    if (prop.Kind() == tkWString)
        prop.Accessor().SetWideStr(instance, AnsiToWide(value));
    else
        prop.Accessor().SetStr(instance, std::move(value));
}

std::u16string GetWideStrProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkLString || prop.Kind() == tkWString);
    // The reverse of GetStrProp: an 8-bit property is widened with AnsiToWide before it is
    // returned.
    if (prop.Kind() == tkLString) return AnsiToWide(prop.Accessor().GetStr(instance));
    return prop.Accessor().GetWideStr(instance);
}

void SetWideStrProp(TObject& instance, const TPropInfo& prop, std::u16string value) {
    CheckWrite(instance, prop, prop.Kind() == tkLString || prop.Kind() == tkWString);
    if (prop.Kind() == tkLString)
        prop.Accessor().SetStr(instance, WideToAnsi(value));
    else
        prop.Accessor().SetWideStr(instance, std::move(value));
}

Variant GetVariantProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkVariant);
    return prop.Accessor().GetVariant(instance);
}

void SetVariantProp(TObject& instance, const TPropInfo& prop, const Variant& value) {
    CheckWrite(instance, prop, prop.Kind() == tkVariant);
    prop.Accessor().SetVariant(instance, value);
}

TObject* GetObjectProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkClass);
    return prop.Accessor().GetObjectValue(instance);
}

void SetObjectProp(TObject& instance, const TPropInfo& prop, TObject* value) {
    CheckWrite(instance, prop, prop.Kind() == tkClass);
    prop.Accessor().SetObjectValue(instance, value);
}

TMethod GetMethodProp(const TObject& instance, const TPropInfo& prop) {
    CheckRead(instance, prop, prop.Kind() == tkMethod);
    return prop.Accessor().GetMethod(instance);
}

void SetMethodProp(TObject& instance, const TPropInfo& prop, const TMethod& method) {
    CheckWrite(instance, prop, prop.Kind() == tkMethod);
    prop.Accessor().SetMethod(instance, method);
    // The attachment is recorded only for an assigned handler whose Data is another, non-null
    // object. A handler bound to the instance itself, or a cleared event, records nothing.
    if (method.IsAssigned() && method.Data() != nullptr && method.Data() != &instance)
        detail::RecordEventAttachment(*method.Data(), instance, prop);
}

TMethod GetMethodProp(const TObject& instance, std::string_view name) {
    return GetMethodProp(instance, RequirePropInfo(instance, name));
}

void SetMethodProp(TObject& instance, std::string_view name, const TMethod& method) {
    SetMethodProp(instance, RequirePropInfo(instance, name), method);
}

void ClearMethodProp(TObject& instance, std::string_view name) {
    // Passes a default-constructed TMethod, which goes through the same kind and writability
    // checks as any other assignment.
    SetMethodProp(instance, RequirePropInfo(instance, name), TMethod());
}

// ---- through Variant ------------------------------------------------------------------

Variant GetPropValue(const TObject& instance, const TPropInfo& prop) {
    switch (prop.Kind()) {
        case tkInteger: {
            const int64_t value = GetOrdProp(instance, prop);
            // For a Cardinal-style type, the ordinal is returned unsigned, so 0xFFFFFFFF reads as
            // 4294967295 instead of -1.
            if (prop.PropType().OrdType() == otULong) return Variant(static_cast<uint32_t>(value));
            return Variant(static_cast<int32_t>(value));
        }
        case tkInt64:
            return Variant(GetOrdProp(instance, prop));
        case tkEnumeration: {
            const int64_t value = GetOrdProp(instance, prop);
            // Boolean is recognised by comparing the type record's address with BooleanTypeInfo(),
            // not by its kind.
            if (&prop.PropType() == &BooleanTypeInfo()) return Variant(value != 0);
            return Variant(static_cast<int32_t>(value));
        }
        case tkSet:
            // The set mask is returned as a 32-bit Integer.
            return Variant(static_cast<int32_t>(GetOrdProp(instance, prop)));
        case tkChar:
            // The ordinal is narrowed to a single char and wrapped in a one-character string.
            return Variant(std::string(1, static_cast<char>(GetOrdProp(instance, prop))));
        case tkWChar:
            return Variant(std::u16string(1, static_cast<char16_t>(GetOrdProp(instance, prop))));
        case tkFloat:
            return Variant(GetFloatProp(instance, prop));
        case tkLString:
            return Variant(GetStrProp(instance, prop));
        case tkWString:
            return Variant(GetWideStrProp(instance, prop));
        case tkVariant:
            return GetVariantProp(instance, prop);
        case tkClass:
            // The object pointer is turned into its script handle; SetPropValue reverses this with
            // ObjectOfHandle.
            return Variant(HandleOf(GetObjectProp(instance, prop)));
        default:
            // tkMethod and any other unserved kind land here. The class is checked first so that
            // the error order matches the typed functions.
            CheckInstance(instance, prop);
            RaiseInvalidType(prop);
    }
}

void SetPropValue(TObject& instance, const TPropInfo& prop, const Variant& value) {
    switch (prop.Kind()) {
        case tkInteger:
        case tkInt64:
            SetOrdProp(instance, prop, value.AsInt64());
            break;
        case tkEnumeration:
            // Boolean writes use AsBoolean and become 0 or 1. Other enumerations take a value name
            // when given a string, or else an ordinal that SetOrdProp range-checks.
            if (&prop.PropType() == &BooleanTypeInfo())
                SetOrdProp(instance, prop, value.AsBoolean() ? 1 : 0);
            else if (value.IsString())
                SetEnumProp(instance, prop, value.AsString());
            else
                SetOrdProp(instance, prop, value.AsInt64());
            break;
        case tkSet:
            // A string value is parsed as element names by ParseSet; any other value is taken as
            // the mask itself.
            if (value.IsString())
                SetSetProp(instance, prop, value.AsString());
            else
                SetOrdProp(instance, prop, value.AsInt64());
            break;
        case tkChar:
            if (value.IsString()) {
                const std::string text = value.AsString();
                // Casting through unsigned char keeps high bytes positive, so byte 0xE9 stores
                // 233. An empty string stores 0, and the result is still range-checked.
                SetOrdProp(instance, prop, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
            } else {
                SetOrdProp(instance, prop, value.AsInt64());
            }
            break;
        case tkWChar:
            if (value.IsString()) {
                const std::u16string text = value.AsWideString();
                // Takes the first UTF-16 code unit of the string, or 0 for an empty string.
                SetOrdProp(instance, prop, text.empty() ? 0 : text[0]);
            } else {
                SetOrdProp(instance, prop, value.AsInt64());
            }
            break;
        case tkFloat:
            SetFloatProp(instance, prop, value.AsDouble());
            break;
        case tkLString:
            SetStrProp(instance, prop, value.AsString());
            break;
        case tkWString:
            SetWideStrProp(instance, prop, value.AsWideString());
            break;
        case tkVariant:
            SetVariantProp(instance, prop, value);
            break;
        case tkClass:
            // An Empty or Null Variant clears the reference; any other value is treated as a
            // handle and resolved with ObjectOfHandle.
            SetObjectProp(
                instance, prop,
                value.IsEmpty() || value.IsNull() ? nullptr : ObjectOfHandle(value.AsInt64()));
            break;
        default:
            CheckInstance(instance, prop);
            RaiseInvalidType(prop);
    }
}

// The name overloads resolve the record against the object's actual class and raise EPropertyError
// when it is absent.
Variant GetPropValue(const TObject& instance, std::string_view name) {
    return GetPropValue(instance, RequirePropInfo(instance, name));
}

void SetPropValue(TObject& instance, std::string_view name, const Variant& value) {
    SetPropValue(instance, RequirePropInfo(instance, name), value);
}

}  // namespace runtime
