#pragma once

// For tests of memory residency: how many of the `pages` pages of 4 KB from
// `block` are in memory right now, as the system reports it.

#include <cstddef>

namespace runtime::os {

size_t PresentPages(char* block, size_t pages);

}  // namespace runtime::os
