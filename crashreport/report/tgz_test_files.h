#pragma once

// A folder of the test's own with files of the sizes that matter to a tar
// archive, shared by the archive tests and the peer check.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/strings.h"

namespace crashreport {

struct TSampleFile {
    std::u16string Name;
    std::string Data;
    // Seconds since 1970; a time before is stored as 0.
    int64_t Modified;
};

class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("crashreport_tgz_" + std::string(info->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::u16string Folder() const { return folder_.u16string(); }
    std::u16string Path(std::u16string_view name) const {
        return (folder_ / std::filesystem::path(name)).u16string();
    }
    static void WriteFile(const std::u16string& name, const std::string& data) {
        std::ofstream(std::filesystem::path(name), std::ios::binary) << data;
    }
    static std::string ReadFile(const std::u16string& name) {
        std::ifstream in(std::filesystem::path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Files of 0, 1, 511, 512 and 513 bytes and one with a name of 120
    // characters, written with their modification times.
    std::vector<TSampleFile> WriteSampleFiles() const {
        std::vector<TSampleFile> files;
        int64_t when = 1796239805;
        for (const size_t size : {0, 1, 511, 512, 513}) {
            std::string data;
            for (size_t i = 0; i < size; ++i) data.push_back(static_cast<char>(i * 13 + size));
            files.push_back(
                {runtime::AnsiToWide("file" + std::to_string(size) + ".bin"), data, when += 3600});
        }
        files.push_back({std::u16string(116, u'n') + u".txt", "long name", -86400});
        for (const TSampleFile& f : files) {
            WriteFile(Path(f.Name), f.Data);
            using namespace std::chrono;
            std::filesystem::last_write_time(
                std::filesystem::path(Path(f.Name)),
                file_clock::from_sys(sys_seconds{seconds{f.Modified}}));
        }
        return files;
    }

  private:
    std::filesystem::path folder_;
};

}  // namespace crashreport
