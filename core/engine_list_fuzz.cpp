// Fuzzes the reading of the engine list: the input is "selist.ini", read
// from a scratch folder that holds two engine files ("a.se" and "b.se") and
// a file that is no engine ("bad.se").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/engines.h"
#include "runtime/container_test_support.h"
#include "runtime/strings.h"
#include "tests/support/fuzz_end.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using runtime::testing::WriteBytes;
    static const runtime::testing::TempFolder folder;
    static const std::u16string path = [] {
        WriteBytes(folder.File("a.se"),
                   core::PackEngineText("const Name = 'A';\r\nconst Country = 'USA';\r\n"));
        WriteBytes(folder.File("b.se"), core::PackEngineText("const Name = 'B';\r\n"));
        WriteBytes(folder.File("bad.se"), "no engine");
        return runtime::AnsiToWide(folder.File(""));
    }();
    WriteBytes(folder.File("selist.ini"),
               std::string_view(reinterpret_cast<const char*>(data), size));
    const auto list = core::LoadSearchEngines(path);
    // Engines come from the folder of the list only.
    for (int i = 0; i < list->Count(); ++i) check(list->Items(i)->FileName.starts_with(path));
    serplow::fuzz::ReachedEnd();
    return 0;
}
