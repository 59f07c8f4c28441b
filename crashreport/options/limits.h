#pragma once

// Caps on what a module's library data can make the reporter allocate.
// Standard library only: the build-time tool that writes the data uses
// them too.

#include <cstddef>

namespace crashreport {

// The debug information a module's data may announce. serplow.exe's
// inflates to about 64 MiB; four times that leaves room for the program to
// grow, while a length beyond it is damage and is refused before anything
// is allocated for it.
inline constexpr size_t kMaxDebugInformationSize = size_t{256} << 20;

// What any other compressed part of library data may inflate to: the
// options (a few kilobytes) and, in data older than the split version,
// the options and the debug information in one stream.
inline constexpr size_t kMaxInflatedPart = size_t{512} << 20;

}  // namespace crashreport
