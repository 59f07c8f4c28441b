#pragma once

// What the tree's stream readers and writers share: exact reads from a
// stream that may end early (a short stream is a read error, never a
// partial record), and the little-endian 32-bit fields of their records.

#include <cstdint>

#include "runtime/exceptions.h"
#include "runtime/messages.h"
#include "runtime/streams.h"

namespace controls::tree {

[[noreturn]] inline void ReadFailed() {
    throw runtime::EReadError(runtime::SReadError);
}

inline int64_t Remaining(runtime::TStream& s) {
    const int64_t left = s.Size() - s.Position();
    return left > 0 ? left : 0;
}

inline void ReadExact(runtime::TStream& s, void* buffer, int64_t count) {
    if (count < 0 || count > Remaining(s)) ReadFailed();
    s.ReadBuffer(buffer, count);
}

inline int32_t GetInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

inline void PutInt32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

inline int32_t ReadInt32(runtime::TStream& s) {
    uint8_t b[4];
    ReadExact(s, b, 4);
    return GetInt32(b);
}

inline void WriteInt32(runtime::TStream& s, int32_t v) {
    uint8_t b[4];
    PutInt32(b, v);
    s.WriteBuffer(b, 4);
}

}  // namespace controls::tree
