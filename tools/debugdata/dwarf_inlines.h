#pragma once

// The functions an optimised program has inlined, from its DWARF debugging
// entries (versions 4 and 5): for each address, the innermost function
// whose code lies there, as addr2line names it. Code not inlined has none:
// its function is the one its symbol names.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace debugdata {

// The sections the entries refer to (any may be empty).
struct DebugSections {
    std::string_view Info, Abbrev, Str, LineStr, Ranges, RngLists;
};

class InlinedFunctions {
  public:
    explicit InlinedFunctions(const DebugSections& sections);

    // The linked (mangled) name, or the plain name of a function without
    // one, of the innermost function inlined at `address`; null when none.
    [[nodiscard]] const std::string* NameAt(uint64_t address) const;

  private:
    friend class InfoReader;

    // Paints [begin, end) with the function `name` (an index into names_);
    // later paints cover earlier ones, so deeper inlines go last.
    void Paint(uint64_t begin, uint64_t end, int name);

    std::vector<std::string> names_;
    // Piecewise: from each key up to the next, the name's index (-1: none).
    std::map<uint64_t, int> pieces_;
};

}  // namespace debugdata
