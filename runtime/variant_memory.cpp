// Memory accounts of Variant values: what the strings and arrays allocated
// while an account is current take, until they are freed.
#include <new>

#include "runtime/exceptions.h"
#include "runtime/variant.h"
#include "runtime/variant_internal.h"

namespace runtime {

namespace {

// Kept per thread, so a Scope on one thread never redirects charges made on another.
thread_local VariantMemoryAccount* tCurrentAccount = nullptr;

}  // namespace

VariantMemoryAccount* VariantMemoryAccount::Create(size_t limit) {
    return new VariantMemoryAccount(limit);
}

void VariantMemoryAccount::AddRef() noexcept {
    refs_.fetch_add(1, std::memory_order_relaxed);
}

void VariantMemoryAccount::Release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

VariantMemoryAccount* VariantMemoryAccount::Current() noexcept {
    return tCurrentAccount;
}

// Saves the previous account for the destructor to restore, so scopes nest when they are destroyed
// in reverse order.
VariantMemoryAccount::Scope::Scope(VariantMemoryAccount* account) noexcept
    : previous_(tCurrentAccount) {
    tCurrentAccount = account;
}

VariantMemoryAccount::Scope::~Scope() {
    tCurrentAccount = previous_;
}

// ChargeTaken adds the bytes unconditionally, so on failure both counters are taken back before
// the throw.
void VariantMemoryAccount::Charge(size_t bytes) {
    if (!ChargeTaken(bytes)) {
        used_.fetch_sub(bytes, std::memory_order_relaxed);
        total_.fetch_sub(bytes, std::memory_order_relaxed);
        throw EOutOfMemory("Out of memory");
    }
}

// The test is written as before <= limit - bytes so that the sum cannot overflow. With limit 100,
// used 70 and bytes 40, 70 > 60 and the charge is refused.
bool VariantMemoryAccount::ChargeTaken(size_t bytes) noexcept {
    const size_t limit = limit_.load(std::memory_order_relaxed);
    const size_t before = used_.fetch_add(bytes, std::memory_order_relaxed);
    total_.fetch_add(bytes, std::memory_order_relaxed);
    return bytes <= limit && before <= limit - bytes;
}

// Lowers only used_, so total_ keeps counting every byte ever charged.
void VariantMemoryAccount::Refund(size_t bytes) noexcept {
    used_.fetch_sub(bytes, std::memory_order_relaxed);
}

// Charges nothing when no account is current. The reference is taken only after Charge succeeds.
VariantMemoryCharge::VariantMemoryCharge(size_t size) {
    VariantMemoryAccount* current = tCurrentAccount;
    if (current == nullptr) return;
    current->Charge(size);
    current->AddRef();
    account = current;
    bytes = size;
}

// Uses the heap's own account rather than the current one, and charges or refunds only the
// difference.
void VariantMemoryCharge::Recharge(VariantHeap& heap, size_t size) {
    VariantMemoryAccount* owner = heap.account;
    if (owner == nullptr || size == heap.charged) return;
    if (size < heap.charged) {
        owner->used_.fetch_sub(heap.charged - size, std::memory_order_relaxed);
    } else {
        owner->Charge(size - heap.charged);
    }
    heap.charged = size;
}

void VariantMemoryCharge::Refund(VariantMemoryAccount* owner, size_t size) noexcept {
    owner->used_.fetch_sub(size, std::memory_order_relaxed);
    owner->Release();
}

}  // namespace runtime
