#include "core/link_memory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#include "runtime/os/address_space.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A freed block stays poisoned until it is handed out again, so that a use
// after free is caught as it is with the C library's heap.
#define LINK_MEMORY_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define LINK_MEMORY_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define LINK_MEMORY_POISON(block, size) ((void)(block), (void)(size))
#define LINK_MEMORY_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace core::linkmemory {

namespace {

constexpr size_t Granule = 16;
constexpr size_t Classes = MaxPooledSize / Granule;
// The address space the pool may fill: more than the largest project needs;
// only what is committed costs memory.
constexpr size_t Reservation = size_t(16) << 30;
// The pool grows by this much at a time.
constexpr size_t Step = size_t(2) << 20;

// Held for a few instructions at a time, by the loading thread nearly
// always: a flag that a rare second thread waits on, yielding, costs far
// less than the platform's mutex on each of the two million calls a large
// project's load makes.
class TSpinLock {
  public:
    void lock() noexcept {
        while (busy_.exchange(true, std::memory_order_acquire)) {
            while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() noexcept { busy_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> busy_{false};
};

class TPool {
  public:
    TPool() : space_(Reservation + Step) {
        // Steps start at their own size's boundary.
        if (char* data = space_.Data()) {
            const auto address = reinterpret_cast<std::uintptr_t>(data);
            start_ = data + ((Step - address % Step) % Step);
            end_ = start_;
            limit_ = start_;
        }
    }

    void* Allocate(size_t size) {
        const size_t index = (size + Granule - 1) / Granule - 1;
        std::lock_guard lock(mutex_);
        void* block = free_[index];
        const size_t rounded = (index + 1) * Granule;
        if (block != nullptr) {
            LINK_MEMORY_UNPOISON(block, rounded);
            free_[index] = *static_cast<void**>(block);
        } else {
            if (size_t(limit_ - end_) < rounded && !Grow()) return nullptr;
            block = end_;
            end_ += rounded;
        }
        stats_.InUse += rounded;
        return block;
    }

    // False for a block from elsewhere (the C library's heap).
    bool Free(void* block, size_t size) {
        auto* at = static_cast<char*>(block);
        if (at < start_ || at >= start_ + Reservation) return false;
        const size_t index = (size + Granule - 1) / Granule - 1;
        std::lock_guard lock(mutex_);
        *static_cast<void**>(block) = free_[index];
        free_[index] = block;
        LINK_MEMORY_POISON(block, (index + 1) * Granule);
        stats_.InUse -= (index + 1) * Granule;
        return true;
    }

    TStats Stats() {
        std::lock_guard lock(mutex_);
        return stats_;
    }

  private:
    bool Grow() {
        if (start_ == nullptr) return false;
        const size_t committed = size_t(limit_ - start_);
        if (committed + Step > Reservation) return false;
        const size_t offset = size_t(start_ - space_.Data());
        if (!space_.Commit(offset + committed + Step)) return false;
        // Every block of the step is handed out before the next step: its
        // pages are brought in at once rather than one fault at a time.
        runtime::os::Prefault(limit_, Step);
        limit_ += Step;
        stats_.Committed += Step;
        ++stats_.Commits;
        return true;
    }

    TSpinLock mutex_;
    runtime::os::TAddressSpace space_;
    char* start_ = nullptr;
    // Blocks are cut from [end_, limit_), the committed part never handed
    // out; the steps follow each other, so a block may cross from one to
    // the next.
    char* end_ = nullptr;
    char* limit_ = nullptr;
    std::array<void*, Classes> free_{};
    TStats stats_;
};

// Lives as long as the process: links may be freed by the last destructors
// that run.
TPool& Pool() {
    static TPool* pool = new TPool;
    return *pool;
}

}  // namespace

void* Allocate(size_t size) {
    if (size == 0) size = 1;
    if (size <= MaxPooledSize)
        if (void* block = Pool().Allocate(size)) return block;
    return ::operator new(size);
}

void Free(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0) size = 1;
    if (size <= MaxPooledSize && Pool().Free(block, size)) return;
    ::operator delete(block);
}

TStats Stats() {
    return Pool().Stats();
}

}  // namespace core::linkmemory
