#pragma once

// Resumes of threads that have not started yet: the resumer's stack waits
// in a record from a pool made once, until the thread starts and takes it
// over (see threadhooks_win.h). A thread that never runs holds no record
// for long: a full pool frees the records of threads that ended unstarted.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace crashreport {

// Frames recorded of the resumer at a thread's resume.
inline constexpr size_t ResumerTraceCapacity = 48;

struct TResumeRecord;

// Makes the pool once; it is never freed, as a thread may still be
// starting at the end. False when there is no memory for it.
bool InitResumeRecords();

// Keeps the resume of thread `threadId` by `resumerId` with its stack;
// none when the pool is not made or full.
TResumeRecord* KeepPendingResume(DWORD threadId, DWORD resumerId, const uintptr_t* trace,
                                 uint32_t count);
// After the real resume: a thread that did not start by it (still
// suspended, already running, or no thread at all) leaves the record.
void SettlePendingResume(TResumeRecord* record, DWORD previousSuspendCount);

// On a starting thread, with the thread list write-locked: takes over the
// stack of the resume that let thread `threadId` run; false when there was
// none.
bool AdoptPendingResume(DWORD threadId, DWORD& resumerId, uint32_t& traceCount,
                        uintptr_t (&trace)[ResumerTraceCapacity]);
// Lets the pending resume of thread `threadId` go, for a thread that has no
// block to take it over.
void DropPendingResume(DWORD threadId);

}  // namespace crashreport
