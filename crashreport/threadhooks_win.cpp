#include "crashreport/threadhooks_win.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "crashreport/hook_win.h"
#include "crashreport/threadstate_win.h"

namespace crashreport {

namespace {

// Threads being started at one moment, at most; more start without their
// creator's stack.
constexpr size_t recordCount = 64;

struct TCreatorRecord {
    std::atomic<bool> Used;
    void* Start;
    void* Parameter;
    DWORD CreatorId;
    uint32_t TraceCount;
    uintptr_t Trace[CreatorTraceCapacity];
};

using TCreateThread = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                      DWORD, LPDWORD);
using TCrtStart = unsigned(__stdcall*)(void*);
using TBeginThread = uintptr_t(__cdecl*)(void*, unsigned, TCrtStart, void*, unsigned, unsigned*);

// Made once and never freed: a thread may still be starting at the end.
TCreatorRecord* records = nullptr;
uintptr_t realCreateThread = 0;
uintptr_t realBeginThread = 0;

// The creator's stack from the caller of the hooked function on, in a free
// record; none when all are taken.
__attribute__((noinline)) TCreatorRecord* recordCreator(void* start, void* parameter) {
    if (records == nullptr || start == nullptr) return nullptr;
    for (size_t i = 0; i < recordCount; ++i) {
        TCreatorRecord& r = records[i];
        if (r.Used.exchange(true)) continue;
        r.Start = start;
        r.Parameter = parameter;
        r.CreatorId = ::GetCurrentThreadId();
        TThreadState* self = CurrentThreadState();
        // This function's caller is the hook; the hook's caller is the
        // creator.
        r.TraceCount = static_cast<uint32_t>(CaptureCurrentStack(
            self != nullptr ? &self->Guard : nullptr, 1, r.Trace, CreatorTraceCapacity));
        return &r;
    }
    return nullptr;
}

// On the new thread, before its start routine: its block takes the
// creator's stack, and the record is free again.
void adopt(TCreatorRecord& r, void*& start, void*& parameter) {
    start = r.Start;
    parameter = r.Parameter;
    if (TThreadState* self = CurrentThreadState()) {
        self->CreatorId = r.CreatorId;
        std::memcpy(self->CreatorTrace, r.Trace, sizeof(uintptr_t) * r.TraceCount);
        self->CreatorTraceCount = r.TraceCount;
    }
    r.Used = false;
}

DWORD WINAPI rawStart(void* argument) {
    void* start = nullptr;
    void* parameter = nullptr;
    adopt(*static_cast<TCreatorRecord*>(argument), start, parameter);
    return reinterpret_cast<LPTHREAD_START_ROUTINE>(start)(parameter);
}

unsigned __stdcall crtStart(void* argument) {
    void* start = nullptr;
    void* parameter = nullptr;
    adopt(*static_cast<TCreatorRecord*>(argument), start, parameter);
    return reinterpret_cast<TCrtStart>(start)(parameter);
}

__attribute__((noinline)) HANDLE WINAPI createThreadHook(LPSECURITY_ATTRIBUTES security,
                                                         SIZE_T stackSize,
                                                         LPTHREAD_START_ROUTINE start,
                                                         LPVOID parameter, DWORD flags,
                                                         LPDWORD threadId) {
    const auto real = reinterpret_cast<TCreateThread>(realCreateThread);
    TCreatorRecord* r = recordCreator(reinterpret_cast<void*>(start), parameter);
    if (r == nullptr) return real(security, stackSize, start, parameter, flags, threadId);
    const HANDLE thread = real(security, stackSize, rawStart, r, flags, threadId);
    if (thread == nullptr) r->Used = false;
    return thread;
}

__attribute__((noinline))
uintptr_t __cdecl beginThreadHook(void* security, unsigned stackSize, TCrtStart start,
                                  void* parameter, unsigned flags, unsigned* threadId) {
    const auto real = reinterpret_cast<TBeginThread>(realBeginThread);
    TCreatorRecord* r = recordCreator(reinterpret_cast<void*>(start), parameter);
    if (r == nullptr) return real(security, stackSize, start, parameter, flags, threadId);
    const uintptr_t thread = real(security, stackSize, crtStart, r, flags, threadId);
    if (thread == 0) r->Used = false;
    return thread;
}

}  // namespace

void InstallThreadCreationHooks() {
    // The pool outlives a stop of the reporter, for a start after it.
    if (records == nullptr) {
        void* memory = ::VirtualAlloc(nullptr, sizeof(TCreatorRecord) * recordCount,
                                      MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (memory == nullptr) return;
        auto* pool = static_cast<TCreatorRecord*>(memory);
        for (size_t i = 0; i < recordCount; ++i) new (&pool[i]) TCreatorRecord{};
        records = pool;
    }
    const std::vector<uintptr_t> program = {
        reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr))};
    // A program that never calls one of them has no slot to change.
    try {
        HookImport(program, "kernel32.dll", true, realCreateThread,
                   reinterpret_cast<uintptr_t>(&createThreadHook), "CreateThread");
        HookImport(program, "msvcrt.dll", true, realBeginThread,
                   reinterpret_cast<uintptr_t>(&beginThreadHook), "_beginthreadex");
    } catch (const EHookError&) {
    }
}

}  // namespace crashreport
