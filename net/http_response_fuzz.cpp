// Feeds arbitrary bytes to the HTTP client as the server's answers: status
// line, header lines, chunked and sized bodies, split into packets of a
// size the input chooses, over two requests on one client. The first byte
// chooses the packet size and the line-end mode; the rest is what the
// server sends (see TInputSocket for the marks that end an answer and a
// connection).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/httpsend.h"
#include "net/testing/input_socket.h"
#include "tests/support/fuzz_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    net::testing::TInputSocket::EnsureSocketInterface();
    const size_t packet = data[0] % 64 + 1;
    const std::string_view answers(reinterpret_cast<const char*>(data + 1), size - 1);
    auto socket = std::make_unique<net::testing::TInputSocket>(
        net::testing::TInputSocket::Split(answers), packet);
    socket->ConvertLineEnd = data[0] & 0x40;
    net::THTTPSend http(std::move(socket));
    http.Protocol = "1.1";
    http.Timeout = 1000;
    bool answered = true;
    for (const char* method : {"GET", "HEAD"}) {
        http.Clear();
        answered &= http.ExecuteRequest(method, "http://fuzz.test/path");
    }
    if (answered) serplow::fuzz::ReachedEnd();
    return 0;
}
