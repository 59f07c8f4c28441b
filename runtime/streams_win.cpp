// The file stream on Windows file handles, opened through the W functions
// with the share mode the stream mode asks for.

#include <windows.h>

#include <algorithm>

#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/os/errors.h"
#include "runtime/os/file_faults.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace runtime {

namespace {

// One ReadFile or WriteFile call at most this many bytes.
constexpr int64_t kMaxTransfer = 0x40000000;

HANDLE handleOf(THandleStream::THandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Opens the file behind a TFileStream. fmCreate always creates or truncates it with read and write
// access and no sharing. Any other mode opens an existing file, taking access from its low two
// bits and sharing from bits 4 to 7. A field outside the tables leaves INVALID_HANDLE_VALUE, which
// the constructor tests with !file_.
os::TFileHandle openFile(const std::u16string& name, uint16_t mode) {
    // On Windows char16_t and wchar_t are both 16 bits, so the UTF-16 buffer is passed to
    // CreateFileW as it is.
    const auto* path = reinterpret_cast<const wchar_t*>(name.c_str());
    HANDLE h = INVALID_HANDLE_VALUE;
    if (mode == fmCreate) {
        // When os::CreatesFail reports true for the name, the invalid handle comes back without
        // CreateFileW being called.
        if (os::CreatesFail(name)) return os::TFileHandle(h);
        h = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE,
                                            GENERIC_READ | GENERIC_WRITE};
        // fmShareCompat, fmShareExclusive, fmShareDenyWrite, fmShareDenyRead,
        // fmShareDenyNone.
        static constexpr DWORD kShare[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE};
        const unsigned access = mode & 3;
        // For example, mode 0x22 gives access 2 (read and write) and share 2 (FILE_SHARE_READ).
        const unsigned share = (mode & 0xF0) >> 4;
        if (access <= 2 && share <= 4) {
            h = ::CreateFileW(path, kAccess[access], kShare[share], nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    }
    return os::TFileHandle(h);
}

}  // namespace

// Reads in chunks until count bytes arrive or ReadFile returns 0 bytes, so at end of file the
// result can be less than count. A failed call, or os::ReadsFail reporting true, raises the read
// error instead.
int64_t THandleStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        DWORD n = 0;
        // done < count here, so each chunk is positive and fits a DWORD.
        const auto chunk = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
        if (os::ReadsFail(faultsName_) ||
            !::ReadFile(handleOf(handle_), static_cast<char*>(buffer) + done, chunk, &n, nullptr))
            RaiseReadError();
        if (n == 0) break;
        done += n;
    }
    return done;
}

// A failed or zero-byte WriteFile ends the loop without raising, and the caller gets the short
// count.
int64_t THandleStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
        if (!::WriteFile(handleOf(handle_), static_cast<const char*>(buffer) + done, chunk, &n,
                         nullptr) ||
            n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool THandleStream::FlushToDisk() {
    return ::FlushFileBuffers(handleOf(handle_)) != 0;
}

// Origins 0 to 2 map to FILE_BEGIN, FILE_CURRENT and FILE_END. A larger origin or a failed call
// gives -1, and success gives the new absolute position.
int64_t THandleStream::Seek(int64_t offset, uint16_t origin) {
    static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin > soFromEnd) return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(handleOf(handle_), distance, &position, kMethod[origin])) return -1;
    return position.QuadPart;
}

// The file pointer is moved to newSize and the file is cut or extended there, which leaves the
// pointer at newSize.
void THandleStream::SetSize(int64_t newSize) {
    Seek(newSize, soFromBeginning);
    if (!::SetEndOfFile(handleOf(handle_))) {
        RaiseLastOSError();
    }
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : TFileStream(AnsiToWide(fileName), mode) {}

// The base starts with handle -1. fileName_ is set before the checks, so the open and create
// errors can name the file.
TFileStream::TFileStream(const std::u16string& fileName, uint16_t mode)
    : THandleStream(-1), file_(openFile(fileName, mode)) {
    fileName_ = WideToAnsi(fileName);
    if (!file_) {
        if (mode == fmCreate) throw EFCreateError(Format(SFCreateError, {fileName_}));
        throw EFOpenError(Format(SFOpenError, {fileName_}));
    }
    handle_ = reinterpret_cast<THandle>(file_.Get());
    // The wide name that Read passes to os::ReadsFail.
    faultsName_ = fileName;
}

}  // namespace runtime
