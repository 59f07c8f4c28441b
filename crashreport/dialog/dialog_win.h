#pragma once

// The report dialog: a small window with the failure's message, OK, the
// check boxes for sending, the screenshot and the clipboard, from the
// options' report count on a button that ends or restarts the program, and
// Details, which opens the resizable form with the whole report on tabs.
// The detailed form's size, place and list columns are kept in the
// reporter's profile. It runs on the reporter's processing thread.

#include <windows.h>

#include "crashreport/dialog/report_view_win.h"

namespace crashreport {

// Identifiers of the report dialog's controls.
enum TReportDialogId : int {
    idTerminate = 3,
    idOk = 2,
    idDetails = 4,
    idMessage = 101,
    idTabs = 1000,
    idLine = 2000,
    idSend = 3000,
    idScreenshot = 4000,
    idCopy = 5000,
};

// Shows the report modally; false when the dialog could not be shown (the
// message then went to a message box).
bool ShowExceptionDialog(const TReportView& view);

// The report dialog open now (none when there is none), and whether it has
// been painted: for tools and tests that drive or time it from another
// thread.
HWND ShownReportDialog();
bool ReportDialogPainted();

}  // namespace crashreport
