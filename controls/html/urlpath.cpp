/*
 * Turns file URLs into local or server paths. Percent escapes are decoded first; only when a "/"
 * remains is the file prefix cut and separators rewritten. UrlToServerPath builds on
 * UrlToLocalPath, and the local helpers serve only these two.
 */
#include "controls/html/urlpath.h"

#include "runtime/strings.h"

namespace html {

namespace {

bool IsBlank(char c) {
    // Every control character and the space count as blanks; the unsigned cast keeps bytes 128 and
    // up as text.
    return static_cast<unsigned char>(c) <= 32;
}

// Decodes the escapes from the first "%" on, once each: a decoded "%" is
// never read again (the text "%2541" stays "%41").
std::string DecodePercentEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        // A "%" first in the text, or one without two hexadecimal digits
        // after it, ends the decoding: the rest stays as written.
        const int hi = i > 0 && i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
        // lo is read only when hi was, and hi was read only when i + 2 lies inside the text.
        const int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
        if (lo < 0) {
            out.append(s.substr(i));
            break;
        }
        // "%41" gives 4 * 16 + 1 = 65, the letter "A".
        const char decoded = static_cast<char>(hi * 16 + lo);
        // Byte 0 drops everything after it, so the output is never longer than the input.
        if (decoded == '\0') break;
        out.push_back(decoded);
        // Decoding resumes after the escape, so a decoded "%" is copied and never re-read.
        i += 3;
    }
    return out;
}

size_t FindNoCase(const std::string& s, std::string_view what) {
    const std::string upper = runtime::UpperCase(s);
    return upper.find(runtime::UpperCase(what));
}

}  // namespace

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string UrlToLocalPath(std::string_view url) {
    std::string s = DecodePercentEscapes(url);
    // A bare name such as "x%20y.htm" comes back as "x y.htm", with any "|" kept.
    if (s.find('/') == std::string::npos) return s;
    size_t at = FindNoCase(s, "file:///");
    if (at != std::string::npos) {
        s.erase(at, 8);
    } else if ((at = FindNoCase(s, "file://")) != std::string::npos) {
        s.erase(at, 7);
    }
    for (char& c : s) {
        if (c == '|')
            c = ':';
        else if (c == '/')
            c = '\\';
    }
    return s;
}

std::string UrlToServerPath(std::string_view url, std::string_view root) {
    std::string s = UrlToLocalPath(url);
    // "/docs/a.htm" with root "C:\root" gives "C:\root\docs\a.htm".
    if (!s.empty() && s[0] == '\\') s.insert(0, root);
    return s;
}

void WriteLineToStream(std::string& stream, const char* buffer, size_t count) {
    stream.append(buffer, count);
    stream += "\r\n";
}

}  // namespace html
