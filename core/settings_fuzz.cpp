// Fuzzes the reading of the settings: the input is "serplow.ini" in a
// scratch data folder. What is read is within its bounds, and saving it
// and reading it again keeps it so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/options.h"
#include "runtime/container_test_support.h"
#include "runtime/strings.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkBounds(const core::TOptions& options) {
    check(options.SearchResults >= 10 && options.SearchResults <= 10000);
    check(options.HumanActivitySimulation >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const runtime::testing::TempFolder folder;
    static const std::u16string dataDir = runtime::AnsiToWide(folder.File(""));
    runtime::testing::WriteBytes(folder.File("serplow.ini"),
                                 std::string_view(reinterpret_cast<const char*>(data), size));
    core::TOptions options(dataDir);
    checkBounds(options);
    // What was read is written over the file and read again. (Values need
    // not read back the same: the profile takes a pair of quotes off a
    // value at every read, as Windows does.)
    options.Save();
    checkBounds(core::TOptions(dataDir));
    return 0;
}
