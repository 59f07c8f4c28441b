/*
 * Takes an upload URL apart by peeling pieces off the trimmed text in turn: the scheme, then user
 * info and port from the authority, leaving the rest as the document. A missing closing bracket, a
 * bad port or an empty host rejects it.
 */
#include "crashreport/sending/upload_url.h"

#include <algorithm>

namespace crashreport {

namespace {

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Strips every byte up to and including the space from both ends, control characters included.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

bool SplitURL(std::string_view url, TURLParts& parts) {
    parts = {};
    std::string rest = Trimmed(url);
    if (size_t scheme = rest.find("://"); scheme != std::string::npos) {
        const std::string_view name = std::string_view(rest).substr(0, scheme);
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return IsAsciiAlnum(c) || c == '+' || c == '-' || c == '.';
        });
        if (plain) {
            parts.Scheme = std::string(name);
            rest.erase(0, scheme + 3);
        }
    }
    // The authority ends at the first "/", "?" or "#".
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string authority = rest.substr(0, authorityEnd);
    std::string path = rest.substr(authorityEnd);
    // The last "@" splits, so "a@b:pw@host" gives user "a@b" and password "pw".
    if (size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        authority.erase(0, at + 1);
        const size_t colon = userInfo.find(':');
        parts.User = userInfo.substr(0, colon);
        if (colon != std::string::npos) parts.Password = userInfo.substr(colon + 1);
    }
    // A bracketed IPv6 address holds colons of its own.
    const size_t hostEnd = authority.starts_with('[') ? authority.find(']') : 0;
    if (hostEnd == std::string::npos) return false;
    if (size_t colon = authority.find(':', hostEnd); colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        authority.erase(colon);
        // More than five digits is rejected before the loop, so the sum stays within int; an empty
        // port after ":" leaves 0.
        if (digits.size() > 5) return false;
        int port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + (c - '0');
        }
        if (port > 65535) return false;
        parts.Port = port;
    }
    if (authority.empty()) return false;
    parts.Host = authority;
    while (path.starts_with('/')) path.erase(0, 1);
    while (path.ends_with('/')) path.pop_back();
    parts.Document = path;
    return true;
}

}  // namespace crashreport
