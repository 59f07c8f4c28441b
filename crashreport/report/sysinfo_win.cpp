/*
 * Gathers the report header's facts about the machine, the system, the network and the program
 * from Win32 queries. FillSystemValues calls the helpers in turn; most fields are written only
 * when their query succeeds and are otherwise left as they were. The network fields come from
 * iphlpapi, which is loaded at run time. FillActiveControls reads the foreground window and the
 * focused control of a given thread. CommandLineParameters re-quotes the arguments, and
 * IsConsoleProgram reads the program's own image header.
 */
#include "crashreport/report/sysinfo_win.h"

#include <iphlpapi.h>
#include <shellapi.h>

#include <cmath>
#include <vector>

#include "crashreport/capture/modules_win.h"
#include "crashreport/options/texthelpers.h"
#include "gui/handles.h"
#include "runtime/format.h"
#include "runtime/os/dynlib.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr std::string_view listSeparator = " - ";

std::string wideToAnsi(const wchar_t* text) {
    return runtime::WideToAnsi(reinterpret_cast<const char16_t*>(text));
}

std::string megabytes(DWORDLONG bytes) {
    // Bytes are divided by 2^20 and rounded to the nearest whole number: 8589934592 bytes give
    // "8192 Mb".
    return std::to_string(static_cast<long long>(std::llround(bytes / 1048576.0))) + " Mb";
}

std::string gigabytes(ULONGLONG bytes) {
    return runtime::FormatFloat("0.##", bytes / 1073741824.0) + " Gb";
}

std::string twoDigits(uint64_t value) {
    // Pads single digits; larger values, such as 100 days, keep all their digits.
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

std::string processorName() {
    const std::string key = "\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    // The name string is preferred. Blanks are trimmed from every value, so a value made only of
    // blanks counts as missing.
    std::string name =
        runtime::Trim(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "ProcessorNameString"));
    if (!name.empty()) return name;
    const std::string vendor =
        runtime::Trim(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "VendorIdentifier"));
    const std::string identifier =
        runtime::Trim(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "Identifier"));
    if (!vendor.empty() && !identifier.empty()) return vendor + " - " + identifier;
    if (!vendor.empty()) return vendor;
    if (!identifier.empty()) return identifier;
    return "Unknown processor";
}

std::string systemLanguage() {
    wchar_t name[128];
    const LCID locale = MAKELCID(::GetSystemDefaultLangID(), SORT_DEFAULT);
    // GetLocaleInfoW returns 0 on failure, and the language is then left empty.
    if (::GetLocaleInfoW(locale, LOCALE_SLANGUAGE, name, 128) == 0) return {};
    return wideToAnsi(name);
}

// The adapters' addresses and name servers, one part per adapter.
void fillNetwork(TReportHeader& h) {
    runtime::os::DynamicLibrary iphlpapi("iphlpapi.dll");
    using AdaptersInfo = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
    using PerAdapterInfo = DWORD(WINAPI*)(ULONG, PIP_PER_ADAPTER_INFO, PULONG);
    const auto adaptersInfo = iphlpapi.SymbolAs<AdaptersInfo>("GetAdaptersInfo");
    const auto perAdapterInfo = iphlpapi.SymbolAs<PerAdapterInfo>("GetPerAdapterInfo");
    // Without the library or its function, the network fields stay as they were.
    if (adaptersInfo == nullptr) return;
    ULONG size = 0;
    // The first call, with no buffer, only asks for the size; any answer other than
    // ERROR_BUFFER_OVERFLOW means there is nothing to list.
    if (adaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return;
    std::vector<char> buffer(size);
    auto* adapters = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    if (adaptersInfo(adapters, &size) != ERROR_SUCCESS) return;
    const std::string separator(listSeparator);
    for (PIP_ADAPTER_INFO a = adapters; a != nullptr; a = a->Next) {
        // Each adapter adds one part to each field, so the parts line up by position. Only the
        // first address, mask and gateway of an adapter are listed.
        h.Dhcp += (a->DhcpEnabled ? "ON" : "OFF") + separator;
        h.IpAddress += a->IpAddressList.IpAddress.String + separator;
        h.Submask += a->IpAddressList.IpMask.String + separator;
        h.Gateway += a->GatewayList.IpAddress.String + separator;
        if (perAdapterInfo == nullptr) continue;
        ULONG perSize = 0;
        // The same two-call pattern fetches the name servers; an adapter skipped here adds no part
        // to Dns1 and Dns2.
        if (perAdapterInfo(a->Index, nullptr, &perSize) != ERROR_BUFFER_OVERFLOW || perSize == 0) {
            continue;
        }
        std::vector<char> perBuffer(perSize);
        auto* per = reinterpret_cast<PIP_PER_ADAPTER_INFO>(perBuffer.data());
        if (perAdapterInfo(a->Index, per, &perSize) != ERROR_SUCCESS) continue;
        h.Dns1 += per->DnsServerList.IpAddress.String + separator;
        // Adds an empty part when the adapter has only one name server.
        h.Dns2 += (per->DnsServerList.Next != nullptr
                       ? std::string(per->DnsServerList.Next->IpAddress.String)
                       : std::string()) +
                  separator;
    }
    // Cuts off the last separator: for two adapters, "ON - OFF - " becomes "ON - OFF".
    for (std::string* value : {&h.Dhcp, &h.IpAddress, &h.Submask, &h.Gateway, &h.Dns1, &h.Dns2}) {
        if (value->ends_with(listSeparator)) value->resize(value->size() - listSeparator.size());
    }
}

// The text of a window of this process, asking without waiting long for a
// thread that does not answer.
std::string windowText(HWND window) {
    wchar_t text[257] = {};
    DWORD_PTR copied = 0;
    // WM_GETTEXT's count includes the terminator. SMTO_ABORTIFHUNG gives up at once on a thread
    // the system deems hung, and otherwise after 1000 ms.
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &copied)) {
        return {};
    }
    text[256] = L'\0';
    return ControlsToBlanks(wideToAnsi(text));
}

std::string windowClass(HWND window) {
    wchar_t name[256] = {};
    if (::GetClassNameW(window, name, 256) == 0) return {};
    return wideToAnsi(name);
}

}  // namespace

std::string OperatingSystemName() {
    // The version as the system reports it to programs.
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    const auto rtlGetVersion = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    // "Microsoft Windows ", with its trailing blank, is returned when the version cannot be read
    // or matches no row of the table.
    if (rtlGetVersion == nullptr || rtlGetVersion(&v) != 0) return "Microsoft Windows ";
    struct Name {
        DWORD major, minor;
        const char* name;
    };
    static constexpr Name names[] = {{4, 0, "NT 4.0"}, {5, 0, "2000"},  {5, 1, "XP"},
                                     {5, 2, "2003"},   {6, 0, "Vista"}, {6, 1, "7"},
                                     {6, 2, "8"},      {6, 3, "8.1"},   {10, 0, "10"}};
    for (const Name& n : names) {
        if (n.major == v.dwMajorVersion && n.minor == v.dwMinorVersion) {
            return std::string("Microsoft Windows ") + n.name;
        }
    }
    return "Microsoft Windows ";
}

void FillSystemValues(TReportHeader& h) {
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof computer;
    if (::GetComputerNameA(computer, &size)) h.Computer = computer;
    char user[256] = {};
    size = sizeof user;
    if (::GetUserNameA(user, &size)) h.User = user;
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (::GlobalMemoryStatusEx(&memory)) {
        h.TotalMemory = megabytes(memory.ullTotalPhys);
        h.FreeMemory = megabytes(memory.ullAvailPhys);
    }
    char program[MAX_PATH];
    // Only a path with a drive letter yields disk values: "C:\Prog\a.exe" gives the root "C:\",
    // and any other path leaves the disk values as they were.
    if (::GetModuleFileNameA(nullptr, program, MAX_PATH) >= 3 && program[1] == ':') {
        const std::string root = std::string(program, 2) + "\\";
        ULARGE_INTEGER available, total;
        if (::GetDiskFreeSpaceExA(root.c_str(), &available, &total, nullptr)) {
            h.TotalDisk = gigabytes(total.QuadPart);
            h.FreeDisk = gigabytes(available.QuadPart);
        }
    }
    const uint64_t seconds = ::GetTickCount64() / 1000;
    // Days, hours, minutes and seconds: 93784 seconds give "01:02:03:04".
    h.UpTime = twoDigits(seconds / 86400) + ":" + twoDigits(seconds / 3600 % 24) + ":" +
               twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
    h.Processor = processorName();
    if (const gui::TWindowDC screen(nullptr); screen.Get() != nullptr) {
        const HDC dc = screen.Get();
        h.DisplayMode = runtime::Format("%d x %d x %d",
                                        {::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES),
                                         ::GetDeviceCaps(dc, BITSPIXEL)});
    }
    h.OsType = OperatingSystemName();
    OSVERSIONINFOEXA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The older call supplies the build number and the service-pack text; its deprecation warning
    // is silenced here.
    if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v))) {
#pragma GCC diagnostic pop
        h.OsBuild = std::to_string(v.dwBuildNumber);
        h.OsUpdate = runtime::Trim(v.szCSDVersion);
    }
    h.OsLanguage = systemLanguage();
    fillNetwork(h);
}

void FillActiveControls(TReportHeader& h, DWORD thread) {
    if (HWND foreground = ::GetForegroundWindow()) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(foreground, &process);
        h.FormClass = windowClass(foreground);
        // The class is read for any foreground window, but its text only when the window belongs
        // to this process.
        if (process == ::GetCurrentProcessId()) h.FormText = windowText(foreground);
    }
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    // Without a focused control in that thread, the control fields stay as they were.
    if (!::GetGUIThreadInfo(thread, &gui) || gui.hwndFocus == nullptr) return;
    h.ControlClass = windowClass(gui.hwndFocus);
    h.ControlText = windowText(gui.hwndFocus);
    const bool edit =
        runtime::UpperCase(runtime::Trim(h.ControlClass)).find("EDIT") != std::string::npos;
    if (edit && (::GetWindowLongPtrW(gui.hwndFocus, GWL_STYLE) & ES_PASSWORD) != 0) {
        // One asterisk per character, so only the length of the text is kept.
        h.ControlText.assign(h.ControlText.size(), '*');
    }
}

std::string CommandLineParameters() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return {};
    std::string text;
    // Index 0, the program itself, is skipped. The arguments a and b c come out as "a" "b c",
    // joined by one blank.
    for (int i = 1; i < count; ++i) {
        if (i > 1) text += " ";
        text += "\"" + wideToAnsi(arguments[i]) + "\"";
    }
    ::LocalFree(arguments);
    return text;
}

bool IsConsoleProgram() {
    const auto base = reinterpret_cast<const uint8_t*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

}  // namespace crashreport
