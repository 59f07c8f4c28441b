/*
 * Keeps a tree of XML elements in which each element owns its children through unique pointers and
 * records its parent, and stores its attributes as raw text that Prop and SetProp search and
 * rewrite in place. Moving an element between parents goes through Detach and Adopt, so the owning
 * pointer and the parent link change together. Clear and DeepCopy walk the tree with explicit work
 * lists, so a deep tree never turns into deep recursion. Attribute values are written with
 * newline, carriage return, quote, angle brackets and ampersand as decimal character codes, and
 * XmlUnescape reads those codes and &quot; back. TscXMLDocument holds one root element, empties it
 * before each load and hands reading and writing to the reader and writer classes.
 */
#include "script/xml_tree.h"

#include <array>
#include <utility>

#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/list.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "script/errors.h"
#include "script/xml_reader.h"
#include "script/xml_writer.h"

namespace script {

namespace {

// The one named entity XmlUnescape decodes besides numeric codes; AppendXmlEscaped never writes it
// and writes a quote as &#34; instead.
constexpr std::string_view kQuotEntity = "&quot;";

// The characters written as "&#n;", by code: the test runs on every
// character of every value the compiler writes.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    // Value-initialised, so every byte not in the list below stays false.
    std::array<bool, 256> table{};
    for (char c : {'\n', '\r', '"', '<', '>', '&'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool NeedsEscape(char c) {
    return kNeedsEscape[static_cast<unsigned char>(c)];
}

// Whether `text` holds `name="` at `at`, the name compared without regard
// to case, with a blank or the start of the text before it.
bool AttributeAt(std::string_view text, size_t at, std::string_view name) {
    // The blank-or-start rule keeps a search for one name from matching the tail of a longer name,
    // e.g. "id" inside ' uid="'.
    if (at > 0 && text[at - 1] != ' ') return false;
    // Needs room for the name plus the '=' and '"' after it, e.g. name "id" at 5 needs a text of
    // at least 9 characters.
    if (at + name.size() + 2 > text.size()) return false;
    return runtime::SameText(text.substr(at, name.size()), name) && text[at + name.size()] == '=' &&
           text[at + name.size() + 1] == '"';
}

// Tries each position from the left and returns the first match, so of two attributes with one
// name only the first is found; npos when there is none.
size_t FindAttribute(std::string_view text, std::string_view name) {
    for (size_t at = 0; at + name.size() + 2 <= text.size(); ++at)
        if (AttributeAt(text, at, name)) return at;
    return std::string_view::npos;
}

// Raises the runtime list-index error with the offending index formatted into its message.
[[noreturn]] void ThrowIndexError(int index) {
    throw runtime::EListError(runtime::Format(runtime::SListIndexError, {index}));
}

// A deep copy of `source` made with an explicit stack, so the depth of a
// tree never turns into depth of recursion.
std::unique_ptr<TscXMLItem> DeepCopy(const TscXMLItem& source) {
    auto copy = std::make_unique<TscXMLItem>();
    // Each pair is a source element and the copy it fills; a copy's children are created in source
    // order before they are queued, so the order holds even though the stack pops them in reverse.
    std::vector<std::pair<const TscXMLItem*, TscXMLItem*>> pending{{&source, copy.get()}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        to->Name = from->Name;
        to->Text = from->Text;
        to->Data = from->Data;
        for (int i = 0; i < from->Count(); ++i) pending.emplace_back(&from->Items(i), &to->Add());
    }
    return copy;
}

}  // namespace

std::string XmlEscape(std::string_view value) {
    std::string out;
    AppendXmlEscaped(out, value);
    return out;
}

// Copies each run of plain characters with one append and replaces each listed character with its
// decimal code, e.g. a<b becomes a&#60;b.
void AppendXmlEscaped(std::string& out, std::string_view value) {
    size_t from = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (!NeedsEscape(value[i])) continue;
        out.append(value.data() + from, i - from);
        out += "&#";
        // The code is taken from the unsigned byte, so it stays within 0..255.
        out += std::to_string(static_cast<unsigned char>(value[i]));
        out.push_back(';');
        from = i + 1;
    }
    out.append(value.data() + from, value.size() - from);
}

std::string XmlUnescape(std::string_view value) {
    // Text without an ampersand has nothing to decode and is returned as it is.
    if (value.find('&') == std::string_view::npos) return std::string(value);
    std::string out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        // An "&#" with no ';' anywhere after it is not decoded, and its '&' is copied by the push
        // at the bottom of the loop.
        if (value.substr(i, 2) == "&#") {
            const size_t semicolon = value.find(';', i + 2);
            if (semicolon != std::string_view::npos) {
                // Only the low byte of the number is kept, e.g. &#321; gives byte 65, an 'A'.
                const int code = runtime::StrToInt(value.substr(i + 2, semicolon - i - 2));
                out.push_back(static_cast<char>(code & 0xFF));
                i = semicolon + 1;
                continue;
            }
        } else if (value.substr(i, kQuotEntity.size()) == kQuotEntity) {
            out.push_back('"');
            i += kQuotEntity.size();
            continue;
        }
        out.push_back(value[i++]);
    }
    return out;
}

// ---- TscXMLItem -------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TscXMLItem, runtime::TObject)
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TscXMLDocument, runtime::TObject)
RUNTIME_END_CLASS

TscXMLItem::~TscXMLItem() {
    // The subtree is freed first, iteratively, while this element still sits in its parent's list.
    Clear();
    if (parent_) {
        // The parent's owning pointer is released, not reset: this object
        // is already being destroyed.
        parent_->Detach(*this).release();
    }
}

TscXMLItem& TscXMLItem::Root() {
    TscXMLItem* item = this;
    while (item->parent_) item = item->parent_;
    return *item;
}

TscXMLItem& TscXMLItem::Items(int index) const {
    // A negative or too large index raises the list-index error before the vector is read.
    if (index < 0 || index >= Count()) ThrowIndexError(index);
    return *children_[static_cast<size_t>(index)];
}

// Frees the subtree without recursing: each element's children are taken
// over by the work list and the element detached before it is deleted, so
// no destructor finds children or a parent of its own.
void TscXMLItem::Clear() {
    std::vector<TscXMLItem*> doomed;
    doomed.reserve(children_.size());
    // Release rather than move: the vector then owns nothing, so clearing it frees nothing, and
    // each element is freed once, by the delete below.
    for (auto& child : children_) doomed.push_back(child.release());
    children_.clear();
    while (!doomed.empty()) {
        TscXMLItem* item = doomed.back();
        doomed.pop_back();
        for (auto& child : item->children_) doomed.push_back(child.release());
        item->children_.clear();
        item->parent_ = nullptr;
        delete item;
    }
}

TscXMLItem& TscXMLItem::Add() {
    // Adopt appends, so the new child is the last entry.
    Adopt(std::make_unique<TscXMLItem>());
    return *children_.back();
}

void TscXMLItem::CheckNotSelfOrAncestor(const TscXMLItem& item) const {
    // Walks from this element up to the root; adopting an element on that path would make it its
    // own ancestor.
    for (const TscXMLItem* p = this; p; p = p->parent_)
        if (p == &item)
            throw runtime::EInvalidOperation(std::string(MessageText(Msg::ElementInOwnSubtree)));
}

std::unique_ptr<TscXMLItem> TscXMLItem::Detach(TscXMLItem& child) {
    // Searches from the back; when child is not one of this element's children it returns null and
    // changes nothing.
    for (size_t i = children_.size(); i-- > 0;) {
        if (children_[i].get() == &child) {
            std::unique_ptr<TscXMLItem> owned = std::move(children_[i]);
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            // The returned pointer is now the element's only owner, and the element has no parent.
            owned->parent_ = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void TscXMLItem::Adopt(std::unique_ptr<TscXMLItem> item) {
    // Expects a non-null item with no parent; each caller in this file makes sure of both.
    item->parent_ = this;
    children_.push_back(std::move(item));
}

void TscXMLItem::AddItem(std::unique_ptr<TscXMLItem> item) {
    // A null pointer is ignored.
    if (!item) return;
    if (item->parent_) {
        // Someone else owns it already; never free it from here.
        item.release();
        throw runtime::EInvalidOperation(std::string(MessageText(Msg::ElementNotOwnedByTree)));
    }
    // An element added to itself is refused the same way, released first so the exception does not
    // free it.
    if (item.get() == this) {
        item.release();
        throw runtime::EInvalidOperation(std::string(MessageText(Msg::ElementInOwnSubtree)));
    }
    CheckNotSelfOrAncestor(*item);
    Adopt(std::move(item));
}

void TscXMLItem::AddItem(TscXMLItem& item) {
    // Only an element that already has a parent can come through this overload; a parentless one
    // must be handed over as an owning pointer.
    if (!item.parent_)
        throw runtime::EInvalidOperation(std::string(MessageText(Msg::ElementNotOwnedByTree)));
    CheckNotSelfOrAncestor(item);
    // Detach passes ownership from the old parent, so the element moves without being copied or
    // freed; moving it within this same parent puts it last.
    Adopt(item.parent_->Detach(item));
}

void TscXMLItem::Move(int from, int to) {
    // Only the target index is checked; from must already be a valid index.
    if (to < 0 || to >= Count()) ThrowIndexError(to);
    // The element is removed before it is inserted, so to is its place in the final list, e.g.
    // Move(0, 2) on [a, b, c] gives [b, c, a].
    std::unique_ptr<TscXMLItem> item = std::move(children_[static_cast<size_t>(from)]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + to, std::move(item));
}

void TscXMLItem::InsertItem(int index, std::unique_ptr<TscXMLItem> item) {
    if (!item) return;
    // Appends first, so every check of AddItem applies; if index is out of range, Move raises
    // after the element has been added as the last child.
    AddItem(std::move(item));
    Move(Count() - 1, index);
}

void TscXMLItem::InsertItem(int index, TscXMLItem& item) {
    AddItem(item);
    Move(Count() - 1, index);
}

// The first child whose name matches without regard to case, or -1.
int TscXMLItem::Find(std::string_view name) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (runtime::SameText(children_[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

// Never fails for lack of a match: when no child has the name, an empty child with that name is
// added and returned.
TscXMLItem& TscXMLItem::FindItem(std::string_view name) {
    const int index = Find(name);
    if (index >= 0) return *children_[static_cast<size_t>(index)];
    TscXMLItem& item = Add();
    item.Name = name;
    return item;
}

std::string TscXMLItem::Prop(std::string_view name) const {
    // e.g. Text a="1" b="x&#38;y" with name b: at is 6, begin is 9, end is the quote after y, and
    // the value is x&y.
    const size_t at = FindAttribute(Text, name);
    if (at == std::string_view::npos) return {};
    const size_t begin = at + name.size() + 2;
    // With no closing quote, the npos length takes the rest of the text as the value.
    const size_t end = Text.find('"', begin);
    return XmlUnescape(
        std::string_view(Text).substr(begin, end == std::string::npos ? end : end - begin));
}

void TscXMLItem::SetProp(std::string_view name, std::string_view value) {
    // An existing attribute is cut out with both quotes and the new one inserted where it stood;
    // otherwise the new one goes at the end.
    size_t at = FindAttribute(Text, name);
    if (at != std::string::npos) {
        const size_t close = Text.find('"', at + name.size() + 2);
        Text.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
    } else {
        at = Text.size();
    }
    std::string attribute;
    // A blank goes before the name unless the text is empty at that point or already has one
    // there, so AttributeAt can find the attribute again.
    if (at > 0 && Text[at - 1] != ' ') attribute.push_back(' ');
    attribute += name;
    attribute += "=\"";
    // Escaping turns any quote in the value into a code, so the value cannot end the attribute
    // early.
    attribute += XmlEscape(value);
    attribute.push_back('"');
    Text.insert(at, attribute);
}

void TscXMLItem::CopyTree(const TscXMLItem* source) {
    if (!source) {
        Clear();
        return;
    }
    // Copied before anything is freed: the source may lie inside this
    // element's own subtree.
    std::unique_ptr<TscXMLItem> copy = DeepCopy(*source);
    Clear();
    Name = std::move(copy->Name);
    Text = std::move(copy->Text);
    Data = copy->Data;
    // The copy's children are taken whole and pointed at this element; clearing the moved-from
    // vector leaves the copy with no children, so destroying it frees nothing more.
    children_ = std::move(copy->children_);
    copy->children_.clear();
    for (auto& child : children_) child->parent_ = this;
}

// ---- TscXMLDocument ---------------------------------------------------------

TscXMLDocument::TscXMLDocument() : root_(std::make_unique<TscXMLItem>()) {}

void TscXMLDocument::LoadFromString(std::string_view text) {
    // The reader fills the same root element that was just emptied, so the root object itself is
    // kept across loads.
    root_->Clear();
    TscXMLReader(text).ReadDocument(*root_);
}

std::string TscXMLDocument::SaveToString() const {
    std::string out;
    TscXMLWriter(out).WriteDocument(*root_);
    return out;
}

void TscXMLDocument::LoadFromStream(runtime::TStream& stream) {
    root_->Clear();
    TscXMLReader(stream).ReadDocument(*root_);
}

void TscXMLDocument::SaveToStream(runtime::TStream& stream) const {
    TscXMLWriter writer(stream);
    writer.WriteDocument(*root_);
}

void TscXMLDocument::LoadFromFile(const std::string& fileName) {
    // Opened for reading, with writers shut out while it loads.
    runtime::TFileStream stream(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TscXMLDocument::SaveToFile(const std::string& fileName) const {
    runtime::TFileStream stream(fileName, runtime::fmCreate);
    SaveToStream(stream);
}

}  // namespace script
