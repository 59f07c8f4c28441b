#include "crashreport/pipeline/pipeline_win.h"

#include <optional>
#include <string>

#include "crashreport/capture/threadstate_win.h"
#include "crashreport/pipeline/internal_error_win.h"
#include "crashreport/pipeline/process_win.h"

namespace crashreport {

namespace {

// The processing thread builds reports with plenty of stack to spare.
constexpr SIZE_T processingStack = 4 * 1024 * 1024;
// Messages a waiting main thread handles per wake-up.
constexpr int pumpedPerWake = 11;

// Handles the messages a waiting main thread receives: paints and timers go
// on, input is swallowed with a beep, and a quit request is kept for the
// end of the report (its exit code in `quit`).
void pumpWaitingMessages(std::optional<WPARAM>& quit) {
    MSG msg;
    for (int i = 0; i < pumpedPerWake && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        const UINT m = msg.message;
        const bool mouse = (m >= 0x00A1 && m <= 0x00A9) || (m >= 0x0201 && m <= 0x0209);
        const bool keys = (m >= 0x0100 && m <= 0x0102) || (m >= 0x0104 && m <= 0x0106);
        if (mouse || keys) {
            ::MessageBeep(MB_OK);
            continue;
        }
        if (m == WM_QUIT) {
            quit = msg.wParam;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void runCallback(TReporterState* library) {
    const std::function<void()>* callback = library->Callback;
    if (callback != nullptr) {
        try {
            (*callback)();
        } catch (...) {
            // RunInFaultingThread's own rule: a handler's failure ends only
            // its call.
        }
    }
    ::SetEvent(library->CallbackDone.Get());
}

// The failing thread waits here until its report is done, running the
// event calls handed to it. A quit request that reaches a waiting main
// thread is posted again once the report is done.
void waitForReport(TReporterState* library, bool pump) {
    HANDLE handles[2] = {library->RequestDone.Get(), library->CallbackReady.Get()};
    std::optional<WPARAM> quit;
    for (bool done = false; !done;) {
        const DWORD result =
            pump ? ::MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT)
                 : ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0 + 1) {
            runCallback(library);
        } else if (result == WAIT_OBJECT_0 + 2) {
            pumpWaitingMessages(quit);
        } else {
            done = true;
        }
    }
    if (quit) ::PostQuitMessage(static_cast<int>(*quit));
}

DWORD WINAPI processingThread(void* parameter) {
    auto* library = static_cast<TReporterState*>(parameter);
    if (TThreadState* self = ClaimCurrentThreadState()) self->Reporter = true;
    for (;;) {
        ::WaitForSingleObject(library->RequestReady.Get(), INFINITE);
        if (library->Stopping) return 0;
        TReportRequest& r = library->Pending;
        try {
            r.Result =
                ProcessException(library->Context, r.Failure, r.Place, r.HandlerKind, r.RaiserType);
        } catch (...) {
            ReportInternalError(DescribeInternalError(std::to_string(library->Context.Step),
                                                      std::current_exception(),
                                                      CurrentRaiseAddress()));
            r.Result = true;
        }
        ::SetEvent(library->RequestDone.Get());
    }
}

}  // namespace

bool DispatchException(const TFailure& failure, const TFailurePlace& place,
                       THandlerKind handlerKind, TRaiserType raiserType) {
    TReporterState* library = ReporterState();
    if (library == nullptr || !library->Active || library->Stopping || !library->Processing) {
        return true;
    }
    // The processing thread never waits for itself.
    if (::GetCurrentThreadId() == library->ProcessingId) return true;
    TThreadState* self = ClaimCurrentThreadState();
    ::EnterCriticalSection(&library->Main);
    if (self != nullptr && self->InDispatch) {
        ::LeaveCriticalSection(&library->Main);
        return true;
    }
    if (self != nullptr) self->InDispatch = true;
    library->Reporting = true;
    TReportRequest& r = library->Pending;
    r.Failure = failure;
    r.Place = place;
    r.HandlerKind = handlerKind;
    r.RaiserType = raiserType;
    r.CallerId = ::GetCurrentThreadId();
    r.Result = true;
    ::ResetEvent(library->RequestDone.Get());
    ::SetEvent(library->RequestReady.Get());
    // A main thread keeps its windows painted while it waits, but not after
    // its stack ran out.
    const bool pump = ::GetCurrentThreadId() == library->Context.MainThreadId &&
                      failure.Code != EXCEPTION_STACK_OVERFLOW;
    waitForReport(library, pump);
    const bool result = r.Result;
    r.Failure = TFailure();
    if (self != nullptr) {
        self->Raise.Context.ContextFlags = 0;
        self->Raise.TraceCount = 0;
        self->InDispatch = false;
    }
    library->Reporting = false;
    ::LeaveCriticalSection(&library->Main);
    return result;
}

bool StartProcessingThread(TReporterState& state) {
    state.RequestReady.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    state.RequestDone.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state.CallbackReady.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    state.CallbackDone.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    state.Processing.Reset(::CreateThread(nullptr, processingStack, processingThread, &state,
                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!state.Processing) return false;
    state.ProcessingId = ::GetThreadId(state.Processing.Get());
    ::SetThreadPriority(state.Processing.Get(), THREAD_PRIORITY_HIGHEST);
    return true;
}

void StopProcessingThread(TReporterState& state) {
    state.Stopping = true;
    ::SetEvent(state.RequestReady.Get());
    if (state.Processing) {
        ::WaitForSingleObject(state.Processing.Get(), INFINITE);
        state.Processing.Reset();
    }
}

}  // namespace crashreport
