#pragma once

// The elements of the log's XML form: a name, attributes, children, written
// as indented text with a CR LF after every line. Every attribute value is
// escaped, so what is written is well-formed XML 1.0 whatever bytes the
// log holds.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/object.h"

namespace crashreport {

class TXMLItem;

// Owns its elements; frees them last to first.
class TXMLItems {
  public:
    TXMLItems() = default;
    TXMLItems(const TXMLItems&) = delete;
    TXMLItems& operator=(const TXMLItems&) = delete;
    ~TXMLItems();

    TXMLItem& Add(std::unique_ptr<TXMLItem> item);
    [[nodiscard]] size_t Count() const { return items_.size(); }
    [[nodiscard]] TXMLItem& operator[](size_t index) const { return *items_[index]; }

  private:
    std::vector<std::unique_ptr<TXMLItem>> items_;
};

class TXMLItem : public runtime::TObject {
  public:
    // An element without attributes, children or parent.
    explicit TXMLItem(std::string name);

    [[nodiscard]] const std::string& Name() const { return name_; }
    [[nodiscard]] TXMLItem* Parent() const { return parent_; }
    [[nodiscard]] const TXMLItems& Children() const { return children_; }

    // Appends ` name="value"`, the value escaped (EscapeXmlValue).
    void AddAttribute(std::string_view name, std::string_view value);
    // A new child, indented two blanks more than this element.
    TXMLItem& AddChild(std::string name);

    // `<Name attributes/>` without children; else the start tag, each
    // child's text and the end tag, each line ending with CR LF.
    [[nodiscard]] std::string GetText() const;
    // The same, every line indented by `extraIndent` more.
    void WriteText(std::string& out, std::string_view extraIndent) const;

  private:
    std::string name_;
    std::string attributes_;
    std::string indent_;
    TXMLItems children_;
    TXMLItem* parent_ = nullptr;
};

// An attribute value as XML 1.0 carries it. The bytes are text in the
// system code page: tab, CR and LF, the markup characters " & ' < > and
// character 127 become three-digit references ("&#060;"); the other control
// bytes, which XML cannot carry, become "?"; a byte above 127 becomes the
// reference of the character the code page makes of it ("&#8364;" for
// 0x80 in code page 1252).
std::string EscapeXmlValue(std::string_view value);

}  // namespace crashreport
