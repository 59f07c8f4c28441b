// Feeds arbitrary bytes to the GIF container as a whole file, then decodes
// every frame it found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/xc/gif_image.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    xc::TGifContainer image;
    try {
        runtime::TStringStream in(bytes);
        image.DecodeStream(int64_t(bytes.size()), in, false);
    } catch (const runtime::Exception&) {
        return 0;
    }
    for (const auto& frame : image.Frames()) {
        try {
            (void)frame->DecodedBitmap();
        } catch (const runtime::Exception&) {
        }
    }
    serplow::fuzz::ReachedEnd();
    return 0;
}
