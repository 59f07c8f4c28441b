/*
 * Finds a domain's mail exchanger by sending the query from BuildMXQuery over UDP to each usable
 * server and then the fallback, in up to five rounds. Within a round, each server's replies are
 * read until its deadline and handed to ParseMXReply, which matches them against the random id and
 * the domain. A found host is returned at once, and NXDOMAIN ends the whole lookup with the error.
 * A refused connection, silence or damage moves on to the next server.
 */
#include "crashreport/sending/mx_lookup.h"

#include <random>

#include "crashreport/sending/client_socket.h"
#include "net/tick.h"

namespace crashreport {

namespace {

constexpr int kRounds = 5;
constexpr int kRoundStepMs = 50;
// Each thread seeds one generator once. The 16-bit value becomes the query id that replies must
// carry.
uint16_t RandomId() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<uint16_t>(generator());
}

}  // namespace

std::string ResolveMXHost(std::string_view address, uint32_t timeout, const TDnsServers& servers) {
    const size_t at = address.find('@');
    const std::string domain(at == std::string_view::npos ? address : address.substr(at + 1));
    std::vector<TDnsServer> list;
    for (const auto& s : servers.List)
        if (!s.Address.empty() && s.Address != "0.0.0.0") list.push_back(s);
    list.push_back(servers.Fallback);
    const uint16_t id = RandomId();
    const std::string query = BuildMXQuery(domain, id);
    const auto fail = [&] {
        throw EVvSocketError("Cannot resolve the \"" + domain + "\" MX record.");
    };
    if (query.empty()) fail();
    bool noSuchDomain = false;
    for (int round = 0; round < kRounds; ++round) {
        // Each round's limit is (timeout + 150) / 5 plus 50 ms per earlier round. For a timeout of
        // 300, that gives 90, 140, 190, 240 and 290 ms.
        const int limit = static_cast<int>((timeout + 150) / kRounds) + kRoundStepMs * round;
        for (const auto& server : list) {
            try {
                TVvClientSocket socket(server.Address, server.Port, false,
                                       static_cast<uint32_t>(limit));
                socket.Connect();
                // A query that is not sent whole skips this server.
                if (socket.SendText(query) != query.size()) continue;
                const net::TDeadline deadline(limit);
                // Datagrams that answer another question are passed over.
                while (deadline.Left() > 0) {
                    socket.Timeout = static_cast<uint32_t>(deadline.Left());
                    const std::string reply = socket.ReadReply();
                    // An empty read means no datagram arrived in time, so the next server is
                    // asked.
                    if (reply.empty()) break;
                    std::string host;
                    const TMXAnswer answer = ParseMXReply(reply, id, domain, host);
                    if (answer == TMXAnswer::Found) return host;
                    // The flag reflects the latest answer. Damaged breaks out to the next server;
                    // only NotOurs keeps reading.
                    noSuchDomain = answer == TMXAnswer::NoSuchDomain;
                    if (answer != TMXAnswer::NotOurs) break;
                }
            } catch (const EVvSocketError&) {
                // A server that refuses leaves the others to ask.
            }
            // NXDOMAIN is final: the error is thrown without asking the remaining servers or
            // rounds.
            if (noSuchDomain) fail();
        }
    }
    fail();
    // fail always throws, so this return is only there to satisfy the return type.
    return {};
}

#ifndef _WIN32
// Off Windows the list is empty, so only the fallback server is asked.
TDnsServers MachineDnsServers() {
    return {};
}
#endif

}  // namespace crashreport
