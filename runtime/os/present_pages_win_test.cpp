/*
 * Counts present pages with QueryWorkingSetEx, asking for one address per 4 KB page and reading
 * each page's Valid bit; a failed query gives 0.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <vector>

#include "runtime/os/present_pages_testing.h"

namespace runtime::os {

size_t PresentPages(char* block, size_t pages) {
    std::vector<PSAPI_WORKING_SET_EX_INFORMATION> info(pages);
    for (size_t i = 0; i < pages; ++i) info[i].VirtualAddress = block + i * 4096;
    // The size is given in bytes, one entry per page.
    if (!::QueryWorkingSetEx(::GetCurrentProcess(), info.data(),
                             DWORD(pages * sizeof(PSAPI_WORKING_SET_EX_INFORMATION))))
        return 0;
    size_t present = 0;
    for (const auto& page : info) present += page.VirtualAttributes.Valid ? 1 : 0;
    return present;
}

}  // namespace runtime::os
