/*
 * Maps Content-Encoding names to codings by a case-insensitive scan of a small table, where two
 * names share Gzip, and picks the inflater format each coding's body is read in.
 */
#include "net/content_coding.h"

#include <array>

#include "runtime/strings.h"

namespace net {

namespace {

struct TCodingName {
    std::string_view name;
    TContentCoding coding;
};
constexpr std::array<TCodingName, 4> kCodingNames{{
    {"identity", TContentCoding::Identity},
    {"gzip", TContentCoding::Gzip},
    {"x-gzip", TContentCoding::Gzip},
    {"deflate", TContentCoding::Deflate},
}};

}  // namespace

bool FindContentCoding(std::string_view name, TContentCoding& coding) {
    for (const TCodingName& entry : kCodingNames) {
        if (runtime::SameText(name, entry.name)) {
            coding = entry.coding;
            return true;
        }
    }
    return false;
}

// Only Gzip gets the gzip format; Deflate and Identity both fall to ZlibOrRaw, so the answer means
// something only for the two compressed codings.
codecs::TInflateFormat InflateFormatOf(TContentCoding coding) {
    return coding == TContentCoding::Gzip ? codecs::TInflateFormat::Gzip
                                          : codecs::TInflateFormat::ZlibOrRaw;
}

}  // namespace net
