// The engine's small XML tree: TscXMLItem and TscXMLDocument.

#include <memory>
#include <string>

#include "runtime/list.h"
#include "runtime/streams.h"
#include "script/classes_rtti_internal.h"
#include "script/errors.h"
#include "script/host_memory.h"
#include "script/xml_tree.h"

namespace script::classes {

namespace {

using runtime::Variant;

// An operation on an element's own texts and children.
template <typename Op>
auto ChangeElement(TscXMLItem& item, size_t growthBound, Op&& op) {
    // Whatever `op` returns comes back through ChargeGrowth, as ItemAdd and ItemFindItem use it.
    // ChargeGrowth gets the growth bound and a measure of the element by XmlBytes(item, false);
    // Clear and loading a document measure with true.
    return ChargeGrowth(
        item, growthBound, [&item] { return XmlBytes(item, false); }, op);
}

// Elements a tree holds belong to the tree; an element a script made on
// its own becomes the tree's when the script adds it. Either way the
// element is checked first, so a refused one stays where it was.
void AttachElement(TscXMLItem& parent, TscXMLItem& item, int index, bool insert) {
    // This is the highest index InsertItem accepts. It is one less when the item is already a
    // child of this parent, since moving it adds no child. With three children, one of them may go
    // to 0..2, and any other item to 0..3, where 3 places it after the last child.
    const int last = parent.Count() - (item.Parent() == &parent ? 1 : 0);
    if (insert && (index < 0 || index > last))
        runtime::TList::Error(runtime::SListIndexError, index);
    // An element with no parent must not be this parent or one of its ancestors, which the walk up
    // from the parent finds. It must also be owned by the script. Only after both checks is it
    // taken from the script.
    if (item.Parent() == nullptr) {
        for (const TscXMLItem* p = &parent; p != nullptr; p = p->Parent())
            if (p == &item)
                throw runtime::EInvalidOperation(
                    std::string(MessageText(Msg::ElementInOwnSubtree)));
        if (!runtime::IsScriptOwned(item))
            throw runtime::EInvalidOperation(std::string(MessageText(Msg::ElementNotOwnedByTree)));
        // TakeScriptObject hands over ownership as a unique_ptr to TObject. It is released and the
        // same pointer is wrapped again as a TscXMLItem, so ownership passes to the parent without
        // the object being freed.
        std::unique_ptr<runtime::TObject> taken =
            runtime::TakeScriptObject(runtime::HandleOf(&item));
        (void)taken.release();  // the same object as `item`
        std::unique_ptr<TscXMLItem> owned(&item);
        if (insert)
            parent.InsertItem(index, std::move(owned));
        else
            parent.AddItem(std::move(owned));
        return;
    }
    // An element already in a tree goes to the reference overloads of InsertItem and AddItem, and
    // its script ownership is not touched.
    if (insert)
        parent.InsertItem(index, item);
    else
        parent.AddItem(item);
}

// Each attach is charged kXmlItemBytes of growth against the parent, whether it appends or
// inserts.
void Attach(TscXMLItem& parent, TscXMLItem& item, int index, bool insert) {
    ChangeElement(parent, kXmlItemBytes, [&] { AttachElement(parent, item, index, insert); });
}

Variant ItemCreate(const HostCall& call) {
    return ObjectValue(&call.Self<TscXMLItem>());
}

Variant ItemAddItem(const HostCall& call) {
    TscXMLItem& parent = call.Self<TscXMLItem>();
    // A nil argument adds nothing. The index is unused when appending.
    if (TscXMLItem* item = call.ObjectArg<TscXMLItem>(0)) Attach(parent, *item, 0, false);
    return Variant();
}

Variant ItemClear(const HostCall& call) {
    TscXMLItem& item = call.Self<TscXMLItem>();
    // Clear runs with a growth bound of 0, so the change may add no bytes, and it is measured by
    // XmlBytes(item, true).
    ChargeGrowth(
        item, 0, [&item] { return XmlBytes(item, true); }, [&] { item.Clear(); });
    return Variant();
}

Variant ItemInsertItem(const HostCall& call) {
    TscXMLItem& parent = call.Self<TscXMLItem>();
    // Script order is InsertItem(Index, Item), so the index is argument 0 and the element argument
    // 1. A nil element inserts nothing, and its index is then never checked.
    if (TscXMLItem* item = call.ObjectArg<TscXMLItem>(1))
        Attach(parent, *item, call.IntArg(0), true);
    return Variant();
}

Variant ItemAdd(const HostCall& call) {
    TscXMLItem& item = call.Self<TscXMLItem>();
    // The new child is returned as a script object, and the change is charged kXmlItemBytes.
    return ObjectValue(ChangeElement(item, kXmlItemBytes, [&] { return &item.Add(); }));
}

Variant ItemFind(const HostCall& call) {
    // This is the index of the named child. The grammar code reads a negative result as no such
    // child.
    return Variant(int32_t{call.Self<TscXMLItem>().Find(call.StrArg(0))});
}

// Appends the element when there is none.
Variant ItemFindItem(const HostCall& call) {
    TscXMLItem& item = call.Self<TscXMLItem>();
    const std::string name = call.StrArg(0);
    // The name is copied out of the call before the charged change runs. The charge is
    // kXmlItemBytes whether the element is found or appended.
    return ObjectValue(ChangeElement(item, kXmlItemBytes, [&] { return &item.FindItem(name); }));
}

Variant ItemRoot(const HostCall& call) {
    return ObjectValue(&call.Self<TscXMLItem>().Root());
}

Variant ItemData(const HostCall& call) {
    return Variant(call.Self<TscXMLItem>().Data);
}

Variant ItemSetData(const HostCall& call) {
    // A value of another type is converted by AsInteger before it is stored.
    call.Self<TscXMLItem>().Data = call.Value().AsInteger();
    return Variant();
}

Variant ItemCount(const HostCall& call) {
    return Variant(int32_t{call.Self<TscXMLItem>().Count()});
}

Variant ItemItems(const HostCall& call) {
    return ObjectValue(&call.Self<TscXMLItem>().Items(call.IntArg(0)));
}

Variant ItemPropGet(const HostCall& call) {
    return Variant(call.Self<TscXMLItem>().Prop(call.StrArg(0)));
}

// An escaped character takes at most "&#NNN;".
Variant ItemPropSet(const HostCall& call) {
    TscXMLItem& item = call.Self<TscXMLItem>();
    const std::string name = call.StrArg(0);
    const std::string value = call.Value().AsString();
    // The bound is the name's length plus 4 plus six bytes per value character. For name "id" and
    // value "a<b" that is 2 + 4 + 18 = 24.
    ChangeElement(item, name.size() + 4 + 6 * value.size(), [&] { item.SetProp(name, value); });
    return Variant();
}

Variant ItemName(const HostCall& call) {
    return Variant(call.Self<TscXMLItem>().Name);
}

Variant ItemSetName(const HostCall& call) {
    TscXMLItem& item = call.Self<TscXMLItem>();
    std::string name = call.Value().AsString();
    // The bound is the new name's length, and the name moves into the element only inside the
    // charged change.
    ChangeElement(item, name.size(), [&] { item.Name = std::move(name); });
    return Variant();
}

Variant ItemParent(const HostCall& call) {
    return ObjectValue(call.Self<TscXMLItem>().Parent());
}

Variant ItemText(const HostCall& call) {
    return Variant(call.Self<TscXMLItem>().Text);
}

Variant ItemSetText(const HostCall& call) {
    TscXMLItem& item = call.Self<TscXMLItem>();
    std::string text = call.Value().AsString();
    // The bound is the new text's length, and the text moves into the element only inside the
    // charged change.
    ChangeElement(item, text.size(), [&] { item.Text = std::move(text); });
    return Variant();
}

Variant DocumentCreate(const HostCall& call) {
    return ObjectValue(&call.Self<TscXMLDocument>());
}

// The text is made first, so that its length is known before the stream
// grows.
Variant DocumentSaveToStream(const HostCall& call) {
    const TscXMLDocument& document = call.Self<TscXMLDocument>();
    runtime::TStream& stream = call.RequiredArg<runtime::TStream>(0);
    const std::string text = document.SaveToString();
    const auto size = static_cast<int64_t>(text.size());
    // The bound comes from WriteGrowthBound for the text's length, and the stream is measured by
    // StreamBytes.
    ChargeGrowth(
        stream, WriteGrowthBound(stream, size), [&stream] { return StreamBytes(stream); },
        [&] { stream.WriteBuffer(text.data(), size); });
    return Variant();
}

// The text is read whole, and its tags counted, before the tree is built
// from it; the stream is left just after the last tag read, as a reader
// over it leaves it.
void LoadDocument(TscXMLDocument& document, runtime::TStream& stream) {
    TransientCharge charge;
    const int64_t start = stream.Position();
    // ReadRest reads from the current position to the end under a transient charge. `start` is
    // kept to put the stream back afterwards.
    std::string text = ReadRest(stream, charge);
    // The bound is taken before the text moves into `source`, after which `text` is not used.
    const size_t bound = XmlGrowthBound(text);
    runtime::TStringStream source(std::move(text));
    // Leave's destructor runs however loading ends, including by an exception. It puts the stream
    // at `start` plus what the parser read from `source`: from position 100, a parse that stopped
    // 40 bytes in leaves the stream at 140. Errors are swallowed there because a destructor must
    // not throw during unwinding.
    struct Leave {
        runtime::TStream& stream;
        runtime::TStream& source;
        int64_t start;
        ~Leave() {
            try {
                stream.SetPosition(start + source.Position());
            } catch (...) {
                // A stream that cannot move back stays at the end.
            }
        }
    } leave{stream, source, start};
    // Growth is charged to the document and measured over its root with XmlBytes(root, true).
    TscXMLItem& root = document.Root();
    ChargeGrowth(
        document, bound, [&root] { return XmlBytes(root, true); },
        [&] { document.LoadFromStream(source); });
}

Variant DocumentLoadFromStream(const HostCall& call) {
    LoadDocument(call.Self<TscXMLDocument>(), call.RequiredArg<runtime::TStream>(0));
    return Variant();
}

Variant DocumentSaveToFile(const HostCall& call) {
    call.Self<TscXMLDocument>().SaveToFile(call.StrArg(0));
    return Variant();
}

Variant DocumentLoadFromFile(const HostCall& call) {
    TscXMLDocument& document = call.Self<TscXMLDocument>();
    // The file opens for reading with writes by others denied, and it closes when `file` leaves
    // scope after loading.
    runtime::TFileStream file(call.StrArg(0), runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadDocument(document, file);
    return Variant();
}

Variant DocumentRoot(const HostCall& call) {
    return ObjectValue(&call.Self<TscXMLDocument>().Root());
}

// Each row pairs a member's script declaration with its host function. Count and Parent are given
// only a reader, and Items is declared the default indexed property.
constexpr MemberRow kItemMembers[] = {
    Ctor("constructor Create", ItemCreate),
    Method("procedure AddItem(Item: TscXMLItem)", ItemAddItem),
    Method("procedure Clear", ItemClear),
    Method("procedure InsertItem(Index: Integer; Item: TscXMLItem)", ItemInsertItem),
    Method("function Add: TscXMLItem", ItemAdd),
    Method("function Find(const Name: String): Integer", ItemFind),
    Method("function FindItem(const Name: String): TscXMLItem", ItemFindItem),
    Method("function Root: TscXMLItem", ItemRoot),
    Prop("Data", "Integer", ItemData, ItemSetData),
    Prop("Count", "Integer", ItemCount),
    DefaultIndexed("Items", "Integer", "TscXMLItem", ItemItems),
    Indexed("Prop", "String", "String", ItemPropGet, ItemPropSet),
    Prop("Name", "String", ItemName, ItemSetName),
    Prop("Parent", "TscXMLItem", ItemParent),
    Prop("Text", "String", ItemText, ItemSetText),
};

constexpr MemberRow kDocumentMembers[] = {
    Ctor("constructor Create", DocumentCreate),
    Method("procedure SaveToStream(Stream: TStream)", DocumentSaveToStream),
    Method("procedure LoadFromStream(Stream: TStream)", DocumentLoadFromStream),
    Method("procedure SaveToFile(const FileName: String)", DocumentSaveToFile),
    Method("procedure LoadFromFile(const FileName: String)", DocumentLoadFromFile),
    Prop("Root", "TscXMLItem", DocumentRoot),
};

// Both classes are registered with TObject as their script ancestor.
const ClassRow kClasses[] = {
    {&runtime::ClassInfoOf<TscXMLItem>, "TObject", kItemMembers},
    {&runtime::ClassInfoOf<TscXMLDocument>, "TObject", kDocumentMembers},
};

}  // namespace

std::span<const ClassRow> XmlClasses() {
    return kClasses;
}

}  // namespace script::classes
