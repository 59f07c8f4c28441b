// The file stream on POSIX file descriptors. Share modes have no
// equivalent here (no locks are taken); the access part of the mode is
// honoured.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/os/errors.h"
#include "runtime/os/file_faults.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace runtime {

namespace {

// One read or write call at most this many bytes (Linux moves no more).
constexpr int64_t kMaxTransfer = 0x7FFFF000;

os::TFileHandle openFile(const std::u16string& name, uint16_t mode) {
    const std::string nativeName = WideToUtf8(name);
    if (mode == fmCreate) {
        // fmCreate opens for reading and writing and truncates. New files get mode 0666 before the
        // process umask applies.
        if (os::CreatesFail(name)) return os::TFileHandle();
        return os::TFileHandle(
            ::open(nativeName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    }
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // The low two bits select the access and bits 0xF0 the share mode. Access 3, or a share above
    // fmShareDenyNone such as 0x50, fails with EINVAL and no open is attempted.
    const unsigned access = mode & 3;
    const unsigned share = mode & 0xF0;
    if (access > 2 || share > fmShareDenyNone) {
        errno = EINVAL;
        return os::TFileHandle();
    }
    os::TFileHandle file(::open(nativeName.c_str(), kAccess[access] | O_CLOEXEC));
    // A folder opens here but not on Windows: refuse it the same way.
    struct stat info {};
    // A folder opened for reading is closed again and reported as EISDIR, so TFileStream raises
    // EFOpenError for it.
    if (file && ::fstat(file.Get(), &info) == 0 && S_ISDIR(info.st_mode)) {
        file.Reset();
        errno = EISDIR;
    }
    return file;
}

int fdOf(THandleStream::THandle handle) {
    return static_cast<int>(handle);
}

}  // namespace

int64_t THandleStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        // os::ReadsFail is asked before every chunk, so a file that is already open can start
        // failing partway through a read.
        if (os::ReadsFail(faultsName_)) RaiseReadError();
        const ssize_t n = ::read(fdOf(handle_), static_cast<char*>(buffer) + done,
                                 static_cast<size_t>(std::min(count - done, kMaxTransfer)));
        // An interrupted call is retried. A return of 0 is the end of the file and yields the
        // short count, which ReadBuffer turns into EReadError.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseReadError();
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fdOf(handle_), static_cast<const char*>(buffer) + done,
                                  static_cast<size_t>(std::min(count - done, kMaxTransfer)));
        if (n < 0 && errno == EINTR) continue;
        // A refused write, such as on a descriptor opened read-only, ends the loop and returns the
        // short count, leaving the error to WriteBuffer.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

bool THandleStream::FlushToDisk() {
    return ::fsync(fdOf(handle_)) == 0;
}

int64_t THandleStream::Seek(int64_t offset, uint16_t origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin > soFromEnd) return -1;
    // lseek returns -1 when the result would be negative, matching TStream's failed-seek value. An
    // unknown origin returns before it can index kWhence.
    return ::lseek(fdOf(handle_), offset, kWhence[origin]);
}

void THandleStream::SetSize(int64_t newSize) {
    // Seeks first so that the position ends at newSize, even when ftruncate then raises.
    Seek(newSize, soFromBeginning);
    if (::ftruncate(fdOf(handle_), newSize) != 0) {
        RaiseLastOSError();
    }
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : TFileStream(AnsiToWide(fileName), mode) {}

TFileStream::TFileStream(const std::u16string& fileName, uint16_t mode)
    : THandleStream(-1), file_(openFile(fileName, mode)) {
    fileName_ = WideToAnsi(fileName);
    if (!file_) {
        if (mode == fmCreate) throw EFCreateError(Format(SFCreateError, {fileName_}));
        throw EFOpenError(Format(SFOpenError, {fileName_}));
    }
    handle_ = file_.Get();
    faultsName_ = fileName;
}

}  // namespace runtime
