#include "core/site_match.h"

#include <algorithm>

namespace core {

namespace {

constexpr std::string_view kWww = "www.";
// Where the host ends: a browser reads "\" in an http address as "/".
constexpr std::string_view kHostEnds = "/\\?#";
// The largest port number, and its digits.
constexpr int kMaxPort = 65535;
constexpr size_t kMaxPortDigits = 5;
// A port text that names no port: it equals none.
constexpr int kNoPort = -1;

// The port of an address that names none, by its scheme; an address
// without a scheme is taken as http, as the site's own is.
struct TDefaultPort {
    std::string_view Scheme;
    int Port;
};
constexpr TDefaultPort kDefaultPorts[] = {{"", 80}, {"http", 80}, {"https", 443}};

char Folded(char c) {
    if (c == '\\') return '/';
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Equal without regard to the case of ASCII letters, "\" being "/".
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Folded(x) == Folded(y);
           });
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSlash(char c) {
    return c == '/' || c == '\\';
}

// Takes "scheme:" and the two slashes after it (either way round) off the
// front of url, or the two slashes alone; the scheme, empty when none. A
// host with a port ("shop.com:80/") has no slashes after its colon.
std::string_view TakeScheme(std::string_view& url) {
    size_t end = 0;
    if (!url.empty() && IsLetter(url[0])) {
        end = 1;
        while (end < url.size() && (IsLetter(url[end]) || IsDigit(url[end]) || url[end] == '+' ||
                                    url[end] == '-' || url[end] == '.'))
            ++end;
        if (end < url.size() && url[end] == ':')
            ++end;
        else
            end = 0;
    }
    if (url.size() < end + 2 || !IsSlash(url[end]) || !IsSlash(url[end + 1])) return {};
    const std::string_view scheme = url.substr(0, end == 0 ? 0 : end - 1);
    url.remove_prefix(end + 2);
    return scheme;
}

// A URL's parts that the match compares.
struct TPlace {
    std::string_view Scheme;
    std::string_view Host;
    // Empty when the URL names no port.
    std::string_view Port;
    // Something follows the host: a "/", "\", "?" or "#".
    bool HasPath = false;
    // What follows the host, without its leading slash ("shop.com?q" and
    // "shop.com/?q" have the same path).
    std::string_view Path;
};

TPlace PlaceOf(std::string_view url) {
    TPlace place;
    place.Scheme = TakeScheme(url);
    const size_t end = std::min(url.find_first_of(kHostEnds), url.size());
    std::string_view authority = url.substr(0, end);
    place.HasPath = end < url.size();
    place.Path = url.substr(end);
    if (!place.Path.empty() && IsSlash(place.Path.front())) place.Path.remove_prefix(1);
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

// The host without one trailing "." (the name of the root, which the same
// host may be written with or without).
std::string_view WithoutRootDot(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return host;
}

// The port a place is reached on: the one it names, or its scheme's.
int PortOf(const TPlace& place) {
    if (place.Port.empty()) {
        for (const TDefaultPort& d : kDefaultPorts)
            if (SameText(place.Scheme, d.Scheme)) return d.Port;
        return kNoPort;
    }
    if (place.Port.size() > kMaxPortDigits ||
        !std::all_of(place.Port.begin(), place.Port.end(), IsDigit))
        return kNoPort;
    int port = 0;
    for (char c : place.Port) port = port * 10 + (c - '0');
    return port <= kMaxPort ? port : kNoPort;
}

}  // namespace

bool IsPageOfSite(std::string_view resultURL, std::string_view siteURL) {
    const TPlace site = PlaceOf(siteURL);
    std::string_view siteHost = site.Host;
    if (StartsWith(siteHost, kWww)) siteHost.remove_prefix(kWww.size());
    siteHost = WithoutRootDot(siteHost);
    if (siteHost.empty()) return false;
    const TPlace result = PlaceOf(resultURL);
    const std::string_view host = WithoutRootDot(result.Host);
    const bool sameHost =
        SameText(host, siteHost) ||
        (host.size() > siteHost.size() && host[host.size() - siteHost.size() - 1] == '.' &&
         SameText(host.substr(host.size() - siteHost.size()), siteHost));
    if (!sameHost) return false;
    if (!site.Port.empty()) {
        const int port = PortOf(site);
        if (port == kNoPort || port != PortOf(result)) return false;
    }
    return !site.HasPath || StartsWith(result.Path, site.Path);
}

}  // namespace core
