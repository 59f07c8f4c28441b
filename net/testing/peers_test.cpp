#include "net/testing/peers.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "runtime/os/environment.h"

namespace net::testing {
namespace {

constexpr const char* kMissing = "SERPLOW_TEST_MISSING";
constexpr const char* kNeverSet = "SERPLOW_TEST_NEVER_STARTED_PORT";

void RequireProxy() {
    NET_REQUIRE_PEER(port, kNeverSet, "tinyproxy");
}

// A test whose peer is not there fails, whether its program is not
// installed or the peers were not started at all: the install script
// brings every peer, so a test that passed without one would hide that.
TEST(PeerPortTest, AMissingPeerFailsTheTest) {
    const std::optional<std::string> saved = runtime::os::GetEnv(kMissing);
    ASSERT_TRUE(runtime::os::SetEnv(kMissing, "openssl,tinyproxy"));
    EXPECT_FATAL_FAILURE(RequireProxy(), "tinyproxy is not installed");
    ASSERT_TRUE(runtime::os::UnsetEnv(kMissing));
    EXPECT_FATAL_FAILURE(RequireProxy(), "is not set");
    if (saved) {
        ASSERT_TRUE(runtime::os::SetEnv(kMissing, *saved));
    }
}

}  // namespace
}  // namespace net::testing
