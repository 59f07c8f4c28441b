// Local paths from arbitrary text: decoding never reads past the text and
// never makes it longer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/html/urlpath.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (html::UrlToLocalPath(text).size() > text.size()) __builtin_trap();
    (void)html::UrlToServerPath(text, "C:\\root");
    serplow::fuzz::ReachedEnd();
    return 0;
}
