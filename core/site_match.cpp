#include "core/site_match.h"

#include <algorithm>

namespace core {

namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kWww = "www.";

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Folded(x) == Folded(y);
           });
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

// A URL's parts that the match compares.
struct TPlace {
    std::string_view Host;
    std::string_view Port;
    // Something follows the host: a "/", "?" or "#".
    bool HasPath = false;
    // What follows the host, without its leading "/" ("shop.com?q" and
    // "shop.com/?q" have the same path).
    std::string_view Path;
};

TPlace PlaceOf(std::string_view url) {
    const size_t scheme = url.find(kSchemeEnd);
    if (scheme != std::string_view::npos &&
        url.substr(0, scheme).find('/') == std::string_view::npos)
        url.remove_prefix(scheme + kSchemeEnd.size());
    else if (url.substr(0, 2) == "//")
        url.remove_prefix(2);
    TPlace place;
    const size_t end = std::min(url.find_first_of("/?#"), url.size());
    std::string_view authority = url.substr(0, end);
    place.HasPath = end < url.size();
    place.Path = url.substr(end);
    if (!place.Path.empty() && place.Path.front() == '/') place.Path.remove_prefix(1);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // A port follows the last ":" that no bracketed IPv6 address holds.
    const size_t colon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        place.Port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    place.Host = authority;
    return place;
}

}  // namespace

bool IsPageOfSite(std::string_view resultURL, std::string_view siteURL) {
    TPlace site = PlaceOf(siteURL);
    if (StartsWith(site.Host, kWww)) site.Host.remove_prefix(kWww.size());
    if (site.Host.empty()) return false;
    const TPlace result = PlaceOf(resultURL);
    const std::string_view host = result.Host;
    const bool sameHost =
        SameText(host, site.Host) ||
        (host.size() > site.Host.size() && host[host.size() - site.Host.size() - 1] == '.' &&
         SameText(host.substr(host.size() - site.Host.size()), site.Host));
    if (!sameHost) return false;
    if (!site.Port.empty() && site.Port != result.Port) return false;
    return !site.HasPath || StartsWith(result.Path, site.Path);
}

}  // namespace core
