// Decodes arbitrary bytes as JPEG data: any failure must come back as an
// exception (the loader's null), never end the process.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "controls/html/jpeg_picture.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Keep each run small: a header may ask for the whole budget.
    if (html::LoadJpeg(bytes, uint64_t{1} << 20)) serplow::fuzz::ReachedEnd();
    return 0;
}
