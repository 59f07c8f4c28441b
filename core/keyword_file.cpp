#include "core/keyword_file.h"

#include <algorithm>

#include "core/text_helpers.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace core {

namespace {

// What a line ends before, and the line itself.
constexpr std::u16string_view kCutters = u".,;\t";

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
           c == 0x00A0 || c == 0x3000 || c == 0xFEFF;
}

// The keyword a decoded line holds; empty for none.
std::u16string KeywordOfLine(std::u16string_view line) {
    line = line.substr(0, std::min(line.size(), line.find_first_of(kCutters)));
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::u16string(line);
}

// Calls `each` with every line of `text` (CR LF, LF and CR all end one).
template <class Char, class Each>
void ForEachLine(std::basic_string_view<Char> text, Each each) {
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
            ForEachLine(bytes, [&](std::string_view line) { take(DecodeUtf8OrAnsi(line)); });
            break;
    }
    return keywords;
}

std::string KeywordFileBytes(const std::vector<std::u16string>& keywords) {
    std::string bytes;
    for (const std::u16string& keyword : keywords) bytes += runtime::WideToUtf8(keyword) + "\r\n";
    return bytes;
}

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
