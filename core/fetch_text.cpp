#include "core/fetch_text.h"

#include <optional>

#include "runtime/strings.h"

namespace core {

namespace {

// The length of an escape ("%" and two hexadecimal digits).
constexpr size_t kEscapeLength = 3;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte an escape at `at` stands for; none when there is no escape.
std::optional<unsigned char> EscapedByte(std::string_view url, size_t at) {
    if (at + kEscapeLength > url.size() || url[at] != '%') return std::nullopt;
    const int high = HexDigit(url[at + 1]);
    const int low = HexDigit(url[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<unsigned char>(high * 16 + low);
}

// Printable characters that delimit nothing where a keyword goes (a
// query's value, a path's segment): shown as themselves.
bool PlainAscii(unsigned char c) {
    constexpr std::string_view kDelimiters = "%&=+#?/[]";
    return c >= 0x20 && c < 0x7F && kDelimiters.find(static_cast<char>(c)) == kDelimiters.npos;
}

// The number of bytes of the UTF-8 sequence `lead` begins; 0 for a byte
// that begins none.
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The system code page's form of the wide text, when it has every
// character of it (printable ones: no C1 control).
std::optional<std::string> InCodePage(std::u16string_view wide) {
    for (const char16_t c : wide)
        if (c < 0xA0 && c >= 0x80) return std::nullopt;
    std::string ansi = runtime::WideToAnsi(wide);
    if (runtime::AnsiToWide(ansi) != wide) return std::nullopt;
    return ansi;
}

// Appends what shows of a run of escapes that starts at `at`, `bytes`
// being the bytes they stand for.
void ShowEscapedRun(std::string_view url, size_t at, const std::string& bytes, std::string& out) {
    const auto original = [&](size_t first, size_t n) {
        return url.substr(at + first * kEscapeLength, n * kEscapeLength);
    };
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            if (PlainAscii(byte))
                out += static_cast<char>(byte);
            else
                out += original(i, 1);
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(byte);
        if (length > 0 && i + length <= bytes.size() &&
            runtime::IsValidUtf8(std::string_view(bytes).substr(i, length))) {
            const std::optional<std::string> shown =
                InCodePage(runtime::Utf8ToWide(std::string_view(bytes).substr(i, length)));
            out += shown ? std::string_view(*shown) : original(i, length);
            i += length;
            continue;
        }
        // No UTF-8: a byte of the code page.
        const std::optional<std::string> shown =
            InCodePage(runtime::AnsiToWide(std::string_view(bytes).substr(i, 1)));
        out += shown ? std::string_view(*shown) : original(i, 1);
        ++i;
    }
}

}  // namespace

std::string ShownURL(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size();) {
        if (!EscapedByte(url, i)) {
            out += url[i++];
            continue;
        }
        // A character's UTF-8 bytes are escaped one by one: the run is
        // decoded whole.
        std::string bytes;
        const size_t start = i;
        while (const std::optional<unsigned char> byte = EscapedByte(url, i)) {
            bytes += static_cast<char>(*byte);
            i += kEscapeLength;
        }
        ShowEscapedRun(url, start, bytes, out);
    }
    return out;
}

std::string AnswerStatusText(int code, std::string_view reason) {
    if (code == 0) return "the server's answer is not HTTP (it has no status line)";
    std::string text = "HTTP " + std::to_string(code);
    if (!reason.empty()) text += " " + std::string(reason);
    return text;
}

std::string FetchFailureText(std::string_view address, std::string_view proxy,
                             std::string_view reason) {
    std::string text = "Unable to download " + ShownURL(address);
    if (!proxy.empty()) text += " through the proxy " + std::string(proxy);
    return text + ": " + std::string(reason);
}

}  // namespace core
