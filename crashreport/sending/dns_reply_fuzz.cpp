// The MX reply parser on arbitrary bytes: it never reads outside the reply,
// never loops, and a host it finds is a DNS name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crashreport/sending/dns_reply.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const uint16_t id = size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : 0;
    std::string host;
    if (crashreport::ParseMXReply(reply, id, "example.test", host) ==
        crashreport::TMXAnswer::Found) {
        if (host.empty() || host.size() > 255) std::abort();
        serplow::fuzz::ReachedEnd();
    }
    return 0;
}
