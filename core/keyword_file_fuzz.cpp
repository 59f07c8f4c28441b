// Fuzzes the keyword-file reader, byte-order marks included: any bytes give
// keywords that are not empty and hold no line break, no more of them than
// the file has lines, and an export of those keywords reads back as the
// same list (as far as UTF-8 carries them: a lone surrogate of a UTF-16
// file becomes U+FFFD).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/keyword_file.h"
#include "runtime/strings.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (const char c : bytes)
        if (c == '\n' || c == '\r') ++lines;
    const auto keywords = core::ReadKeywordLines(bytes);
    if (keywords.size() > lines) std::abort();
    for (const std::u16string& keyword : keywords) {
        if (keyword.empty()) std::abort();
        if (keyword.find_first_of(u"\r\n") != std::u16string::npos) std::abort();
    }
    std::vector<std::u16string> carried;
    for (const std::u16string& keyword : keywords)
        carried.push_back(runtime::Utf8ToWide(runtime::WideToUtf8(keyword)));
    if (core::ReadKeywordLines(core::KeywordFileBytes(keywords)) != carried) std::abort();
    serplow::fuzz::ReachedEnd();
    return 0;
}
