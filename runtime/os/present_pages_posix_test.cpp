/*
 * Counts resident pages with mincore, whose low bit per page marks presence; any mincore failure,
 * such as an unaligned block, gives 0.
 */
#include <sys/mman.h>

#include <vector>

#include "runtime/os/present_pages_testing.h"

namespace runtime::os {

size_t PresentPages(char* block, size_t pages) {
    std::vector<unsigned char> resident(pages);
    if (::mincore(block, pages * 4096, resident.data()) != 0) return 0;
    size_t present = 0;
    for (unsigned char page : resident) present += page & 1;
    return present;
}

}  // namespace runtime::os
