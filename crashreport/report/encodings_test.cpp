/*
 * Checks ToBase64 against the RFC 4648 vectors, from empty input to six bytes, plus three raw
 * bytes that include a zero byte.
 */
#include "crashreport/report/encodings.h"

#include <gtest/gtest.h>

namespace crashreport {
namespace {

TEST(Encodings, Base64FollowsTheRfcVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    // Each failure prints the expected text so the case can be identified.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ToBase64(bytes), text) << text;
}

}  // namespace
}  // namespace crashreport
