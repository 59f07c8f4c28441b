#include "controls/unicode/syscalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/streams.h"

namespace controls::unicode {
namespace {

TEST(SysCallsTest, FileOpenModesBecomeAccessAndSharing) {
    using runtime::fmOpenRead, runtime::fmOpenWrite, runtime::fmOpenReadWrite;
    struct Row {
        uint16_t mode;
        uint32_t access;
        uint32_t share;
    };
    const Row rows[] = {
        {fmOpenRead | runtime::fmShareDenyWrite, kGenericRead, kFileShareRead},
        {fmOpenWrite | runtime::fmShareExclusive, kGenericWrite, 0},
        {fmOpenReadWrite | runtime::fmShareDenyNone, kGenericRead | kGenericWrite,
         kFileShareRead | kFileShareWrite},
        {fmOpenRead | runtime::fmShareDenyRead, kGenericRead, kFileShareWrite},
        {fmOpenRead | runtime::fmShareCompat, kGenericRead, 0},
    };
    for (const Row& row : rows) {
        const auto flags = FileOpenFlags(row.mode);
        ASSERT_TRUE(flags) << row.mode;
        EXPECT_EQ(flags->access, row.access) << row.mode;
        EXPECT_EQ(flags->share, row.share) << row.mode;
    }
    // Modes of no meaning: a fourth access, a sixth share mode, stray bits.
    for (const int mode : {0x0003, 0x0050, 0x00F0, 0x0004, 0x0100, int{runtime::fmCreate}})
        EXPECT_FALSE(FileOpenFlags(static_cast<uint16_t>(mode))) << mode;
}

TEST(SysCallsTest, ResourceIdentifiers) {
    EXPECT_TRUE(IsIntResource(0));
    EXPECT_TRUE(IsIntResource(0xFFFF));
    EXPECT_FALSE(IsIntResource(0x10000));
    struct Row {
        uint32_t id;
        uint32_t block;
    };
    // Sixteen strings a block, numbered from 1; ids with all high bits set
    // taken negated.
    for (const Row& row : {Row{0, 1}, Row{15, 1}, Row{16, 2}, Row{0xFFFF, 4096}, Row{0xFFFFFFFF, 1},
                           Row{0xFFFFFFF0, 2}})
        EXPECT_EQ(StringTableBlockName(row.id), row.block) << row.id;
}

// A block of 16 entries: a 16-bit length and that many UTF-16 units each.
std::vector<uint8_t> Block(const std::vector<std::u16string>& entries) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < 16; ++i) {
        const std::u16string text = i < entries.size() ? entries[i] : u"";
        bytes.push_back(static_cast<uint8_t>(text.size()));
        bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
        for (const char16_t c : text) {
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    return bytes;
}

TEST(SysCallsTest, StringTableEntries) {
    const std::vector<uint8_t> block = Block({u"One", u"", u"Caf\u00E9", u"", u"\u65E5\u672C"});
    struct Row {
        uint32_t id;
        int bufferSize;  // 0: no buffer
        int result;
        std::u16string text;
    };
    const Row rows[] = {
        {0, 10, 3, u"One"},
        {16, 10, 3, u"One"},  // the caller found the block; the entry is id's in it
        {1, 10, 0, u""},
        {2, 10, 4, u"Caf\u00E9"},
        {4, 10, 2, u"\u65E5\u672C"},
        {2, 0, 4, u""},                     // no buffer: the length
        {2, 3, 2, u"Ca"},                   // cut to the buffer, NUL after
        {2, 1, 0, u""},                     // room for the NUL only
        {15, 10, 0, u""},                   // the last entry
        {0xFFFFFFFE, 10, 4, u"Caf\u00E9"},  // -2
    };
    for (const Row& row : rows) {
        std::u16string buffer(12, u'#');
        const int result = StringTableEntry(
            block, row.id, row.bufferSize > 0 ? buffer.data() : nullptr, row.bufferSize);
        EXPECT_EQ(result, row.result) << row.id << " " << row.bufferSize;
        if (row.bufferSize > 0) {
            EXPECT_EQ(buffer.substr(0, static_cast<size_t>(result)), row.text) << row.id;
            EXPECT_EQ(buffer[static_cast<size_t>(result)], u'\0') << row.id;
        }
    }
    // A block cut short holds nothing past its end.
    char16_t buffer[8];
    for (const size_t keep : {size_t{0}, size_t{1}, size_t{13}, size_t{15}}) {
        const std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<long>(keep));
        EXPECT_EQ(StringTableEntry(cut, 2, buffer, 8), 0) << keep;
    }
}

}  // namespace
}  // namespace controls::unicode
