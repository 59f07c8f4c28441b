#pragma once

// Caps on what a picture can make the XC picture code allocate.

#include <cstdint>

namespace xc {

// Entries of an LZW string table (12-bit codes) and the longest string the
// decoder may unwind.
inline constexpr int kLzwTableSize = 4096;

}  // namespace xc
