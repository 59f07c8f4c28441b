// Fuzzes the keyword-file reader, byte-order marks included: any bytes give
// keywords that are not empty, hold no line break or cutting character and
// no blanks at their ends, and no more of them than the file has lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/keyword_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (const char c : bytes)
        if (c == '\n' || c == '\r') ++lines;
    const auto keywords = core::ReadKeywordLines(bytes);
    if (keywords.size() > lines) std::abort();
    for (const std::u16string& keyword : keywords) {
        if (keyword.empty()) std::abort();
        if (keyword.find_first_of(u"\r\n.,;\t") != std::u16string::npos) std::abort();
        if (keyword.front() == u' ' || keyword.back() == u' ') std::abort();
    }
    return 0;
}
