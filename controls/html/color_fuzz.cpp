// Page colours from arbitrary text: a colour read is always a plain RGB
// value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/html/symbols.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    html::TColor color = 0;
    if (!html::ColorFromString(text, color)) return 0;
    if ((color >> 24) != 0) __builtin_trap();
    serplow::fuzz::ReachedEnd();
    return 0;
}
