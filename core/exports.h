#pragma once

// The project's exports: a site's keywords and a keyword's results as lines
// for the clipboard and as CSV files.
//
//   keyword line: name, position, last position - position, best, the
//                 date formatted with "c"; tab-separated for the
//                 clipboard, "; "-separated in CSV
//   keyword CSV:  byte-order mark FF FE, then the lines as UTF-16
//                 little-endian, each ended by CR LF
//   result CSV:   "row; URL" in the system code page, each ended by CR LF
//
// A CSV field that holds ";", a double quote or a line break is written in
// double quotes, its own doubled, so that it reads back whole.

#include <string>
#include <string_view>

namespace core {

class TKeyword;
class TKeywordList;
class TLinkList;

[[nodiscard]] std::string CsvField(std::string_view field);
[[nodiscard]] std::u16string CsvField(std::u16string_view field);
// The field in double quotes, its own doubled, whatever it holds.
[[nodiscard]] std::u16string QuotedCsvField(std::u16string_view field);

enum class TExportKind { Clipboard, Csv };
[[nodiscard]] std::u16string KeywordExportLine(const TKeyword& keyword, TExportKind kind);

// The keywords' lines joined by CR LF (none after the last).
[[nodiscard]] std::u16string KeywordClipboardText(const TKeywordList& keywords);
[[nodiscard]] std::string KeywordCsvBytes(const TKeywordList& keywords);
// The results' URLs, each followed by CR LF.
[[nodiscard]] std::string ResultClipboardText(const TLinkList& links);
[[nodiscard]] std::string ResultCsvBytes(const TLinkList& links);

}  // namespace core
