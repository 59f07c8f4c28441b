/*
 * Looks up attributes by linear search, so the first one with a given symbol wins. Keeps a
 * TokenObj's position array at least as long as its text, starting at 300 slots.
 */
#include "controls/html/attributes.h"

#include <algorithm>

namespace html {

namespace {

constexpr size_t kInitialTokenCapacity = 300;

}  // namespace

const TAttribute* TAttributeList::Find(uint8_t symbol) const {
    for (const auto& a : items_)
        if (a->Symbol == symbol) return a.get();
    return nullptr;
}

TokenObj::TokenObj() : positions_(kInitialTokenCapacity) {}

void TokenObj::Reserve(size_t needed) {
    if (needed <= positions_.size()) return;
    // The array grows by at least half each time: 300 slots become 450 when the 301st character
    // arrives.
    positions_.resize(std::max(needed, positions_.size() + positions_.size() / 2));
}

void TokenObj::AddChar(char ch, int32_t position) {
    Text.push_back(ch);
    Reserve(Text.size());
    positions_[Text.size() - 1] = position;
}

void TokenObj::AddToken(const TokenObj& other) {
    const size_t old = Text.size();
    Text += other.Text;
    Reserve(Text.size());
    // Only the other token's used positions are copied, placed from this token's old end.
    std::copy(other.positions_.begin(),
              other.positions_.begin() + static_cast<ptrdiff_t>(other.Text.size()),
              positions_.begin() + static_cast<ptrdiff_t>(old));
}

}  // namespace html
