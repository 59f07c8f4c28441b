// Runs a fuzz target over the files of its corpus folders once each, so the
// regular test run replays every input that was ever kept (no libFuzzer).
//
//   target --end SEED CORPUS...
//
// SEED is a valid input of the corpus that must reach the target's end
// (tests/support/fuzz_end.h): a target that refuses it tests nothing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path endSeed;
    bool endSeedRan = false;
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--end") == 0 && i + 1 < argc) {
            endSeed = fs::weakly_canonical(argv[++i]);
            continue;
        }
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.emplace_back(argv[i]);
        }
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
                return 1;
            }
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            serplow::fuzz::gEndsReached = 0;
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
            if (!endSeed.empty() && fs::weakly_canonical(file) == endSeed) {
                endSeedRan = true;
                if (serplow::fuzz::gEndsReached == 0) {
                    std::fprintf(stderr, "%s did not reach the end of the target\n",
                                 file.string().c_str());
                    return 1;
                }
            }
        }
    }
    if (!endSeed.empty() && !endSeedRan) {
        std::fprintf(stderr, "%s is not in the corpus\n", endSeed.string().c_str());
        return 1;
    }
    std::printf("%d inputs replayed\n", runs);
    if (!endSeed.empty()) std::printf("%s reached the end\n", endSeed.filename().string().c_str());
    return 0;
}
