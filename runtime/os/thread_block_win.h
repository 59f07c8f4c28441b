#pragma once

#include <windows.h>

namespace runtime::os {

// The calling thread's information block (stack base and limit). Read from
// the block's own address at gs:0x30 rather than through NtCurrentTeb,
// whose inlined segment read GCC 12 takes for an access outside an empty
// array in optimised builds (-Warray-bounds).
inline const NT_TIB* CurrentThreadBlock() {
    const NT_TIB* self;
    __asm__("movq %%gs:0x30, %0" : "=r"(self));
    return self;
}

}  // namespace runtime::os
