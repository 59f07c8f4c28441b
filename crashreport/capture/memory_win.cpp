/*
 * Checks and reads this process's memory without risking a fault. ReadableCount walks VirtualQuery
 * regions from an address. SafeRead checks the range with ReadableCount, copies through
 * ReadProcessMemory on the current process, and adds each successful copy to a relaxed atomic
 * counter. THModuleStream is a read-only stream over SafeRead that keeps its position relative to
 * a module base.
 */
#include "crashreport/capture/memory_win.h"

#include <windows.h>

#include <atomic>

namespace crashreport {

namespace {

// Matches exact protection values only, so a value that also carries a modifier flag such as
// PAGE_GUARD or PAGE_NOCACHE counts as unreadable.
bool readableProtection(DWORD protect) {
    switch (protect) {
        case PAGE_READONLY:
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
        case PAGE_EXECUTE:
        case PAGE_EXECUTE_READ:
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY:
            return true;
        default:
            return false;
    }
}

}  // namespace

size_t ReadableCount(uintptr_t address, size_t length) {
    size_t count = 0;
    uintptr_t at = address;
    while (count < length) {
        MEMORY_BASIC_INFORMATION info;
        if (::VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != sizeof info ||
            info.State != MEM_COMMIT || !readableProtection(info.Protect)) {
            break;
        }
        const uintptr_t end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        // The first region counts only from address to its end. Example: address 0x1010 in a
        // committed region ending at 0x2000, length 0x3000, and a reserved region next gives
        // 0xFF0.
        count += end - at;
        at = end;
    }
    // Whole regions can overshoot length, hence the clamp; a zero length returns 0 without any
    // query.
    return count < length ? count : length;
}

bool IsReadable(uintptr_t address, size_t length) {
    return ReadableCount(address, length) >= length;
}

namespace {
std::atomic<uint64_t> safeReadBytes{0};
}  // namespace

uint64_t SafeReadBytes() {
    return safeReadBytes.load(std::memory_order_relaxed);
}

bool SafeRead(uintptr_t address, void* buffer, size_t count) {
    if (count == 0) return true;
    // The system copies, so memory that goes away meanwhile makes the read
    // fail instead of faulting; the query first keeps guard pages (and, under
    // Wine, inaccessible pages it would still copy) out.
    if (!IsReadable(address, count)) return false;
    SIZE_T read = 0;
    const bool ok =
        ::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(address), buffer,
                            count, &read) &&
        read == count;
    if (ok) safeReadBytes.fetch_add(count, std::memory_order_relaxed);
    return ok;
}

int64_t THModuleStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || !SafeRead(buffer, count)) return 0;
    return count;
}

int64_t THModuleStream::Write(const void*, int64_t) {
    return 0;
}

int64_t THModuleStream::Seek(int64_t offset, uint16_t origin) {
    int64_t base = 0;
    if (origin == runtime::soFromCurrent) base = position_;
    if (origin == runtime::soFromEnd) base = Size();
    // A negative target returns -1 and leaves the position where it was.
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
}

bool THModuleStream::SafeRead(void* buffer, int64_t count) {
    if (count < 0 ||
        !crashreport::SafeRead(base_ + position_, buffer, static_cast<size_t>(count))) {
        return false;
    }
    position_ += count;
    return true;
}

}  // namespace crashreport
