#pragma once

// The request for the steps that led to a failure: a small window with a
// text box, shown after the report dialog when the options ask for it.

#include "crashreport/dialog/report_view_win.h"

namespace crashreport {

// Identifiers of the request dialog's controls.
enum TRequestDialogId : int { idRequestLabel = 100, idRequestText = 101, idRequestOk = 2 };

// Shows the request modally; the text the user wrote, trimmed.
std::string ShowRequestDialog(const TReportView& view);

}  // namespace crashreport
