#pragma once

// What the report pipeline hands along: what failed and where its stack
// comes from, how it was handled where it was raised, and the program's
// event handlers with what they are handed.

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "crashreport/capture/exception_info.h"
#include "crashreport/pipeline/reporter.h"

namespace crashreport {

// How the exception was handled where it was raised.
enum THandlerKind : uint8_t {
    hkNone = 0,
    hkInterface = 1,    // an interface call's automatic handler
    hkThreadClass = 2,  // the thread class's own wrapper: reported when it leaves the thread
};

// What failed.
struct TFailure {
    // A language exception; empty for a fault or a hang.
    std::exception_ptr Exception;
    const std::type_info* ThrownType = nullptr;
    // A processor fault's code (0: none).
    DWORD Code = 0;
    ULONG_PTR AccessKind = 0;
    ULONG_PTR AccessAddress = 0;
    // A main thread that stopped answering.
    bool Hang = false;
    // Where it was raised (the throw's call) or faulted.
    uintptr_t Address = 0;
};

// Where the failure's stack comes from.
struct TFailurePlace {
    // The thread shown as the exception thread.
    DWORD ThreadId = 0;
    // Its registers (none: the thread's raise record, when it has one).
    const CONTEXT* Context = nullptr;
    uintptr_t StackTop = 0;
    // Frames already taken (the raise record's, or the hung thread's);
    // none: walk the thread's live stack from Context.
    const uintptr_t* Frames = nullptr;
    size_t FrameCount = 0;
    bool FirstFrameExact = true;
};

// Event handlers (none in this program); each is called on the failing
// thread while its report is processed.
struct TReportEvent {
    const TExceptionDescription* Exception;
    uintptr_t Address;
    DWORD ThreadId;
    const std::string* ReportText;
};
struct TReporterEvents {
    // After the report is built; clearing `handle` cancels the handling.
    std::function<void(const TReportEvent&, bool& handle)> OnExceptionNotify;
    // 0/1 around showing, 2/3 around saving; `success` may be cleared.
    std::function<void(const TReportEvent&, int action, bool& success)> OnAction;
    // After a failed save (action 3); `retry` repeats it.
    std::function<void(const TReportEvent&, int action, bool& retry)> OnError;
    // Before showing: text for the "Other Information" section.
    std::function<void(const TReportEvent&, std::string& text)> OnCustomData;
    // While sending: the files sent with the report, to change.
    std::function<void(const TReportEvent&, std::vector<std::u16string>& files)> OnAttachedFiles;
    // Before an HTTP upload: the form's fields, paired by index.
    std::function<void(const TReportEvent&, std::vector<std::string>& names,
                       std::vector<std::string>& values)>
        OnWebFields;
};

}  // namespace crashreport
