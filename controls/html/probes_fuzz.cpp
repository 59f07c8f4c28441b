// Runs both transparency probes over arbitrary bytes from an arbitrary
// position, which each must restore.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/html/image_probes.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runtime::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
    const int64_t at = size > 0 ? data[0] % (int64_t(size) + 1) : 0;
    stream.SetPosition(at);
    uint32_t color = 0;
    (void)html::GifTransparentColorOfStream(stream, color);
    if (stream.Position() != at) abort();
    (void)html::PngTransparentColorOfStream(stream, color);
    if (stream.Position() != at) abort();
    serplow::fuzz::ReachedEnd();
    return 0;
}
