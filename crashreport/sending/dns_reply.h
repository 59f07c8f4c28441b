#pragma once

// The DNS question for a domain's mail exchanger and the reading of its
// reply, within the reply's bounds.

#include <cstdint>
#include <string>
#include <string_view>

namespace crashreport {

// The MX question for `domain` with the query id `id`; empty when the
// domain cannot be written as a DNS name.
std::string BuildMXQuery(std::string_view domain, uint16_t id);

enum class TMXAnswer {
    // Host is the exchanger: the MX answer of lowest preference, or the
    // domain itself when the reply has no MX answer.
    Found,
    // The server says the domain does not exist.
    NoSuchDomain,
    // Not an answer to the question (another id, not a reply).
    NotOurs,
    // A reply that cannot be read, or a failure of the server.
    Damaged,
};
TMXAnswer ParseMXReply(std::string_view reply, uint16_t id, std::string_view domain,
                       std::string& host);

}  // namespace crashreport
