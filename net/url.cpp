/*
 * Splits a URL into its parts by slicing string_views, and converts bytes to and from a delimiter
 * plus two hex digits. ParseURL works left to right: it takes off the scheme, then the fragment,
 * then any user information before the host, and then separates host, port, path and query. The
 * encoders share EncodeEscapes and differ only in the 256-bit set of bytes they escape, each set
 * built once in a function-local static. Decoding keeps any delimiter it cannot read as an escape,
 * so DecodeURL(EncodeURLSpecialChars(s)) returns s for every s, because '%' itself is in the
 * special set.
 */
#include "net/url.h"

#include "runtime/strings.h"

namespace net {

namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, which
// DecodeEscapes takes as "not an escape".
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Starts with all 256 bytes set and clears the unreserved ones, so every other byte is escaped,
// every byte from 0x80 up included.
TCharSet MakeURLValueChars() {
    TCharSet set;
    set.set();
    for (unsigned c = 0; c < 256; ++c) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) set.reset(c);
    }
    return set;
}

TCharSet MakeURLSpecialChars() {
    TCharSet set;
    for (unsigned c = 0x00; c <= 0x20; ++c) set.set(c);
    for (unsigned char c : std::string_view("\"%<>[\\]^_`{|}~")) set.set(c);
    for (unsigned c = 0x7F; c <= 0xFF; ++c) set.set(c);
    return set;
}

}  // namespace

std::string ParseURL(std::string_view url, TURLParts& parts) {
    // Every field is reset first, so nothing from an earlier call on the same parts survives.
    parts = TURLParts{};
    parts.Protocol = "http";
    parts.Port = "80";

    std::string_view rest = url;
    if (size_t p = url.find("://"); p != std::string_view::npos) {
        parts.Protocol = std::string(url.substr(0, p));
        rest = url.substr(p + 3);
    }
    std::string protocol = runtime::UpperCase(parts.Protocol);
    if (protocol == "HTTPS") parts.Port = "443";
    if (protocol == "FTP") parts.Port = "21";

    // The fragment is cut off before the authority is looked for, so an '@' or ':' after '#' is
    // never taken as user information or port.
    rest = rest.substr(0, rest.find('#'));
    size_t authorityEnd = rest.find_first_of("/?");
    if (authorityEnd == std::string_view::npos) authorityEnd = rest.size();
    if (size_t at = rest.find('@'); at < authorityEnd) {
        std::string_view userPart = rest.substr(0, at);
        size_t colon = userPart.find(':');
        parts.User = std::string(userPart.substr(0, colon));
        if (colon != std::string_view::npos)
            parts.Password = std::string(userPart.substr(colon + 1));
        rest.remove_prefix(at + 1);
        authorityEnd -= at + 1;
    }

    std::string_view hostPart = rest.substr(0, authorityEnd);
    std::string_view pathPart = rest.substr(authorityEnd);
    // The leading slash is dropped here and put back when Path and the returned URI are built, so
    // a URL without a path still yields "/".
    if (!pathPart.empty() && pathPart.front() == '/') pathPart.remove_prefix(1);

    std::string_view portText;
    bool hasPort = false;
    // A bracketed IPv6 host may hold colons, so a port is taken only from a ':' right after ']'.
    // Without a ']', everything after '[' becomes the host.
    if (!hostPart.empty() && hostPart.front() == '[') {
        size_t close = hostPart.find(']');
        parts.Host =
            std::string(hostPart.substr(1, close == std::string_view::npos ? close : close - 1));
        if (close != std::string_view::npos && hostPart.substr(close + 1).starts_with(':')) {
            portText = hostPart.substr(close + 2);
            hasPort = true;
        }
    } else {
        size_t colon = hostPart.find(':');
        parts.Host = std::string(hostPart.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = hostPart.substr(colon + 1);
            hasPort = true;
        }
    }
    // An empty port, as in "h:/p", keeps the scheme's default instead of becoming an empty string.
    if (hasPort && !portText.empty()) parts.Port = std::string(portText);
    if (parts.Host.empty()) parts.Host = "localhost";

    size_t query = pathPart.find('?');
    parts.Path = "/" + std::string(pathPart.substr(0, query));
    if (query != std::string_view::npos) parts.Parameters = std::string(pathPart.substr(query + 1));
    return "/" + std::string(pathPart);
}

std::string DecodeEscapes(std::string_view s, char delimiter) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c != delimiter) {
            out.push_back(c);
            ++i;
            continue;
        }
        char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (i + 1 < s.size() && (next == '\r' || next == '\n')) {
            // Soft line break: the delimiter and one line end vanish.
            i += 2;
            // A second line-end byte is swallowed only when it differs from the first. So CR LF
            // and LF CR vanish as one break, while in "=\r\r" the second CR stays.
            if (i < s.size() && (s[i] == '\r' || s[i] == '\n') && s[i] != next) ++i;
            continue;
        }
        // Both digits must exist and be hex. In "%4" at the end, or in "%zz", the delimiter is
        // copied and the following characters are handled on later passes, so "%%41" gives "%A".
        if (i + 2 < s.size() && HexValue(next) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(next) * 16 + HexValue(s[i + 2])));
            i += 3;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string DecodeURL(std::string_view s) {
    return DecodeEscapes(s, '%');
}

// The hex digits are upper case, high nibble first, so byte 0xC3 becomes "%C3". The reserve is
// only a lower bound, because each escaped byte takes three characters.
std::string EncodeEscapes(std::string_view s, char delimiter, const TCharSet& escaped) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        auto byte = static_cast<unsigned char>(c);
        if (escaped.test(byte)) {
            out.push_back(delimiter);
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

const TCharSet& URLSpecialChars() {
    static const TCharSet set = MakeURLSpecialChars();
    return set;
}

std::string EncodeURLSpecialChars(std::string_view s) {
    return EncodeEscapes(s, '%', URLSpecialChars());
}

const TCharSet& URLValueChars() {
    static const TCharSet set = MakeURLValueChars();
    return set;
}

std::string EncodeURLValue(std::string_view s) {
    return EncodeEscapes(s, '%', URLValueChars());
}

}  // namespace net
