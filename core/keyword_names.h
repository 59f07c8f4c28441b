#pragma once

// Keyword names without regard to letter case: one rule for the Keywords
// dialog, which keeps no two rows of one name, and for taking the dialog's
// list into a site's keywords.

#include <string>
#include <string_view>
#include <vector>

namespace core {

class TSite;

// The name as the rule compares it: upper-cased by the runtime's wide
// upper-case table.
[[nodiscard]] std::u16string KeywordKey(std::u16string_view name);
[[nodiscard]] bool SameKeyword(std::u16string_view a, std::u16string_view b);

// Makes a site's keywords those of the Keywords dialog's list: a keyword
// stays when a row names it (a row that differs from it only in letter case
// renames it), the others go; a row that names no keyword, in any letter
// case, adds one at the end. Keywords stay unique without regard to case,
// and kept keywords keep their history. CurrentKeyword becomes none.
void ApplyKeywordNames(TSite& site, const std::vector<std::u16string>& names);

}  // namespace core
