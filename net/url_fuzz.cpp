// The URL and text utilities on arbitrary text, with the properties that
// must hold whatever the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/base64.h"
#include "net/textutil.h"
#include "net/url.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    net::TURLParts parts;
    // Whatever the text, ParseURL must return a URI that starts with '/', and its defaults must
    // leave Host and Path non-empty.
    std::string uri = net::ParseURL(text, parts);
    if (uri.empty() || uri[0] != '/' || parts.Host.empty() || parts.Path.empty() ||
        parts.Path[0] != '/')
        std::abort();

    // Escaping with the special set and then decoding must give back the input byte for byte.
    if (net::DecodeURL(net::EncodeURLSpecialChars(text)) != text) std::abort();
    (void)net::DecodeEscapes(text, '=');
    // Base64 takes four characters for each started group of three bytes, so 4 bytes give
    // (4+2)/3*4 = 8.
    if (net::EncodeToBase64(text).size() != (size + 2) / 3 * 4) std::abort();

    (void)net::IsIPv4Address(text);
    (void)net::IsIPv6Address(text);
    (void)net::IPv4ToBytes(text);
    std::string terminator;
    int64_t at = net::FindLineEnd(text, terminator);
    // A line end that is found must not lie at 0 or beyond the text, and it must report a
    // terminator.
    if (at != -1 && (at < 1 || static_cast<size_t>(at) > size || terminator.empty())) std::abort();

    size_t half = size / 2;
    // open and close are short slices chosen by the input's length. For 10 bytes, half is 5, open
    // is text[0,1) and close is text[1,3). Both start at or before half, so substr stays in range.
    std::string open = text.substr(0, half % 4);
    std::string close = text.substr(half % 4, half % 3);
    std::string between = net::TextBetween(open, close, text.substr(half));
    if (between.size() > size) std::abort();

    std::string rest = text;
    // The cap of 64 cuts bounds the loop whatever CutTrimmedField leaves in rest.
    for (int i = 0; i < 64 && !rest.empty(); ++i) (void)net::CutTrimmedField(rest, ":");
    (void)net::ReplaceAll(text, open, close);
    serplow::fuzz::ReachedEnd();
    return 0;
}
