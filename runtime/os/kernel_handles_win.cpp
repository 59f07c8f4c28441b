/*
 * Each closing call saves the thread's last error, makes its Win32 release call and sets the error
 * back, ignoring the call's result. CloseFile alone works otherwise: it empties the owner and
 * reports what CloseHandle answered.
 */
#include <windows.h>

#include "runtime/os/kernel_handles.h"

namespace runtime::os {

namespace {

// Runs one closing call with the thread's last error kept.
template <class Close>
void keepingLastError(Close close) noexcept {
    // Saved first because a failing close would overwrite it.
    const DWORD error = ::GetLastError();
    close();
    ::SetLastError(error);
}

}  // namespace

namespace detail {

void CloseKernelHandle(void* handle) noexcept {
    keepingLastError([handle] { ::CloseHandle(handle); });
}

void UnloadModule(HINSTANCE__* module) noexcept {
    keepingLastError([module] { ::FreeLibrary(module); });
}

void CloseFind(void* search) noexcept {
    keepingLastError([search] { ::FindClose(search); });
}

void CloseRegistryKey(HKEY__* key) noexcept {
    keepingLastError([key] { ::RegCloseKey(key); });
}

void UnmapView(void* view) noexcept {
    keepingLastError([view] { ::UnmapViewOfFile(view); });
}

void DestroyOwnedWindow(HWND__* window) noexcept {
    keepingLastError([window] { ::DestroyWindow(window); });
}

}  // namespace detail

bool CloseFile(TFileHandle& file) noexcept {
    // Release empties the owner first, so its destructor cannot close the handle again.
    const HANDLE handle = file.Release();
    // An empty owner counts as closed; a failed CloseHandle leaves its own error.
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
}

}  // namespace runtime::os
