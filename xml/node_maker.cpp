/*
 * Collects the attributes of the node a reader is on and turns them, with the node's own value,
 * into nodes appended to a list. SetAttr and SetWideAttr pack each value into records_ at once, or
 * keep a copy in boxed_ when Packs says no record can hold it, and Place keeps one entry per name
 * id. AddElement and AddText size one block for the node, its records and its text, take that
 * block from the arena or the heap, write into it and give back the unused tail. BeginNode must
 * run before the attributes of each node are set.
 */
#include "xml/node_maker.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "xml/node_block.h"
#include "xml/node_classes.h"

namespace xml {

namespace {

// Whether a record can hold the value: not one kept as a Variant (a text
// too long for a view among them).
bool Packs(const TXmlValue& value) {
    return value.Boxed() == nullptr;
}

}  // namespace

void TXmlNodeMaker::BeginNode() {
    attrs_.clear();
    recordsUsed_ = 0;
    inOrder_ = true;
    boxed_.clear();
    // serial_ tells this node's marks in seen_ from older ones. When it wraps to 0, every mark is
    // cleared and counting restarts at 1, because 0 is the serial of an unused TSeen.
    if (++serial_ == 0) {
        // The marks wrapped: none may look like this node's.
        std::fill(seen_.begin(), seen_.end(), TSeen{});
        serial_ = 1;
    }
}

void TXmlNodeMaker::GrowRecords(size_t bytes) {
    // At least doubles: with capacity 64, 60 used and a 10-byte record, max(70, 128) gives 128.
    // The first growth from 0 takes exactly used + bytes.
    const size_t capacity = std::max(recordsUsed_ + bytes, recordsCapacity_ * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (recordsUsed_ > 0) std::memcpy(grown.get(), records_.get(), recordsUsed_);
    records_ = std::move(grown);
    recordsCapacity_ = capacity;
}

void TXmlNodeMaker::SetAttr(int32_t nameId, const TXmlValue& value) {
    if (!Packs(value)) {
        // For a boxed attribute, the offset in TAttr is its index in boxed_.
        boxed_.push_back(value.Copy());
        Place({nameId, true, boxed_.size() - 1});
        return;
    }
    char* const start = RecordRoom(PackedAttrBytes(value));
    // PackedAttrBytes only bounds the size. The real length comes from the end that PackAttr
    // returns, so only those bytes are counted as used.
    const auto bytes = static_cast<size_t>(PackAttr(start, nameId, value) - start);
    // The offset is taken before recordsUsed_ advances, so it is the start of this record.
    Place({nameId, false, recordsUsed_});
    recordsUsed_ += bytes;
}

void TXmlNodeMaker::SetWideAttr(int32_t nameId, const char* units, size_t count) {
    char* const start = RecordRoom(PackedUnitsAttrBytes(count));
    const auto bytes = static_cast<size_t>(PackUnitsAttr(start, nameId, units, count) - start);
    Place({nameId, false, recordsUsed_});
    recordsUsed_ += bytes;
}

TXmlValue TXmlNodeMaker::AttrValue(const TAttr& attr) const {
    if (attr.boxed) return boxed_[attr.offset].Copy();
    int32_t nameId;
    TXmlValue value;
    UnpackAttr(records_.get() + attr.offset, nameId, value);
    return value;
}

char* TXmlNodeMaker::CopyRecords(char* out) const {
    if (inOrder_) {
        if (recordsUsed_ > 0) std::memcpy(out, records_.get(), recordsUsed_);
        return out + recordsUsed_;
    }
    // A record moved to another place may need another alignment for its
    // characters: each is packed anew.
    for (const TAttr& attr : attrs_) out = PackAttr(out, attr.nameId, AttrValue(attr));
    return out;
}

void* TXmlNodeMaker::NewBlock(size_t bytes, TXmlNodeChunk*& chunk) {
    static_assert(alignof(TXmlElement) <= TXmlNodeArena::kAlign &&
                  alignof(TXmlText) <= TXmlNodeArena::kAlign);
    if (void* block = arena_.Allocate(bytes, chunk)) return block;
    // When the arena gives nothing, the block comes from operator new and chunk stays null.
    return ::operator new(bytes);
}

void TXmlNodeMaker::TrimBlock(void* block, TXmlNodeChunk* chunk, size_t bytes) {
    if (chunk) arena_.Trim(block, bytes);
}

TXmlElement& TXmlNodeMaker::AddElement(TXmlNodeList& list, int32_t nameId, TXmlValue own) {
    const bool boxed =
        std::any_of(attrs_.begin(), attrs_.end(), [](const TAttr& attr) { return attr.boxed; });
    // One boxed attribute or an own value that no record holds sends the whole element to a heap
    // node with slot attributes.
    if (boxed || !Packs(own)) {
        // Values of their own, in slots.
        auto* element = new TXmlElement(names_, nameId);
        list.AddNew(element);
        GiveAttrs(*element);
        element->SetValue(std::move(own));
        return *element;
    }
    size_t records = recordsUsed_;
    // After a replacement records_ also holds dead records, so the size is summed over live
    // attributes only.
    if (!inOrder_) {
        records = 0;
        for (const TAttr& attr : attrs_) records += PackedAttrBytes(AttrValue(attr));
    }
    const size_t bound = sizeof(TXmlElement) + records + PlacedTextBytes(own);
    TXmlNodeChunk* chunk = nullptr;
    auto* memory = static_cast<char*>(NewBlock(bound, chunk));
    // A null chunk marks a block from operator new, which the node then treats as a heap object.
    auto* element = new (memory) TXmlElement(names_, nameId, chunk);
    char* const start = memory + sizeof(TXmlElement);
    char* out = CopyRecords(start);
    element->PlacePackedAttrs(start, static_cast<uint32_t>(attrs_.size()));
    element->SetValue(PlaceText(std::move(own), out));
    assert(out <= memory + bound);
    // The block holds exactly up to out; only arena blocks hand back the rest of the bound.
    TrimBlock(memory, chunk, static_cast<size_t>(out - memory));
    list.AddNew(element);
    return *element;
}

void TXmlNodeMaker::AddText(TXmlNodeList& list, TXmlValue value) {
    if (!Packs(value)) {
        list.AddNew(new TXmlText(names_, std::move(value)));
        return;
    }
    const size_t bound = sizeof(TXmlText) + PlacedTextBytes(value);
    TXmlNodeChunk* chunk = nullptr;
    auto* memory = static_cast<char*>(NewBlock(bound, chunk));
    char* out = memory + sizeof(TXmlText);
    auto* text = new (memory) TXmlText(names_, PlaceText(std::move(value), out), chunk);
    assert(out <= memory + bound);
    TrimBlock(memory, chunk, static_cast<size_t>(out - memory));
    list.AddNew(text);
}

void TXmlNodeMaker::GiveAttrs(TXmlNode& node) const {
    node.ReserveAttrs(static_cast<uint32_t>(attrs_.size()));
    for (const TAttr& attr : attrs_) node.AppendNewAttr(attr.nameId, AttrValue(attr).Copy());
}

}  // namespace xml
