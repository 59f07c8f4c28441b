#pragma once

// A scratch folder for the container tests' files, removed with its
// contents when the object goes; and whole-file byte access that does not go
// through the classes under test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace runtime::testing {

class TempFolder {
  public:
    // Test programs run side by side and, under the address sanitizer, lay
    // their objects out alike: the folder's name is drawn at random and
    // taken only if no other program holds it.
    TempFolder() {
        std::random_device seed;
        std::mt19937_64 draw(seed());
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("serplow-containers-" + std::to_string(draw()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The 8-bit name of a file in the folder. The folder's name is ASCII;
    // `name` is joined as bytes, so it may hold any system code page text.
    [[nodiscard]] std::string File(std::string_view name) const {
        return path_.string() + static_cast<char>(std::filesystem::path::preferred_separator) +
               std::string(name);
    }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& fileName, std::string_view bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& fileName) {
    std::error_code ignored;
    return std::filesystem::exists(fileName, ignored);
}

}  // namespace runtime::testing
