#pragma once

// Whether a search result is a page of a monitored site, which the site's
// position in a keyword's results counts.
//
// The site is its URL as the user typed it: a host, perhaps with a scheme
// before it, a leading "www." and a path after it ("shop.com",
// "http://www.shop.com/en/"). Both URLs are taken apart as a browser takes
// an http address: the host ends at the first "/", "\", "?" or "#", after
// the last "@" before it; one trailing "." of a host is no part of it; a
// URL without a port has its scheme's (80, or 443 for https). A result is
// one of the site's pages when
//   - the site's host (without a leading "www.") equals the result's host
//     or ends it after a "." ("shop.com" is www.shop.com and
//     blog.shop.com, never myshop.com nor shop.com.au); a port, when the
//     site names one, is the result's;
//   - the site's path, when it has one, begins the result's path (with its
//     query), "\" counting as "/";
// both without regard to the case of ASCII letters. A site without a host
// has no pages.
//
// Engine scripts keep TLinkList::IndexOf, whose text matches anywhere in a
// result's URL: they use it to find results they already listed.

#include <string_view>

namespace core {

[[nodiscard]] bool IsPageOfSite(std::string_view resultURL, std::string_view siteURL);

}  // namespace core
