#pragma once

// How the readers make the nodes of a document. A reader sets the
// attributes of the node it reads here, where they are packed at once into
// the records of node_block.h, and then has the node made: an element with
// its records and its own value in one block of a node arena
// (node_arena.h), a text node with its characters the same way. A loaded
// document so costs no allocation of its own per node, value or attribute,
// and frees in whole chunks. Internal to the XML library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "xml/errors.h"
#include "xml/limits.h"
#include "xml/node_arena.h"
#include "xml/node_value.h"

namespace xml {

class TXmlElement;
class TXmlNameTable;
class TXmlNode;
class TXmlNodeList;

class TXmlNodeMaker {
  public:
    explicit TXmlNodeMaker(TXmlNameTable& names) : names_(names), arena_(names) {}
    TXmlNodeMaker(const TXmlNodeMaker&) = delete;
    TXmlNodeMaker& operator=(const TXmlNodeMaker&) = delete;

    // ---- the node being read ----
    // Starts a node without attributes.
    void BeginNode();
    // Sets the attribute `nameId` of the node being read to a copy of
    // `value`: appended, or, for a name that it has already, in the place
    // of the earlier value.
    void SetAttr(int32_t nameId, const TXmlValue& value);
    // The same for a wide-string value given as `count` (below 2^32) UTF-16
    // units, little-endian at `units`, which need not be aligned.
    void SetWideAttr(int32_t nameId, const char* units, size_t count);

    // ---- making nodes ----
    // An element named `nameId` with the attributes set and its own value
    // `own` (its text copied into the block), added at the end of `list`.
    TXmlElement& AddElement(TXmlNodeList& list, int32_t nameId, TXmlValue own);
    // A text node of `value` (its text copied into the block), added at the
    // end of `list`.
    void AddText(TXmlNodeList& list, TXmlValue value);
    // Gives a node made elsewhere (a document, a processing instruction)
    // the attributes set, in slots of its own.
    void GiveAttrs(TXmlNode& node) const;

  private:
    // An attribute of the node being read: its record in records_, or, for a
    // value that no record holds (a text too long), its value in boxed_.
    struct TAttr {
        int32_t nameId;
        bool boxed;
        size_t offset;  // of the record in records_, or the index in boxed_
    };
    // The attribute that a name id last had in the node being read (the
    // node numbered `serial`).
    struct TSeen {
        uint32_t serial = 0;
        uint32_t index = 0;
    };

    // Memory for a node and what follows it, at most `bytes`: from the
    // arena, which sets `chunk`, or of its own when large.
    void* NewBlock(size_t bytes, TXmlNodeChunk*& chunk);
    // Gives back the end of a block that took less than NewBlock was asked.
    void TrimBlock(void* block, TXmlNodeChunk* chunk, size_t bytes);
    // Writes the records of the attributes, in order, at `out` (an even
    // address) and returns their end.
    char* CopyRecords(char* out) const;
    // The value of an attribute: a view of its record, or its boxed value.
    TXmlValue AttrValue(const TAttr& attr) const;
    void GrowRecords(size_t bytes);
    // Room for a record of at most `bytes` at the end of records_.
    char* RecordRoom(size_t bytes) {
        if (bytes > recordsCapacity_ - recordsUsed_) GrowRecords(bytes);
        return records_.get() + recordsUsed_;
    }
    // Takes `attr` as the attribute of its name: a new one, or in the place
    // of the one the name had.
    void Place(const TAttr& attr) {
        const auto slot = static_cast<size_t>(attr.nameId) + 1;
        if (slot >= seen_.size()) seen_.resize(std::max(seen_.size() * 2, slot + 1));
        TSeen& seen = seen_[slot];
        if (seen.serial == serial_) {
            attrs_[seen.index] = attr;
            inOrder_ = false;
            return;
        }
        if (attrs_.size() >= kMaxAttributes) RaiseXmlError(XmlError::TooManyAttributes);
        seen = {serial_, static_cast<uint32_t>(attrs_.size())};
        attrs_.push_back(attr);
    }

    TXmlNameTable& names_;
    TXmlNodeArena arena_;
    std::vector<TAttr> attrs_;
    // The records of the node being read, at an even address as in a block
    // (a wide text's characters start at an even address).
    std::unique_ptr<char[]> records_;
    size_t recordsUsed_ = 0;
    size_t recordsCapacity_ = 0;
    // The records follow each other in attribute order, none replaced.
    bool inOrder_ = true;
    std::vector<TXmlValue> boxed_;
    // By name id + 1 (the empty name is -1); grows with the name table.
    std::vector<TSeen> seen_;
    uint32_t serial_ = 1;
};

}  // namespace xml
