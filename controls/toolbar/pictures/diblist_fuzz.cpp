// Feeds arbitrary bytes to the "PngDIB" reader: the first byte picks a list
// of 16 x 16 or 32 x 32 images, the rest is the strip. Whatever is read must
// fit the list, and what the list holds must come back the same through
// writing and reading again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/toolbar/pictures/diblist.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t side = (data[0] & 1) ? 32 : 16;
    runtime::TStringStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    toolbar::TDIBList32 list(side, 0, side);
    try {
        const int32_t added = toolbar::ReadPngStrip(stream, list);
        if (added != list.Count() || list.Count() > list.Capacity()) __builtin_trap();
        if (list.Count() > 0 &&
            int64_t(list.Strip().Height()) < int64_t(list.Count()) * list.Height())
            __builtin_trap();
    } catch (const runtime::Exception&) {
        return 0;
    }
    runtime::TMemoryStream saved;
    toolbar::WritePngStrip(saved, list);
    saved.Seek(0, runtime::soFromBeginning);
    toolbar::TDIBList32 back(side, 0, side);
    toolbar::ReadPngStrip(saved, back);
    if (!back.SameContent(list)) __builtin_trap();
    serplow::fuzz::ReachedEnd();
    return 0;
}
