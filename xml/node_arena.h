#pragma once

// Memory for the nodes that the readers make. A loaded document has
// hundreds of thousands of nodes that are made together and mostly freed
// together, so their blocks are carved one after another from chunks
// instead of each being an allocation of its own: no per-block overhead,
// and a freed document gives back whole chunks. A chunk counts the blocks
// in it and is freed when the last of them goes, so a node kept after its
// document keeps only its own chunk. The chunk also holds the name table
// of its nodes, which therefore need no reference of their own. Internal
// to the XML library.

#include <atomic>
#include <cstddef>

#include "xml/document.h"

namespace xml {

class TXmlNameTable;

// The head of a chunk; the blocks follow it.
class TXmlNodeChunk {
  public:
    TXmlNameTable& Names() const { return *names_; }
    // Called for nodes of the chunk when they are destroyed.
    void ReleaseBlocks(size_t count) noexcept;

  private:
    friend class TXmlNodeArena;
    TXmlNodeChunk(TXmlNameTable& names, size_t bytes);

    // Blocks alive, plus, while the arena fills the chunk, the blocks it
    // may yet make there (so that making one is no locked operation).
    std::atomic<size_t> blocks_;
    Ref<TXmlNameTable> names_;
};

class TXmlNodeArena {
  public:
    // Largest block taken from a chunk; larger ones are allocated alone.
    static constexpr size_t kMaxBlock = 16 * 1024;
    // Blocks are aligned for every node class.
    static constexpr size_t kAlign = 8;

    explicit TXmlNodeArena(TXmlNameTable& names) : names_(names) {}
    TXmlNodeArena(const TXmlNodeArena&) = delete;
    TXmlNodeArena& operator=(const TXmlNodeArena&) = delete;
    // Lets go of the chunk being filled; its nodes keep it.
    ~TXmlNodeArena();

    // A block of `bytes` for one node of `chunk`, which the node keeps
    // (and releases with TXmlNodeChunk::ReleaseBlocks); nullptr when the
    // block is larger than kMaxBlock.
    void* Allocate(size_t bytes, TXmlNodeChunk*& chunk);
    // Gives back what lies beyond the first `bytes` of `block`, the block
    // last allocated, whose size was a bound of what it would take.
    void Trim(void* block, size_t bytes);

  private:
    void NewChunk();
    // Lets go of the chunk being filled: of the blocks it counted ahead,
    // those not made.
    void LeaveChunk() noexcept;

    TXmlNameTable& names_;
    TXmlNodeChunk* chunk_ = nullptr;
    size_t counted_ = 0;  // blocks the chunk counted ahead
    size_t made_ = 0;     // blocks made in it
    char* next_ = nullptr;
    char* end_ = nullptr;
    // Chunks grow from small (a small document takes little) to the
    // largest size.
    size_t nextChunkBytes_ = 16 * 1024;
};

}  // namespace xml
