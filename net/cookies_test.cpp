/*
 * Tests the cookie jar through its public functions. ApplySetCookies gets header lists that open
 * with a status line, LoadCookies reads in-memory streams, and ParseCookieDate is checked against
 * a table of texts and expected epoch seconds. Table rows carry a label that is streamed into each
 * failed expectation. The bound tests check the count against kMaxCookies and rebuild the Cookie
 * line's length against kMaxCookieBytes.
 */
#include "net/cookies.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/limits.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"

namespace net {
namespace {

// 2025-06-01 12:00:00 UTC.
constexpr int64_t kNow = 1748779200;

// Fills a fresh jar from `jar` and applies `lines` after a status line, which the Set-Cookie
// prefix test skips. It joins the result with "; " as a Cookie line would, so an empty string
// means an empty jar.
std::string Applied(const std::vector<std::string>& jar, const std::vector<std::string>& lines) {
    runtime::TStringList cookies;
    for (const std::string& line : jar) cookies.Add(line);
    runtime::TStringList headers;
    headers.Add("HTTP/1.1 200 OK");
    for (const std::string& line : lines) headers.Add(line);
    ApplySetCookies(cookies, headers, kNow);
    std::string text;
    for (int i = 0; i < cookies.Count(); ++i) text += (i ? "; " : "") + cookies.Strings(i);
    return text;
}

// Each row starts from its own jar. The rows cover replacement by a name in another case, which
// moves the cookie to the end, and removal by an empty value, by Max-Age or by a past Expires.
// They also cover Max-Age overriding an earlier Expires, unreadable attributes counting as absent,
// and header names that merely contain or extend Set-Cookie.
TEST(CookiesTest, SetCookieLinesUpdateTheJar) {
    struct Row {
        const char* what;
        std::vector<std::string> jar;
        std::vector<std::string> lines;
        std::string expected;
    } rows[] = {
        {"appended, attributes dropped",
         {"a=1"},
         {"Set-Cookie: b=2; Path=/; HttpOnly"},
         "a=1; b=2"},
        {"replaced, name in any case, and now the newest",
         {"A=1", "b=2"},
         {"set-cookie: a = 9 "},
         "b=2; a=9"},
        {"empty value removes", {"a=1", "b=2"}, {"Set-Cookie: a="}, "b=2"},
        {"no equals sign: the text is name and value", {}, {"Set-Cookie: flag"}, "flag=flag"},
        {"Max-Age 0 removes", {"a=1"}, {"Set-Cookie: a=1; Max-Age=0"}, ""},
        {"negative Max-Age removes", {"a=1"}, {"Set-Cookie: a=2; max-age=-5"}, ""},
        {"positive Max-Age keeps", {}, {"Set-Cookie: a=1; Max-Age=3600"}, "a=1"},
        {"Expires in the past removes",
         {"a=1"},
         {"Set-Cookie: a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT"},
         ""},
        {"expired and never held: not added",
         {},
         {"Set-Cookie: a=1; expires=Wednesday, 21-Oct-15 07:28:00 GMT"},
         ""},
        {"Expires in the future keeps",
         {},
         {"Set-Cookie: a=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT"},
         "a=1"},
        {"Max-Age wins over Expires",
         {},
         {"Set-Cookie: a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=60"},
         "a=1"},
        {"an unreadable date is no date", {}, {"Set-Cookie: a=1; Expires=soon"}, "a=1"},
        {"an unreadable Max-Age is none", {}, {"Set-Cookie: a=1; Max-Age=never"}, "a=1"},
        {"a cookie too long is ignored",
         {"a=1"},
         {"Set-Cookie: a=" + std::string(kMaxCookieSize, 'x')},
         "a=1"},
        {"later lines see earlier ones",
         {},
         {"Set-Cookie: a=1", "Set-Cookie: b=2", "Set-Cookie: a=", "Set-Cookie: a=3"},
         "b=2; a=3"},
        {"other header lines are not cookies",
         {"a=1"},
         {"X-Set-Cookie: b=2", "Set-Cookie2: c=3"},
         "a=1"},
    };
    for (const Row& row : rows) EXPECT_EQ(Applied(row.jar, row.lines), row.expected) << row.what;
}

// The first four rows spell one instant in different forms; 1445412480 is 16729 days times 86400
// plus 26880 seconds for 07:28:00. The year 69 gains 2000, since only 70 to 99 gain 1900. Failing
// rows break the day of the month, the hour range, the need for a time, the month name or the
// lowest year, 1601.
TEST(CookiesTest, CookieDates) {
    struct Row {
        const char* text;
        bool ok;
        int64_t seconds;
    } rows[] = {
        {"Wed, 21 Oct 2015 07:28:00 GMT", true, 1445412480},
        {"Wednesday, 21-Oct-15 07:28:00 GMT", true, 1445412480},
        {"Wed Oct 21 07:28:00 2015", true, 1445412480},
        {"21 oct 2015 7:28:0", true, 1445412480},
        {"Thu, 01 Jan 1970 00:00:00 GMT", true, 0},
        {"Sat, 29 Feb 2020 23:59:59 GMT", true, 1583020799},
        {"Sun, 01 Jan 69 00:00:00 GMT", true, 3124224000},
        {"Fri, 30 Feb 2018 00:00:00 GMT", false, 0},
        {"Wed, 21 Oct 2015 24:00:00 GMT", false, 0},
        {"Wed, 21 Oct 2015 GMT", false, 0},
        {"Wed, 21 Foo 2015 07:28:00 GMT", false, 0},
        {"Mon, 01 Jan 1600 00:00:00 GMT", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows) {
        // Seeded with -1 so that a success which never wrote the output cannot match an expected
        // value.
        int64_t seconds = -1;
        EXPECT_EQ(ParseCookieDate(row.text, seconds), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(seconds, row.seconds) << row.text;
        }
    }
}

// "Set-Cookie: c<first>=v" .. for `count` names.
void ManyCookies(runtime::TStringList& headers, int first, int count) {
    // Clears first, so each call replaces the previous answer's lines. The Path attribute is
    // dropped, leaving c<i>=value<i> in the jar.
    headers.Clear();
    for (int i = first; i < first + count; ++i)
        headers.Add("Set-Cookie: c" + std::to_string(i) + "=value" + std::to_string(i) +
                    "; Path=/");
}

// 72,000 distinct cookies over six answers are far beyond both bounds, so eviction has to work
// across calls. The caller's cookie and c0, the oldest of all, must be gone, while the last one
// set stays last.
TEST(CookiesTest, TheJarIsBoundedTheOldestGoing) {
    runtime::TStringList cookies;
    cookies.Add("caller=1");
    // Six answers of 12,000 new cookies each.
    runtime::TStringList headers;
    for (int answer = 0; answer < 6; ++answer) {
        ManyCookies(headers, answer * 12000, 12000);
        ApplySetCookies(cookies, headers, kNow);
    }
    EXPECT_LE(cookies.Count(), kMaxCookies);
    int64_t line = 0;
    for (int i = 0; i < cookies.Count(); ++i)
        line += static_cast<int64_t>(cookies.Strings(i).size()) + (i ? 2 : 0);
    EXPECT_LE(line, kMaxCookieBytes);
    // The newest stay, in order.
    EXPECT_EQ(cookies.Strings(cookies.Count() - 1), "c71999=value71999");
    EXPECT_EQ(cookies.IndexOf("caller=1"), -1);
    EXPECT_EQ(cookies.IndexOf("c0=value0"), -1);
}

// Setting c0 again drops its old entry and appends it. With new=1 the jar is then one over
// kMaxCookies, so eviction takes c1, by then the oldest, and c0=fresh ends second to last.
TEST(CookiesTest, ACookieSetAgainIsTheLastToGo) {
    // A full jar; the server refreshes its oldest cookie, then sets a new one.
    runtime::TStringList cookies;
    runtime::TStringList headers;
    ManyCookies(headers, 0, kMaxCookies);
    ApplySetCookies(cookies, headers, kNow);
    ASSERT_EQ(cookies.Count(), kMaxCookies);
    ASSERT_EQ(cookies.Strings(0), "c0=value0");
    headers.Clear();
    headers.Add("Set-Cookie: c0=fresh");
    headers.Add("Set-Cookie: new=1");
    ApplySetCookies(cookies, headers, kNow);
    EXPECT_EQ(cookies.Count(), kMaxCookies);
    EXPECT_EQ(cookies.IndexOf("c1=value1"), -1);
    EXPECT_EQ(cookies.Strings(cookies.Count() - 2), "c0=fresh");
    EXPECT_EQ(cookies.Strings(cookies.Count() - 1), "new=1");
}

// Starts from a jar that is not empty, so every row also checks that loading replaces the jar
// rather than adding to it.
std::string Loaded(const std::string& file) {
    runtime::TStringList cookies;
    cookies.Add("left=over");
    runtime::TStringStream stream(file);
    LoadCookies(cookies, stream);
    std::string text;
    for (int i = 0; i < cookies.Count(); ++i) text += (i ? "; " : "") + cookies.Strings(i);
    return text;
}

// A CRLF counts as one line end. A NUL drops its whole line, and sizeof minus one keeps the
// embedded NUL in the text. The size rows test both sides of the limit: a whole line of
// kMaxCookieSize bytes is kept and a longer one left out. The 4 MiB line spans many 64 KiB reads
// and still costs only its neighbours nothing.
TEST(CookiesTest, AKeptJarIsReadWithinItsBounds) {
    struct Row {
        const char* what;
        std::string file;
        std::string expected;
    } rows[] = {
        {"every line end", "a=1\r\nb=2\nc=3\rd=4", "a=1; b=2; c=3; d=4"},
        {"empty lines are no cookies", "\r\na=1\n\n\r\nb=2\r\n", "a=1; b=2"},
        {"a NUL could never be sent",
         std::string("a=1\nb=x\0y\nc=3", sizeof "a=1\nb=x\0y\nc=3" - 1), "a=1; c=3"},
        {"a cookie too long is left out, those around it kept",
         "a=1\nbig=" + std::string(kMaxCookieSize, 'x') + "\nb=2", "a=1; b=2"},
        {"a cookie of the largest size is kept", "a=" + std::string(kMaxCookieSize - 2, 'x'),
         "a=" + std::string(kMaxCookieSize - 2, 'x')},
        {"a line of megabytes", "a=1\n" + std::string(4 << 20, 'x') + "\nb=2", "a=1; b=2"},
        {"nothing", "", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(Loaded(row.file), row.expected) << row.what;

    // A file of 20,000 cookies: the jar an answer would leave, the newest
    // last, never the whole file.
    std::string file;
    // 20,000 lines are far beyond both bounds, so the reader must drop from the front while
    // reading and keep the newest.
    for (int i = 0; i < 20000; ++i)
        file += "c" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
    runtime::TStringList cookies;
    runtime::TStringStream stream(file);
    LoadCookies(cookies, stream);
    EXPECT_LE(cookies.Count(), kMaxCookies);
    int64_t line = 0;
    for (int i = 0; i < cookies.Count(); ++i)
        line += static_cast<int64_t>(cookies.Strings(i).size()) + (i ? 2 : 0);
    EXPECT_LE(line, kMaxCookieBytes);
    ASSERT_GT(cookies.Count(), 0);
    EXPECT_EQ(cookies.Strings(cookies.Count() - 1), "c19999=value19999");
    EXPECT_EQ(cookies.IndexOf("c0=value0"), -1);
    // As an answer that changes nothing would leave it.
    runtime::TStringList answered;
    answered.Assign(cookies);
    runtime::TStringList headers;
    // Setting the newest cookie again to the same value keeps the count and the bytes, so no
    // eviction follows. An equal count afterwards shows the loaded jar was already within the
    // bounds ApplySetCookies enforces.
    headers.Add("Set-Cookie: c19999=value19999");
    ApplySetCookies(answered, headers, kNow);
    EXPECT_EQ(answered.Count(), cookies.Count());
}

}  // namespace
}  // namespace net
