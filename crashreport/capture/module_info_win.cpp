#include "crashreport/capture/module_info_win.h"

#include <windows.h>

namespace crashreport {

std::string ModuleFileName(uintptr_t handle) {
    if (handle == 0) return {};
    char name[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(reinterpret_cast<HMODULE>(handle), name, MAX_PATH);
    if (length == 0) return {};
    std::string result(name, length);
    // "\??\C:\path" names: keep the path from its drive letter on.
    const size_t question = result.find('?');
    if (question != std::string::npos) {
        const size_t colon = result.find(':', question);
        if (colon != std::string::npos && colon > 0) result = result.substr(colon - 1);
    }
    return result;
}

}  // namespace crashreport
