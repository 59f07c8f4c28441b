#pragma once

// Upload URLs taken apart.

#include <string>
#include <string_view>

namespace crashreport {

// The parts of an upload URL, read as URLs are written:
// [scheme "://"] [user [":" password] "@"] host [":" port] ["/" document].
struct TURLParts {
    std::string Scheme;
    std::string User;
    std::string Password;
    std::string Host;
    // 0 when the URL names none.
    int Port = 0;
    // Without its leading and trailing "/".
    std::string Document;
};
// False when the port is not a number of 0-65535 or the host is empty.
[[nodiscard]] bool SplitURL(std::string_view url, TURLParts& parts);

}  // namespace crashreport
