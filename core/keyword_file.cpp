/*
 * Reads keyword lists from a file's bytes and writes them back out. ReadKeywordLines finds a
 * byte-order mark and strips it. It decodes the text as UTF-16, or line by line as UTF-8 or the
 * code page, splits it with ForEachLine, and passes each line to KeywordOfLine. KeywordOfLine
 * tries QuotedColumn first; otherwise it cuts the line at the first separator and trims blanks.
 * KeywordFileBytes quotes exactly the keywords NeedsQuotes flags, so an export read back through
 * the same path gives the same list. ExportFileName only decides the name the export is written
 * under.
 */
#include "core/keyword_file.h"

#include <algorithm>
#include <optional>

#include "core/exports.h"
#include "core/text_helpers.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace core {

namespace {

// What ends a line's first column.
constexpr std::u16string_view kSeparators = u",;\t";
constexpr char16_t kQuote = u'"';

// Tab counts as a blank, so KeywordOfLine trims it off a plain column; SkipSpaces also checks
// IsSeparator so that a tab there is kept as a column end. A stray U+FEFF inside the text is
// trimmed like a space.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
           c == 0x00A0 || c == 0x3000 || c == 0xFEFF;
}

bool IsSeparator(char16_t c) {
    return kSeparators.find(c) != std::u16string_view::npos;
}

// Blanks that stand before a separator, a tab not among them.
std::u16string_view SkipSpaces(std::u16string_view text) {
    // Lets a quoted column follow leading blanks: for "  \"x\"" the quote is found after the two
    // spaces.
    while (!text.empty() && IsBlank(text.front()) && !IsSeparator(text.front()))
        text.remove_prefix(1);
    return text;
}

// The quoted first column that `line` starts with, its doubled quotes as
// one; none unless the closing quote ends the line or its column.
std::optional<std::u16string> QuotedColumn(std::u16string_view line) {
    if (line.empty() || line.front() != kQuote) return std::nullopt;
    std::u16string value;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] != kQuote) {
            value += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == kQuote) {
            value += kQuote;
            ++i;
        } else {
            // The first lone quote closes the column, and only blanks may stand before the line's
            // end or a separator: "\"best\" shoes" leaves "shoes", so there is no quoted column
            // and the whole line is read as plain text.
            const std::u16string_view rest = SkipSpaces(line.substr(i + 1));
            if (rest.empty() || IsSeparator(rest.front())) return value;
            return std::nullopt;
        }
    }
    // No closing quote: "\"open, not closed" gives none, so the line is read as plain and cut at
    // the comma, keeping "\"open".
    return std::nullopt;
}

// The keyword a decoded line holds; empty for none.
std::u16string KeywordOfLine(std::u16string_view line) {
    // Blanks inside the quotes are kept, because the quoted value is returned before any trimming.
    if (std::optional<std::u16string> quoted = QuotedColumn(SkipSpaces(line))) return *quoted;
    // With no separator, find_first_of gives npos and min keeps the whole line.
    line = line.substr(0, std::min(line.size(), line.find_first_of(kSeparators)));
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::u16string(line);
}

// Whether a plain line would not give `keyword` back.
bool NeedsQuotes(std::u16string_view keyword) {
    // A keyword starting with a quote must be quoted, or "\"a\", b" would read back as a quoted
    // "a". An empty keyword is never quoted and is written as an empty line, which reading skips.
    return !keyword.empty() &&
           (keyword.front() == kQuote || IsBlank(keyword.front()) || IsBlank(keyword.back()) ||
            std::any_of(keyword.begin(), keyword.end(), IsSeparator));
}

// Calls `each` with every line of `text` (CR LF, LF and CR all end one).
template <class Char, class Each>
void ForEachLine(std::basic_string_view<Char> text, Each each) {
    // CR LF counts as one break, and a lone CR or LF ends a line on its own. A break at the very
    // end adds no empty last line, because the loop stops at the text's size. Empty lines in
    // between are passed on as empty views.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != Char('\r') && text[end] != Char('\n')) ++end;
        each(text.substr(start, end - start));
        if (end < text.size() && text[end] == Char('\r') && end + 1 < text.size() &&
            text[end + 1] == Char('\n'))
            ++end;
        start = end + 1;
    }
}

}  // namespace

std::vector<std::u16string> ReadKeywordLines(std::string_view bytes) {
    std::vector<std::u16string> keywords;
    auto take = [&](std::u16string_view line) {
        std::u16string keyword = KeywordOfLine(line);
        if (!keyword.empty()) keywords.push_back(std::move(keyword));
    };
    // The mark's bytes are removed before decoding, so the mark never reaches the first keyword.
    const runtime::TTextMark mark = runtime::DetectTextMark(bytes);
    bytes.remove_prefix(runtime::TextMarkBytes(mark).size());
    switch (mark) {
        case runtime::TTextMark::Utf16LE:
        case runtime::TTextMark::Utf16BE: {
            const std::u16string text =
                runtime::Utf16FromBytes(bytes, mark == runtime::TTextMark::Utf16BE);
            ForEachLine(std::u16string_view(text), take);
            break;
        }
        case runtime::TTextMark::Utf8:
        case runtime::TTextMark::None:
            // Each line is decoded on its own, so a line that is not valid UTF-8 falls back to the
            // code page without changing how the other lines are read.
            ForEachLine(bytes, [&](std::string_view line) { take(DecodeUtf8OrAnsi(line)); });
            break;
    }
    return keywords;
}

// Every keyword ends with CR LF, and no mark is written: {"x, y"} gives "\"x, y\"\r\n".
std::string KeywordFileBytes(const std::vector<std::u16string>& keywords) {
    std::string bytes;
    for (const std::u16string& keyword : keywords)
        bytes +=
            runtime::WideToUtf8(NeedsQuotes(keyword) ? QuotedCsvField(keyword) : keyword) + "\r\n";
    return bytes;
}

// The dot must come after the last "\\", "/" or ":", so "C:\\out.d\\list" has no extension and
// becomes "C:\\out.d\\list.txt".
std::u16string ExportFileName(const std::u16string& chosen) {
    const size_t nameStart = chosen.find_last_of(u"\\/:");
    const size_t dot = chosen.rfind(u'.');
    const bool hasDot =
        dot != std::u16string::npos && (nameStart == std::u16string::npos || dot > nameStart);
    if (!hasDot) return chosen + u".txt";
    // "list." has no extension either.
    return dot + 1 == chosen.size() ? chosen + u"txt" : chosen;
}

}  // namespace core
