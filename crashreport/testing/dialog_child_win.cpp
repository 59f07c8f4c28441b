// A program whose report dialog the dialog tests drive from outside: it
// fails once in a message handler and tells in files what became of it.
//
//   crashreport_dialog_child terminate|restart <folder>
//
// Every start appends a line to <folder>\starts.txt; a start that finds a
// line there already (the copy a restart made) ends at once with code 0.
// The first start shows the report with the button that ends or restarts
// the program from the first report on; when the program goes on after
// the report it writes <folder>\continued.txt and ends with code 0.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "crashreport/pipeline/reporter.h"
#include "crashreport/testing/child_win.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    const std::string starts = folder + "\\starts.txt";
    const int before = crashreport::testing::startsSoFar(starts);
    std::ofstream(starts, std::ios::app) << ::GetCurrentProcessId() << "\n";
    if (before > 0) return 0;

    crashreport::InitExceptionReporting({runtime::AnsiToWide(folder)});
    auto& options = crashreport::CurrentVuvuvuVozOptions();
    options.SetOutputPath(folder);
    options.SetTerminateButtonShown(1);
    options.SetErrorsBeforeTerminateButton(0);
    options.SetTerminateAction(mode == "restart" ? 1 : 0);
    try {
        crashreport::testing::FailInHandler();
    } catch (...) {
        crashreport::ExceptionManager(std::current_exception());
    }
    std::ofstream(folder + "\\continued.txt") << "continued\n";
    crashreport::DoneExceptionReporting();
    return 0;
}
