// Reads arbitrary bytes token by token, with an include handler that
// returns a piece of the input, in and out of preformatted and no-break
// modes as the tree builder switches them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/html/tokenizer.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    html::ThlTokenizer t;
    t.Start(text);
    t.SetIncludeHandler([&](const std::string&, const std::vector<std::string>&, std::string& inc) {
        inc = text.substr(0, text.size() / 2);
    });
    try {
        t.GetChar();
        for (;;) {
            t.GetToken();
            if (t.Sy == html::EofSy) break;
            if (t.Token.Length() > 0 && t.Token.Position(t.Token.Length() - 1) > t.SourcePos + 1)
                __builtin_trap();
            t.InPre = t.Sy == html::PreSy ? true : t.Sy == html::PreEndSy ? false : t.InPre;
            t.NoBreak = t.Sy == html::NoBrSy ? true : t.Sy == html::NoBrEndSy ? false : t.NoBreak;
        }
        serplow::fuzz::ReachedEnd();
    } catch (const html::EParseError&) {
    }
    return 0;
}
