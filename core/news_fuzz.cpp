// Fuzzes what the maker's server answers to the news and version checks:
// the input is both the head of the news answer (its date line) and the
// version file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/maker.h"
#include "core/news.h"
#include "tests/support/fuzz_end.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto line = core::NewsDateLine(text)) {
        // A whole line of the head, with its name.
        check(line->data() >= text.data() && line->data() + line->size() <= text.data() + size);
        check(line->find(':') != std::string_view::npos);
        check(line->find("\r\n") == std::string_view::npos);
    }

    const core::TVersionFile file = core::ReadVersionFile(text, core::kProgramVersion);
    check(!file.IsNewer || file.IsVersion);
    check(file.IsNewer == core::IsNewerVersion(file.FirstLine, core::kProgramVersion));
    check(file.IsNewer || file.Notes.empty());
    // No version is newer than itself.
    check(!core::IsNewerVersion(file.FirstLine, file.FirstLine));
    serplow::fuzz::ReachedEnd();
    return 0;
}
