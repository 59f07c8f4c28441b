#pragma once

// The texts a page fetch is told with in a check's log and its progress:
// the address as a person reads it, the status of an answer, and why a
// fetch failed, naming the proxy it went through.

#include <string>
#include <string_view>

namespace core {

// The address with the percent escapes of the characters that delimit
// nothing in it decoded, so that a keyword reads as it was typed
// ("q=%6D%6F%76%69%65" reads "q=movie", "q=seo%20at%3A3" "q=seo at:3").
// An escaped UTF-8 character shows as the system code page's character; a
// byte that is no UTF-8 as the code page's character it is. The escapes
// of the delimiters "%&=+#?/[]", of control characters and of characters
// the code page lacks stay as they are.
[[nodiscard]] std::string ShownURL(std::string_view url);

// "HTTP 404 Not Found"; an answer without an HTTP status (a server that
// speaks no HTTP) is said to be one.
[[nodiscard]] std::string AnswerStatusText(int code, std::string_view reason);

// "Unable to download ADDRESS: REASON", with " through the proxy PROXY"
// after the address when the request went through one.
[[nodiscard]] std::string FetchFailureText(std::string_view address, std::string_view proxy,
                                           std::string_view reason);

}  // namespace core
