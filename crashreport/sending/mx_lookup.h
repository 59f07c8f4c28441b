#pragma once

// The mail exchanger of a domain, by a DNS query of the reporter's own over
// UDP, asked of the machine's DNS servers and then of a built-in one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/sending/dns_reply.h"

namespace crashreport {

struct TDnsServer {
    std::string Address;
    uint16_t Port = 53;
};

struct TDnsServers {
    // Asked in order.
    std::vector<TDnsServer> List;
    // Asked after the list.
    TDnsServer Fallback{"8.8.8.8", 53};
};

// The machine's DNS servers (the network parameters on Windows, none
// elsewhere) and the built-in one.
TDnsServers MachineDnsServers();

// The exchanger of the domain of `address` (the text after its first "@",
// or all of it): five rounds over the servers, each with a little more
// time. EVvSocketError "Cannot resolve the "domain" MX record." when none
// answered.
std::string ResolveMXHost(std::string_view address, uint32_t timeout, const TDnsServers& servers);

}  // namespace crashreport
