#pragma once

// The maker's web server, which keeps the news page, the version file and
// the home page, the program's own version as the version file compares
// it, and the requests the program sends the server: each on a thread of
// its own, so that nothing of the program waits for a server that does not
// answer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace core {

// The maker's host name.
inline constexpr const char* kMakerHost = "www.serplow.com";
// The environment variable that names another host (with ":port" when
// needed), so that tests talk to a local server.
inline constexpr const char* kMakerHostVariable = "SERPLOW_MAKER_HOST";

// The program's version: four decimal numbers.
inline constexpr const char* kProgramVersion = "2.5.32.93";

// How long a request to the maker's server may take as a whole, its name
// lookup, connect, send and answer together, milliseconds. A server that
// answers a byte now and then keeps each wait of a request alive: only a
// bound on the whole ends it.
inline constexpr int kMakerDeadline = 10000;

// kMakerHost, or the value of SERPLOW_MAKER_HOST when it is set and not
// empty.
[[nodiscard]] std::string MakerHost();
// The maker's web address: "http://" and MakerHost(), without a path.
[[nodiscard]] std::string MakerWebAddress();
// A page of the maker's server: MakerWebAddress() + `path` (which starts
// with "/").
[[nodiscard]] std::string MakerURL(std::string_view path);

// What the maker's server answered.
struct TMakerAnswer {
    // The request went out and its answer was read whole (whatever its
    // status).
    bool Came = false;
    int ResultCode = 0;
    std::string Body;
    // The answer's head, its lines joined with CR LF.
    std::string Headers;
};

// One GET of a page of the maker's server on a thread of its own, through
// the proxy of the settings, ended within kMakerDeadline, its connection
// closed as soon as it has ended. Made on the main thread, which it reaches
// only through the main-thread call queue: `onAnswer` is queued there once
// the answer has come or the request has failed (not after Stop). Freeing
// it stops the request and waits for its thread.
class TMakerRequest {
  public:
    TMakerRequest(std::string url, std::function<void()> onAnswer);
    ~TMakerRequest();
    TMakerRequest(const TMakerRequest&) = delete;
    TMakerRequest& operator=(const TMakerRequest&) = delete;

    [[nodiscard]] const std::string& URL() const { return url_; }
    // Ends the request at once (from the main thread); no answer comes.
    void Stop();
    // The answer, once `onAnswer` has been called.
    [[nodiscard]] const TMakerAnswer& Answer() const;

  private:
    class TExchange;
    const std::string url_;
    std::unique_ptr<TExchange> exchange_;
};

}  // namespace core
