/*
 * Wraps the Win32 file calls for existence checks, copying, deleting, renaming, flushing,
 * creating, sizes, times and folder listings, taking UTF-16 names and widening them through
 * WideName. Most public functions first ask the file_faults checks (LookupsFail, ReadsFail,
 * CreatesFail, IsHeld) and report failure at once when these answer true. The read-only attribute
 * is handled in three places: refusedAsReadOnly fails writes to a read-only target while
 * ReadOnlyAsWindows is on, CopyFile clears it on the copy, and DeleteFile clears it to retry.
 * After cleanup calls, the error of the step that failed is set back as the thread's last error
 * for the caller.
 */
#include <windows.h>

#include "runtime/os/errors.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/os/paths.h"
#include "runtime/os/wide_text_win.h"

namespace runtime::os {

namespace {

using detail::WideName;

// Gets attributes, size and times in one query; on false, data is left unset.
bool attributes(std::u16string_view name, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return ::GetFileAttributesExW(WideName(name), GetFileExInfoStandard, &data) != 0;
}

// INVALID_FILE_ATTRIBUTES has every bit set, so it is excluded first or it would read as
// read-only; a folder with the read-only bit does not count.
bool isReadOnlyFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A read-only file refused as Windows refuses it, also where Wine run as
// root would not, while the stand-in for Windows is in force
// (file_faults.h).
bool refusedAsReadOnly(const wchar_t* name) {
    // A missing name reads as INVALID_FILE_ATTRIBUTES, so a target that is not there is never
    // refused.
    if (!ReadOnlyAsWindows() || !isReadOnlyFile(::GetFileAttributesW(name))) return false;
    ::SetLastError(static_cast<DWORD>(OSErrorAccessDenied));
    // The caller then finds OSErrorAccessDenied as the last error, as after a refusal by the
    // system.
    return true;
}

bool clearReadOnly(const wchar_t* name, DWORD attributes) {
    // READONLY|ARCHIVE leaves ARCHIVE; READONLY alone leaves nothing, and SetFileAttributesW is
    // given FILE_ATTRIBUTE_NORMAL instead of an empty set.
    const DWORD rest = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    return ::SetFileAttributesW(name, rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL) != 0;
}

// Writes the file's data and metadata to the disk.
bool flushFile(const wchar_t* name) {
    if (refusedAsReadOnly(name)) return false;
    // FlushFileBuffers needs a handle with write access; sharing read and write lets the open
    // succeed while other handles with those rights are open. The handle closes at return.
    const TFileHandle file(::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The owner tests false for INVALID_HANDLE_VALUE, so a failed open returns false with
    // CreateFileW's error left.
    return file && ::FlushFileBuffers(file.Get()) != 0;
}

}  // namespace

bool FileExists(std::u16string_view fileName) {
    if (LookupsFail(fileName)) return false;
    const DWORD attributes = ::GetFileAttributesW(WideName(fileName));
    // False for a folder and for any failed query.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::u16string_view path) {
    if (LookupsFail(path)) return false;
    const DWORD attributes = ::GetFileAttributesW(WideName(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TPathKind PathKind(std::u16string_view path) {
    if (LookupsFail(path)) return TPathKind::Unknown;
    const DWORD attributes = ::GetFileAttributesW(WideName(path));
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TPathKind::Folder : TPathKind::File;
    const DWORD error = ::GetLastError();
    // Only a not-found error proves absence; any other error, such as a denied query, gives
    // Unknown.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TPathKind::None
                                                                          : TPathKind::Unknown;
}

bool CopyFile(std::u16string_view source, std::u16string_view target, bool failIfExists) {
    if (ReadsFail(source) || CreatesFail(target)) return false;
    const WideName to(target);
    // Only checked when replacing is allowed; with failIfExists an existing target makes CopyFileW
    // fail by itself.
    if (!failIfExists && refusedAsReadOnly(to)) return false;
    if (!::CopyFileW(WideName(source), to, failIfExists ? TRUE : FALSE)) return false;
    // CopyFileW gives the copy the source's attributes: the copy of a
    // read-only file (from a CD, a read-only share) could be neither
    // flushed, nor replaced, nor deleted.
    const DWORD attributes = ::GetFileAttributesW(to);
    // Success when the copy is not read-only or loses the attribute; otherwise the copy is deleted
    // so nothing is left that could not be replaced.
    if (!isReadOnlyFile(attributes) || clearReadOnly(to, attributes)) return true;
    const DWORD error = ::GetLastError();
    (void)DeleteFile(target);
    ::SetLastError(error);
    return false;
}

bool DeleteFile(std::u16string_view fileName) {
    if (IsHeld(fileName)) return false;
    const WideName name(fileName);
    if (::DeleteFileW(name)) return true;
    // Windows refuses to delete a read-only file, where unlink does not
    // ask: the file loses the attribute first, and has it back when it
    // still cannot go.
    const DWORD refusal = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(name);
    // Only an access denial on a read-only file is retried; every other refusal returns with its
    // first error.
    if (refusal != ERROR_ACCESS_DENIED || !isReadOnlyFile(attributes) ||
        !clearReadOnly(name, attributes)) {
        ::SetLastError(refusal);
        return false;
    }
    if (::DeleteFileW(name)) return true;
    // The attributes are put back so a failed delete leaves the file as it was, and the second
    // delete's error is reported.
    const DWORD error = ::GetLastError();
    (void)::SetFileAttributesW(name, attributes);
    ::SetLastError(error);
    return false;
}

bool RenameFile(std::u16string_view oldName, std::u16string_view newName) {
    if (IsHeld(oldName)) return false;
    // Without a replace flag, MoveFileW fails when newName exists.
    return ::MoveFileW(WideName(oldName), WideName(newName)) != 0;
}

bool RenameFileReplacing(std::u16string_view oldName, std::u16string_view newName) {
    // Another program holds only a file that is there.
    if (IsHeld(oldName) || (FileExists(newName) && IsHeld(newName))) return false;
    const WideName from(oldName), to(newName);
    // A folder named newName is refused before the source is flushed.
    if (DirectoryExists(newName)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // flushFile also passes the source through refusedAsReadOnly, so a read-only source fails too.
    if (refusedAsReadOnly(to)) return false;
    // The data first, then the rename, itself written through before the
    // call returns.
    return flushFile(from) &&
           ::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameFileWrittenThrough(std::u16string_view oldName, std::u16string_view newName) {
    if (IsHeld(oldName)) return false;
    // An existing newName makes this fail, and the data is not flushed first.
    return ::MoveFileExW(WideName(oldName), WideName(newName), MOVEFILE_WRITE_THROUGH) != 0;
}

bool FlushFile(std::u16string_view fileName) {
    return flushFile(WideName(fileName));
}

TCreateNewResult CreateNewFile(std::u16string_view fileName) {
    if (CreatesFail(fileName)) return TCreateNewResult::Failed;
    // With CREATE_NEW, existence is checked and the file made in one call; the handle closes at
    // return, leaving an empty file.
    const TFileHandle file(::CreateFileW(WideName(fileName), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return TCreateNewResult::Created;
    const DWORD error = ::GetLastError();
    // Both codes count as an existing file.
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? TCreateNewResult::Exists
                                                                       : TCreateNewResult::Failed;
}

bool CreateDir(std::u16string_view path) {
    return ::CreateDirectoryW(WideName(path), nullptr) != 0;
}

bool RemoveDir(std::u16string_view path) {
    // RemoveDirectoryW removes only an empty folder.
    return ::RemoveDirectoryW(WideName(path)) != 0;
}

std::int64_t FileSize(std::u16string_view fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // -1 for any failure and for a folder.
    if (LookupsFail(fileName) || !attributes(fileName, data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    // High 1 and low 5 give 4294967301 bytes.
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool FileAge(std::u16string_view fileName, TDateTime& age) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    // The write time is moved to local time, since TDateTime holds no zone.
    if (LookupsFail(fileName) || !attributes(fileName, data) ||
        !::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) {
        return false;
    }
    // 100-nanosecond steps since 1601-01-01; that day is 109205 days before
    // the TDateTime epoch.
    constexpr double kTicksPerDay = 864000000000.0;
    constexpr double kEpochOffsetDays = 109205.0;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    // Ticks of exactly 109205 days give 0.0, the TDateTime epoch; the fraction is the time of day.
    age = static_cast<double>(ticks) / kTicksPerDay - kEpochOffsetDays;
    return true;
}

bool FileModifiedUnixTime(std::u16string_view fileName, std::int64_t& seconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (LookupsFail(fileName) || !attributes(fileName, data)) return false;
    // 100-nanosecond steps since 1601-01-01 UTC; 1970 is 11644473600 s on.
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kUnixEpochSeconds = 11644473600;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    // Kept in UTC; the division drops sub-second ticks. Ticks of 116444736000000000 give 0, and
    // earlier times are negative.
    seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
    return true;
}

std::vector<std::u16string> FileNamesIn(std::u16string_view folder) {
    std::vector<std::u16string> names;
    // A name ending in a delimiter gets none added before the wildcard.
    const std::u16string pattern = IncludeTrailingPathDelimiter(folder) + u"*";
    WIN32_FIND_DATAW found;
    const TFindHandle search(::FindFirstFileW(WideName(pattern), &found));
    // An empty list for any failure, including a missing folder.
    if (!search) return names;
    do {
        // Folders, among them "." and "..", are skipped.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(detail::WideFromW(found.cFileName, ::wcslen(found.cFileName)));
        }
    } while (::FindNextFileW(search.Get(), &found));
    return names;
}

}  // namespace runtime::os
