/*
 * Maps the error numbers and texts of errors.h onto errno and strerror_r, trimming the system's
 * text and turning it into the program's 8-bit form.
 */
#include <cerrno>
#include <cstring>

#include "runtime/os/errors.h"
#include "runtime/os/native_text_posix.h"

namespace runtime::os {

const int OSErrorReadFault = EIO;
const int OSErrorDiskFull = ENOSPC;
const int OSErrorAccessDenied = EACCES;
const int OSErrorSharingViolation = EBUSY;

int LastOSError() {
    return errno;
}

void SetLastOSError(int errorCode) {
    errno = errorCode;
}

std::string SysErrorMessage(int errorCode) {
    char buffer[256];
    // The GNU strerror_r may answer a static text instead of filling buffer.
    const char* text = ::strerror_r(errorCode, buffer, sizeof buffer);
    size_t length = std::strlen(text);
    // Trims from the end every control character, space and full stop, so "Input/output error.\n"
    // would come out as "Input/output error".
    while (length > 0 &&
           (static_cast<unsigned char>(text[length - 1]) <= ' ' || text[length - 1] == '.')) {
        --length;
    }
    return detail::FromNative(std::string_view(text, length));
}

}  // namespace runtime::os
