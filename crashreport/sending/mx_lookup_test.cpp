/*
 * Tests the DNS side of MX lookup. They check the exact bytes of BuildMXQuery and the names it
 * refuses, a table of replies for ParseMXReply including compression, CNAMEs and damage, and the
 * refusal of over-long names. They also run ResolveMXHost against local responders that answer,
 * stay silent, answer another id or return NXDOMAIN, and send through SMTP in MX mode to a local
 * test peer.
 */
#include "crashreport/sending/mx_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "crashreport/sending/dns_test_support.h"
#include "crashreport/sending/send_test_support.h"
#include "net/testing/peers.h"

namespace crashreport {
namespace {

using namespace dnstest;

// A reply to the question for `domain` with these answers.
std::string Reply(uint16_t id, std::string_view domain, const std::vector<TRecord>& answers,
                  int flags = 0x8180) {
    // The header holds the id, the flags, one question, the answer count and two zero counts. The
    // question for `domain` follows, with type 15 and class 1. Each answer adds its owner, type,
    // class 1, a TTL written as the words 0 and 300, the data length and the data.
    std::string reply = Word(id) + Word(flags) + Word(1) + Word(static_cast<int>(answers.size())) +
                        Word(0) + Word(0) + Name(domain) + Word(15) + Word(1);
    for (const auto& a : answers)
        reply += a.owner + Word(a.type) + Word(1) + Word(0) + Word(300) +
                 Word(static_cast<int>(a.data.size())) + a.data;
    return reply;
}

TEST(MXLookup, QueryAsksForMXRecursively) {
    // The expected query is a 12-byte header with id 0x1234, then the encoded name, then type 15
    // and class 1.
    EXPECT_EQ(BuildMXQuery("mail.example.test", 0x1234),
              std::string("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) +
                  Name("mail.example.test") + std::string("\x00\x0F\x00\x01", 4));
    // A trailing dot adds no empty label: "example.test." takes 1+7+1+4+1 = 14 bytes of name.
    EXPECT_EQ(BuildMXQuery("example.test.", 1).size(), 12u + 14u + 4u);
    // The refused names are empty, have an empty label, contain a space, are a lone dot, or have a
    // 64-character label, one more than a DNS label can hold.
    for (const std::string& bad : {std::string(), std::string("a..b"), std::string("a b.test"),
                                   std::string("."), std::string(64, 'a')})
        EXPECT_EQ(BuildMXQuery(bad, 1), "") << bad;
}

TEST(MXLookup, ReplyParserTable) {
    const uint16_t id = 0x4242;
    const std::string domain = "example.test";
    // Where the question's name starts (the target of compression pointers).
    const int q = 12;
    struct Case {
        const char* name;
        std::string reply;
        TMXAnswer answer;
        std::string host;
    };
    std::string truncated = Reply(id, domain, {{15, MX(10, Name("mx.example.test"))}});
    // Dropping the last 6 bytes cuts into the record's data, so its stated length runs past the
    // reply.
    truncated.resize(truncated.size() - 6);
    // A label that runs past the reply: the record's length fits, the label's does not.
    std::string longLabel = Reply(id, domain, {{15, Word(10) + "\x3Fmx"}});
    // The cases cover these rules: the lowest preference wins, a CNAME is followed, a reply with
    // only a CNAME or with no answers yields the domain itself, a wrong id, a query or a cut
    // header is NotOurs, rcode 3 is NoSuchDomain, and any structural fault is Damaged. The pointer
    // cases count the 18-byte question, 12 bytes of the answer before its data and the 2-byte
    // preference, landing the pointer on itself or on its neighbour.
    const Case cases[] = {
        {"one MX", Reply(id, domain, {{15, MX(10, Name("mx.example.test"))}}), TMXAnswer::Found,
         "mx.example.test"},
        {"two MX, the lower preference wins",
         Reply(id, domain,
               {{15, MX(20, Name("backup.example.test"))}, {15, MX(5, Name("main.example.test"))}}),
         TMXAnswer::Found, "main.example.test"},
        {"compressed name", Reply(id, domain, {{15, MX(10, "\x02mx" + Pointer(q))}}),
         TMXAnswer::Found, "mx.example.test"},
        {"a CNAME first",
         Reply(id, domain, {{5, Name("alias.example.test")}, {15, MX(10, Name("mx.alias.test"))}}),
         TMXAnswer::Found, "mx.alias.test"},
        {"only a CNAME: the domain itself", Reply(id, domain, {{5, Name("alias.example.test")}}),
         TMXAnswer::Found, "example.test"},
        {"no answer: the domain itself", Reply(id, domain, {}), TMXAnswer::Found, "example.test"},
        {"truncated record", truncated, TMXAnswer::Damaged, ""},
        {"truncated label", longLabel, TMXAnswer::Damaged, ""},
        {"pointer to itself", Reply(id, domain, {{15, Word(10) + Pointer(q + 18 + 12 + 2)}}),
         TMXAnswer::Damaged, ""},
        {"pointer loop",
         Reply(id, domain, {{15, Word(10) + Pointer(q + 18 + 12 + 4) + Pointer(q + 18 + 12 + 2)}}),
         TMXAnswer::Damaged, ""},
        {"wrong id", Reply(id + 1, domain, {{15, MX(10, Name("mx.example.test"))}}),
         TMXAnswer::NotOurs, ""},
        {"a query, not a reply", Reply(id, domain, {}, 0x0100), TMXAnswer::NotOurs, ""},
        {"NXDOMAIN", Reply(id, domain, {}, 0x8183), TMXAnswer::NoSuchDomain, ""},
        {"server failure", Reply(id, domain, {}, 0x8182), TMXAnswer::Damaged, ""},
        {"bad label character", Reply(id, domain, {{15, MX(10, "\x03m x" + Pointer(q))}}),
         TMXAnswer::Damaged, ""},
        {"a header only", Reply(id, domain, {}).substr(0, 11), TMXAnswer::NotOurs, ""},
        {"answers counted but missing",
         Reply(id, domain, {}).substr(0, 4) + Word(1) + Word(3) + Reply(id, domain, {}).substr(8),
         TMXAnswer::Damaged, ""},
    };
    for (const auto& c : cases) {
        // Presetting "stale" proves that a Found case really wrote the host; the host is compared
        // only for Found.
        std::string host = "stale";
        EXPECT_EQ(ParseMXReply(c.reply, id, domain, host), c.answer) << c.name;
        if (c.answer == TMXAnswer::Found) {
            EXPECT_EQ(host, c.host) << c.name;
        }
    }
}

TEST(MXLookup, NamesLongerThanDnsAllowsAreRefused) {
    std::string name;
    // Five labels of 63 plus the root give a 321-byte name, beyond the 255 bytes DNS allows.
    for (int i = 0; i < 5; ++i) name += std::string(1, '\x3F') + std::string(63, 'a');
    name += '\0';
    std::string host;
    EXPECT_EQ(ParseMXReply(Reply(7, "x.test", {{15, MX(1, name)}}), 7, "x.test", host),
              TMXAnswer::Damaged);
}

TEST_F(SendTest, MXLookupAsksTheServersInTurn) {
    // A closed UDP port stands for a server that refuses.
    const uint16_t closed = ClosedUdpPort();
    TDnsResponder good([](const std::string& query) {
        return Answer(query, {{15, MX(10, Name("localhost"))}});
    });
    TDnsResponder silent([](const std::string&) { return std::string(); });
    TDnsResponder stranger([](const std::string& query) {
        std::string reply = Answer(query, {{15, MX(10, Name("wrong.test"))}});
        // Flipping bits of the first byte changes the id, so every reply is NotOurs and the lookup
        // runs out of servers and rounds.
        reply[0] = static_cast<char>(reply[0] ^ 0x5A);
        return reply;
    });
    TDnsResponder nxdomain([](const std::string& query) { return Answer(query, {}, 0x8183); });
    struct Case {
        const char* name;
        std::vector<TDnsServer> list;
        TDnsServer fallback;
        std::string host;
    };
    const Case cases[] = {
        {"the first answers", {{"127.0.0.1", good.Port()}}, {"127.0.0.1", closed}, "localhost"},
        {"a refusing server, then a working one",
         {{"127.0.0.1", closed}, {"0.0.0.0", 53}, {"127.0.0.1", good.Port()}},
         {"127.0.0.1", closed},
         "localhost"},
        {"a silent server, then the fallback",
         {{"127.0.0.1", silent.Port()}},
         {"127.0.0.1", good.Port()},
         "localhost"},
        {"no servers: the fallback", {}, {"127.0.0.1", good.Port()}, "localhost"},
        {"answers to another question only",
         {{"127.0.0.1", stranger.Port()}},
         {"127.0.0.1", closed},
         ""},
        {"no such domain", {{"127.0.0.1", nxdomain.Port()}}, {"127.0.0.1", good.Port()}, ""},
    };
    for (const auto& c : cases) {
        TDnsServers servers;
        servers.List = c.list;
        servers.Fallback = c.fallback;
        // An empty expected host means the lookup must throw the "Cannot resolve" error.
        if (c.host.empty()) {
            try {
                ResolveMXHost("dev@example.test", 300, servers);
                ADD_FAILURE() << c.name;
            } catch (const EVvSocketError& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot resolve the \"example.test\" MX record.")
                    << c.name;
            }
        } else {
            EXPECT_EQ(ResolveMXHost("dev@example.test", 300, servers), c.host) << c.name;
        }
    }
    // NXDOMAIN is the answer: nobody else is asked.
    EXPECT_EQ(nxdomain.Queries(), 1);
}

// Of two recipients, the one whose domain gets NXDOMAIN is reported as a failure while the other
// is still delivered. SendBySMTP returns true, and the progress labels show one lookup per
// message.
TEST_F(SendTest, MXModeDeliversToTheExchangerFound) {
    NET_REQUIRE_PEER(port, "SERPLOW_TEST_SMTP_PORT", "python3-aiosmtpd");
    TSmtpFolder folder;
    const uint16_t closed = ClosedUdpPort();
    TDnsResponder dns([](const std::string& query) {
        // "nowhere.test" has no exchanger anyone can find.
        if (query.find("\x07nowhere") != std::string::npos) return Answer(query, {}, 0x8183);
        return Answer(query, {{15, MX(10, Name("localhost"))}});
    });
    std::vector<std::string> failures;
    TSmtpJob job = Job(failures);
    job.Port = static_cast<uint16_t>(std::stoi(port));
    job.Dns.List = {{"127.0.0.1", dns.Port()}};
    // The fallback is a closed port, so only the local responder can answer.
    job.Dns.Fallback = {"127.0.0.1", closed};
    job.Timeout = 2000;
    TRecordingProgress progress;
    job.Progress = &progress;
    EXPECT_TRUE(SendBySMTP(job, true, "", "a@nowhere.test, dev@example.test"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Cannot resolve the \"nowhere.test\" MX record.");
    ASSERT_EQ(folder.Count(), 1);
    EXPECT_EQ(folder.Read(1, "envelope.txt"), "FROM app@x.test\nTO dev@example.test\n");
    EXPECT_EQ(progress.labels.front(), "Message 1/2: Resolving DNS...");
    EXPECT_EQ(progress.labels[1], "Message 2/2: Resolving DNS...");
}

}  // namespace
}  // namespace crashreport
