// Fuzzes an item tree read from a component stream: Caption and Hint in
// every string value type, options and children, of a test item class.
// Any input either reads or raises the runtime's errors, and what reads
// once writes and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/toolbar/items/baritem.h"
#include "runtime/exceptions.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "tests/support/fuzz_end.h"

namespace {

class TBarFuzzItem : public toolbar::TBarCustomItem {
    RUNTIME_CLASS(TBarFuzzItem)

  public:
    explicit TBarFuzzItem(runtime::TComponent* owner) : TBarCustomItem(owner) {}
};

RUNTIME_BEGIN_CLASS(TBarFuzzItem, toolbar::TBarCustomItem)
RUNTIME_END_CLASS

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string ToBinary(runtime::TComponent& root) {
    runtime::TStringStream stream;
    runtime::WriteComponentToStream(stream, root);
    return stream.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        toolbar::RegisterBarItemClasses();
        runtime::RegisterClassInfo<TBarFuzzItem>();
        return true;
    }();
    (void)registered;
    std::string written;
    try {
        TBarFuzzItem root(nullptr);
        runtime::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
        runtime::ReadComponentFromStream(stream, root);
        written = ToBinary(root);
    } catch (const runtime::Exception&) {
        return 0;
    }
    TBarFuzzItem again(nullptr);
    runtime::TStringStream stream(written);
    runtime::ReadComponentFromStream(stream, again);
    Check(ToBinary(again) == written);
    serplow::fuzz::ReachedEnd();
    return 0;
}
