/*
 * Implements the script's runtime items: plain, string and parameter variables, procedures with
 * their saved frames, set expressions, and the helpers that stand for one step of a designator.
 * Each helper reads the value the step before produced (ParentValue, and ParentRef when that step
 * is an item) and turns it into an array element, a character, a property, a method call, a
 * component or an event. Writes either go straight into the parent item's Value or are made on a
 * copy that is handed back through the parent's SetValue. Class variables gather their members
 * from published properties and from the Declare calls, and look up names along the ancestor
 * chain. Event bridges tie a host's event to a script procedure and are owned by the script scope.
 */
#include "script/items.h"

#include <algorithm>
#include <array>
#include <string>

#include "runtime/classinfo.h"
#include "runtime/component.h"
#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/list.h"
#include "runtime/messages.h"
#include "runtime/properties.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/host_memory.h"
#include "script/main_thread_objects.h"
#include "script/proc_call.h"
#include "script/run_guard.h"
#include "script/scope.h"
#include "script/statements.h"

namespace script {

using runtime::Variant;

namespace {

// The first character of a value's text, #0 for an empty text.
char FirstChar(const Variant& v) {
    // Narrow text is read without building a string. Any other value goes through AsString, so a
    // wide or numeric value costs a conversion here.
    if (const auto text = v.AnsiTextView()) return text->empty() ? '\0' : (*text)[0];
    const std::string text = v.AsString();
    return text.empty() ? '\0' : text[0];
}

// The script kind of a published property's type.
TscTypeKind KindOfProperty(const runtime::TPropInfo& prop, std::string& typeName) {
    // Enumerations, sets and classes name their type through typeName, which is cleared first so
    // no other kind leaves a stale name. Every runtime kind not listed, integers among them,
    // becomes fskInt.
    const runtime::TTypeInfo& type = prop.PropType();
    typeName.clear();
    switch (type.Kind()) {
        case runtime::tkChar:
        case runtime::tkWChar:
            return fskChar;
        case runtime::tkEnumeration:
            // In the runtime type info Boolean is an enumeration, so it is told apart by its type
            // name, compared without regard to case, before it could be taken as a named enum.
            if (runtime::SameText(type.Name(), "Boolean") || runtime::SameText(type.Name(), "bool"))
                return fskBool;
            typeName = type.Name();
            return fskEnum;
        case runtime::tkFloat:
            return fskFloat;
        case runtime::tkLString:
        case runtime::tkWString:
            return fskString;
        case runtime::tkSet:
            typeName = type.Name();
            return fskEnum;
        case runtime::tkClass:
            typeName = type.ClassType().Name();
            return fskClass;
        case runtime::tkVariant:
            return fskVariant;
        default:
            return fskInt;
    }
}

}  // namespace

// Turns a 1-based script index into a 0-based one. For a length of 3, index 1 gives 0 and 3 gives
// 2, while 0 or 4 throws ERangeError. The cast to unsigned happens only after i >= 1 has been
// checked, so a negative index cannot wrap around.
size_t CheckedIndex(const Variant& index, size_t length) {
    const int64_t i = index.AsInt64();
    if (i < 1 || static_cast<uint64_t>(i) > length)
        throw runtime::ERangeError(runtime::SRangeError);
    return static_cast<size_t>(i - 1);
}

// One-character strings are read far more often than any other string
// (s[i] in scanning loops); these shared values make such reads free of
// allocation.
const Variant& CharValue(unsigned char c) {
    // The table is filled once, on the first call, by a function-local static. It holds 256
    // one-character strings, #0 included, and the returned references stay valid for the life of
    // the program.
    static const std::array<Variant, 256> table = [] {
        std::array<Variant, 256> t;
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = Variant(std::string(1, static_cast<char>(i)));
        return t;
    }();
    return table[c];
}

// ---- TscCustomVariable -----------------------------------------------------------

TscCustomVariable::TscCustomVariable(std::string name, std::string typeName, TscTypeKind kind)
    : TscCustomVariable(TscItemClass::Custom, std::move(name), std::move(typeName), kind) {}

// The uppercased name is computed once and kept so that UpperName(), which the helpers pass to
// host callbacks, costs nothing per call.
TscCustomVariable::TscCustomVariable(TscItemClass itemClass, std::string name, std::string typeName,
                                     TscTypeKind kind)
    : Name(std::move(name)),
      Kind(kind),
      DeclTypeName(std::move(typeName)),
      Value(Variant::Null()),
      itemClass_(itemClass),
      // Expressions and designators, most of the items a program makes,
      // have no name.
      upperName_(Name.empty() ? std::string() : runtime::AnsiUpperCase(Name)) {}

TscCustomVariable::~TscCustomVariable() = default;

Variant TscCustomVariable::GetValue() {
    return Value;
}

// A write to a read-only item is dropped without an error.
void TscCustomVariable::SetValue(const Variant& value) {
    if (!ReadOnly) Value = value;
}

// Name and upperName_ must change together; assigning Name directly would leave UpperName() stale.
void TscCustomVariable::Rename(std::string name) {
    Name = std::move(name);
    upperName_ = runtime::AnsiUpperCase(Name);
}

void TscCustomVariable::AddParam(std::unique_ptr<TscParamItem> param) {
    params_.Add(std::move(param));
}

// Leaves this item with no parameters. TscMethodHelper uses it to move over the parameters of the
// declaration it parsed.
TscItemList<TscParamItem> TscCustomVariable::TakeParams() {
    TscItemList<TscParamItem> taken;
    taken.Swap(params_);
    return taken;
}

// Counts the parameters that are not optional. Parameters (a, b optional, c optional) give 1.
int TscCustomVariable::RequiredParamCount() const {
    int count = 0;
    for (const auto& param : params_)
        if (!param->IsOptional) ++count;
    return count;
}

// Class and enum kinds answer with their declared type name. Any kind not listed here reads as
// "Variant".
std::string TscCustomVariable::TypeName() const {
    switch (Kind) {
        case fskInt:
            return "Integer";
        case fskBool:
            return "Boolean";
        case fskFloat:
            return "Extended";
        case fskChar:
            return "Char";
        case fskString:
            return "String";
        case fskClass:
        case fskEnum:
            return DeclTypeName;
        case fskArray:
            return "Array";
        default:
            return "Variant";
    }
}

// ---- plain items -------------------------------------------------------------------

TscVariable::TscVariable(std::string name, std::string typeName, TscTypeKind kind)
    : TscCustomVariable(TscItemClass::Variable, std::move(name), std::move(typeName), kind) {}

TscVariable::TscVariable(TscItemClass itemClass, std::string name, std::string typeName,
                         TscTypeKind kind)
    : TscCustomVariable(itemClass, std::move(name), std::move(typeName), kind) {}

TscTypeVariable::TscTypeVariable(std::string name, std::string typeName, TscTypeKind kind)
    : TscCustomVariable(TscItemClass::TypeVariable, std::move(name), std::move(typeName), kind) {}

TscStringVariable::TscStringVariable(std::string name, std::string typeName, TscTypeKind kind)
    : TscVariable(TscItemClass::StringVariable, std::move(name), std::move(typeName), kind) {
    // Starts as an empty text rather than Null, so reading a string variable that was never
    // assigned gives ''.
    Value = Variant(std::string());
}

// Unlike the base SetValue this ignores ReadOnly. Any value that is not varString, a wide string
// included, is stored as its AsString text.
void TscStringVariable::SetValue(const Variant& value) {
    if (value.Type() == runtime::varString)
        Value = value;
    else
        Value = Variant(value.AsString());
}

TscParamItem::TscParamItem(std::string name, bool isVarParam, bool isOptional, std::string typeName,
                           TscTypeKind kind)
    : TscCustomVariable(TscItemClass::Param, std::move(name), std::move(typeName), kind),
      DefValue(Variant::Null()),
      IsOptional(isOptional),
      IsVarParam(isVarParam) {}

// ---- TscProcVariable -------------------------------------------------------------

TscProcVariable::TscProcVariable(std::string name, std::string typeName, TscTypeKind kind,
                                 bool isFunction, TscScope& declaringScope)
    : TscCustomVariable(TscItemClass::Proc, std::move(name), std::move(typeName), kind),
      IsFunction(isFunction),
      LocalScript(std::make_unique<TscLocalScope>(declaringScope)) {
    // Marked read-only, so the inherited SetValue drops assignments to the procedure's own name.
    ReadOnly = true;
    if (IsFunction) {
        // A function gets a Result variable of its declared type in its local scope. LinkedItem
        // keeps it, and RebuildFrame gives it the frame's result slot.
        auto result = std::make_unique<TscVariable>("Result", DeclTypeName, Kind);
        LinkedItem = &LocalScript->Add("Result", std::move(result));
    }
}

// Destroying the scope here, in the body, means it goes before the members. The parameters, kept
// in the base item's list, are therefore still alive while the scope's table goes away.
TscProcVariable::~TscProcVariable() {
    // The local scope's table does not own the parameters; they go with
    // this item.
    LocalScript.reset();
}

// The item is not owned; the pair records which local starts with which value.
void TscProcVariable::AddLocal(TscCustomVariable& local, Variant initialValue) {
    locals_.push_back({&local, std::move(initialValue)});
}

// Items are only ever added to a local table while the program lives, so
// the frame keeps its order and new items go at its end: a call that saved
// the frame restores its values to the same items even when the table grew
// meanwhile. The first build, made by the first call that saves a frame,
// finds the parameters and Result in the table already (the builder adds
// them with the procedure) and gives the first parameter and Result their
// places.
void TscProcVariable::RebuildFrame() {
    // The first-parameter and result slots are taken only on the first build. Later builds only
    // append to others, so positions that were saved earlier keep their meaning.
    if (!frameBuilt_) {
        frameBuilt_ = true;
        if (ParamCount() > 0) frame_.firstParam = &GetParam(0)->Value;
        if (IsFunction && LinkedItem != nullptr) frame_.result = &LinkedItem->Value;
    }
    LocalScript->ForEachItem([this](TscCustomVariable& item) {
        // Constants and items that are neither variables nor parameters hold no per-call state and
        // get no slot.
        if (item.IsConstant || !(item.IsVariable() || item.ItemClass() == TscItemClass::Param))
            return;
        Variant* value = &item.Value;
        // The first parameter and Result already have slots of their own. The find keeps a rebuild
        // after the table grew from listing an item twice, so only new items are appended.
        if (value == frame_.firstParam || value == frame_.result) return;
        std::vector<Variant*>& others = frame_.others;
        if (std::find(others.begin(), others.end(), value) == others.end()) others.push_back(value);
    });
    // For example, with kOwnSlots fixed slots and 3 other locals, slots comes to kOwnSlots + 3.
    // The table version is recorded so that a later change to the table can be noticed against it.
    frame_.slots = Frame::kOwnSlots + frame_.others.size();
    frameVersion_ = LocalScript->ItemTableVersion();
}

Variant TscProcVariable::Run() {
    return ProcedureRun::Run(*this);
}

Variant TscProcVariable::Call(Variant* argument) {
    return ProcedureRun::Call(*this, argument);
}

// ---- TscCustomExpression, TscSetExpression -----------------------------------------

TscCustomExpression::TscCustomExpression(TscItemClass itemClass)
    : TscCustomVariable(itemClass, std::string(), std::string(), fskVariant) {}

TscSetExpression::TscSetExpression()
    : TscCustomVariable(TscItemClass::SetExpression, std::string(), std::string(), fskVariant) {}

TscSetExpression::~TscSetExpression() = default;

void TscSetExpression::AddEntry(std::unique_ptr<TscCustomExpression> entry) {
    entries_.push_back(std::move(entry));
}

// A set with no entries is an empty array. Otherwise the result is a 0-based one-dimensional
// variant array with one element per entry, and null range markers appear as Null: [1..3], held as
// (1, null, 3), gives [1, Null, 3].
Variant TscSetExpression::GetValue() {
    const int count = EntryCount();
    if (count == 0) return Variant::ArrayOf({});
    Variant array = Variant::CreateArray({0, count - 1}, runtime::varVariant);
    for (int i = 0; i < count; ++i) {
        // ElementRef takes its indexes as a span of int32_t, so the loop counter is copied into
        // one.
        const int32_t index = i;
        *array.ElementRef({&index, 1}) = entries_[static_cast<size_t>(i)]
                                             ? entries_[static_cast<size_t>(i)]->GetValue()
                                             : Variant::Null();
    }
    return array;
}

// A null entry between two entries marks a range from the first to the third. With entries (1,
// null, 5, 9), i = 0 tests 1 <= v <= 5 and then i = 3 tests v == 9. A trailing (x, null) with no
// third entry is not a range: x is tested alone and the null is skipped.
bool TscSetExpression::Contains(const Variant& v) const {
    const size_t count = entries_.size();
    size_t i = 0;
    while (i < count) {
        const bool range = i + 2 < count && entries_[i + 1] == nullptr;
        if (range) {
            if (entries_[i] != nullptr && entries_[i + 2] != nullptr &&
                v >= entries_[i]->GetValue() && v <= entries_[i + 2]->GetValue())
                return true;
            i += 3;
        } else {
            if (entries_[i] != nullptr && v == entries_[i]->GetValue()) return true;
            ++i;
        }
    }
    return false;
}

// ---- helpers ---------------------------------------------------------------------

TscCustomHelper::TscCustomHelper(TscItemClass itemClass, std::string name, std::string typeName,
                                 TscTypeKind kind)
    : TscCustomVariable(itemClass, std::move(name), std::move(typeName), kind) {}

// ParentValue holds an object handle as an integer; Null or Empty means there is no object. A
// resolved object is passed to CheckThreadFor before it is returned.
runtime::TObject* TscCustomHelper::ParentObject() const {
    if (ParentValue.IsNull() || ParentValue.IsEmpty()) return nullptr;
    runtime::TObject* object = runtime::ObjectOfHandle(ParentValue.AsInt64());
    if (object != nullptr) CheckThreadFor(*object);
    return object;
}

// A negative count makes three Integer parameters, p0 required and p1 and p2 optional, so one
// helper serves arrays of one to three dimensions. Otherwise it makes count required parameters,
// for example p0 and p1 for a count of 2.
TscArrayHelper::TscArrayHelper(std::string name, std::string typeName, TscTypeKind kind, int count)
    : TscCustomHelper(TscItemClass::ArrayHelper, std::move(name), std::move(typeName), kind) {
    const int params = count < 0 ? 3 : count;
    for (int i = 0; i < params; ++i) {
        const bool optional = count < 0 && i > 0;
        std::string name(1, 'p');
        name += std::to_string(i);
        AddParam(
            std::make_unique<TscParamItem>(std::move(name), false, optional, "Integer", fskInt));
    }
}

namespace {

// The array an array helper works on: a variable's own value in place, or a
// copy of the value the step before produced.
struct ArrayTarget {
    // Either the parent variable's own Value or the caller's copy.
    Variant* array;
    // True only when writes through array land in the parent item itself.
    bool inPlace;
};

// The caller's copy must outlive the returned target, which may point into it.
ArrayTarget ArrayOf(TscCustomHelper& helper, Variant& copy) {
    TscCustomVariable* parent = helper.ParentRef;
    if (parent != nullptr && TscCustomHelper::HoldsValueInPlace(*parent))
        return {&parent->Value, true};
    copy = helper.ParentValue;
    return {&copy, false};
}

// The helper's first `dims` index parameters, or false when the array has a
// number of dimensions the helper does not serve.
bool ReadIndexes(const TscCustomVariable& helper, int dims, std::array<int32_t, 3>& indexes) {
    // Fails when the array has 0 or more than 3 dimensions, or more dimensions than this helper
    // has parameters: a 2-D array read through a one-parameter helper gives false.
    if (dims < 1 || dims > 3 || dims > helper.ParamCount()) return false;
    for (int i = 0; i < dims; ++i)
        indexes[static_cast<size_t>(i)] = helper.GetParam(i)->Value.AsInteger();
    return true;
}

}  // namespace

Variant TscArrayHelper::GetValue() {
    // A read needs no copy, so it works on ParentData directly instead of going through ArrayOf.
    const Variant& array = ParentData();
    std::array<int32_t, 3> indexes{};
    const int dims = array.ArrayDimCount();
    // A dimension count the helper cannot serve reads as Null rather than raising an error.
    if (!ReadIndexes(*this, dims, indexes)) return Variant::Null();
    return array.GetElement({indexes.data(), static_cast<size_t>(dims)});
}

void TscArrayHelper::SetValue(const Variant& value) {
    Variant copy;
    const ArrayTarget target = ArrayOf(*this, copy);
    std::array<int32_t, 3> indexes{};
    const int dims = target.array->ArrayDimCount();
    if (!ReadIndexes(*this, dims, indexes)) return;
    if (target.inPlace) {
        // Being in place implies ParentRef is set; a read-only parent drops the write silently.
        if (ParentRef->ReadOnly) return;
        target.array->SetElement({indexes.data(), static_cast<size_t>(dims)}, value);
        return;
    }
    // An array produced by a property or call goes back the way it came.
    copy.SetElement({indexes.data(), static_cast<size_t>(dims)}, value);
    // Without a parent item the changed copy has nowhere to go and is dropped.
    if (ParentRef != nullptr) ParentRef->SetValue(copy);
}

TscStringHelper::TscStringHelper()
    : TscCustomHelper(TscItemClass::StringHelper, "__StringHelper", std::string(), fskChar) {
    AddParam(std::make_unique<TscParamItem>("p0", false, false, "Integer", fskInt));
}

// The index is 1-based and checked against the text's length. Narrow text answers with the shared
// CharValue, so 'abc'[2] returns the table entry for 'b'. Wide text answers with a new one-unit
// u16string.
Variant TscStringHelper::GetValue() {
    const Variant& index = GetParam(0)->Value;
    const Variant& parent = ParentData();
    if (const auto text = parent.AnsiTextView())
        return CharValue(static_cast<unsigned char>((*text)[CheckedIndex(index, text->size())]));
    if (const auto wide = parent.WideTextView())
        return Variant(std::u16string(1, (*wide)[CheckedIndex(index, wide->size())]));
    const std::string text = parent.AsString();
    return CharValue(static_cast<unsigned char>(text[CheckedIndex(index, text.size())]));
}

// The in-place path needs the parent to hold a string in its own Value. Every other case edits a
// string copy of ParentData and hands the whole text back through the parent's SetValue.
void TscStringHelper::SetValue(const Variant& value) {
    const Variant& index = GetParam(0)->Value;
    // A text the previous step holds is written in place (a string
    // variable takes writes even when read-only, as its SetValue does).
    if (ParentRef != nullptr && HoldsValueInPlace(*ParentRef) && ParentRef->Value.IsString() &&
        (!ParentRef->ReadOnly || ParentRef->ItemClass() == TscItemClass::StringVariable)) {
        WriteChar(ParentRef->Value, index, value);
        return;
    }
    Variant result = ParentData();
    if (!result.IsString()) result = Variant(result.AsString());
    WriteChar(result, index, value);
    if (ParentRef != nullptr) ParentRef->SetValue(result);
}

// The index is checked before MutableWideText or MutableAnsiText is called, so an out-of-range
// index throws before any copy is made. A changed data pointer shows that a shared text was
// copied; a 5-unit wide text then charges 10 bytes of work. An empty value writes #0.
void WriteChar(Variant& text, const Variant& index, const Variant& value) {
    if (text.Type() == runtime::varOleStr) {
        const size_t at = CheckedIndex(index, text.WideTextView()->size());
        const std::u16string with = value.AsWideString();
        const char16_t* before = text.WideTextView()->data();
        const std::span<char16_t> chars = text.MutableWideText();
        if (chars.data() != before) ChargeWork(chars.size() * sizeof(char16_t));
        chars[at] = with.empty() ? u'\0' : with[0];
        return;
    }
    const size_t at = CheckedIndex(index, text.AnsiTextView()->size());
    const char c = FirstChar(value);
    const char* before = text.AnsiTextView()->data();
    const std::span<char> chars = text.MutableAnsiText();
    // A text shared with another value was copied first: that is work.
    if (chars.data() != before) ChargeWork(chars.size());
    chars[at] = c;
}

TscPropertyHelper::TscPropertyHelper(std::string name, std::string typeName, TscTypeKind kind)
    : TscCustomHelper(TscItemClass::PropertyHelper, std::move(name), std::move(typeName), kind) {}

// For RTTI members a nil object or a method-kind property reads as Null. Otherwise OnGetValue gets
// the object (possibly nil), the class and the uppercased name. A Boolean member turns Null, Empty
// or 0 into false and anything else into true, so a callback answering 2 reads as true.
Variant TscPropertyHelper::GetValue() {
    Variant result = Variant::Null();
    runtime::TObject* object = ParentObject();
    if (UseRTTI) {
        if (object != nullptr) {
            const runtime::TPropInfo* prop = runtime::GetPropInfo(*object, Name);
            if (prop != nullptr && prop->Kind() != runtime::tkMethod)
                result = runtime::GetPropValue(*object, *prop);
        }
    } else if (OnGetValue) {
        result = OnGetValue(object, ClassRef, UpperName());
    }
    if (Kind == fskBool)
        result = Variant(!(result.IsNull() || result.IsEmpty() || result == Variant(0)));
    return result;
}

// A read-only member ignores writes. For RTTI members a nil object throws, while an unknown or
// method-kind property is skipped silently. A Boolean member stores true only when the value
// equals true. Text properties are set through ChargeGrowth, which gets the new text's size, a way
// to measure the old text and the setter itself.
void TscPropertyHelper::SetValue(const Variant& value) {
    if (ReadOnly) return;
    runtime::TObject* object = ParentObject();
    if (UseRTTI) {
        if (object == nullptr)
            throw runtime::EInvalidOperation("Cannot set property " + Name + " of nil");
        const runtime::TPropInfo* prop = runtime::GetPropInfo(*object, Name);
        if (prop == nullptr || prop->Kind() == runtime::tkMethod) return;
        if (Kind == fskBool) {
            runtime::SetPropValue(*object, *prop, Variant(value == Variant(true)));
        } else if (prop->Kind() == runtime::tkLString || prop->Kind() == runtime::tkWString) {
            // The text the object comes to hold counts against the program's
            // memory.
            ChargeGrowth(
                *object, TextBytesOf(value),
                [object, prop] { return TextBytesOf(runtime::GetPropValue(*object, *prop)); },
                [&] { runtime::SetPropValue(*object, *prop, value); });
        } else {
            runtime::SetPropValue(*object, *prop, value);
        }
    } else if (OnSetValue) {
        OnSetValue(object, ClassRef, UpperName(), value);
    }
}

// ---- TscMethodHelper ----------------------------------------------------------------

TscMethodHelper::TscMethodHelper(std::string_view syntax, TscScope& script)
    : TscCustomHelper(TscItemClass::MethodHelper, std::string(), std::string(), fskVariant),
      Syntax(syntax) {
    // The declaration is parsed in the given scope, and its name, type, kind, macro flag and
    // parameters are taken over. The .GET and .SET names are built once for indexed-property
    // access, so a member named Items uses ITEMS.GET and ITEMS.SET. ArgArray is made ahead, sized
    // 0..ParamCount-1.
    std::unique_ptr<TscCustomVariable> parsed = ParseDeclaration(syntax, script);
    Rename(parsed->Name);
    DeclTypeName = parsed->DeclTypeName;
    Kind = parsed->Kind;
    IsMacro = parsed->IsMacro;
    params_ = parsed->TakeParams();
    ReadOnly = true;
    getName_ = UpperName() + ".GET";
    setName_ = UpperName() + ".SET";
    if (ParamCount() > 0)
        ArgArray = Variant::CreateArray({0, ParamCount() - 1}, runtime::varVariant);
}

// The index one past the last parameter reads PendingSetValue, the value an indexed-property
// assignment passes to OnCallEx. With 2 parameters, index 2 is that value. Any other index goes to
// TList::Error.
Variant TscMethodHelper::GetParamValue(int index) const {
    if (index >= 0 && index < ParamCount()) return GetParam(index)->Value;
    if (index == ParamCount()) return PendingSetValue;
    runtime::TList::Error(runtime::SListIndexError, index);
}

// Unlike GetParamValue, this does not accept the extra index.
void TscMethodHelper::SetParamValue(int index, const Variant& value) {
    if (index < 0 || index >= ParamCount()) runtime::TList::Error(runtime::SListIndexError, index);
    GetParam(index)->SetValue(value);
}

// With OnCall, the parameters are copied into ArgArray and the callback gets that array. With
// OnCallEx, the callback gets the helper itself and reads arguments through GetParamValue. With
// neither, the result is 0.
Variant TscMethodHelper::Call(runtime::TObject* instance, const std::string& name) {
    if (OnCall) {
        const int count = ParamCount();
        // A callback may have replaced the array; the next call gets a fresh one.
        if (count > 0 && (ArgArray.ArrayDimCount() != 1 || ArgArray.ArrayLowBound(1) != 0 ||
                          ArgArray.ArrayHighBound(1) != count - 1 ||
                          ArgArray.ArrayElementType() != runtime::varVariant))
            ArgArray = Variant::CreateArray({0, count - 1}, runtime::varVariant);
        for (int32_t i = 0; i < count; ++i) *ArgArray.ElementRef({&i, 1}) = GetParam(i)->Value;
        // The array is kept for the next call, its elements not.
        struct Empty {
            Variant& array;
            int count;
            ~Empty() {
                for (int32_t i = 0; i < count; ++i)
                    if (Variant* element = array.ElementRef({&i, 1})) *element = Variant();
            }
        };
        Variant result = OnCall(instance, ClassRef, name, ArgArray);
        const bool sameShape = count > 0 && ArgArray.ArrayDimCount() == 1 &&
                               ArgArray.ArrayLowBound(1) == 0 &&
                               ArgArray.ArrayHighBound(1) == count - 1;
        // When the callback reshaped the array, the count is 0, so the guard neither clears nor
        // indexes the new shape. The guard clears the elements on return, after the var parameters
        // have been copied back.
        const Empty empty{ArgArray, sameShape ? count : 0};
        if (sameShape) {
            // Var parameters are copied back only when the array still has the shape it was given
            // in.
            for (int32_t i = 0; i < count; ++i)
                if (GetParam(i)->IsVarParam) GetParam(i)->SetValue(ArgArray.GetElement({&i, 1}));
        }
        return result;
    }
    if (OnCallEx) return OnCallEx(instance, ClassRef, name, *this);
    return Variant(0);
}

// A constructor called on a class gets a fresh instance of that class. When
// the callback answers with another object, the fresh one is freed, so
// nothing is left behind either way.
Variant TscMethodHelper::CallConstructor() {
    // GetValue calls this only after checking that ParentRef is a class variable, which makes the
    // static_cast sound. A class that cannot create instances gets the call with a nil instance
    // and makes no object.
    auto* classVariable = static_cast<TscClassVariable*>(ParentRef);
    const runtime::TClassInfo* classInfo = classVariable->ClassRef;
    if (classInfo != nullptr) CheckThreadFor(*classInfo, nullptr);
    if (classInfo == nullptr || !classInfo->CanCreate()) return Call(nullptr, UpperName());
    const runtime::TObjectHandle handle = runtime::AdoptScriptObject(classInfo->Create());
    struct Release {
        runtime::TObjectHandle handle;
        bool keep = false;
        ~Release() {
            if (keep) return;
            // A runtime exception here means the handle no longer resolves, so there is nothing
            // left to free.
            try {
                runtime::TObject* object = runtime::ObjectOfHandle(handle);
                if (object != nullptr && runtime::IsScriptOwned(*object))
                    runtime::FreeScriptObject(handle);
            } catch (const runtime::Exception&) {
                // The callback freed it already.
            }
        }
    } release{handle};
    runtime::TObject* instance = runtime::ObjectOfHandle(handle);
    ChargeMadeObject(*instance);
    Variant result = Call(instance, UpperName());
    // The fresh object is kept only when the callback returns its very handle as an ordinal.
    // Answering 0, or any other handle, frees it.
    release.keep = (result.IsOrdinal() && result.AsInt64() == handle);
    return result;
}

// The constructor path runs only when the parent is a class variable with no object, that is a
// bare class reference. A read of an indexed property calls NAME.GET.
Variant TscMethodHelper::GetValue() {
    if (Kind == fskConstructor && ParentRef != nullptr &&
        ParentRef->ItemClass() == TscItemClass::ClassVariable && ParentObject() == nullptr)
        return CallConstructor();
    return Call(ParentObject(), IsIndexedProp ? getName_ : UpperName());
}

// Only indexed properties accept assignment; on any other member the write is ignored. With OnCall
// the array holds the indexes and then the value: for 2 indexes, elements 0 and 1 are indexes and
// element 2 is the value. With OnCallEx the value is reachable as the extra parameter, and the
// Reset guard clears it even when the callback throws.
void TscMethodHelper::SetValue(const Variant& value) {
    if (!IsIndexedProp) return;
    runtime::TObject* object = ParentObject();
    if (OnCall) {
        const int count = ParamCount();
        Variant params = Variant::CreateArray({0, count}, runtime::varVariant);
        for (int32_t i = 0; i < count; ++i) *params.ElementRef({&i, 1}) = GetParam(i)->Value;
        const int32_t last = count;
        *params.ElementRef({&last, 1}) = value;
        (void)OnCall(object, ClassRef, setName_, params);
    } else if (OnCallEx) {
        PendingSetValue = value;
        struct Reset {
            Variant& pending;
            ~Reset() { pending = Variant::Null(); }
        } reset{PendingSetValue};
        (void)OnCallEx(object, ClassRef, setName_, *this);
    }
}

// ---- TscComponentHelper, TscEventHelper ----------------------------------------------------

TscComponentHelper::TscComponentHelper(runtime::TComponent& component)
    : TscCustomHelper(TscItemClass::ComponentHelper, component.Name(), component.ClassName(),
                      fskClass),
      Component(&component) {
    // The handle outlives the component: a freed component is refused when
    // used, never followed.
    Value = Variant(runtime::HandleOf(&component));
}

// The handle taken at construction is the value, whatever was assigned.
Variant TscComponentHelper::GetValue() {
    return Value;
}

// Assigning to a component member has no effect.
void TscComponentHelper::SetValue(const Variant&) {}

TscEventHelper::TscEventHelper(std::string name, TscEventClass eventClass)
    : TscCustomHelper(TscItemClass::EventHelper, std::move(name), std::string(), fskString),
      EventClass(eventClass) {}

// Reading an event gives an empty text, not the handler's name.
Variant TscEventHelper::GetValue() {
    return Variant(std::string());
}

// The bridge installs itself only once the host's event took it: a handler
// refused by its bridge class or by the event changes nothing. The bridge it
// replaces is retired.
void TscEventHelper::SetValue(const Variant& value) {
    // The handler name "0" clears the event. Any other name must find a Proc item in OwnerScript,
    // and an event class must be set, or EScriptError is raised. With no OwnerScript, found stays
    // null and the error is raised, so Add below never runs on a null scope.
    runtime::TObject* host = ParentObject();
    if (host == nullptr) throw runtime::EInvalidOperation("Cannot set event " + Name + " of nil");
    const std::string handlerName = value.AsString();
    // The current bridge is read before the event changes. A handler that is not a script bridge
    // gives null and is left alone.
    auto* replaced = dynamic_cast<TscCustomEvent*>(runtime::GetMethodProp(*host, Name).Data());
    if (handlerName == "0") {
        runtime::ClearMethodProp(*host, Name);
    } else {
        TscCustomVariable* found =
            OwnerScript != nullptr ? OwnerScript->Find(handlerName) : nullptr;
        if (found == nullptr || found->ItemClass() != TscItemClass::Proc || EventClass == nullptr)
            throw EScriptError(std::string(MessageText(Msg::EventHandlerNotProcedure)));
        std::unique_ptr<TscCustomEvent> bridge =
            EventClass(host, static_cast<TscProcVariable*>(found));
        // The event is set before the scope takes the bridge. If the host refuses it, the bridge
        // is destroyed with its unique_ptr and the old bridge stays in place.
        runtime::SetMethodProp(*host, Name, bridge->HandlerAddress());
        bridge->OwnerScope = OwnerScript;
        (void)OwnerScript->Add(std::string(), std::move(bridge));
    }
    // Only bridges owned by a scope are retired, and only after the new handler is in place.
    if (replaced != nullptr && replaced->OwnerScope != nullptr) replaced->Retire();
}

// ---- TscClassVariable ----------------------------------------------------------------------

TscClassVariable::TscClassVariable(const runtime::TClassInfo* classRef, std::string ancestorName)
    : TscCustomVariable(TscItemClass::ClassVariable, classRef ? classRef->Name() : std::string(),
                        classRef ? classRef->Name() : std::string(), fskClass),
      AncestorName(std::move(ancestorName)),
      ClassRef(classRef) {
    // Each published property that is not a method becomes an RTTI-backed member, read-only when
    // the property cannot be written.
    if (classRef != nullptr) {
        for (const runtime::TPropInfo* prop : classRef->Properties()) {
            if (prop->Kind() == runtime::tkMethod) continue;
            std::string typeName;
            const TscTypeKind kind = KindOfProperty(*prop, typeName);
            auto member = std::make_unique<TscPropertyHelper>(prop->Name(), typeName, kind);
            member->UseRTTI = true;
            member->ClassRef = classRef;
            member->ReadOnly = !prop->IsWritable();
            Members.Add(std::move(member));
        }
    }
    // An optional unnamed Variant parameter carries a cast value for GetValue.
    AddParam(std::make_unique<TscParamItem>(std::string(), false, true, std::string(), fskVariant));
}

TscClassVariable::~TscClassVariable() = default;

// Reading consumes the cast value, so a second read without a new cast gives 0, which is nil.
Variant TscClassVariable::GetValue() {
    TscParamItem& cast = *GetParam(0);
    Variant result = cast.Value;
    cast.Value = Variant::Null();
    // A class reference on its own is nil; a constructor called on it makes
    // the instance (TscMethodHelper).
    if (result.IsNull() || result.IsEmpty()) return Variant(0);
    return result;
}

// The match ignores case and the first match wins, so of two members with the same name the
// earlier one is found.
TscCustomVariable* TscClassVariable::FindMember(std::string_view name) const {
    for (const auto& member : Members)
        if (runtime::SameText(member->Name, name)) return member.get();
    return nullptr;
}

// Each step looks among the class's own members and then goes to the ancestor through its Script.
// The search ends at a class with no ancestor name, no Script, or an ancestor that does not
// resolve.
TscCustomVariable* TscClassVariable::Find(std::string_view name) const {
    const TscClassVariable* current = this;
    // Ancestor chains are short; the cap only stops a cycle of names.
    for (int depth = 0; current != nullptr && depth < 64; ++depth) {
        if (TscCustomVariable* member = current->FindMember(name)) return member;
        if (current->AncestorName.empty() || current->Script == nullptr) return nullptr;
        current = current->Script->FindClassVariable(current->AncestorName);
    }
    return nullptr;
}

namespace {

// Every Declare call that parses syntax or a type name throws until the class has a Script.
TscScope& DeclaringScript(TscScope* script) {
    if (script == nullptr)
        throw runtime::EInvalidOperation("The class is not declared on a script");
    return *script;
}

// "constructor Create(...)" -> "function Create(...): Constructor".
std::string ConstructorSyntax(std::string_view syntax) {
    // Only the first word is replaced: "constructor Create(a: Integer)" becomes "function
    // Create(a: Integer): Constructor". Text without a blank keeps nothing but "function:
    // Constructor".
    const size_t blank = syntax.find(' ');
    std::string text = "function";
    text += blank == std::string_view::npos ? std::string_view() : syntax.substr(blank);
    text += ": Constructor";
    return text;
}

}  // namespace

TscMethodHelper& TscClassVariable::DeclareMethod(std::string_view syntax,
                                                 TscMethodCallEvent callEvent) {
    // Members owns the helper; the returned reference stays valid while the member is kept.
    auto helper = std::make_unique<TscMethodHelper>(syntax, DeclaringScript(Script));
    helper->OnCall = std::move(callEvent);
    helper->ClassRef = ClassRef;
    return static_cast<TscMethodHelper&>(*Members.Add(std::move(helper)));
}

TscMethodHelper& TscClassVariable::DeclareMethodEx(std::string_view syntax,
                                                   TscMethodCallExEvent callEvent) {
    auto helper = std::make_unique<TscMethodHelper>(syntax, DeclaringScript(Script));
    helper->OnCallEx = std::move(callEvent);
    helper->ClassRef = ClassRef;
    return static_cast<TscMethodHelper&>(*Members.Add(std::move(helper)));
}

TscMethodHelper& TscClassVariable::DeclareConstructor(std::string_view syntax,
                                                      TscMethodCallEvent callEvent) {
    return DeclareMethod(ConstructorSyntax(syntax), std::move(callEvent));
}

TscMethodHelper& TscClassVariable::DeclareConstructorEx(std::string_view syntax,
                                                        TscMethodCallExEvent callEvent) {
    return DeclareMethodEx(ConstructorSyntax(syntax), std::move(callEvent));
}

TscEventHelper& TscClassVariable::DeclareEvent(std::string name, TscEventClass eventClass) {
    auto helper = std::make_unique<TscEventHelper>(std::move(name), eventClass);
    helper->ClassRef = ClassRef;
    return static_cast<TscEventHelper&>(*Members.Add(std::move(helper)));
}

TscPropertyHelper& TscClassVariable::DeclareProperty(std::string name, std::string_view typeName,
                                                     TscPropGetEvent getValue,
                                                     TscPropSetEvent setValue) {
    // The type name is resolved in the declaring script. A property given no setter is read-only.
    const TscTypeKind kind = TypeKindByName(typeName, DeclaringScript(Script));
    auto helper = std::make_unique<TscPropertyHelper>(std::move(name), std::string(typeName), kind);
    helper->ClassRef = ClassRef;
    helper->OnGetValue = std::move(getValue);
    helper->ReadOnly = !setValue;
    helper->OnSetValue = std::move(setValue);
    return static_cast<TscPropertyHelper&>(*Members.Add(std::move(helper)));
}

TscMethodHelper& TscClassVariable::DeclareIndexedProperty(std::string_view name,
                                                          std::string_view indexTypes,
                                                          std::string_view typeName,
                                                          TscMethodCallExEvent callEvent,
                                                          bool readOnly) {
    // indexTypes "Integer,String" with name Items and type Variant gives "function Items(p0:
    // Integer; p1: String): Variant". The p0, p1 names match the parameters GetParamValue serves
    // by index.
    runtime::TStringList types;
    types.SetCommaText(indexTypes);
    std::string syntax = "function ";
    syntax += name;
    syntax += '(';
    for (int i = 0; i < types.Count(); ++i) {
        if (i > 0) syntax += "; ";
        syntax += 'p' + std::to_string(i) + ": " + runtime::Trim(types.Strings(i));
    }
    syntax += "): ";
    syntax += typeName;
    TscMethodHelper& helper = DeclareMethodEx(syntax, std::move(callEvent));
    helper.ReadOnly = readOnly;
    helper.IsIndexedProp = true;
    return helper;
}

TscMethodHelper& TscClassVariable::DeclareDefaultProperty(std::string_view name,
                                                          std::string_view indexTypes,
                                                          std::string_view typeName,
                                                          TscMethodCallExEvent callEvent,
                                                          bool readOnly) {
    TscMethodHelper& helper =
        DeclareIndexedProperty(name, indexTypes, typeName, std::move(callEvent), readOnly);
    // A pointer to the member just added to Members.
    DefaultProperty = &helper;
    return helper;
}

TscComponentHelper& TscClassVariable::DeclareComponent(runtime::TComponent& component) {
    return static_cast<TscComponentHelper&>(
        *Members.Add(std::make_unique<TscComponentHelper>(component)));
}

// ---- TscCustomEvent ------------------------------------------------------------------------

TscCustomEvent::TscCustomEvent(runtime::TObject* hostObject, TscProcVariable* handlerProc)
    : HandlerProc(handlerProc), HostObject(hostObject) {}

// The address is empty here; TscEventHelper installs whatever this returns into the host's event.
runtime::TMethod TscCustomEvent::HandlerAddress() {
    return {};
}

// Returns false without running when there is no handler or the handler is already running.
// Arguments past the handler's parameter count are dropped, and parameters with no argument keep
// their previous values. The running_ count, held up even if the handler throws, keeps Retire from
// freeing this bridge during the call.
bool TscCustomEvent::CallHandler(std::span<const Variant> args) {
    if (HandlerProc == nullptr || HandlerProc->IsRunning) return false;
    struct Running {
        int& count;
        explicit Running(int& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running(running_);
    const size_t count = std::min(args.size(), static_cast<size_t>(HandlerProc->ParamCount()));
    for (size_t i = 0; i < count; ++i)
        HandlerProc->GetParam(static_cast<int>(i))->SetValue(args[i]);
    (void)HandlerProc->GetValue();
    return true;
}

// Retiring is skipped while a call is under way or when no scope owns the bridge. After FreeItem
// nothing may touch this object.
void TscCustomEvent::Retire() {
    if (running_ > 0 || OwnerScope == nullptr) return;
    (void)OwnerScope->FreeItem(*this);  // frees this bridge
}

}  // namespace script
