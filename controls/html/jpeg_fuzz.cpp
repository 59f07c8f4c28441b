// Decodes arbitrary bytes as JPEG data: any failure must come back as an
// exception (the loader's null), never end the process.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "controls/html/jpeg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Keep each run small: a header may ask for the whole budget.
    (void)html::LoadJpeg(bytes, uint64_t{1} << 20);
    return 0;
}
