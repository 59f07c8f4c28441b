#include <windows.h>

#include <iphlpapi.h>

#include <memory>

#include "crashreport/sending/mx_lookup.h"
#include "runtime/strings.h"

namespace crashreport {

TDnsServers MachineDnsServers() {
    TDnsServers servers;
    // iphlpapi may be missing; the built-in server is asked then.
    HMODULE library = LoadLibraryA("IPHLPAPI.DLL");
    if (!library) return servers;
    using TGetNetworkParams = DWORD(WINAPI*)(PFIXED_INFO, PULONG);
    auto getNetworkParams = reinterpret_cast<TGetNetworkParams>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetNetworkParams")));
    if (getNetworkParams) {
        ULONG size = 0;
        if (getNetworkParams(nullptr, &size) == ERROR_BUFFER_OVERFLOW && size > 0) {
            auto buffer = std::make_unique<unsigned char[]>(size);
            auto* info = reinterpret_cast<PFIXED_INFO>(buffer.get());
            if (getNetworkParams(info, &size) == ERROR_SUCCESS) {
                for (const IP_ADDR_STRING* entry = &info->DnsServerList; entry;
                     entry = entry->Next) {
                    std::string address = runtime::Trim(entry->IpAddress.String);
                    if (!address.empty() && address != "0.0.0.0")
                        servers.List.push_back({address, 53});
                }
            }
        }
    }
    FreeLibrary(library);
    return servers;
}

}  // namespace crashreport
