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
// ERROR_READ_FAULT) and for a full disk (ENOSPC, ERROR_DISK_FULL).
extern const int OSErrorReadFault;
extern const int OSErrorDiskFull;

}  // namespace runtime::os
