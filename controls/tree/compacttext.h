#pragma once

// TGtCompactText: a UTF-16 text kept inside its owner up to InlineUnits
// units, else in a block of exactly its length. Every row of a tree keeps
// its texts this way: a block a text is a block of heap and its overhead in
// every row of a large tree, and a std::u16string holds no more than seven
// units inside its 32 bytes. Moving one moves its bytes; it is never copied.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace controls::tree {

template <uint32_t InlineUnits>
class TGtCompactText {
    static_assert(sizeof(char16_t*) <= sizeof(char16_t) * InlineUnits,
                  "a long text's address is kept where a short text's units are");

  public:
    TGtCompactText() = default;
    ~TGtCompactText() {
        if (OnHeap()) delete[] Heap();
    }
    TGtCompactText(const TGtCompactText&) = delete;
    TGtCompactText& operator=(const TGtCompactText&) = delete;
    TGtCompactText(TGtCompactText&& other) noexcept { Take(other); }
    TGtCompactText& operator=(TGtCompactText&& other) noexcept {
        if (this != &other) {
            if (OnHeap()) delete[] Heap();
            Take(other);
        }
        return *this;
    }
    explicit TGtCompactText(std::u16string_view text) { *this = text; }
    // `text` may be this text's own.
    TGtCompactText& operator=(std::u16string_view text) {
        if (text.size() > UINT32_MAX) throw std::length_error("A text is too long to keep");
        const auto length = static_cast<uint32_t>(text.size());
        // The old block goes last: `text` may lie in it.
        char16_t* const old = OnHeap() ? Heap() : nullptr;
        if (length > InlineUnits) {
            char16_t* block = new char16_t[length];
            std::copy_n(text.data(), length, block);
            SetHeap(block);
        } else {
            std::char_traits<char16_t>::move(units_, text.data(), length);
        }
        length_ = length;
        delete[] old;
        return *this;
    }

    std::u16string_view View() const { return {OnHeap() ? Heap() : units_, length_}; }
    operator std::u16string_view() const { return View(); }
    uint32_t Size() const { return length_; }

  private:
    bool OnHeap() const { return length_ > InlineUnits; }
    // A longer text's block, its address kept in the units' room: the text
    // then needs no more than its length's alignment.
    char16_t* Heap() const {
        char16_t* block;
        std::memcpy(&block, units_, sizeof block);
        return block;
    }
    void SetHeap(char16_t* block) { std::memcpy(units_, &block, sizeof block); }
    // This text, holding nothing, takes over the other's; the other is left
    // empty.
    void Take(TGtCompactText& other) {
        std::memcpy(units_, other.units_, sizeof units_);
        length_ = other.length_;
        other.length_ = 0;
    }

    char16_t units_[InlineUnits] = {};
    uint32_t length_ = 0;
};

}  // namespace controls::tree
