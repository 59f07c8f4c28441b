#pragma once

// Every thread shows the stack of the thread that resumed it: for a thread
// the program makes, the function that started it; for one made suspended,
// the one that let it run. The program's calls of CreateThread and of the C
// runtime's _beginthreadex (which std::thread and the runtime's threads
// reach) make the thread suspended and resume it through the program's
// ResumeThread, unless the caller asked for it suspended. A resume records
// the resumer's stack: into the running thread's block, or, for a thread
// that has not started yet, into a record taken from a pool made at start,
// which the thread takes over when it starts and frees. A thread that never
// runs holds no record. A report then adds a "Calling Thread" group under
// each thread. The reporter's own threads record nothing. The reporter's
// end puts the program's import slots back.

#include <windows.h>

namespace crashreport {

void InstallThreadCreationHooks();

}  // namespace crashreport
