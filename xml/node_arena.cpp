#include "xml/node_arena.h"

#include <algorithm>
#include <new>

#include "runtime/os/address_space.h"
#include "xml/node_classes.h"

namespace xml {

namespace {

// The chunks of a large document are large pages: a page fault then serves
// thousands of nodes.
constexpr size_t kLargestChunkBytes = runtime::os::kLargePageSize;
// Where the blocks of a chunk start.
constexpr size_t kChunkHeadBytes =
    (sizeof(TXmlNodeChunk) + TXmlNodeArena::kAlign - 1) & ~(TXmlNodeArena::kAlign - 1);
static_assert(TXmlNodeArena::kMaxBlock <= kLargestChunkBytes / 4);
static_assert(alignof(TXmlNodeChunk) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

}  // namespace

TXmlNodeChunk::TXmlNodeChunk(TXmlNameTable& names, size_t bytes)
    : blocks_(bytes / TXmlNodeArena::kAlign), names_(&names), bytes_(bytes) {}

void TXmlNodeChunk::ReleaseBlocks(size_t count) noexcept {
    if (count == 0 || blocks_.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    const size_t bytes = bytes_;
    this->~TXmlNodeChunk();
    if (bytes == kLargestChunkBytes)
        runtime::os::FreeLargeBlock(this, bytes);
    else
        ::operator delete(static_cast<void*>(this));
}

TXmlNodeArena::~TXmlNodeArena() {
    LeaveChunk();
}

void TXmlNodeArena::LeaveChunk() noexcept {
    if (chunk_) chunk_->ReleaseBlocks(counted_ - made_);
    chunk_ = nullptr;
}

void TXmlNodeArena::NewChunk() {
    const size_t bytes = nextChunkBytes_;
    void* memory = bytes == kLargestChunkBytes ? runtime::os::AllocateLargeBlock(bytes)
                                               : ::operator new(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    auto* chunk = new (memory) TXmlNodeChunk(names_, bytes);
    LeaveChunk();
    chunk_ = chunk;
    // No block is smaller than kAlign, so no more fit.
    counted_ = bytes / kAlign;
    made_ = 0;
    next_ = static_cast<char*>(memory) + kChunkHeadBytes;
    end_ = static_cast<char*>(memory) + bytes;
    if (nextChunkBytes_ < kLargestChunkBytes) nextChunkBytes_ *= 2;
}

void* TXmlNodeArena::Allocate(size_t bytes, TXmlNodeChunk*& chunk) {
    // At least kAlign, as the chunk counted.
    bytes = (std::max<size_t>(bytes, 1) + kAlign - 1) & ~(kAlign - 1);
    if (bytes > kMaxBlock) return nullptr;
    while (bytes > static_cast<size_t>(end_ - next_)) NewChunk();
    void* block = next_;
    next_ += bytes;
    ++made_;
    chunk = chunk_;
    return block;
}

void TXmlNodeArena::Trim(void* block, size_t bytes) {
    auto* const start = static_cast<char*>(block);
    char* const end = start + ((bytes + kAlign - 1) & ~(kAlign - 1));
    // Only the end of the chunk being filled can be given back.
    if (start > reinterpret_cast<char*>(chunk_) && start < next_ && end <= next_) next_ = end;
}

}  // namespace xml
