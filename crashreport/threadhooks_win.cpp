#include "crashreport/threadhooks_win.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "crashreport/hook_win.h"
#include "crashreport/threadstate_win.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {

namespace {

// Threads resumed before they started, at one moment, at most; more start
// without their resumer's stack.
constexpr size_t recordCount = 64;

enum TRecordState : uint32_t { rsFree, rsFilling, rsReady };

// A resume of a thread that has not started yet.
struct TResumeRecord {
    std::atomic<uint32_t> State;
    DWORD ThreadId;
    DWORD ResumerId;
    uint32_t TraceCount;
    uintptr_t Trace[ResumerTraceCapacity];
};

using TCreateThread = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                      DWORD, LPDWORD);
using TResumeThread = DWORD(WINAPI*)(HANDLE);
using TCrtStart = unsigned(__stdcall*)(void*);
using TBeginThread = uintptr_t(__cdecl*)(void*, unsigned, TCrtStart, void*, unsigned, unsigned*);

// The functions the hooks stand for.
struct TRealFunctions {
    uintptr_t CreateThread;
    uintptr_t BeginThread;
    uintptr_t ResumeThread;
};

// Made once and never freed: a thread may still be starting at the end. It
// lies outside the program's image: a variable of the image that holds a
// function's address and is called through would read as an import slot
// of that function to the import hooks' search.
struct TPool {
    TRealFunctions Real;
    TResumeRecord Records[recordCount];
};
TPool* pool = nullptr;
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

// Records the resume of `thread` by the calling thread, with its stack
// from the caller of this function's caller on, `skip` frames more left
// out. Returns the record taken for a thread that has not started, or
// none.
__attribute__((noinline)) TResumeRecord* recordResume(HANDLE thread, size_t skip) {
    TThreadState* self = CurrentThreadState();
    if (!ThreadStatesReady() || (self != nullptr && self->Reporter)) return nullptr;
    const DWORD threadId = ::GetThreadId(thread);
    if (threadId == 0) return nullptr;
    uintptr_t trace[ResumerTraceCapacity];
    const auto count = static_cast<uint32_t>(CaptureCurrentStack(
        self != nullptr ? &self->Guard : nullptr, 2 + skip, trace, ResumerTraceCapacity));
    const DWORD resumerId = ::GetCurrentThreadId();
    if (RecordResumer(threadId, resumerId, trace, count)) return nullptr;
    TResumeRecord* r = takeRecord();
    if (r == nullptr) return nullptr;
    r->ThreadId = threadId;
    r->ResumerId = resumerId;
    r->TraceCount = count;
    std::memcpy(r->Trace, trace, sizeof(uintptr_t) * count);
    r->State = rsReady;
    return r;
}

// After the real resume: a thread that did not start by it (still
// suspended, already running, or no thread at all) leaves the record.
void settleResume(TResumeRecord* r, DWORD previousCount) {
    if (r == nullptr || previousCount == 1) return;
    uint32_t expected = rsReady;
    r->State.compare_exchange_strong(expected, rsFree);
}

DWORD resumeReal(HANDLE thread) {
    return reinterpret_cast<TResumeThread>(pool->Real.ResumeThread)(thread);
}

__attribute__((noinline)) DWORD WINAPI resumeThreadHook(HANDLE thread) {
    TResumeRecord* r = recordResume(thread, 0);
    const DWORD previous = resumeReal(thread);
    settleResume(r, previous);
    return previous;
}

// A thread the caller wants running: resumed here, the caller of the
// creation hook recorded as its resumer.
__attribute__((noinline)) void resumeCreated(HANDLE thread) {
    TResumeRecord* r = recordResume(thread, 1);
    settleResume(r, resumeReal(thread));
}

__attribute__((noinline)) HANDLE WINAPI createThreadHook(LPSECURITY_ATTRIBUTES security,
                                                         SIZE_T stackSize,
                                                         LPTHREAD_START_ROUTINE start,
                                                         LPVOID parameter, DWORD flags,
                                                         LPDWORD threadId) {
    const HANDLE thread = reinterpret_cast<TCreateThread>(pool->Real.CreateThread)(
        security, stackSize, start, parameter, flags | CREATE_SUSPENDED, threadId);
    if (thread != nullptr && (flags & CREATE_SUSPENDED) == 0) resumeCreated(thread);
    return thread;
}

__attribute__((noinline))
uintptr_t __cdecl beginThreadHook(void* security, unsigned stackSize, TCrtStart start,
                                  void* parameter, unsigned flags, unsigned* threadId) {
    const uintptr_t thread = reinterpret_cast<TBeginThread>(pool->Real.BeginThread)(
        security, stackSize, start, parameter, flags | CREATE_SUSPENDED, threadId);
    if (thread != 0 && (flags & CREATE_SUSPENDED) == 0) {
        resumeCreated(reinterpret_cast<HANDLE>(thread));
    }
    return thread;
}

}  // namespace

void AdoptPendingResume(DWORD threadId, TThreadState* state) {
    if (records == nullptr) return;
    for (size_t i = 0; i < recordCount; ++i) {
        TResumeRecord& r = records[i];
        if (r.State.load() != rsReady || r.ThreadId != threadId) continue;
        uint32_t expected = rsReady;
        if (!r.State.compare_exchange_strong(expected, rsFilling)) continue;
        if (state != nullptr) {
            state->ResumerId = r.ResumerId;
            state->ResumerTraceCount = r.TraceCount;
            std::memcpy(state->ResumerTrace, r.Trace, sizeof(uintptr_t) * r.TraceCount);
        }
        r.State = rsFree;
        return;
    }
}

void InstallThreadCreationHooks() {
    // The pool outlives a stop of the reporter, for a start after it.
    if (pool == nullptr) {
        void* memory =
            ::VirtualAlloc(nullptr, sizeof(TPool), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (memory == nullptr) return;
        auto* made = new (memory) TPool{};
        records = made->Records;
        pool = made;
    }
    const std::vector<uintptr_t> program = {
        reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr))};
    // Resumes first: the creation hooks resume through it. A program that
    // never calls one of them has no slot to change.
    try {
        HookImport(program, "kernel32.dll", true, pool->Real.ResumeThread,
                   reinterpret_cast<uintptr_t>(&resumeThreadHook), "ResumeThread");
        HookImport(program, "kernel32.dll", true, pool->Real.CreateThread,
                   reinterpret_cast<uintptr_t>(&createThreadHook), "CreateThread");
        HookImport(program, "msvcrt.dll", true, pool->Real.BeginThread,
                   reinterpret_cast<uintptr_t>(&beginThreadHook), "_beginthreadex");
    } catch (const EHookError&) {
    }
}

}  // namespace crashreport
