/*
 * Builds XML text from a tree of elements. Each TXMLItem holds its name, its attribute text
 * (escaped when added), its indent and its children. The children are owned through TXMLItems, and
 * AddChild gives each one two more spaces of indent than its parent. GetText writes the tree
 * recursively, one element per CRLF-ended line, with childless elements self-closed.
 * EscapeXmlValue turns text in the ANSI code page into ASCII with numeric character references.
 */
#include "crashreport/report/xmlitem.h"

#include <cstdio>

#include "crashreport/options/texthelpers.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr std::string_view childIndent = "  ";
// Written in place of characters that a reference cannot carry here.
constexpr char unwritable = '?';

// At least three decimal digits: tab → "&#009;", '<' → "&#060;", U+1F600 → "&#128512;".
void appendReference(std::string& out, uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "&#%03u;", static_cast<unsigned>(code));
    out += text;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// Items are destroyed from the last added back to the first.
TXMLItems::~TXMLItems() {
    while (!items_.empty()) items_.pop_back();
}

// The returned reference stays valid when the vector grows, since only the owning pointers move.
TXMLItem& TXMLItems::Add(std::unique_ptr<TXMLItem> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

TXMLItem::TXMLItem(std::string name) : name_(std::move(name)) {}

void TXMLItem::AddAttribute(std::string_view name, std::string_view value) {
    attributes_ += ' ';
    attributes_ += name;
    attributes_ += "=\"";
    attributes_ += EscapeXmlValue(value);
    attributes_ += '"';
}

TXMLItem& TXMLItem::AddChild(std::string name) {
    TXMLItem& child = children_.Add(std::make_unique<TXMLItem>(std::move(name)));
    child.parent_ = this;
    // Each level adds two spaces to its parent's indent.
    child.indent_ = indent_ + std::string(childIndent);
    return child;
}

std::string TXMLItem::GetText() const {
    std::string out;
    WriteText(out, {});
    return out;
}

// `extraIndent` goes before every line of this element and its children, ahead of each one's own
// indent.
void TXMLItem::WriteText(std::string& out, std::string_view extraIndent) const {
    out += extraIndent;
    out += indent_;
    out += '<';
    out += name_;
    out += attributes_;
    // An element without children is written as "<name .../>" on one line.
    if (children_.Count() == 0) {
        out += "/>";
        out += CrLf;
        return;
    }
    out += '>';
    out += CrLf;
    for (size_t i = 0; i < children_.Count(); ++i) children_[i].WriteText(out, extraIndent);
    out += extraIndent;
    out += indent_;
    out += "</";
    out += name_;
    out += '>';
    out += CrLf;
}

std::string EscapeXmlValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    bool plain = true;
    // The value is plain only if every byte is below 0x80.
    for (const char c : value) plain = plain && static_cast<unsigned char>(c) < 0x80;
    // Plain ASCII needs no code page; the rest is read through it.
    const std::u16string wide =
        plain ? std::u16string(value.begin(), value.end()) : runtime::AnsiToWide(value);
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        // Whitespace controls, quotes, markup characters and DEL become references, so the text is
        // safe inside attributes.
        if (c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '&' || c == '\'' || c == '<' ||
            c == '>' || c == 0x7F) {
            appendReference(out, c);
        } else if (c < 0x20) {
            out += unwritable;
        } else if (c < 0x7F) {
            out += static_cast<char>(c);
        } else if (isHighSurrogate(c) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1])) {
            // A high surrogate followed by a low one is joined: D83D DE00 → 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600.
            appendReference(out, 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += unwritable;
        } else {
            // Any other non-ASCII character becomes a reference to its code.
            appendReference(out, c);
        }
    }
    return out;
}

}  // namespace crashreport
