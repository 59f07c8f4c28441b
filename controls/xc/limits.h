#pragma once

// Caps on what a picture can make the XC picture code allocate.

#include <cstdint>

namespace xc {

// A GIF whose length comes in front of it (clipboard and form data) is read
// in pieces, the first of this many bytes, each further one as large as
// what came before: however large the claim, the memory taken stays within
// twice what the stream really holds.
inline constexpr int64_t kGifFirstReadPiece = 64 * 1024;

}  // namespace xc
