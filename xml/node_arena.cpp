#include "xml/node_arena.h"

#include <algorithm>
#include <new>

#include "runtime/os/address_space.h"
#include "xml/node_classes.h"

namespace xml {

namespace {

// Chunks grow up to this size. Each is made present in one call to the
// system as it is made, rather than a page fault at a time as nodes fill
// it: on a virtual machine a fault costs more than filling its page. Not
// large pages: where the system has none free, it stalls to make one,
// which made loads of the same document take up to twice as long.
constexpr size_t kLargestChunkBytes = size_t{2} << 20;
// Where the blocks of a chunk start.
constexpr size_t kChunkHeadBytes =
    (sizeof(TXmlNodeChunk) + TXmlNodeArena::kAlign - 1) & ~(TXmlNodeArena::kAlign - 1);
static_assert(TXmlNodeArena::kMaxBlock <= kLargestChunkBytes / 4);
static_assert(alignof(TXmlNodeChunk) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

}  // namespace

TXmlNodeChunk::TXmlNodeChunk(TXmlNameTable& names, size_t bytes)
    : blocks_(bytes / TXmlNodeArena::kAlign), names_(&names) {}

void TXmlNodeChunk::ReleaseBlocks(size_t count) noexcept {
    if (count == 0 || blocks_.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    this->~TXmlNodeChunk();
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
    void* memory = ::operator new(bytes);
    runtime::os::Prefault(memory, bytes);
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
