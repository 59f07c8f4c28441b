/*
 * Raises EOSError with the platform's last error code and its system message text.
 */
#include "runtime/exceptions.h"

#include "runtime/format.h"
#include "runtime/os/errors.h"

namespace runtime {

void RaiseLastOSError() {
    const int code = os::LastOSError();
    throw EOSError(Format("System Error.  Code: %d.\r\n%s", {code, os::SysErrorMessage(code)}));
}

}  // namespace runtime
