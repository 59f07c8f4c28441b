#include "crashreport/capture/resume_records_win.h"

#include <atomic>
#include <cstring>

#include "runtime/os/kernel_handles.h"

namespace crashreport {

// Threads resumed before they started, at one moment, at most; more start
// without their resumer's stack.
constexpr size_t recordCount = 64;

enum TRecordState : uint32_t { rsFree, rsFilling, rsReady };

struct TResumeRecord {
    std::atomic<uint32_t> State;
    DWORD ThreadId;
    DWORD ResumerId;
    uint32_t TraceCount;
    uintptr_t Trace[ResumerTraceCapacity];
};

namespace {

TResumeRecord* records = nullptr;

// A record that nobody will take over: its thread has ended (or is gone)
// without starting.
bool abandoned(const TResumeRecord& r) {
    const runtime::os::TThreadHandle thread(::OpenThread(SYNCHRONIZE, FALSE, r.ThreadId));
    return !thread || ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0;
}

TResumeRecord* takeRecord() {
    if (records == nullptr) return nullptr;
    for (size_t i = 0; i < recordCount; ++i) {
        uint32_t expected = rsFree;
        if (records[i].State.compare_exchange_strong(expected, rsFilling)) return &records[i];
    }
    // All taken: a record whose thread ended before it started is free.
    for (size_t i = 0; i < recordCount; ++i) {
        TResumeRecord& r = records[i];
        uint32_t expected = rsReady;
        if (r.State.load() == rsReady && abandoned(r) &&
            r.State.compare_exchange_strong(expected, rsFilling)) {
            return &r;
        }
    }
    return nullptr;
}

// The ready record of thread `threadId`, claimed; none when it has none.
TResumeRecord* claimRecord(DWORD threadId) {
    if (records == nullptr) return nullptr;
    for (size_t i = 0; i < recordCount; ++i) {
        TResumeRecord& r = records[i];
        if (r.State.load() != rsReady || r.ThreadId != threadId) continue;
        uint32_t expected = rsReady;
        if (r.State.compare_exchange_strong(expected, rsFilling)) return &r;
    }
    return nullptr;
}

}  // namespace

bool InitResumeRecords() {
    if (records != nullptr) return true;
    void* memory = ::VirtualAlloc(nullptr, sizeof(TResumeRecord) * recordCount,
                                  MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return false;
    // Committed pages are zero: every record starts free.
    records = static_cast<TResumeRecord*>(memory);
    return true;
}

TResumeRecord* KeepPendingResume(DWORD threadId, DWORD resumerId, const uintptr_t* trace,
                                 uint32_t count) {
    TResumeRecord* r = takeRecord();
    if (r == nullptr) return nullptr;
    r->ThreadId = threadId;
    r->ResumerId = resumerId;
    r->TraceCount = count;
    std::memcpy(r->Trace, trace, sizeof(uintptr_t) * count);
    r->State = rsReady;
    return r;
}

void SettlePendingResume(TResumeRecord* record, DWORD previousSuspendCount) {
    if (record == nullptr || previousSuspendCount == 1) return;
    uint32_t expected = rsReady;
    record->State.compare_exchange_strong(expected, rsFree);
}

bool AdoptPendingResume(DWORD threadId, DWORD& resumerId, uint32_t& traceCount,
                        uintptr_t (&trace)[ResumerTraceCapacity]) {
    TResumeRecord* r = claimRecord(threadId);
    if (r == nullptr) return false;
    resumerId = r->ResumerId;
    traceCount = r->TraceCount;
    std::memcpy(trace, r->Trace, sizeof(uintptr_t) * r->TraceCount);
    r->State = rsFree;
    return true;
}

void DropPendingResume(DWORD threadId) {
    if (TResumeRecord* r = claimRecord(threadId)) r->State = rsFree;
}

}  // namespace crashreport
