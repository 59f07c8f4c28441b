#pragma once

// The small building blocks the viewer's parser and document share: the
// attributes of a tag, a link's URL and target, and a run of text that
// remembers where each character came from in the source.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace html {

// One attribute of a tag as the parser read it.
class TAttribute {
  public:
    TAttribute(uint8_t symbol, std::string text, int32_t intValue)
        : Symbol(symbol), IntValue(intValue), Text(std::move(text)) {}

    uint8_t Symbol;
    int32_t IntValue;
    std::string Text;
};

// The attributes of the tag being parsed, in source order.
class TAttributeList {
  public:
    void Add(std::unique_ptr<TAttribute> a) { items_.push_back(std::move(a)); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const TAttribute& operator[](int i) const { return *items_[static_cast<size_t>(i)]; }

    // The first attribute with that symbol, or null.
    const TAttribute* Find(uint8_t symbol) const;
    bool Find(uint8_t symbol, const TAttribute*& attribute) const {
        attribute = Find(symbol);
        return attribute != nullptr;
    }

  private:
    std::vector<std::unique_ptr<TAttribute>> items_;
};

// A link's URL and target frame.
class TUrlTarget {
  public:
    void Assign(std::string url, std::string target) {
        Url = std::move(url);
        Target = std::move(target);
    }
    void Clear() {
        Url.clear();
        Target.clear();
    }

    std::string Url;
    std::string Target;
};

// A run of text with the source position of each character. The position
// array grows geometrically, so a long run costs linear copying.
class TokenObj {
  public:
    TokenObj();

    void AddChar(char ch, int32_t position);
    void AddToken(const TokenObj& other);
    void Clear() { Text.clear(); }

    int Capacity() const { return static_cast<int>(positions_.size()); }
    int Length() const { return static_cast<int>(Text.size()); }
    // The source position of character i (0-based).
    int32_t Position(int i) const { return positions_[static_cast<size_t>(i)]; }
    const int32_t* Positions() const { return positions_.data(); }

    std::string Text;

  private:
    void Reserve(size_t needed);

    std::vector<int32_t> positions_;
};

}  // namespace html
