#pragma once

// DNS replies built by hand and a DNS responder on 127.0.0.1, for the tests
// of the mail exchanger lookup.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/socket_api.h"

namespace crashreport::dnstest {

// ---- replies built by hand ----------------------------------------------------------

inline std::string Word(int value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A name as plain labels.
inline std::string Name(std::string_view dotted) {
    std::string name;
    size_t start = 0;
    while (start < dotted.size()) {
        size_t end = std::min(dotted.find('.', start), dotted.size());
        name += static_cast<char>(end - start);
        name += dotted.substr(start, end - start);
        start = end + 1;
    }
    return name + '\0';
}

inline std::string Pointer(int offset) {
    return Word(0xC000 | offset);
}

struct TRecord {
    int type;
    std::string data;
    // The owner's name; a pointer to the question by default.
    std::string owner = Pointer(12);
};

inline std::string MX(int preference, const std::string& name) {
    return Word(preference) + name;
}

// ---- a DNS responder on 127.0.0.1 --------------------------------------------------------

class TDnsResponder {
  public:
    // `answer` makes the reply to a query; empty: no reply.
    explicit TDnsResponder(std::function<std::string(const std::string&)> answer)
        : api_(net::SocketLibrary().Api()), answer_(std::move(answer)) {
        socket_ = api_.socket(net::kAfInet, net::kSockDgram, net::kIpProtoUdp);
        net::TSockAddr address{};
        address.in4.sin_family = net::kAfInet;
        address.in4.sin_addr.value = api_.inet_addr("127.0.0.1");
        EXPECT_EQ(net::SocketLibrary().Bind(socket_, address), 0);
        net::SocketLibrary().GetSockName(socket_, address);
        port_ = api_.ntohs(address.in4.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~TDnsResponder() {
        stop_ = true;
        thread_.join();
        api_.closesocket(socket_);
    }
    uint16_t Port() const { return port_; }
    int Queries() const { return queries_; }

  private:
    void Run() {
        while (!stop_) {
            net::TFDSet set{};
            net::FDSetAdd(set, socket_);
            net::TTimeVal time{0, 20000};
            if (api_.select(static_cast<int>(socket_ + 1), &set, nullptr, nullptr, &time) <= 0)
                continue;
            char buffer[1500];
            net::TSockAddr from{};
            const int n = net::SocketLibrary().RecvFrom(socket_, buffer, sizeof buffer, 0, from);
            if (n <= 0) continue;
            ++queries_;
            const std::string reply = answer_(std::string(buffer, static_cast<size_t>(n)));
            if (!reply.empty())
                net::SocketLibrary().SendTo(socket_, reply.data(), static_cast<int>(reply.size()),
                                            0, from);
        }
    }

    const net::TSocketApi& api_;
    std::function<std::string(const std::string&)> answer_;
    net::TSocket socket_ = net::kInvalidSocket;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};

// The reply to a query: its id and question, then the answers.
inline std::string Answer(const std::string& query, const std::vector<TRecord>& answers,
                          int flags = 0x8180) {
    const std::string question = query.substr(12);
    std::string reply = query.substr(0, 2) + Word(flags) + Word(1) +
                        Word(static_cast<int>(answers.size())) + Word(0) + Word(0) + question;
    for (const auto& a : answers)
        reply += a.owner + Word(a.type) + Word(1) + Word(0) + Word(300) +
                 Word(static_cast<int>(a.data.size())) + a.data;
    return reply;
}

// A port of 127.0.0.1 where nothing listens (a datagram sent there is refused).
inline uint16_t ClosedUdpPort() {
    TDnsResponder gone([](const std::string&) { return std::string(); });
    return gone.Port();
}

}  // namespace crashreport::dnstest
