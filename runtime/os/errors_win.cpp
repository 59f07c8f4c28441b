/*
 * Maps the error numbers and texts of errors.h onto GetLastError, SetLastError and FormatMessageW,
 * trimming the wide system text and turning it into 8-bit text.
 */
#include <windows.h>

#include "runtime/os/errors.h"
#include "runtime/os/wide_text_win.h"

namespace runtime::os {

const int OSErrorReadFault = ERROR_READ_FAULT;
const int OSErrorDiskFull = ERROR_DISK_FULL;
const int OSErrorAccessDenied = ERROR_ACCESS_DENIED;
const int OSErrorSharingViolation = ERROR_SHARING_VIOLATION;

int LastOSError() {
    return static_cast<int>(::GetLastError());
}

void SetLastOSError(int errorCode) {
    ::SetLastError(static_cast<DWORD>(errorCode));
}

std::string SysErrorMessage(int errorCode) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When FormatMessageW fails it allocates nothing, and the answer is empty text.
    if (buffer == nullptr) return std::string();
    while (length > 0 && (buffer[length - 1] <= L' ' || buffer[length - 1] == L'.')) --length;
    // The buffer the system allocated is freed only once the trimmed text has been converted.
    std::string text = detail::FromWide(buffer, length);
    ::LocalFree(buffer);
    return text;
}

}  // namespace runtime::os
