/*
 * Keeps the one reporter state behind a pointer in this file and gives the rest of the reporter
 * its accessors. Most of them dereference that pointer without a check, so they may only be called
 * after PublishReporterState; the few that are called before the start or after the end check it
 * for null first. The program's handlers, the presenter, the reproduce request and the DNS servers
 * are set and read under EventsLock, and the getters return copies, so callers use them after the
 * lock is released. Send threads are made suspended, recorded in Senders, then resumed, and each
 * takes the Main lock before its work.
 */
#include "crashreport/pipeline/reporter_state_win.h"

#include "crashreport/capture/threadstate_win.h"
#include "runtime/exceptions.h"

namespace crashreport {

namespace {

// Set by PublishReporterState and never reset in this file, so it can still be read after
// DoneExceptionReporting.
TReporterState* library = nullptr;
// Zero until NoteProcessedAddress is first called; atomic so that any thread can read or write it
// without a lock.
std::atomic<uintptr_t> lastProcessed{0};

// Takes ownership of the std::function that StartSendThread put on the heap, and frees it on
// return, also when the work throws.
DWORD WINAPI sendThread(void* parameter) {
    const std::unique_ptr<std::function<void()>> work(
        static_cast<std::function<void()>*>(parameter));
    // A fault here is the reporter's own: it takes the last resort.
    if (TThreadState* self = ClaimCurrentThreadState()) self->Reporter = true;
    ::EnterCriticalSection(&library->Main);
    // The catch-all lets the code reach the Leave below, so a work that throws never leaves the
    // main lock held.
    try {
        (*work)();
    } catch (...) {
        // The sending reports its own failures as internal warnings; what
        // still escapes has nobody left to tell on this thread.
    }
    ::LeaveCriticalSection(&library->Main);
    return 0;
}

}  // namespace

TReporterState* ReporterState() {
    return library;
}

void PublishReporterState(TReporterState* state) {
    library = state;
}

// The work goes on the heap because CreateThread passes a single pointer. sendThread deletes it,
// or this function does when no thread can be made, and in that case the work is dropped without
// running.
void StartSendThread(std::function<void()> work) {
    auto* parameter = new std::function<void()>(std::move(work));
    // Made suspended so that its priority is set, and its handle is in Senders, before its first
    // step.
    HANDLE thread = ::CreateThread(nullptr, 0, sendThread, parameter, CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
        delete parameter;
        return;
    }
    ::SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    {
        const std::lock_guard lock(library->SendersLock);
        // Threads that have ended are let go.
        std::erase_if(library->Senders, [](const runtime::os::TThreadHandle& h) {
            return ::WaitForSingleObject(h.Get(), 0) == WAIT_OBJECT_0;
        });
        library->Senders.emplace_back(thread);
    }
    ::ResumeThread(thread);
}

// The ms budget is shared by all senders, not given to each. With ms 120000 and a first sender
// that takes 100000, the second gets 20000, and any later sender gets 0 once the budget is spent.
// The first sender still running makes it return false and leaves the list as it is, so a later
// call waits on the same threads.
bool WaitForSenders(DWORD ms) {
    const DWORD start = ::GetTickCount();
    const std::lock_guard lock(library->SendersLock);
    for (runtime::os::TThreadHandle& sender : library->Senders) {
        // Unsigned subtraction gives the right elapsed time even across a wrap of the tick
        // counter.
        const DWORD spent = ::GetTickCount() - start;
        if (::WaitForSingleObject(sender.Get(), spent < ms ? ms - spent : 0) != WAIT_OBJECT_0) {
            return false;
        }
    }
    // Only reached when every sender has ended. SendersLock is held throughout, so StartSendThread
    // cannot add a thread while this waits.
    library->Senders.clear();
    return true;
}

bool ReportInProgress() {
    // Returns false while there is no state, so it can be called before the start.
    return library != nullptr && library->Reporting;
}

uintptr_t LastProcessedAddress() {
    return lastProcessed;
}

void NoteProcessedAddress(uintptr_t address) {
    lastProcessed = address;
}

TProcessContext& ProcessContext() {
    return library->Context;
}

TVvModulesList& Modules() {
    return *library->ModuleList;
}

TVvModuleOptionsEx& CurrentOptions() {
    return *library->Current;
}

std::u16string CurrentLogFileName() {
    return library->Current->LogFileName("", library->Context.DataFolder);
}

void SetReporterEvents(TReporterEvents events) {
    std::lock_guard lock(library->EventsLock);
    library->Events = std::move(events);
}

void SetReportPresenter(TReportPresenter presenter) {
    std::lock_guard lock(library->EventsLock);
    library->Presenter = std::move(presenter);
}

TReporterEvents CurrentEvents() {
    std::lock_guard lock(library->EventsLock);
    return library->Events;
}

TReportPresenter CurrentPresenter() {
    std::lock_guard lock(library->EventsLock);
    return library->Presenter;
}

void SetReproduceRequest(TReproduceRequest request) {
    std::lock_guard lock(library->EventsLock);
    library->Reproduce = std::move(request);
}

TReproduceRequest CurrentReproduceRequest() {
    std::lock_guard lock(library->EventsLock);
    return library->Reproduce;
}

void SetMailExchangerServers(std::optional<TDnsServers> servers) {
    std::lock_guard lock(library->EventsLock);
    library->ExchangerServers = std::move(servers);
}

// The servers set here are copied under the lock. The machine's servers are looked up after the
// lock is released, so that lookup runs without holding EventsLock.
TDnsServers MailExchangerServers() {
    {
        std::lock_guard lock(library->EventsLock);
        if (library->ExchangerServers) return *library->ExchangerServers;
    }
    return MachineDnsServers();
}

// The call runs right here when there is no state, when the caller is not the processing thread,
// or when the failing thread cannot run it. In that case an exception from the call ends in the
// catch below.
void RunInFaultingThread(const std::function<void()>& call, bool failingThreadCanRun) {
    if (library == nullptr || ::GetCurrentThreadId() != library->ProcessingId ||
        !failingThreadCanRun) {
        try {
            call();
        } catch (...) {
            // An event handler's failure is the program's, not the report's:
            // the report goes on as if the handler had returned.
        }
        return;
    }
    // Points at the caller's object. That stays valid because this thread blocks on CallbackDone
    // until the failing thread has run it. The pointer is cleared afterwards so that nothing stale
    // is left.
    library->Callback = &call;
    ::SetEvent(library->CallbackReady.Get());
    ::WaitForSingleObject(library->CallbackDone.Get(), INFINITE);
    library->Callback = nullptr;
}

bool ExceptionReportingActive() {
    return library != nullptr && library->Active;
}

TVvModuleOptionsEx& CurrentVuvuvuVozOptions() {
    if (library == nullptr || library->ProgramOptions == nullptr) {
        throw runtime::EAssertionFailed(
            "Cannot use 'CurrentVuvuvuVozOptions' function without VuvuvuVoz activate.");
    }
    return *library->ProgramOptions;
}

void SetTerminateAction(uint8_t action) {
    if (library == nullptr || !library->Active) return;
    library->Context.TerminateRequest = true;
    // While a report runs, its own options decide; else the program's.
    if (library->Reporting) {
        library->Current->SetTerminateAction(action);
    } else {
        // Throws EAssertionFailed, even though the reporter is active, when the program's module
        // record was not found at start and ProgramOptions stayed null.
        CurrentVuvuvuVozOptions().SetTerminateAction(action);
    }
}

}  // namespace crashreport
