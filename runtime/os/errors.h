#pragma once

// The platform's last error: GetLastError on Windows, errno natively.

#include <string>

namespace runtime::os {

int LastOSError();
// The system's text for an error number, without the trailing full stop and
// line break; 8-bit, system code page.
std::string SysErrorMessage(int errorCode);
// The system's text for the last error.
inline std::string LastOSErrorMessage() {
    return SysErrorMessage(LastOSError());
}
void SetLastOSError(int errorCode);

// The platform's numbers for a read the disk failed (EIO,
// ERROR_READ_FAULT), for a full disk (ENOSPC, ERROR_DISK_FULL), for a
// name the system will not let the program at (EACCES,
// ERROR_ACCESS_DENIED), and for a file another program holds open without
// letting it be renamed or deleted (EBUSY, ERROR_SHARING_VIOLATION: the
// native systems have no share modes, EBUSY is their nearest word).
extern const int OSErrorReadFault;
extern const int OSErrorDiskFull;
extern const int OSErrorAccessDenied;
extern const int OSErrorSharingViolation;

}  // namespace runtime::os
