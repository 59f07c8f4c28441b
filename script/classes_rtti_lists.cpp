// TObject, TPersistent, the collections, TList and the string lists.

#include <string>

#include "runtime/collection.h"
#include "runtime/list.h"
#include "runtime/messages.h"
#include "runtime/persistent.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "script/classes_rtti_internal.h"
#include "script/host_memory.h"

namespace script::classes {

namespace {

using runtime::TList;
using runtime::TObject;
using runtime::TStringList;
using runtime::TStrings;
using runtime::Variant;

// ---- TObject, TPersistent -----------------------------------------------------------

Variant ObjectFree(const HostCall& call) {
    // Free on a nil instance returns an empty Variant and touches nothing. Otherwise the object is
    // freed through its handle rather than deleted here.
    if (call.instance != nullptr) runtime::FreeScriptObject(runtime::HandleOf(call.instance));
    return Variant();
}

Variant ObjectClassName(const HostCall& call) {
    // Self raises EInvalidOperation for a nil instance, so ClassName never reads through a null
    // pointer.
    return Variant(call.Self<TObject>().ClassName());
}

// The copy takes at most what the source holds.
Variant PersistentAssign(const HostCall& call) {
    // The target must be a TPersistent, but Source may be nil: ObjectArg returns nullptr for it,
    // and the nil is passed on to Assign.
    runtime::TPersistent& target = call.Self<runtime::TPersistent>();
    runtime::TPersistent* source = call.ObjectArg<runtime::TPersistent>(0);
    // The growth bound is the source's footprint, or 0 for a nil Source. The target's own
    // footprint is the measure, taken before and after Assign. For example, assigning a source of
    // footprint F into an empty target is bounded by F.
    ChargeGrowth(
        target, source != nullptr ? FootprintOf(*source) : 0,
        [&target] { return FootprintOf(target); }, [&] { target.Assign(source); });
    return Variant();
}

// ---- TCollection -----------------------------------------------------------------------

Variant CollectionClear(const HostCall& call) {
    // Clear is not charged or refunded here, unlike TList.Clear below.
    call.Self<runtime::TCollection>().Clear();
    return Variant();
}

Variant CollectionCount(const HostCall& call) {
    // The count is returned as a 32-bit script Integer.
    return Variant(int32_t{call.Self<runtime::TCollection>().Count()});
}

Variant CollectionItems(const HostCall& call) {
    // The item at the index comes back through ObjectValue as its handle, or 0 if the slot holds
    // nil.
    return ObjectValue(call.Self<runtime::TCollection>().Items(call.IntArg(0)));
}

// ---- TList -------------------------------------------------------------------------------

// An operation that may grow the item array by one step or shrink it.
template <typename Op>
auto ResizeList(TList& list, Op&& op) {
    // Only a full array can grow. With Count = Capacity = 8 the bound is ListGrowDelta(8)
    // pointers; with Count 5 of Capacity 8 it is 0. A shrink (Clear, Delete, Remove) also runs
    // with this bound, since the bound is only an upper limit.
    const size_t growth =
        list.Count() == list.Capacity() ? runtime::ListGrowDelta(list.Capacity()) : 0;
    // ListBytes is the measure, so the bound is converted from pointer slots to bytes to match it.
    return ChargeGrowth(
        list, growth * sizeof(void*), [&list] { return ListBytes(list); }, op);
}

Variant ListAdd(const HostCall& call) {
    // The list is resolved before the item, so a nil instance raises before the argument's handle
    // is looked up.
    TList& list = call.Self<TList>();
    // A bad handle raises EInvalidCast here, before the list is touched. A nil argument is stored
    // as nullptr.
    TObject* item = call.ObjectArg<TObject>(0);
    // ResizeList returns whatever the operation returns; here that is the index Add gave the new
    // item.
    return Variant(int32_t{ResizeList(list, [&] { return list.Add(item); })});
}

Variant ListClear(const HostCall& call) {
    TList& list = call.Self<TList>();
    // Clear runs through ResizeList so the freed array is measured by ListBytes rather than left
    // charged.
    ResizeList(list, [&] { list.Clear(); });
    return Variant();
}

Variant ListDelete(const HostCall& call) {
    TList& list = call.Self<TList>();
    // The index is read inside the operation, so an argument error surfaces within the charged
    // step.
    ResizeList(list, [&] { list.Delete(call.IntArg(0)); });
    return Variant();
}

Variant ListIndexOf(const HostCall& call) {
    // A nil argument searches for a nullptr slot.
    return Variant(int32_t{call.Self<TList>().IndexOf(call.ObjectArg<TObject>(0))});
}

Variant ListInsert(const HostCall& call) {
    TList& list = call.Self<TList>();
    // Item is argument 1 and Index is argument 0, matching the declaration order Insert(Index,
    // Item).
    TObject* item = call.ObjectArg<TObject>(1);
    // Insert can fill the last free slot or force growth exactly like Add, hence the same bound.
    ResizeList(list, [&] { list.Insert(call.IntArg(0), item); });
    return Variant();
}

Variant ListRemove(const HostCall& call) {
    TList& list = call.Self<TList>();
    TObject* item = call.ObjectArg<TObject>(0);
    // Remove's result, the index it returned, passes back through ResizeList to the script.
    return Variant(int32_t{ResizeList(list, [&] { return list.Remove(item); })});
}

Variant ListCount(const HostCall& call) {
    // The item count is returned, not the capacity.
    return Variant(int32_t{call.Self<TList>().Count()});
}

// Items are objects (the lists scripts see hold nothing else).
Variant ListItemsGet(const HostCall& call) {
    // The stored pointer is cast straight to TObject* with no dynamic check. This relies on every
    // item having come in through ObjectArg/ObjectOf as a TObject.
    return ObjectValue(static_cast<TObject*>(call.Self<TList>().Items(call.IntArg(0))));
}

Variant ListItemsSet(const HostCall& call) {
    TList& list = call.Self<TList>();
    // The new item comes from the assigned value, not an argument, so the static ObjectOf is used.
    // Replacing a slot leaves Count unchanged, so there is no ResizeList.
    list.SetItems(call.IntArg(0), HostCall::ObjectOf<TObject>(call.Value()));
    return Variant();
}

// ---- TStrings ------------------------------------------------------------------------------

// An operation that adds one entry holding `s`, or none (a sorted list
// that ignores a duplicate): an entry is charged at a time, so the list's
// text is never measured.
template <typename Op>
auto AddEntry(TStrings& strings, std::string_view s, Op&& op) {
    // The bound is one entry: kStringEntryBytes plus the string's length. For "abc" that is
    // kStringEntryBytes + 3.
    return ChargeGrowth(
        strings, kStringEntryBytes + s.size(),
        [&strings, first = strings.Count(), bytes = kStringEntryBytes + s.size()] {
            // Only a rise in Count counts as growth. An operation that adds nothing, such as a
            // sorted list ignoring a duplicate, measures 0 both times.
            return strings.Count() > first ? bytes : 0;
        },
        op);
}

// An operation that may change any entry: the list is measured whole
// before and after (it takes time in proportion to the list, as the
// operation does).
template <typename Op>
void ChangeEntries(TStrings& strings, size_t growthBound, Op&& op) {
    // StringsBytes walks the whole list, which is why this is kept for operations that may touch
    // every entry.
    ChargeGrowth(
        strings, growthBound, [&strings] { return StringsBytes(strings); }, op);
}

Variant StringsAdd(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    // The string is copied into a local so the lambda's reference stays valid for the whole
    // operation.
    const std::string s = call.StrArg(0);
    // The returned Integer is Add's index for the new entry.
    return Variant(int32_t{AddEntry(strings, s, [&] { return strings.Add(s); })});
}

Variant StringsAddObject(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const std::string s = call.StrArg(0);
    TObject* object = call.ObjectArg<TObject>(1);
    // The object is resolved before the charged step, so a bad handle raises before any entry is
    // added.
    return Variant(int32_t{AddEntry(strings, s, [&] { return strings.AddObject(s, object); })});
}

Variant StringsClear(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    // The bound of 0 means Clear can only shrink the list; the drop is found by measuring the list
    // before and after.
    ChangeEntries(strings, 0, [&] { strings.Clear(); });
    return Variant();
}

Variant StringsDelete(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const int index = call.IntArg(0);
    // The entry's size is taken before Delete, since the entry is gone afterwards. It uses the
    // same formula AddEntry charged for that entry.
    const size_t bytes = kStringEntryBytes + strings.Strings(index).size();
    strings.Delete(index);
    // Deletion only shrinks the list, so the exact share is refunded directly instead of
    // bracketing the operation with ChargeGrowth.
    runtime::RefundObject(strings, bytes);
    return Variant();
}

Variant StringsIndexOf(const HostCall& call) {
    // This is a lookup only, so nothing is charged.
    return Variant(int32_t{call.Self<TStrings>().IndexOf(call.StrArg(0))});
}

Variant StringsIndexOfName(const HostCall& call) {
    // IndexOfName matches the name part of the entries.
    return Variant(int32_t{call.Self<TStrings>().IndexOfName(call.StrArg(0))});
}

Variant StringsIndexOfObject(const HostCall& call) {
    // The object is resolved from its handle first, so a bad handle raises EInvalidCast rather
    // than searching.
    return Variant(int32_t{call.Self<TStrings>().IndexOfObject(call.ObjectArg<TObject>(0))});
}

Variant StringsInsert(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const int index = call.IntArg(0);
    const std::string s = call.StrArg(1);
    // An insert adds at most one entry, so it is charged like Add. Insert's result is not
    // returned, since the script method is a procedure.
    AddEntry(strings, s, [&] { strings.Insert(index, s); });
    return Variant();
}

Variant StringsInsertObject(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const int index = call.IntArg(0);
    const std::string s = call.StrArg(1);
    TObject* object = call.ObjectArg<TObject>(2);
    // Index, string and object are arguments 0, 1 and 2, in the declaration's order.
    AddEntry(strings, s, [&] { strings.InsertObject(index, s, object); });
    return Variant();
}

void SetText(TStrings& strings, std::string_view text) {
    // TextGrowthBound(text) caps the charge. The list is measured whole because SetText replaces
    // every entry.
    ChangeEntries(strings, TextGrowthBound(text), [&] { strings.SetText(text); });
}

// The text is read whole, and its lines counted, before the list takes it
// (as the list itself would read it).
void LoadText(TStrings& strings, runtime::TStream& stream) {
    // The text ReadRest returns is charged to this local charge object. That object lasts until
    // LoadText returns, through the whole of SetText.
    TransientCharge charge;
    SetText(strings, ReadRest(stream, charge));
}

Variant StringsLoadFromFile(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    // The file stream is a local, so it is destroyed when the handler returns or throws. It is
    // opened read-only and denies writers while it is read.
    runtime::TFileStream file(call.StrArg(0), runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadText(strings, file);
    return Variant();
}

Variant StringsLoadFromStream(const HostCall& call) {
    // RequiredArg refuses a nil stream with EInvalidOperation before anything is read.
    LoadText(call.Self<TStrings>(), call.RequiredArg<runtime::TStream>(0));
    return Variant();
}

Variant StringsSaveToFile(const HostCall& call) {
    // Writing to a file takes no charge here.
    call.Self<TStrings>().SaveToFile(call.StrArg(0));
    return Variant();
}

Variant StringsMove(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    // Move reorders existing entries, so nothing is charged.
    strings.Move(call.IntArg(0), call.IntArg(1));
    return Variant();
}

// A line takes its text and a line break, less than an entry.
Variant StringsSaveToStream(const HostCall& call) {
    const TStrings& strings = call.Self<TStrings>();
    runtime::TStream& stream = call.RequiredArg<runtime::TStream>(0);
    // The list's byte size is used as the bound on what SaveToStream writes, passed through
    // WriteGrowthBound for the stream's position. The stream's size is the measure.
    ChargeGrowth(
        stream, WriteGrowthBound(stream, static_cast<int64_t>(StringsBytes(strings))),
        [&stream] { return StreamBytes(stream); }, [&] { strings.SaveToStream(stream); });
    return Variant();
}

Variant StringsCommaText(const HostCall& call) {
    // CommaText is returned as built by the list.
    return Variant(call.Self<TStrings>().CommaText());
}

Variant StringsSetCommaText(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const std::string text = call.Value().AsString();
    // CommaTextGrowthBound(text) caps the charge, since setting CommaText replaces all entries.
    ChangeEntries(strings, CommaTextGrowthBound(text), [&] { strings.SetCommaText(text); });
    return Variant();
}

Variant StringsCount(const HostCall& call) {
    return Variant(int32_t{call.Self<TStrings>().Count()});
}

Variant StringsNames(const HostCall& call) {
    // Names reads only the entry at the index.
    return Variant(call.Self<TStrings>().Names(call.IntArg(0)));
}

Variant StringsObjectsGet(const HostCall& call) {
    // The object paired with the entry comes back as its handle, or 0 for none.
    return ObjectValue(call.Self<TStrings>().Objects(call.IntArg(0)));
}

Variant StringsObjectsSet(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    // Replacing the object pointer changes no text, so it is not charged.
    strings.SetObjects(call.IntArg(0), HostCall::ObjectOf<TObject>(call.Value()));
    return Variant();
}

Variant StringsValuesGet(const HostCall& call) {
    // Values looks an entry up by name, the string argument, rather than by position.
    return Variant(call.Self<TStrings>().Values(call.StrArg(0)));
}

Variant StringsValuesSet(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const std::string name = call.StrArg(0);
    const std::string value = call.Value().AsString();
    // The bound covers a whole new entry, for the case where the name is absent. Name "a" and
    // value "bc" give kStringEntryBytes + 1 + 1 + 2. The whole list is measured because the entry
    // may be found anywhere.
    ChangeEntries(strings, kStringEntryBytes + name.size() + 1 + value.size(),
                  [&] { strings.SetValues(name, value); });
    return Variant();
}

Variant StringsStringsGet(const HostCall& call) {
    return Variant(call.Self<TStrings>().Strings(call.IntArg(0)));
}

Variant StringsStringsSet(const HostCall& call) {
    TStrings& strings = call.Self<TStrings>();
    const int index = call.IntArg(0);
    const std::string s = call.Value().AsString();
    // The bound is the new string's length, and the measure is the length of the entry at that
    // index. Replacing "abcd" with "xy" measures 4 before and 2 after, within the bound of 2.
    ChargeGrowth(
        strings, s.size(), [&] { return strings.Strings(index).size(); },
        [&] { strings.SetStrings(index, s); });
    return Variant();
}

Variant StringsText(const HostCall& call) {
    // Text is returned as the list builds it.
    return Variant(call.Self<TStrings>().Text());
}

Variant StringsSetText(const HostCall& call) {
    // The assigned value is converted to a string and then charged like LoadText's text.
    SetText(call.Self<TStrings>(), call.Value().AsString());
    return Variant();
}

// ---- TStringList ---------------------------------------------------------------------------

Variant StringListFind(const HostCall& call) {
    // Index starts at 0 so it holds a defined value whatever Find does with it.
    int index = 0;
    const bool found = call.Self<TStringList>().Find(call.StrArg(0), index);
    // Index is a var parameter, so Find's position is written back into the script's argument 1.
    call.SetArg(1, Variant(int32_t{index}));
    return Variant(found);
}

Variant StringListSort(const HostCall& call) {
    // Sort reorders entries, so nothing is charged.
    call.Self<TStringList>().Sort();
    return Variant();
}

Variant StringListDuplicates(const HostCall& call) {
    // The enum is returned as its ordinal.
    return Variant(int32_t{call.Self<TStringList>().Duplicates()});
}

Variant StringListSetDuplicates(const HostCall& call) {
    TStringList& list = call.Self<TStringList>();
    // The value arrives as a plain Integer, so it is range-checked before being cast to the enum.
    const int32_t value = call.Value().AsInteger();
    // Anything outside dupIgnore..dupError raises ERangeError, and Duplicates stays unchanged.
    if (value < runtime::dupIgnore || value > runtime::dupError)
        throw runtime::ERangeError(runtime::SRangeError);
    list.SetDuplicates(static_cast<runtime::TDuplicates>(value));
    return Variant();
}

Variant StringListSorted(const HostCall& call) {
    // Sorted is returned as a Boolean.
    return Variant(call.Self<TStringList>().Sorted());
}

Variant StringListSetSorted(const HostCall& call) {
    // The new value is read as a Boolean before the list is touched.
    call.Self<TStringList>().SetSorted(call.Value().AsBoolean());
    return Variant();
}

// ---- tables ------------------------------------------------------------------------------

constexpr MemberRow kObjectMembers[] = {
    Ctor("constructor Create", ConstructedInstance),
    Method("procedure Free", ObjectFree),
    Method("function ClassName: String", ObjectClassName),
};

constexpr MemberRow kPersistentMembers[] = {
    Method("procedure Assign(Source: TPersistent)", PersistentAssign),
};

constexpr MemberRow kCollectionMembers[] = {
    Method("procedure Clear", CollectionClear),
    Prop("Count", "Integer", CollectionCount),
    DefaultIndexed("Items", "Integer", "TCollectionItem", CollectionItems),
};

constexpr MemberRow kListMembers[] = {
    Method("function Add(Item: TObject): Integer", ListAdd),
    Method("procedure Clear", ListClear),
    Method("procedure Delete(Index: Integer)", ListDelete),
    Method("function IndexOf(Item: TObject): Integer", ListIndexOf),
    Method("procedure Insert(Index: Integer; Item: TObject)", ListInsert),
    Method("function Remove(Item: TObject): Integer", ListRemove),
    Prop("Count", "Integer", ListCount),
    DefaultIndexed("Items", "Integer", "TObject", ListItemsGet, ListItemsSet),
};

constexpr MemberRow kStringsMembers[] = {
    Method("function Add(const S: string): Integer", StringsAdd),
    Method("function AddObject(const S: string; AObject: TObject): Integer", StringsAddObject),
    Method("procedure Clear", StringsClear),
    Method("procedure Delete(Index: Integer)", StringsDelete),
    Method("function IndexOf(const S: string): Integer", StringsIndexOf),
    Method("function IndexOfName(const Name: string): Integer", StringsIndexOfName),
    Method("function IndexOfObject(AObject: TObject): Integer", StringsIndexOfObject),
    Method("procedure Insert(Index: Integer; const S: string)", StringsInsert),
    Method("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
           StringsInsertObject),
    Method("procedure LoadFromFile(const FileName: string)", StringsLoadFromFile),
    Method("procedure LoadFromStream(Stream: TStream)", StringsLoadFromStream),
    Method("procedure SaveToFile(const FileName: string)", StringsSaveToFile),
    Method("procedure Move(CurIndex, NewIndex: Integer)", StringsMove),
    Method("procedure SaveToStream(Stream: TStream)", StringsSaveToStream),
    Prop("CommaText", "string", StringsCommaText, StringsSetCommaText),
    Prop("Count", "Integer", StringsCount),
    Indexed("Names", "Integer", "string", StringsNames),
    Indexed("Objects", "Integer", "TObject", StringsObjectsGet, StringsObjectsSet),
    Indexed("Values", "String", "string", StringsValuesGet, StringsValuesSet),
    DefaultIndexed("Strings", "Integer", "string", StringsStringsGet, StringsStringsSet),
    Prop("Text", "string", StringsText, StringsSetText),
};

constexpr MemberRow kStringListMembers[] = {
    Method("function Find(s: String; var Index: Integer): Boolean", StringListFind),
    Method("procedure Sort", StringListSort),
    Prop("Duplicates", "TDuplicates", StringListDuplicates, StringListSetDuplicates),
    Prop("Sorted", "Boolean", StringListSorted, StringListSetSorted),
};

// The classes are declared in this order, so each ancestor named by string comes before the
// classes that name it. TObject names no ancestor, and TCollectionItem declares no members of its
// own.
const ClassRow kClasses[] = {
    {&runtime::ClassInfoOf<TObject>, "", kObjectMembers},
    {&runtime::ClassInfoOf<runtime::TPersistent>, "TObject", kPersistentMembers},
    {&runtime::ClassInfoOf<runtime::TCollectionItem>, "TPersistent", {}},
    {&runtime::ClassInfoOf<runtime::TCollection>, "TPersistent", kCollectionMembers},
    {&runtime::ClassInfoOf<TList>, "TObject", kListMembers},
    {&runtime::ClassInfoOf<TStrings>, "TPersistent", kStringsMembers},
    {&runtime::ClassInfoOf<TStringList>, "TStrings", kStringListMembers},
};

}  // namespace

// The span views the static table; it is not copied.
std::span<const ClassRow> ObjectAndListClasses() {
    return kClasses;
}

}  // namespace script::classes
