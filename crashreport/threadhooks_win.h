#pragma once

// Every thread shows the stack of the thread that started it. The
// program's calls of CreateThread and of the C runtime's _beginthreadex
// (which std::thread and the runtime's threads reach) go through a wrapper
// that records its caller's stack in a record taken from a pool made at
// start; the new thread copies the record into its own block before its
// start routine runs. A report then adds a "Calling Thread" group under
// each thread. The reporter's end puts the program's import slots back.

namespace crashreport {

void InstallThreadCreationHooks();

}  // namespace crashreport
