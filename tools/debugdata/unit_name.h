#pragma once

// The name a report gives the unit of a source file.

#include <string>
#include <string_view>

namespace debugdata {

// The file's own name, without the folders the line tables put before it
// (the build machine's, or those of the source tree), in either separator.
std::string UnitNameOf(std::string_view path);

}  // namespace debugdata
