/*
 * Turns keywords and result links into export text. Each keyword line holds five fields, joined by
 * a tab for the clipboard or by "; " for CSV. CSV fields are quoted only when they need it, and
 * clipboard fields are never quoted. The keyword CSV becomes UTF-16 bytes after a byte-order mark,
 * while the result exports stay narrow strings.
 */
#include "core/exports.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/keyword.h"
#include "core/link.h"
#include "runtime/datetime.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace core {

namespace {

// Doubles each double quote and wraps the whole field: a"b gives "a""b". Shared by the narrow and
// wide strings.
template <class String, class View>
String Quoted(View field) {
    using Char = typename View::value_type;
    String quoted(1, Char('"'));
    for (const Char c : field) {
        if (c == Char('"')) quoted += Char('"');
        quoted += c;
    }
    quoted += Char('"');
    return quoted;
}

template <class String, class View>
String QuotedField(View field) {
    using Char = typename View::value_type;
    // Quoting is needed only for ';', a double quote or a line break; e.g. abc stays abc.
    const bool quote = std::any_of(field.begin(), field.end(), [](Char c) {
        return c == Char(';') || c == Char('"') || c == Char('\r') || c == Char('\n');
    });
    return quote ? Quoted<String>(field) : String(field);
}

}  // namespace

std::u16string QuotedCsvField(std::u16string_view field) {
    return Quoted<std::u16string>(field);
}

std::string CsvField(std::string_view field) {
    return QuotedField<std::string>(field);
}

std::u16string CsvField(std::u16string_view field) {
    return QuotedField<std::u16string>(field);
}

std::u16string KeywordExportLine(const TKeyword& keyword, TExportKind kind) {
    const std::array<std::u16string, 5> fields = {
        keyword.Name,
        runtime::AnsiToWide(std::to_string(keyword.Position)),
        runtime::AnsiToWide(std::to_string(int64_t(keyword.LastPosition) - keyword.Position)),
        runtime::AnsiToWide(std::to_string(keyword.Best)),
        runtime::AnsiToWide(runtime::FormatDateTime("c", keyword.Date)),
    };
    std::u16string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kind == TExportKind::Clipboard ? u"\t" : u"; ";
        // Clipboard fields are written unquoted, so a tab inside a name goes out as is.
        line += kind == TExportKind::Clipboard ? fields[i] : CsvField(fields[i]);
    }
    return line;
}

std::u16string KeywordClipboardText(const TKeywordList& keywords) {
    std::u16string text;
    for (int i = 0; i < keywords.Count(); ++i) {
        // CR LF goes between lines only, whereas each CSV line ends with one.
        if (i > 0) text += u"\r\n";
        text += KeywordExportLine(*keywords.Items(i), TExportKind::Clipboard);
    }
    return text;
}

std::string KeywordCsvBytes(const TKeywordList& keywords) {
    std::u16string text;
    for (int i = 0; i < keywords.Count(); ++i)
        text += KeywordExportLine(*keywords.Items(i), TExportKind::Csv) + u"\r\n";
    // The mark's bytes come first, then the text as UTF-16 bytes.
    return std::string(runtime::TextMarkBytes(runtime::TTextMark::Utf16LE)) +
           runtime::Utf16Bytes(text);
}

std::string ResultClipboardText(const TLinkList& links) {
    std::string text;
    for (int i = 0; i < links.Count(); ++i) text.append(links.Links(i)->Name()).append("\r\n");
    return text;
}

std::string ResultCsvBytes(const TLinkList& links) {
    std::string text;
    for (int i = 0; i < links.Count(); ++i)
        text += std::to_string(i + 1) + "; " + CsvField(links.Links(i)->Name()) + "\r\n";
    return text;
}

}  // namespace core
