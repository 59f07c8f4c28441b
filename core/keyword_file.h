#pragma once

// Keyword list files as the project-properties dialog imports and exports
// them: one keyword a line. An import takes UTF-8, UTF-16 (either byte
// order, told by the byte-order mark) and the system code page; an export
// writes UTF-8 lines ended by CR LF, without a byte-order mark.
//
// A line may be a row of a list with columns (the keyword CSV export, a
// spreadsheet's): its first column, up to the first ",", ";" or tab, is the
// keyword. A first column in double quotes is taken whole, its doubled
// quotes as one; that is how an export writes a keyword that a plain line
// would not give back (one holding a separator, starting with a quote, or
// starting or ending with a blank), so that an export imports as the same
// list. A dot separates nothing: "amazon.com reviews" is one keyword.

#include <string>
#include <string_view>
#include <vector>

namespace core {

// The keywords of a file's bytes, in file order: each line's first column,
// without the blanks around it unless it is quoted; lines left empty give
// none. Lines of a file without a byte-order mark are read as
// UTF-8 when they are valid UTF-8, else in the system code page.
// Duplicates are kept: the list they go into decides.
std::vector<std::u16string> ReadKeywordLines(std::string_view bytes);

// The bytes of an exported list.
std::string KeywordFileBytes(const std::vector<std::u16string>& keywords);

// The name an export writes: ".txt" added when the file name has no
// extension.
std::u16string ExportFileName(const std::u16string& chosen);

}  // namespace core
