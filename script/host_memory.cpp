/*
 * Prices host objects that scripts make or grow and charges them to the program's memory account.
 * MadeObjectBytes gives an object's fixed cost, and AdoptMadeObject and ChargeMadeObject charge
 * it. The footprint functions measure content by class, and the growth bounds estimate an
 * operation's addition beforehand. SettleGrowth then reconciles that estimate with what was
 * measured afterwards. TransientCharge holds a temporary charge until it is destroyed; ReadRest is
 * its user here.
 */
#include "script/host_memory.h"

#include <algorithm>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/list.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/variant.h"

namespace script {

namespace {

// Only memory and string streams hold their data in the host's memory, so only they count.
bool InMemory(runtime::TStream& stream) {
    return dynamic_cast<runtime::TCustomMemoryStream*>(&stream) != nullptr ||
           dynamic_cast<runtime::TStringStream*>(&stream) != nullptr;
}

}  // namespace

size_t MadeObjectBytes(const runtime::TObject& object) {
    return object.ClassInfo().InstanceSize() + kHeapBlockOverhead + runtime::HandleBytesPerObject();
}

runtime::TObjectHandle AdoptMadeObject(std::unique_ptr<runtime::TObject> object) {
    // The reference is taken before the move, which empties the unique_ptr.
    runtime::TObject& made = *object;
    // Adopting first gives a handle, so a failed charge can free the object through it and
    // rethrow, leaving nothing registered.
    const runtime::TObjectHandle handle = runtime::AdoptScriptObject(std::move(object));
    try {
        runtime::ChargeObject(made, MadeObjectBytes(made));
    } catch (...) {
        runtime::FreeScriptObject(handle);
        throw;
    }
    return handle;
}

void ChargeMadeObject(runtime::TObject& object) {
    runtime::ChargeObject(object, MadeObjectBytes(object));
}

size_t StringsBytes(const runtime::TStrings& strings) {
    const int count = strings.Count();
    // Two strings "ab" and "c" come to 2 * kStringEntryBytes + 3.
    size_t bytes = size_t(count) * kStringEntryBytes;
    for (int i = 0; i < count; ++i) bytes += strings.Strings(i).size();
    return bytes;
}

size_t ListBytes(const runtime::TList& list) {
    // Capacity, not count: allocated but unused slots take memory too.
    return size_t(list.Capacity()) * sizeof(void*);
}

size_t StreamBytes(runtime::TStream& stream) {
    // A negative size is clamped to 0.
    return InMemory(stream) ? static_cast<size_t>(std::max<int64_t>(stream.Size(), 0)) : 0;
}

size_t XmlBytes(const TscXMLItem& item, bool subtree) {
    const auto own = [](const TscXMLItem& i) {
        return i.Name.size() + i.Text.size() + size_t(i.Count()) * kXmlItemBytes;
    };
    if (!subtree) return own(item);
    size_t bytes = 0;
    // An explicit stack instead of recursion keeps deep trees off the call stack; the order of
    // visits does not change the sum.
    std::vector<const TscXMLItem*> pending{&item};
    while (!pending.empty()) {
        const TscXMLItem& next = *pending.back();
        pending.pop_back();
        bytes += own(next);
        for (int i = 0; i < next.Count(); ++i) pending.push_back(&next.Items(i));
    }
    return bytes;
}

size_t FootprintOf(runtime::TObject& object) {
    if (const auto* strings = dynamic_cast<const runtime::TStrings*>(&object))
        return StringsBytes(*strings);
    if (const auto* list = dynamic_cast<const runtime::TList*>(&object)) return ListBytes(*list);
    if (auto* stream = dynamic_cast<runtime::TStream*>(&object)) return StreamBytes(*stream);
    if (const auto* item = dynamic_cast<const TscXMLItem*>(&object)) return XmlBytes(*item, true);
    if (const auto* document = dynamic_cast<const TscXMLDocument*>(&object))
        return XmlBytes(document->Root(), true);
    return 0;
}

size_t TextBytesOf(const runtime::Variant& value) {
    if (const auto text = value.AnsiTextView()) return text->size();
    // Wide text is counted in bytes: 5 characters give 10.
    if (const auto text = value.WideTextView()) return text->size() * sizeof(char16_t);
    return 0;
}

size_t TextGrowthBound(std::string_view text) {
    const size_t breaks = size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }));
    // "a\r\nb" has 2 breaks, so (2+1) * kStringEntryBytes + 4; CR and LF count separately, which
    // only raises the bound.
    return (breaks + 1) * kStringEntryBytes + text.size();
}

size_t CommaTextGrowthBound(std::string_view text) {
    const size_t separators = size_t(std::count_if(text.begin(), text.end(), [](char c) {
        // Blanks and control characters count as separators, as commas do.
        return c == ',' || static_cast<unsigned char>(c) <= ' ';
    }));
    return (separators + 1) * kStringEntryBytes + text.size();
}

size_t WriteGrowthBound(runtime::TStream& stream, int64_t count) {
    if (count <= 0 || !InMemory(stream)) return 0;
    const int64_t end = stream.Position() + count;
    // Position 10, count 5, size 12: end 15, growth 3; a write inside existing data gives 0.
    return static_cast<size_t>(std::max<int64_t>(end - stream.Size(), 0));
}

size_t XmlGrowthBound(std::string_view text) {
    return size_t(std::count(text.begin(), text.end(), '<')) * kXmlItemBytes + text.size();
}

void SettleGrowth(runtime::TObject& object, size_t expected, size_t before, size_t after,
                  bool raise) {
    // Before 100, after 180, expected 50: the 30 beyond is charged. With after 120, 30 is
    // refunded; with after 90, 60 is refunded.
    if (after >= before && after - before > expected) {
        const size_t beyond = after - before - expected;
        // With raise false (the Settle destructor), EOutOfMemory is swallowed so it does not
        // replace the exception in flight.
        if (raise) {
            runtime::ChargeObjectHeld(object, beyond);
            return;
        }
        try {
            runtime::ChargeObjectHeld(object, beyond);
        } catch (const runtime::EOutOfMemory&) {
            // Charged; the error that is unwinding already goes on.
        }
        return;
    }
    // What was charged and not taken, and what the object gave up.
    const size_t unused =
        after >= before ? expected - (after - before) : expected + (before - after);
    runtime::RefundObject(object, unused);
}

// The account is held from construction, so the destructor refunds the same account; with no
// current account every call does nothing.
TransientCharge::TransientCharge() : account_(runtime::VariantMemoryAccount::Current()) {
    if (account_ != nullptr) account_->AddRef();
}

TransientCharge::~TransientCharge() {
    if (account_ == nullptr) return;
    account_->Refund(bytes_);
    account_->Release();
}

void TransientCharge::Add(size_t bytes) {
    if (account_ == nullptr) return;
    account_->Charge(bytes);
    // bytes_ grows only after Charge succeeds, so a refused charge is never refunded.
    bytes_ += bytes;
}

std::string ReadRest(runtime::TStream& stream, TransientCharge& charge) {
    // Read to the end, never asking the size (a stream may not know it);
    // each read asks for as much as there is already.
    constexpr int64_t kChunk = 65536;
    std::string text;
    for (;;) {
        const size_t done = text.size();
        // Requests go 64K, 64K, 128K, 256K…, doubling the buffer; the charge covers requested
        // bytes, kept or not, until the TransientCharge ends.
        const int64_t want = std::max(kChunk, static_cast<int64_t>(done));
        charge.Add(static_cast<size_t>(want));
        text.resize(done + static_cast<size_t>(want));
        const int64_t n = stream.Read(text.data() + done, want);
        text.resize(done + static_cast<size_t>(n > 0 ? n : 0));
        // A short read marks the end; a negative result counts as 0.
        if (n < want) break;
    }
    return text;
}

}  // namespace script
