/*
 * Checks the parsing of line cells that are valid, padded, malformed, empty or overflowing. Also
 * checks the request's byte layout: names cut to their fields, the raw date, and the little-endian
 * numbers.
 */
#include "crashreport/dialog/source_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace crashreport {
namespace {

TEST(SourceRequest, LineCellsGiveTheLineAndTheOffsetAfterIt) {
    const std::pair<std::string_view, TLinePosition> cases[] = {
        {"123[4]", {123, 4}}, {"123", {123, -1}},
        {" 7 ", {7, -1}},     {"12[x]", {12, -1}},
        {"12[]", {12, -1}},   {"", {0, -1}},
        {"5[0]", {5, 0}},     {"99999999999[7]", {INT32_MAX, 7}},
    };
    for (const auto& [text, expected] : cases) {
        const TLinePosition p = ParseLineText(text);
        EXPECT_EQ(p.Line, expected.Line) << text;
        EXPECT_EQ(p.Offset, expected.Offset) << text;
    }
}

TEST(SourceRequest, NamesAreCutToTheirFieldsAndAlwaysEndWithAZero) {
    // 3000 bytes is more than the 2048-byte unit field, so the field holds 2047 of them and a
    // zero.
    const std::string unit(3000, 'u');
    // A C++ name fills its field exactly: it loses its last byte.
    const std::string className(SourceClassSize, 'c');
    const double date = 45000.25;
    const TSourceRequest m = BuildSourceRequest(unit, className, "Run", date, {1234, -1});
    static_assert(sizeof m == 4112);
    const auto field = [&](size_t offset, size_t size) {
        return std::string(reinterpret_cast<const char*>(m.data() + offset), size);
    };
    EXPECT_EQ(field(0, SourceUnitSize), std::string(SourceUnitSize - 1, 'u') + '\0');
    EXPECT_EQ(field(2048, SourceClassSize), std::string(SourceClassSize - 1, 'c') + '\0');
    EXPECT_EQ(field(3072, SourceProcedureSize), "Run" + std::string(SourceProcedureSize - 3, '\0'));
    double stored = 0;
    std::memcpy(&stored, m.data() + 4096, 8);
    EXPECT_EQ(stored, date);
    // 1234 is 0x04D2, written low byte first as D2 04 00 00; the offset -1 follows as four FF
    // bytes.
    EXPECT_EQ(field(4104, 8), std::string("\xD2\x04\x00\x00\xFF\xFF\xFF\xFF", 8));
}

}  // namespace
}  // namespace crashreport
