// SplitURL on arbitrary text: a URL it takes has a host and a port in range,
// and no part holds the separators that bound it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crashreport/sending/upload_url.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    crashreport::TURLParts parts;
    if (!crashreport::SplitURL(url, parts)) return 0;
    if (parts.Host.empty() || parts.Port < 0 || parts.Port > 65535) std::abort();
    if (parts.Host.find_first_of("/@") != std::string::npos) std::abort();
    if (parts.Document.starts_with('/') || parts.Document.ends_with('/')) std::abort();
    serplow::fuzz::ReachedEnd();
    return 0;
}
