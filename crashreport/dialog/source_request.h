#pragma once

// The request a double click on a call-stack line sends to a development
// tool that listens: one message of 4112 bytes to a mailslot, naming the
// unit, class, procedure and line, and the debug data's compile date of the
// module the line's code belongs to.
//
//   offset  size  field
//   0       2048  unit name, zero-terminated 8-bit text, the rest zeros
//   2048    1024  class name, the same
//   3072    1024  procedure name, the same
//   4096    8     the module's compile date as its debug data holds it
//   4104    4     line number (int32, little-endian)
//   4108    4     offset after the line (int32), -1 for none

#include <array>
#include <cstdint>
#include <string_view>

namespace crashreport {

inline constexpr const char* SourceRequestMailslot = "\\\\.\\mailslot\\VuvuvuVoz";

inline constexpr size_t SourceUnitSize = 2048;
inline constexpr size_t SourceClassSize = 1024;
inline constexpr size_t SourceProcedureSize = 1024;
inline constexpr size_t SourceRequestSize =
    SourceUnitSize + SourceClassSize + SourceProcedureSize + 8 + 4 + 4;
static_assert(SourceRequestSize == 4112);

using TSourceRequest = std::array<uint8_t, SourceRequestSize>;

// A call-stack Line cell: "123" or "123[4]".
struct TLinePosition {
    int32_t Line = 0;
    // -1 when the cell names none.
    int32_t Offset = -1;
};
TLinePosition ParseLineText(std::string_view text);

// The message; a name longer than its field is cut to the field less one
// byte, so every name ends with a zero.
TSourceRequest BuildSourceRequest(std::string_view unit, std::string_view className,
                                  std::string_view procedure, double compileDate,
                                  TLinePosition position);

}  // namespace crashreport
