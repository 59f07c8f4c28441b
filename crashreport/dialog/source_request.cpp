/*
 * Parses a call-stack Line cell and lays out the fixed 4112-byte source request. Names are copied
 * into zero-filled fields and cut one byte short. The compile date is copied as raw bytes, and the
 * two numbers are written byte by byte, low byte first.
 */
#include "crashreport/dialog/source_request.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/strings.h"

namespace crashreport {

namespace {

// The digits at the start of text, as a number that stops growing at the
// largest int32.
int32_t leadingNumber(std::string_view text, bool& any) {
    int64_t value = 0;
    any = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        any = true;
        // Capping at each step keeps value * 10 + 9 within int64, so "99999999999" ends at
        // INT32_MAX instead of overflowing.
        value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

void putName(TSourceRequest& message, size_t offset, size_t size, std::string_view name) {
    // At most size - 1 bytes go into an array that is already zero, so each field keeps a
    // terminating zero; an empty name leaves the field all zeros.
    std::memcpy(message.data() + offset, name.data(), std::min(name.size(), size - 1));
}

void putInt32(TSourceRequest& message, size_t offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Shifts rather than a memcpy, so the low byte comes first on any machine; -1 becomes FF FF FF
    // FF.
    for (size_t i = 0; i < 4; ++i) message[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TLinePosition ParseLineText(std::string_view text) {
    const std::string trimmed = runtime::Trim(text);
    TLinePosition p;
    bool any = false;
    p.Line = leadingNumber(trimmed, any);
    const size_t bracket = trimmed.find('[');
    if (bracket != std::string::npos) {
        // The offset is the number after the first '['. "12[x]" and "12[]" find no digit and keep
        // Offset at -1, while "5[0]" gives 0.
        const int32_t offset = leadingNumber(std::string_view(trimmed).substr(bracket + 1), any);
        if (any) p.Offset = offset;
    }
    return p;
}

TSourceRequest BuildSourceRequest(std::string_view unit, std::string_view className,
                                  std::string_view procedure, double compileDate,
                                  TLinePosition position) {
    // Value-initialised, so every byte is zero before any field is written.
    TSourceRequest message{};
    size_t at = 0;
    putName(message, at, SourceUnitSize, unit);
    at += SourceUnitSize;
    putName(message, at, SourceClassSize, className);
    at += SourceClassSize;
    putName(message, at, SourceProcedureSize, procedure);
    at += SourceProcedureSize;
    // The date's eight bytes as the machine holds them: little-endian.
    std::memcpy(message.data() + at, &compileDate, sizeof compileDate);
    at += sizeof compileDate;
    putInt32(message, at, position.Line);
    putInt32(message, at + 4, position.Offset);
    return message;
}

}  // namespace crashreport
