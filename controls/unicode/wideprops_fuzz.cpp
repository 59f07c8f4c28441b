// Feeds the component-stream reader a component with wide properties: raw
// stream bytes, or a well-formed stream whose "W" and "_UTF7" values and
// wide value come from the input. Raw bytes may fail only with the
// runtime's errors; a well-formed stream must read, keep its wide value
// exactly whatever its UTF forms say, and write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/unicode/wideprops_test_support.h"
#include "runtime/exceptions.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "tests/support/fuzz_end.h"

namespace {

using TFuzzHolder = controls::unicode::testing::TWideHolder;

void ReadInto(runtime::TMemoryStream& stream, TFuzzHolder& holder) {
    stream.SetPosition(0);
    runtime::ReadComponentFromStream(stream, holder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        runtime::TMemoryStream stream;
        stream.WriteBuffer(rest.data(), static_cast<int64_t>(rest.size()));
        TFuzzHolder holder(nullptr);
        try {
            ReadInto(stream, holder);
            serplow::fuzz::ReachedEnd();
        } catch (const runtime::Exception&) {
        }
        return 0;
    }
    // "W" value, NUL, "_UTF7" value, NUL, the wide value as UTF-16LE units.
    const size_t first = rest.find('\0');
    const size_t second = first == std::string::npos ? first : rest.find('\0', first + 1);
    if (second == std::string::npos) return 0;
    const std::string utf8 = rest.substr(0, first);
    const std::string utf7 = rest.substr(first + 1, second - first - 1);
    const std::string units = rest.substr(second + 1);
    std::u16string wide(units.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<uint8_t>(units[2 * i]) |
                                        static_cast<uint8_t>(units[2 * i + 1]) << 8);
    runtime::TMemoryStream crafted;
    {
        runtime::TWriter writer(crafted);
        writer.WriteSignature();
        writer.WriteStr("TWideHolder");
        writer.WriteStr("Holder");
        writer.WriteStr("Hint");
        writer.WriteWideString(wide);
        writer.WriteStr("HintW");
        writer.WriteString(utf8);
        writer.WriteStr("Hint_UTF7");
        writer.WriteString(utf7);
        writer.WriteStr("CaptionW");
        writer.WriteString(utf7);
        writer.WriteListEnd();
        writer.WriteListEnd();
    }
    TFuzzHolder holder(nullptr);
    ReadInto(crafted, holder);
    if (holder.hint != wide || !holder.caption.empty()) std::abort();
    runtime::TMemoryStream again;
    runtime::WriteComponentToStream(again, holder);
    TFuzzHolder copy(nullptr);
    ReadInto(again, copy);
    if (copy.hint != wide) std::abort();
    serplow::fuzz::ReachedEnd();
    return 0;
}
