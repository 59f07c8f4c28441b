/*
 * Keeps the fault set of file_faults.h behind one mutex, with an atomic flag that tells without
 * locking whether any fault is in force. SetFileFaults replaces the set and works the flag out
 * again. Each question reads the flag first, then looks the name up in one of the set's lists
 * under the lock, and sets the matching error when it finds it.
 */
#include "runtime/os/file_faults.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "runtime/os/errors.h"

namespace runtime::os {

namespace {

std::mutex faultsLock;
TFileFaults faults;
// Without faults, the file layer's questions cost one load.
std::atomic<bool> armed{false};

// `which` picks one list of TFileFaults through a member pointer, so the four name questions share
// one lookup; names match exactly, case included.
bool Matches(const std::vector<std::u16string> TFileFaults::*which, std::u16string_view fileName,
             int error) {
    if (!armed.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(faultsLock);
    const std::vector<std::u16string>& names = faults.*which;
    if (std::find(names.begin(), names.end(), fileName) == names.end()) return false;
    SetLastOSError(error);
    return true;
}

}  // namespace

void SetFileFaults(TFileFaults replacement) {
    std::lock_guard lock(faultsLock);
    faults = std::move(replacement);
    armed.store(!faults.FailReads.empty() || !faults.FailCreates.empty() || !faults.Held.empty() ||
                    !faults.FailLookups.empty() || faults.ReadOnlyAsWindows,
                std::memory_order_release);
}

bool ReadsFail(std::u16string_view fileName) {
    return Matches(&TFileFaults::FailReads, fileName, OSErrorReadFault);
}

bool CreatesFail(std::u16string_view fileName) {
    return Matches(&TFileFaults::FailCreates, fileName, OSErrorDiskFull);
}

bool IsHeld(std::u16string_view fileName) {
    return Matches(&TFileFaults::Held, fileName, OSErrorSharingViolation);
}

bool LookupsFail(std::u16string_view fileName) {
    return Matches(&TFileFaults::FailLookups, fileName, OSErrorAccessDenied);
}

bool ReadOnlyAsWindows() {
    if (!armed.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(faultsLock);
    return faults.ReadOnlyAsWindows;
}

}  // namespace runtime::os
