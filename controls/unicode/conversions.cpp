/*
 * Converts text between UTF-16 and UTF-8, UTF-7 or any other code page, picking the converter by
 * code page number, and decodes resource strings that may begin with a UTF-8 mark.
 */
#include "controls/unicode/conversions.h"

#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace controls::unicode {

std::string WideStringToUTF8(std::u16string_view text) {
    return runtime::WideToUtf8(text);
}

std::u16string UTF8ToWideString(std::string_view text) {
    // Invalid UTF-8 gives an empty string rather than partly decoded text.
    if (!runtime::IsValidUtf8(text)) return {};
    return runtime::Utf8ToWide(text);
}

std::u16string CodePageToWide(std::string_view text, unsigned codePage) {
    switch (codePage) {
        case kCodePageUTF7:
            return UTF7ToWideString(text);
        case kCodePageUTF8:
            return UTF8ToWideString(text);
        default:
            return runtime::CodePageToWide(text, codePage);
    }
}

std::string WideToCodePage(std::u16string_view text, unsigned codePage) {
    switch (codePage) {
        case kCodePageUTF7:
            return WideStringToUTF7(text);
        case kCodePageUTF8:
            return WideStringToUTF8(text);
        default:
            return runtime::WideToCodePage(text, codePage);
    }
}

std::u16string WideResString(std::string_view text) {
    // Text without the mark, or the mark alone, is read as 8-bit ANSI text. Text that has the mark
    // is decoded as UTF-8 after the mark's bytes are dropped.
    const std::string_view mark = runtime::TextMarkBytes(runtime::TTextMark::Utf8);
    // A mark with nothing behind it is no UTF-8 text.
    if (text.size() > mark.size() && runtime::DetectTextMark(text) == runtime::TTextMark::Utf8)
        return UTF8ToWideString(text.substr(mark.size()));
    return runtime::AnsiToWide(text);
}

}  // namespace controls::unicode
