/*
 * Tests the one-call zlib block functions and the CRC-32 beside them. It covers round trips over
 * varied inputs and the stream header at best compression. It checks zlib's error texts for
 * damaged, cut and oversized streams, and failure without leftover zlib state when allocations are
 * capped.
 */
#include "codecs/zblock.h"
#include "codecs/crc32.h"

#include <gtest/gtest.h>

#include <new>
#include <random>

#include "codecs/allocation_cap_test_support.h"

namespace codecs {
namespace {

// 0xCBF43926 is the standard CRC-32 check value for "123456789". The third line shows the second
// argument carries a running CRC, so input split in two gives the same result.
TEST(ZlibBlocks, Crc32IsTheStandardOne) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

TEST(ZlibBlocks, BlocksCompressAndComeBack) {
    // A fixed seed makes the noise, which cannot shrink, the same on every run.
    std::mt19937 random(7);
    std::string noise(300000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    for (const std::string& data :
         {std::string(), std::string("a"), std::string(100000, 'x'), noise}) {
        const std::string packed = CompressBlock(data);
        // A zlib stream made at the best compression.
        ASSERT_GE(packed.size(), 6u);
        // 0x78 0xDA is the zlib header for deflate with a 32K window, flagged as maximum
        // compression.
        EXPECT_EQ(packed.substr(0, 2), "\x78\xDA");
        // A limit equal to the true size must pass, so the limit is inclusive.
        EXPECT_EQ(DecompressBlock(packed, data.size()), data);
    }
    EXPECT_LT(CompressBlock(std::string(100000, 'x')).size(), 1000u);
}

TEST(ZlibBlocks, DamagedBlocksRaiseZlibsText) {
    const std::string packed = CompressBlock(std::string(5000, 'y'));
    std::string damaged = packed;
    damaged[0] = 0x11;
    // The four cases are a damaged header byte, a stream cut in half, a limit one byte short of
    // 5000, and empty input.
    const struct {
        std::string data;
        size_t limit;
        const char* message;
    } cases[] = {
        {damaged, 10000, "data error"},
        {packed.substr(0, packed.size() / 2), 10000, "buffer error"},
        {packed, 4999, "buffer error"},
        {"", 10, "buffer error"},
    };
    for (const auto& c : cases) {
        try {
            (void)DecompressBlock(c.data, c.limit);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EZLibError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_STREQ(e.ClassName(), "EZLibError");
        }
    }
}

// A buffer that cannot be had fails the call and leaves none of zlib's own
// memory behind (the native tree's leak check ends the program otherwise).
TEST(ZlibBlocks, ABufferThatCannotBeHadLeavesNoZlibStateBehind) {
    const std::string data(200000, 'z');
    const std::string packed = CompressBlock(data);
    // packed is made before the cap, so only the calls under test run into it.
    testing::TAllocationCap cap(1024);
    EXPECT_THROW((void)CompressBlock(data), std::bad_alloc);
    EXPECT_THROW((void)DecompressBlock(packed, data.size()), std::bad_alloc);
}

}  // namespace
}  // namespace codecs
