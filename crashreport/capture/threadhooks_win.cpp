#include "crashreport/capture/threadhooks_win.h"

#include <new>
#include <vector>

#include "crashreport/capture/hook_win.h"
#include "crashreport/capture/resume_records_win.h"
#include "crashreport/capture/threadstate_win.h"

namespace crashreport {

namespace {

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
};
TPool* pool = nullptr;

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
    return KeepPendingResume(threadId, resumerId, trace, count);
}

DWORD resumeReal(HANDLE thread) {
    return reinterpret_cast<TResumeThread>(pool->Real.ResumeThread)(thread);
}

__attribute__((noinline)) DWORD WINAPI resumeThreadHook(HANDLE thread) {
    TResumeRecord* r = recordResume(thread, 0);
    const DWORD previous = resumeReal(thread);
    SettlePendingResume(r, previous);
    return previous;
}

// A thread the caller wants running: resumed here, the caller of the
// creation hook recorded as its resumer.
__attribute__((noinline)) void resumeCreated(HANDLE thread) {
    TResumeRecord* r = recordResume(thread, 1);
    SettlePendingResume(r, resumeReal(thread));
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

void InstallThreadCreationHooks() {
    // The pool outlives a stop of the reporter, for a start after it.
    if (pool == nullptr) {
        void* memory =
            ::VirtualAlloc(nullptr, sizeof(TPool), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (memory == nullptr) return;
        pool = new (memory) TPool{};
    }
    if (!InitResumeRecords()) return;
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
        // Unhooked, threads show no resumer's stack; nothing else changes.
    }
}

}  // namespace crashreport
