#pragma once

// Independent readers of the files a report sends, for the tests: they
// take the formats apart with zlib alone and check every checksum.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crashreport::testing {

struct TPngContents {
    // Empty when the file is sound; else what is wrong with it.
    std::string Error;
    int Width = 0, Height = 0;
    int BitDepth = 0, ColorType = 0;
    // Red, green, blue per entry.
    std::vector<std::array<uint8_t, 3>> Palette;
    // The filtered rows inflated: a filter byte and Width indexes each.
    std::vector<std::string> Rows;
    std::vector<size_t> IdatSizes;

    [[nodiscard]] uint8_t Index(int x, int y) const { return static_cast<uint8_t>(Rows[y][1 + x]); }
    [[nodiscard]] std::array<uint8_t, 3> Color(int x, int y) const { return Palette[Index(x, y)]; }
};
TPngContents ReadPng(std::string_view file);

struct TTarMember {
    std::string Name;
    uint64_t Size = 0;
    uint64_t Mode = 0;
    uint64_t Modified = 0;
    std::string Data;
};
struct TTgzContents {
    std::string Error;
    // The file name the gzip header carries.
    std::string GzipName;
    // The inflated tar image.
    std::string Tar;
    std::vector<TTarMember> Members;
};
TTgzContents ReadTgz(std::string_view file);

}  // namespace crashreport::testing
