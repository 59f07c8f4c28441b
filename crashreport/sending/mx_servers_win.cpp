/*
 * Reads the machine's DNS servers on Windows through GetNetworkParams, looked up in IPHLPAPI.DLL
 * at run time, and returns them in order on port 53 beside the default fallback. If the library,
 * the function or either call fails, the list stays empty.
 */
#include <windows.h>

#include <iphlpapi.h>

#include <memory>

#include "crashreport/sending/mx_lookup.h"
#include "runtime/os/dynlib.h"
#include "runtime/strings.h"

namespace crashreport {

TDnsServers MachineDnsServers() {
    TDnsServers servers;
    // iphlpapi may be missing; the built-in server is asked then.
    runtime::os::DynamicLibrary library("IPHLPAPI.DLL");
    if (!library.Loaded()) return servers;
    using TGetNetworkParams = DWORD(WINAPI*)(PFIXED_INFO, PULONG);
    const auto getNetworkParams = library.SymbolAs<TGetNetworkParams>("GetNetworkParams");
    if (getNetworkParams) {
        ULONG size = 0;
        // The first call, with no buffer, only reports the size needed. The code goes on only when
        // it answers ERROR_BUFFER_OVERFLOW with a nonzero size.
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
    return servers;
}

}  // namespace crashreport
