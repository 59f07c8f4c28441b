// Fuzzes the reading of the settings: the input is "serplow.ini" in a
// scratch data folder. What is read is within its bounds, and saving it
// and reading it again gives the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/options.h"
#include "runtime/container_test_support.h"
#include "runtime/strings.h"
#include "tests/support/fuzz_end.h"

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
    // What was read is written over the file and reads back the same.
    options.Save();
    const core::TOptions again(dataDir);
    checkBounds(again);
    for (auto field :
         {&core::TOptions::ProxyPort, &core::TOptions::ProxyHost, &core::TOptions::ProxyUser,
          &core::TOptions::ProxyPass, &core::TOptions::GoogleKey, &core::TOptions::Country,
          &core::TOptions::Lang, &core::TOptions::SEFileName, &core::TOptions::LastNewsDate,
          &core::TOptions::NewsDate, &core::TOptions::NewsURL})
        check(again.*field == options.*field);
    serplow::fuzz::ReachedEnd();
    return 0;
}
