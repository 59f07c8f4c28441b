/*
 * Holds the intermediate form as flat arrays: each element has a name number, a layout and slices
 * (offset and length) into one shared character buffer, with a parallel array of parent indices.
 * Elements are appended in document order by Append, AppendTree or Splice, and LinkChildren then
 * builds each element's run of child indices, which ToXml and Subtree walk, so it must run after
 * the appends and before children are read. Raw elements, copied from a small-XML tree, keep their
 * whole attribute text and are answered by scanning it. Kept text that would pass UINT32_MAX
 * characters raises the script-too-long error, because slices hold 32-bit offsets.
 */
#include "script/intermediate_form.h"

#include <cstring>
#include <utility>

#include "runtime/strings.h"
#include "script/errors.h"
#include "script/xml_reader.h"

namespace script {

namespace {

// The raw (escaped) value of an attribute in an attribute text of
// name="value" pairs separated by blanks, the name compared without regard
// to case; empty when absent.
std::string_view RawAttribute(std::string_view text, std::string_view name) {
    // For `text="a" pos="1:2"` and name "pos": the first pair ends at the quote at 7, the scan
    // resumes at 9, finds '=' at 12 and the closing quote at 17, and returns the three characters
    // "1:2".
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const size_t equals = text.find('=', at);
        // A pair without '=', or whose '=' is last or not followed by a quote, ends the scan with
        // an empty answer.
        if (equals == std::string_view::npos || equals + 1 >= text.size() ||
            text[equals + 1] != '"')
            return {};
        size_t close = text.find('"', equals + 2);
        // An unclosed quote makes the rest of the text the value.
        if (close == std::string_view::npos) close = text.size();
        const std::string_view key = text.substr(at, equals - at);
        // The exact comparison comes first; the case-blind one is tried only for keys of the same
        // length.
        if (key == name || (key.size() == name.size() && runtime::SameText(key, name)))
            return text.substr(equals + 2, close - equals - 2);
        at = close + 1;
    }
    return {};
}

}  // namespace

void AppendXmlAttribute(std::string& out, std::string_view name, std::string_view escapedValue) {
    out += name;
    out += "=\"";
    out += escapedValue;
    out += '"';
}

void ThrowScriptTooLong() {
    throw EScriptError(std::string(MessageText(Msg::ScriptTooLong)));
}

IlText IntermediateForm::Keep(std::string_view text) {
    // Checked before appending, so the buffer never grows past what a 32-bit slice can address.
    if (chars_.size() + text.size() > UINT32_MAX) ThrowScriptTooLong();
    const IlText kept{static_cast<uint32_t>(chars_.size()), static_cast<uint32_t>(text.size())};
    chars_ += text;
    return kept;
}

IlText IntermediateForm::KeepEscaped(std::string_view text) {
    const size_t at = chars_.size();
    // The slice covers the escaped bytes, so its length can exceed the input's; the size is
    // checked only after escaping.
    AppendXmlEscaped(chars_, text);
    if (chars_.size() > UINT32_MAX) ThrowScriptTooLong();
    return {static_cast<uint32_t>(at), static_cast<uint32_t>(chars_.size() - at)};
}

// Elements come in the order of the text: many begin where one of the two
// before them did or ended (an element's own value is kept at the end of
// its token, the next one's start after it), which shares its text, and
// most on the line written last, whose number is written once.
IlText IntermediateForm::KeepLineColumn(SourcePoint point) {
    // A slot whose text is empty is one not filled yet and is never reused.
    for (const KeptPoint& kept : keptPoints_)
        if (kept.point.line == point.line && kept.point.column == point.column &&
            kept.text.size != 0)
            return kept.text;
    // Negative parts cannot go through the unsigned digit path; they are kept by AppendLineColumn
    // and are not cached.
    if (point.line < 0 || point.column < 0) return KeepPosition(point);
    char* const lineEnd = lineText_ + sizeof lineText_;
    // The line's digits sit at the end of lineText_ and are redone only when the line changes.
    if (point.line != digitsLine_ || lineDigits_ == 0) {
        lineDigits_ = static_cast<size_t>(
            lineEnd - PrependDigits(lineEnd, static_cast<unsigned>(point.line)));
        digitsLine_ = point.line;
    }
    char text[32];
    char* const end = text + sizeof text;
    char* first = PrependDigits(end, static_cast<unsigned>(point.column));
    *--first = ':';
    first -= lineDigits_;
    std::memcpy(first, lineEnd - lineDigits_, lineDigits_);
    const size_t at = chars_.size();
    chars_.append(first, end);
    if (chars_.size() > UINT32_MAX) ThrowScriptTooLong();
    // The newest point goes to slot 0 and the previous one to slot 1, so lookups see the last two
    // kept.
    keptPoints_[1] = keptPoints_[0];
    keptPoints_[0] = {point,
                      {static_cast<uint32_t>(at), static_cast<uint32_t>(chars_.size() - at)}};
    return keptPoints_[0].text;
}

IlText IntermediateForm::KeepPosition(SourcePoint point) {
    const size_t at = chars_.size();
    AppendLineColumn(chars_, point);
    if (chars_.size() > UINT32_MAX) ThrowScriptTooLong();
    return {static_cast<uint32_t>(at), static_cast<uint32_t>(chars_.size() - at)};
}

uint32_t IntermediateForm::NameNumber(std::string_view name) {
    // A new name gets the next number and its text is kept once; a repeated name returns the
    // number it already has.
    const auto [at, added] =
        nameNumbers_.try_emplace(std::string(name), static_cast<uint32_t>(names_.size()));
    if (added) {
        names_.push_back(Keep(name));
        nameData_.push_back(0);
    }
    return at->second;
}

int IntermediateForm::Append(int parent, uint32_t name) {
    // Only the name and parent are set; the layout and slices keep their defaults, and the child
    // links stay stale until LinkChildren runs.
    IlElement& element = elements_.emplace_back();
    element.Name = name;
    parents_.push_back(parent);
    return Count() - 1;
}

std::string_view IntermediateForm::Text(const IlElement& element) const {
    if (element.Layout == IlLayout::TextPos) return View(element.Value);
    return element.Layout == IlLayout::Raw ? RawAttribute(View(element.Value), "text")
                                           : std::string_view();
}

std::string_view IntermediateForm::Pos(const IlElement& element) const {
    return element.Layout == IlLayout::Raw ? RawAttribute(View(element.Value), "pos")
                                           : View(element.Pos);
}

std::string_view IntermediateForm::Pos1(const IlElement& element) const {
    return element.Layout == IlLayout::Raw ? RawAttribute(View(element.Value), "pos1")
                                           : View(element.Pos1);
}

std::string_view IntermediateForm::Unit(const IlElement& element) const {
    if (element.Layout == IlLayout::Unit) return View(element.Value);
    return element.Layout == IlLayout::Raw ? RawAttribute(View(element.Value), "unit")
                                           : std::string_view();
}

std::string_view IntermediateForm::Attribute(const IlElement& element,
                                             std::string_view name) const {
    // Raw elements answer any attribute name; the others answer only the four fixed names,
    // compared without regard to case.
    if (element.Layout == IlLayout::Raw) return RawAttribute(View(element.Value), name);
    if (runtime::SameText(name, "text")) return Text(element);
    if (runtime::SameText(name, "pos")) return Pos(element);
    if (runtime::SameText(name, "pos1")) return Pos1(element);
    return runtime::SameText(name, "unit") ? Unit(element) : std::string_view();
}

// Trees are walked with explicit stacks, so their depth never turns into
// depth of recursion.
std::unique_ptr<IntermediateForm> IntermediateForm::FromXml(const TscXMLItem& root) {
    auto form = std::make_unique<IntermediateForm>();
    form->AppendTree(-1, root);
    form->LinkChildren();
    return form;
}

void IntermediateForm::AppendTree(int parent, const TscXMLItem& tree) {
    std::vector<std::pair<const TscXMLItem*, int>> pending{{&tree, parent}};
    while (!pending.empty()) {
        const auto [item, under] = pending.back();
        pending.pop_back();
        const int index = Append(under, item->Name);
        IlElement& element = elements_[static_cast<size_t>(index)];
        element.Layout = IlLayout::Raw;
        element.Value = Keep(item->Text);
        // Children are pushed last-first so they are popped first-first, giving the document order
        // LinkChildren and Subtree rely on.
        for (int i = item->Count(); i-- > 0;) pending.emplace_back(&item->Items(i), index);
    }
}

void IntermediateForm::Splice(const IntermediateForm& other, int parent) {
    if (chars_.size() + other.chars_.size() > UINT32_MAX) ThrowScriptTooLong();
    // The other form's whole buffer is appended, so each of its slices moves by the old buffer
    // length.
    const auto shift = static_cast<uint32_t>(chars_.size());
    const int offset = Count();
    chars_ += other.chars_;
    std::vector<uint32_t> names;
    // Name numbers are remapped through this form's table, since the two forms number names
    // independently.
    for (IlText name : other.names_) names.push_back(NameNumber(other.View(name)));
    for (size_t i = 0; i < other.elements_.size(); ++i) {
        IlElement element = other.elements_[i];
        for (IlText* text : {&element.Value, &element.Pos, &element.Pos1}) text->at += shift;
        element.Name = names[element.Name];
        elements_.push_back(element);
        // The other form's root is taken to be its element 0 and goes under `parent`; the others'
        // parents shift by the old element count. Child links are not rebuilt here.
        parents_.push_back(i == 0 ? parent : other.parents_[i] + offset);
    }
}

// Elements are appended in document order, so listing each under its
// parent in index order keeps every element's children in order.
void IntermediateForm::LinkChildren() {
    // Three passes: count each element's children, turn the counts into start offsets, then fill
    // children_ using ChildCount as a cursor that ends at the full count again. For parents -1, 0,
    // 0, 1 the starts are 0, 2, 3, 3 and children_ is 1, 2, 3.
    for (IlElement& element : elements_) element.ChildCount = 0;
    for (int parent : parents_)
        if (parent >= 0) ++elements_[static_cast<size_t>(parent)].ChildCount;
    int first = 0;
    for (IlElement& element : elements_) {
        element.FirstChild = first;
        first += element.ChildCount;
        element.ChildCount = 0;
    }
    children_.assign(static_cast<size_t>(first), 0);
    for (size_t i = 0; i < parents_.size(); ++i) {
        if (parents_[i] < 0) continue;
        IlElement& parent = elements_[static_cast<size_t>(parents_[i])];
        children_[static_cast<size_t>(parent.FirstChild + parent.ChildCount++)] =
            static_cast<int>(i);
    }
}

void IntermediateForm::ToXml(int index, TscXMLItem& item) const {
    std::vector<std::pair<int, TscXMLItem*>> pending{{index, &item}};
    while (!pending.empty()) {
        const auto [at, to] = pending.back();
        pending.pop_back();
        const IlElement& element = Element(at);
        to->Name.assign(Name(element));
        std::string& text = to->Text;
        text.clear();
        switch (element.Layout) {
            case IlLayout::None:
                break;
            case IlLayout::TextPos:
                // The 15 spare characters cover the two attribute names, their quotes, the '='
                // signs and the blank between them.
                text.reserve(element.Value.size + element.Pos.size + 15);
                AppendXmlAttribute(text, "text", View(element.Value));
                text += ' ';
                AppendXmlAttribute(text, "pos", View(element.Pos));
                break;
            case IlLayout::Pos:
                text.reserve(element.Pos.size + element.Pos1.size + 15);
                AppendXmlAttribute(text, "pos", View(element.Pos));
                if (element.Pos1.size > 0) {
                    text += ' ';
                    AppendXmlAttribute(text, "pos1", View(element.Pos1));
                }
                break;
            case IlLayout::Unit:
                AppendXmlAttribute(text, "unit", View(element.Value));
                break;
            case IlLayout::Raw:
                text.assign(View(element.Value));
                break;
        }
        to->Reserve(element.ChildCount);
        // Each child item is added to the tree when it is pushed, so the tree keeps document order
        // even though the stack fills the items last-first.
        for (int k = 0; k < element.ChildCount; ++k)
            pending.emplace_back(Child(element, k), &to->Add());
    }
}

// A subtree's elements follow its root in document order, up to its last
// descendant: the end of the chain of last children.
std::unique_ptr<IntermediateForm> IntermediateForm::Subtree(int index) const {
    // The last descendant is reached by following last children down to a leaf.
    int last = index;
    while (Element(last).ChildCount > 0) last = Child(Element(last), Element(last).ChildCount - 1);
    auto form = std::make_unique<IntermediateForm>();
    form->elements_.reserve(static_cast<size_t>(last - index + 1));
    form->parents_.reserve(static_cast<size_t>(last - index + 1));
    for (int i = index; i <= last; ++i) {
        const IlElement& from = Element(i);
        IlElement& to = form->elements_.emplace_back();
        to.Name = form->NameNumber(Name(from));
        to.Layout = from.Layout;
        // Texts are kept anew, so the subtree's buffer holds only its own texts and its name
        // numbers start from zero.
        to.Value = form->Keep(View(from.Value));
        to.Pos = form->Keep(View(from.Pos));
        to.Pos1 = form->Keep(View(from.Pos1));
        // Parent indices are rebased to the subtree's root, which gets -1.
        form->parents_.push_back(i == index ? -1 : parents_[static_cast<size_t>(i)] - index);
    }
    form->LinkChildren();
    return form;
}

}  // namespace script
