/*
 * Keeps the text after the last slash or backslash, or the whole path.
 */
#include "unit_name.h"

namespace debugdata {

std::string UnitNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace debugdata
