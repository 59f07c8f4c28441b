#pragma once

// Internal to the engine: what the host objects a program makes and grows
// hold counts against the program's memory limit, as its own strings and
// arrays do (runtime/handles.h charges it to the account current while the
// program runs). Growth is charged before it happens wherever its bound is
// known, so a runaway script fails with EOutOfMemory ("Out of memory")
// before the host's memory is gone; what an operation then really added or
// freed settles the charge.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/handles.h"
#include "runtime/object.h"
#include "script/xml_tree.h"

namespace runtime {
class TList;
class TStream;
class TStrings;
class Variant;
class VariantMemoryAccount;
}  // namespace runtime

namespace script {

// The heap's own bookkeeping of a block, and the rounding of its size.
inline constexpr size_t kHeapBlockOverhead = 16;
// What a string list's entry costs beside its text.
inline constexpr size_t kStringEntryBytes = sizeof(std::string) + sizeof(void*);
// What an element of the small XML tree costs beside its texts.
inline constexpr size_t kXmlItemBytes = sizeof(TscXMLItem) + sizeof(std::unique_ptr<TscXMLItem>);

// What an object a script makes counts for itself, whatever it holds: its
// instance, the heap's block around it and its part of the table of
// handles.
size_t MadeObjectBytes(const runtime::TObject& object);

// Registers an object a script made (runtime::AdoptScriptObject) and
// charges it MadeObjectBytes; beyond the limit the object is freed and
// EOutOfMemory raised.
runtime::TObjectHandle AdoptMadeObject(std::unique_ptr<runtime::TObject> object);
// Charges an object the engine registered already as made by a script.
void ChargeMadeObject(runtime::TObject& object);

// ---- footprints: what an object's content takes, as charged -----------------------
// Entries and their texts; O(n).
size_t StringsBytes(const runtime::TStrings& strings);
// The item array.
size_t ListBytes(const runtime::TList& list);
// The bytes of a memory stream; 0 for other streams (their data is not in
// memory).
size_t StreamBytes(runtime::TStream& stream);
// An element of the small XML tree: its own texts and its children's
// places; with `subtree`, its descendants' whole footprints too.
size_t XmlBytes(const TscXMLItem& item, bool subtree);
// One of the above by the object's class; 0 for other classes.
size_t FootprintOf(runtime::TObject& object);

// The bytes of a string value's text; 0 for other values.
size_t TextBytesOf(const runtime::Variant& value);

// Upper bounds of what an operation adds.
// Setting the text of a string list: every line an entry.
size_t TextGrowthBound(std::string_view text);
// Setting its comma text: every separator may end an entry.
size_t CommaTextGrowthBound(std::string_view text);
// Writing `count` bytes at the position of a stream.
size_t WriteGrowthBound(runtime::TStream& stream, int64_t count);
// Reading a small-XML text: every "<" may start an element.
size_t XmlGrowthBound(std::string_view text);

// Charges what `object` comes to hold across `op`: `expected`, an upper
// bound of its growth, before `op` runs (EOutOfMemory, nothing done, when
// the limit does not allow it); afterwards, also when `op` raises, the
// growth `measure` shows settles the charge (a growth beyond `expected` is
// charged and then raises EOutOfMemory when the limit is passed).
void SettleGrowth(runtime::TObject& object, size_t expected, size_t before, size_t after,
                  bool raise);
template <typename Measure, typename Op>
auto ChargeGrowth(runtime::TObject& object, size_t expected, Measure&& measure, Op&& op) {
    const size_t before = measure();
    runtime::ChargeObject(object, expected);
    struct Settle {
        runtime::TObject& object;
        size_t expected;
        size_t before;
        Measure& measure;
        bool done = false;
        ~Settle() {
            if (done) return;
            try {
                SettleGrowth(object, expected, before, measure(), false);
            } catch (...) {
                // Unmeasurable while unwinding: the charge taken stands.
            }
        }
        void Done() {
            done = true;
            SettleGrowth(object, expected, before, measure(), true);
        }
    } settle{object, expected, before, measure};
    if constexpr (std::is_void_v<decltype(op())>) {
        op();
        settle.Done();
    } else {
        auto result = op();
        settle.Done();
        return result;
    }
}

// Memory an operation holds while it runs (a text read whole before it is
// parsed), charged to the current account until the charge goes.
class TransientCharge {
  public:
    TransientCharge();
    ~TransientCharge();
    TransientCharge(const TransientCharge&) = delete;
    TransientCharge& operator=(const TransientCharge&) = delete;
    // EOutOfMemory beyond the limit, nothing more charged.
    void Add(size_t bytes);

  private:
    runtime::VariantMemoryAccount* account_;
    size_t bytes_ = 0;
};

// The rest of a stream, read in growing pieces, each charged to `charge`
// before it is allocated.
std::string ReadRest(runtime::TStream& stream, TransientCharge& charge);

}  // namespace script
