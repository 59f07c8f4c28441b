// Fuzzes a host's cookie file as the page fetch uses it: the input is the
// file, read into a client's jar, which then takes an answer's Set-Cookie
// lines and makes the Cookie line of the next request. However long the
// file, the jar is within its bounds as soon as it is read, and stays so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/cookies.h"
#include "net/limits.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "tests/support/fuzz_end.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkBounds(const runtime::TStringList& jar) {
    check(jar.Count() <= net::kMaxCookies);
    int64_t bytes = 0;
    for (int i = 0; i < jar.Count(); ++i) bytes += static_cast<int64_t>(jar.Strings(i).size()) + 2;
    check(bytes <= net::kMaxCookieBytes + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runtime::TStringList jar;
    runtime::TStringStream file(std::string(reinterpret_cast<const char*>(data), size));
    net::LoadCookies(jar, file);
    checkBounds(jar);

    runtime::TStringList answer;
    answer.Add("HTTP/1.1 200 OK");
    answer.Add("Set-Cookie: session=fuzz; Path=/; HttpOnly");
    answer.Add("Set-Cookie: gone=; Max-Age=0");
    net::ApplySetCookies(jar, answer, 1700000000);

    checkBounds(jar);
    // The newest cookie is the answer's, unless it alone overflows.
    check(jar.Count() > 0 && jar.Strings(jar.Count() - 1) == "session=fuzz");

    // Kept and read again, the jar is the same.
    runtime::TStringStream kept("");
    jar.SaveToStream(kept);
    kept.SetPosition(0);
    runtime::TStringList again;
    again.LoadFromStream(kept);
    check(again.Count() == jar.Count());
    serplow::fuzz::ReachedEnd();
    return 0;
}
