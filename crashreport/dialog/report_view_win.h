#pragma once

// A report as the report dialog and the request dialog are handed it, and
// the hooks through which they are installed.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "crashreport/capture/callstack.h"
#include "crashreport/capture/exception_info.h"
#include "crashreport/capture/modules_win.h"
#include "crashreport/dialog/dialog_rows.h"
#include "crashreport/options/options.h"

namespace crashreport {

// What the user chose in the report dialog; it starts from the options.
struct TDialogChoices {
    bool Send = false;
    bool Screenshot = false;
    bool CopyToClipboard = false;
};

// A thread of the report, as its captions name it.
struct TReportThread {
    DWORD Id = 0;
    TThreadFacts Facts;
};

// Presents a report to the user; the report dialog installs itself here.
// Without one, a windowed program shows the message in a message box.
struct TReportView {
    const TExceptionDescription* Exception;
    const std::string* ReportText;
    const std::string* Message;
    TDialogChoices* Choices;
    // What the dialog's pages show: the options of the report, the report's
    // header and CPU parts, the custom data, the call stacks, the modules
    // and the threads.
    const TVvModuleOptions* Options = nullptr;
    const std::string* HeaderText = nullptr;
    const std::string* CpuText = nullptr;
    const std::string* CustomData = nullptr;
    const TVvStackList* CallStack = nullptr;
    TVvModulesList* ModuleList = nullptr;
    const std::vector<TReportThread>* Threads = nullptr;
    DWORD MainThreadId = 0;
    // Reports so far, this one included; whether this one repeats a logged
    // report (it is then neither logged nor sent).
    int ReportCount = 0;
    bool Duplicate = false;
    // Set when the user asks for the program to end (or start again).
    bool* TerminateRequest = nullptr;
    // The program's action event, none without a handler. Action 8 asks
    // before the program ends; clearing `success` keeps it running.
    std::function<void(int action, bool& success)> OnAction;
    // The folder of the dialog's profile; empty: nothing is kept.
    std::u16string DataFolder;
};
// False when the report could not be shown.
using TReportPresenter = std::function<bool(const TReportView&)>;

// Asks the user for the steps that led to the failure, when the options
// want them; the answer becomes a section of the logged report.
using TReproduceRequest = std::function<std::string(const TReportView&)>;

}  // namespace crashreport
