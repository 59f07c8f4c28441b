// The one upper-case table against the system's: every library upper-cases
// wide text through it, and on Windows it must agree with CharUpperBuffW.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "runtime/strings.h"

namespace runtime {
namespace {

TEST(WideCase, UpperCaseIsTheSystems) {
    std::u16string all(65536 - 0x800, u'\0');
    size_t n = 0;
    for (uint32_t c = 0; c < 65536; ++c)
        if (c < 0xD800 || c > 0xDFFF) all[n++] = static_cast<char16_t>(c);
    std::u16string system = all;
    CharUpperBuffW(reinterpret_cast<wchar_t*>(system.data()), static_cast<DWORD>(system.size()));
    const std::u16string ours = WideUpperCase(all);
    int differ = 0;
    for (size_t i = 0; i < all.size() && differ < 20; ++i)
        if (ours[i] != system[i]) {
            ++differ;
            ADD_FAILURE() << std::hex << int(all[i]) << " becomes " << int(ours[i])
                          << ", the system's " << int(system[i]);
        }
}

}  // namespace
}  // namespace runtime
