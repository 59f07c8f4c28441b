#pragma once

// The reporter's own failures, by kind: they never leave the reporter, but
// are kept as the last internal warning and told to a debugger.

namespace crashreport {

enum TVuvuvuVozErrorCode {
    eeNone,
    eeShowError,
    eeLogError,
    eeEmailMAPIError,
    eeEmailShellError,
    eeEmailSMTPError,
    eeWebHTTPError,
    eeWebHTTPSError,
    eeWebFTPError,
};

}  // namespace crashreport
