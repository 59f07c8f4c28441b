#include "core/fetch_text.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(ShownURLTest, DecodesWhatCarriesNoSyntaxAndKeepsTheRest) {
    struct Row {
        const char* url;
        const char* shown;  // in the system code page (Windows-1252)
    };
    const Row rows[] = {
        // A keyword escaped byte by byte, as the engines' EncodeURL does.
        {"http://h/search?q=%6D%6F%76%69%65&start=10", "http://h/search?q=movie&start=10"},
        {"q=seo%20tools%2D1%2E%5F%7E", "q=seo tools-1._~"},
        {"q=at%3A3%40x%21%28%29%2C%3B%22", "q=at:3@x!(),;\""},
        {"q=%c3%a9t%C3%A9", "q=\xE9t\xE9"},  // UTF-8 "été", either case of digits
        {"q=%E9t%E9", "q=\xE9t\xE9"},        // the code page's own bytes
        {"q=%E2%82%AC", "q=\x80"},           // the euro sign, a code-page character
        // What would change the address, and controls, stay escaped.
        {"q=a%26b%3Dc%25d%2Be%2Ff%3Fg%23h", "q=a%26b%3Dc%25d%2Be%2Ff%3Fg%23h"},
        {"q=%0D%0A%09%7F", "q=%0D%0A%09%7F"},
        // Characters the code page lacks: their escapes whole.
        {"q=%D0%BC%D0%B8%D1%80", "q=%D0%BC%D0%B8%D1%80"},
        {"q=%E4%B8%AD%61", "q=%E4%B8%ADa"},
        {"q=%F0%9F%98%80", "q=%F0%9F%98%80"},
        // Bytes that are no UTF-8 are the code page's, but a C1 control;
        // broken escapes are no escapes.
        {"q=%C3", "q=\xC3"},
        {"q=%C3%41",
         "q=\xC3"
         "A"},
        {"q=%81", "q=%81"},
        {"q=%4", "q=%4"},
        {"q=%zz%", "q=%zz%"},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(ShownURL(row.url), row.shown) << row.url;
}

TEST(FetchFailureTextTest, NamesTheShownAddressTheProxyAndTheAnswer) {
    EXPECT_EQ(FetchFailureText("http://h/?q=%61b", "", "Connection refused"),
              "Unable to download http://h/?q=ab: Connection refused");
    EXPECT_EQ(FetchFailureText("http://h/", "127.0.0.1:9", "Connection refused"),
              "Unable to download http://h/ through the proxy 127.0.0.1:9: Connection refused");
    EXPECT_EQ(AnswerStatusText(503, "Service Unavailable"), "HTTP 503 Service Unavailable");
    EXPECT_EQ(AnswerStatusText(404, ""), "HTTP 404");
    EXPECT_EQ(AnswerStatusText(0, ""), "the server's answer is not HTTP (it has no status line)");
}

}  // namespace
}  // namespace core
