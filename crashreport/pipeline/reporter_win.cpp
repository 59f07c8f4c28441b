#include <windows.h>

#include <memory>

#include "crashreport/capture/hook_win.h"
#include "crashreport/capture/stackwalk_win.h"
#include "crashreport/capture/threadhooks_win.h"
#include "crashreport/capture/threadstate_win.h"
#include "crashreport/dialog/dialog_win.h"
#include "crashreport/dialog/request_dialog_win.h"
#include "crashreport/pipeline/freeze_win.h"
#include "crashreport/pipeline/interception_win.h"
#include "crashreport/pipeline/internal_error_win.h"
#include "crashreport/pipeline/pipeline_win.h"
#include "crashreport/pipeline/reporter.h"
#include "crashreport/pipeline/webprogram_win.h"
#include "crashreport/sending/client_socket.h"
#include "runtime/datetime.h"
#include "runtime/os/folders.h"
#include "runtime/os/paths.h"
#include "runtime/os/thread_block_win.h"

namespace crashreport {

namespace {

// Threads in the process at most, for the blocks made at start.
constexpr size_t threadCapacity = 512;

}  // namespace

void InitExceptionReporting(const TReporterSetup& setup) {
    if (ReporterState() != nullptr) return;
    auto* state = new TReporterState;
    ::InitializeCriticalSection(&state->Main);

    HMODULE self = ::GetModuleHandleW(nullptr);
    TProcessContext& c = state->Context;
    c.DataFolder = setup.DataFolder;
    c.StartTime = runtime::Now();
    c.StartFolder = runtime::os::GetCurrentDir();
    c.MainThreadId = ::GetCurrentThreadId();
    const NT_TIB* tib = runtime::os::CurrentThreadBlock();
    c.MainStackTop = reinterpret_cast<uintptr_t>(tib->StackBase);
    state->ModuleList = std::make_unique<TVvModulesList>(self);
    state->Current = std::make_unique<TVvModuleOptionsEx>("", false, nullptr);
    state->Presenter = ShowExceptionDialog;
    state->Reproduce = ShowRequestDialog;
    PublishReporterState(state);

    InitThreadStates(threadCapacity);
    InitStartModules();
    // The reporter's own use of the socket interface, so that it can mail
    // before the program's network start and after its end.
    state->SocketsHeld = StartReporterSockets();
    // The program's own options come from its library data; its shared
    // block holds a 0 (nothing changed at run time) until they change.
    if (TVvModuleInfo* program =
            state->ModuleList->FindModuleInfo(reinterpret_cast<uintptr_t>(self))) {
        state->ProgramOptions = program->Options.get();
        state->ProgramOptions->ResetSharedBlock();
        // Until a report names it, the reporter's own log is the program's.
        NoteInternalLogFile(runtime::os::ChangeFileExt(
            state->ProgramOptions->LogFileName("", c.DataFolder), u".log"));
    }

    (void)StartProcessingThread(*state);
    state->Active = true;
    InstallInterception();
    InstallThreadCreationHooks();
    InstallCgiPageCapture();
    TVvModuleOptionsEx::SetFreezeWatchSwitch([](bool run) {
        if (run) {
            StartFreezeWatch();
        } else {
            StopFreezeWatch();
        }
    });
    StartFreezeWatch();
}

void DoneExceptionReporting() {
    TReporterState* library = ReporterState();
    if (library == nullptr || !library->Active) return;
    // A send still running past its channels' time-outs is left to the
    // process's end: what it uses stays in place.
    if (!WaitForSenders(kBackgroundSendWaitMs)) return;
    // Waits for a report in progress.
    ::EnterCriticalSection(&library->Main);
    ::LeaveCriticalSection(&library->Main);
    TVvModuleOptionsEx::SetFreezeWatchSwitch(nullptr);
    StopFreezeWatch();
    RemoveInterception();
    UnhookAll();
    StopProcessingThread(*library);
    library->Active = false;
    if (library->SocketsHeld) StopReporterSockets();
    library->SocketsHeld = false;
    DoneThreadStates();
    // The state stays: a thread still ending may look at it.
}

}  // namespace crashreport
