#pragma once

// What the programs that fail on purpose for the window tests share: the
// count of their starts and the failure itself.

#include <fstream>
#include <iterator>
#include <string>

#include "runtime/exceptions.h"

namespace crashreport::testing {

// The lines of the starts file so far (0 when there is none).
inline int startsSoFar(const std::string& file) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

__attribute__((noinline)) inline void FailInHandler() {
    throw runtime::EConvertError("The child failed on purpose");
}

}  // namespace crashreport::testing
