#pragma once

// DownloadURL: how engine scripts fetch result pages. It waits the friendly
// delay, then fetches the page through the configured proxy with a fixed
// browser user agent and the cookies kept for the page's host, following up
// to three redirects, and gives the body back as bytes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/limits.h"
#include "net/tick.h"
#include "runtime/threads.h"

namespace net {
class TBlockSocket;
class THTTPSend;
}  // namespace net

namespace core {

// The user agent of every result-page request.
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en; rv:1.9.2.12) Gecko/20101026 "
    "Firefox/3.6.12 ( .NET CLR 3.5.30729)";

// What the fetches of one keyword's check share: the stop request they obey,
// the deadline of the whole search, why the last of them failed, and what
// went wrong without failing one. Stop may be called from any thread; it
// ends the friendly delay and the request in progress at once.
class TFetchContext {
  public:
    // `siteStop`: the checked site's stop request, read before every wait
    // and request (nullptr: none). `timeout` bounds each wait of a request
    // and `deadline` each fetch as a whole, both in milliseconds.
    explicit TFetchContext(const std::atomic<bool>* siteStop = nullptr,
                           int timeout = kDefaultFetchTimeout, int deadline = kFetchDeadline)
        : timeout_(timeout), deadline_(deadline), siteStop_(siteStop) {}
    TFetchContext(const TFetchContext&) = delete;
    TFetchContext& operator=(const TFetchContext&) = delete;

    [[nodiscard]] bool StopRequested() const {
        return stopped_ || (siteStop_ != nullptr && siteStop_->load());
    }
    void Stop();
    // The fetch in progress never returns (its thread ended inside it
    // without unwinding): its socket, which went with the thread's stack,
    // and its address are forgotten. On that thread, as it ends.
    void Abandon() noexcept;

    // What the fetch in progress is doing, for whoever awaits a stage.
    enum class TStage { Idle, FriendlyWait, Request };
    [[nodiscard]] TStage Stage() const { return stage_; }

    [[nodiscard]] int Timeout() const { return timeout_; }
    // The address whose answer the fetch in progress waits for, and since
    // when; `address` empty between requests.
    void Waiting(std::string& address, std::chrono::steady_clock::time_point& since) const;
    [[nodiscard]] int Deadline() const { return deadline_; }
    // Why the last fetch failed ("" when none did).
    [[nodiscard]] std::string LastError() const;
    [[nodiscard]] bool AnyFailed() const { return failed_; }
    // Whether the latest fetch failed (an earlier one may have).
    [[nodiscard]] bool LastFetchFailed() const { return lastFetchFailed_; }

    // One keyword's whole search begins, on the thread of its fetches:
    // every friendly wait and request of them ends within `ms` from now,
    // on the network's clock, and a fetch asked for after that fails at
    // once (SearchTimeUpText); the fetches make `requests` requests at
    // most, and one that needs another fails without it
    // (FetchLimitText). -1: no such bound.
    void StartSearch(int ms, int requests);
    [[nodiscard]] bool SearchTimeUp() const;
    // "Search time limit exceeded: ...", naming the bound StartSearch set.
    [[nodiscard]] std::string SearchTimeUpText() const;
    // A fetch of the search needed a request beyond those StartSearch allowed.
    [[nodiscard]] bool FetchLimitHit() const { return fetchLimitHit_; }
    // "Fetch limit exceeded: ...", naming the bound StartSearch set.
    [[nodiscard]] std::string FetchLimitText() const;

    // Lines for the check's log about what went wrong in fetches that did
    // not fail for it (a cookie jar that could not be kept): Note adds
    // one, once; TakeNotes takes them away.
    void Note(std::string line);
    [[nodiscard]] std::vector<std::string> TakeNotes();

  private:
    friend std::string DownloadURL(const std::string& url, TFetchContext& context);
    // Waits up to `ms` or until a stop; false on a stop.
    bool Wait(uint32_t ms);
    void SetActiveSocket(net::TBlockSocket* socket);
    void Fail(std::string reason);
    void SetWaiting(std::string address);
    // What is left of `ms` within the search's deadline.
    [[nodiscard]] int WithinSearch(int ms) const;
    // Whether the search may make one more request; when not, its fetch
    // limit counts as hit.
    [[nodiscard]] bool MayRequest();

    const int timeout_;
    const int deadline_;
    const std::atomic<bool>* siteStop_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> lastFetchFailed_{false};
    // The search's thread only.
    net::TDeadline searchDeadline_;
    int searchLimit_ = -1;
    int requestLimit_ = -1;
    int requestsMade_ = 0;
    bool fetchLimitHit_ = false;
    std::atomic<TStage> stage_{TStage::Idle};
    runtime::TSyncEvent stopEvent_;
    mutable std::mutex lock_;
    net::TBlockSocket* activeSocket_ = nullptr;           // guarded by lock_
    std::string lastError_;                               // guarded by lock_
    std::vector<std::string> notes_;                      // guarded by lock_
    std::string waitingFor_;                              // guarded by lock_
    std::chrono::steady_clock::time_point waitingSince_;  // guarded by lock_
};

// The page at `url` as bytes with NUL bytes removed; empty when it was not
// fetched (a network failure, a stop, no status 200 within
// kMaxFetchRequests requests, no whole answer within the context's
// deadline or the search's, a request beyond the search's), the reason
// then kept in the context.
//
// Settings from Options: the friendly mode (HumanActivitySimulation, the
// wait before the first request: 0 none, n: n to 4n seconds), the proxy,
// and the data folder, whose "Cookies" folder keeps one file per host.
// Only a "Location" header redirects; a relative target keeps the scheme,
// host and port of the address that answered. Cookies follow the host
// across redirects. A cookie file that cannot be read or written is a
// note in the context (TakeNotes): the page stands.
std::string DownloadURL(const std::string& url, TFetchContext& context);

// The friendly mode's wait before a fetch's first request, in ms: 0 when
// the mode is Off (or below), a random 1 to 4 times the mode's seconds
// otherwise, the mode capped at its highest.
uint32_t FriendlyDelay();

// Sets the HTTP client's proxy host, port, user and password from the
// settings; no proxy without settings.
void UseProxySettings(net::THTTPSend& http);

// The cookie file's name for a host and port as ParseURL gives them: the
// host in lower case, "_" and the port when it is not the scheme's default,
// ".txt"; anything but letters, digits, ".", "-" and "_" becomes "_".
std::string CookieFileName(const std::string& protocol, const std::string& host,
                           const std::string& port);

}  // namespace core
