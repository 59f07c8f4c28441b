#include "core/download.h"

#include <algorithm>
#include <random>
#include <utility>

#include "core/fetch_text.h"
#include "core/options.h"
#include "core/state.h"
#include "net/cookies.h"
#include "net/httpsend.h"
#include "net/tick.h"
#include "net/url.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core {

namespace {

constexpr int kMaxFriendlyMode = 3;
// The friendly wait is the mode's seconds times 1 to 4.
constexpr int kFriendlyTimes = 4;
static_assert(kMaxFriendlyMode * kFriendlyTimes * 1000 == kMaxFriendlyDelay);
// How often the friendly delay looks at the site's own stop request, for
// a stop set on the site directly instead of through the context.
constexpr uint32_t kStopPollMs = 50;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && runtime::SameText(s.substr(0, prefix.size()), prefix);
}

std::string DefaultPort(const std::string& protocol) {
    if (runtime::SameText(protocol, "https")) return "443";
    if (runtime::SameText(protocol, "ftp")) return "21";
    return "80";
}

// "scheme://host[:port]" of a parsed address; the port only when it is not
// the scheme's default.
std::string Origin(const net::TURLParts& parts) {
    const bool ipv6 = parts.Host.find(':') != std::string::npos;
    std::string origin = parts.Protocol + "://" + (ipv6 ? "[" + parts.Host + "]" : parts.Host);
    if (parts.Port != DefaultPort(parts.Protocol)) origin += ":" + parts.Port;
    return origin;
}

// The address a "Location" value names, seen from the address that answered.
std::string ResolveLocation(const std::string& current, std::string location) {
    if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) {
        return location;
    }
    net::TURLParts parts;
    (void)net::ParseURL(current, parts);
    if (location.starts_with("//")) return parts.Protocol + ":" + location;
    if (location.starts_with("/")) return Origin(parts) + location;
    // Relative to the folder of the current path.
    const size_t slash = parts.Path.rfind('/');
    return Origin(parts) + parts.Path.substr(0, slash + 1) + location;
}

// The value of the response's "Location" header, when it has one.
bool FindLocation(const runtime::TStrings& headers, std::string& location) {
    // The status line comes first.
    for (int i = 1; i < headers.Count(); ++i) {
        const std::string line = headers.Strings(i);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (!runtime::SameText(runtime::Trim(std::string_view(line).substr(0, colon)),
                               "location")) {
            continue;
        }
        location = runtime::Trim(std::string_view(line).substr(colon + 1));
        return !location.empty();
    }
    return false;
}

// "N seconds" (milliseconds below one second, minutes from ten minutes)
// for a reason's text.
std::string DurationText(int ms) {
    constexpr int kSecond = 1000;
    constexpr int kMinute = 60 * kSecond;
    if (ms >= 10 * kMinute) return std::to_string(ms / kMinute) + " minutes";
    return ms >= kSecond ? std::to_string(ms / kSecond) + " seconds" : std::to_string(ms) + " ms";
}

// The cookie jar of the host being talked to, kept in its file.
class TCookieFiles {
  public:
    TCookieFiles(net::THTTPSend& http, TFetchContext& context, std::u16string folder)
        : http_(http), context_(context), folder_(std::move(folder)) {}

    // Makes the jar the one of the host of `url`.
    void SwitchTo(const std::string& url) {
        net::TURLParts parts;
        (void)net::ParseURL(url, parts);
        const std::u16string file =
            folder_ + runtime::AnsiToWide(CookieFileName(parts.Protocol, parts.Host, parts.Port));
        if (file == file_) return;
        file_ = file;
        host_ = parts.Host + ":" + parts.Port;
        http_.Cookies().Clear();
        if (!runtime::os::FileExists(file_)) return;
        // A jar that cannot be read (another program holds it without
        // read sharing) fails nothing either: the requests go without its
        // cookies, as to a host met for the first time.
        try {
            // Trimmed as it is read: a large file is never sent whole.
            runtime::TFileStream file(file_, runtime::fmOpenRead | runtime::fmShareDenyWrite);
            net::LoadCookies(http_.Cookies(), file);
        } catch (const runtime::Exception& e) {
            context_.Note("The cookies of " + host_ + " could not be read: " + e.Message());
        }
    }

    // Keeps what the last answer left in the jar. A jar that cannot be
    // kept fails nothing: the page came whole, and the cookies still go
    // with the requests of this fetch.
    void Save() {
        if (http_.Cookies().Count() == 0) return;
        try {
            if (!runtime::os::DirectoryExists(folder_) && !runtime::os::ForceDirectories(folder_)) {
                throw runtime::EInOutError("Unable to create the folder " +
                                           runtime::WideToAnsi(folder_));
            }
            http_.Cookies().SaveToFile(file_);
        } catch (const runtime::Exception& e) {
            context_.Note("The cookies of " + host_ + " could not be saved: " + e.Message());
        }
    }

  private:
    net::THTTPSend& http_;
    TFetchContext& context_;
    const std::u16string folder_;
    std::u16string file_;
    std::string host_;
};

}  // namespace

uint32_t FriendlyDelay() {
    const int mode =
        std::clamp(Options ? Options->HumanActivitySimulation : 0, 0, kMaxFriendlyMode);
    if (mode == 0) return 0;
    thread_local std::mt19937 random{std::random_device{}()};
    const int r = std::uniform_int_distribution<int>(0, kFriendlyTimes - 1)(random);
    return static_cast<uint32_t>(mode * (r + 1) * 1000);
}

// ---- TFetchContext -----------------------------------------------------------------------

void TFetchContext::Stop() {
    stopped_ = true;
    stopEvent_.SetEvent();
    std::lock_guard guard(lock_);
    if (activeSocket_ != nullptr) activeSocket_->StopFlag = true;
}

void TFetchContext::Abandon() noexcept {
    std::lock_guard guard(lock_);
    activeSocket_ = nullptr;
    waitingFor_.clear();
}

std::string TFetchContext::LastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

bool TFetchContext::Wait(uint32_t ms) {
    // Measured on the network's clock, which a test can hold still or speed
    // up, like the request's deadline.
    const net::TDeadline deadline(static_cast<int>(ms));
    for (int left = deadline.Left(); left > 0; left = deadline.Left()) {
        if (StopRequested()) return false;
        const auto slice = std::min(kStopPollMs, static_cast<uint32_t>(left));
        if (stopEvent_.WaitFor(slice) == runtime::wrSignaled) return false;
    }
    return !StopRequested();
}

void TFetchContext::SetActiveSocket(net::TBlockSocket* socket) {
    std::lock_guard guard(lock_);
    activeSocket_ = socket;
    // A stop that came just before the request began must not be lost.
    if (socket != nullptr && StopRequested()) socket->StopFlag = true;
}

void TFetchContext::SetWaiting(std::string address) {
    std::lock_guard guard(lock_);
    waitingFor_ = std::move(address);
    waitingSince_ = std::chrono::steady_clock::now();
}

void TFetchContext::Waiting(std::string& address,
                            std::chrono::steady_clock::time_point& since) const {
    std::lock_guard guard(lock_);
    address = waitingFor_;
    since = waitingSince_;
}

void TFetchContext::Fail(std::string reason) {
    std::lock_guard guard(lock_);
    lastError_ = std::move(reason);
    failed_ = true;
    lastFetchFailed_ = true;
}

void TFetchContext::Note(std::string line) {
    std::lock_guard guard(lock_);
    if (std::find(notes_.begin(), notes_.end(), line) == notes_.end())
        notes_.push_back(std::move(line));
}

std::vector<std::string> TFetchContext::TakeNotes() {
    std::lock_guard guard(lock_);
    return std::exchange(notes_, {});
}

void TFetchContext::StartSearch(int ms, int requests) {
    searchLimit_ = ms;
    searchDeadline_.Reset(ms);
    requestLimit_ = requests;
    requestsMade_ = 0;
    fetchLimitHit_ = false;
}

bool TFetchContext::MayRequest() {
    if (requestLimit_ >= 0 && requestsMade_ >= requestLimit_) fetchLimitHit_ = true;
    return !fetchLimitHit_;
}

std::string TFetchContext::FetchLimitText() const {
    return "Fetch limit exceeded: the search asked for more than " + std::to_string(requestLimit_) +
           " requests, all its depth can use (its pages and the spare ones, with their "
           "redirects)";
}

bool TFetchContext::SearchTimeUp() const {
    return searchDeadline_.Left() == 0;
}

std::string TFetchContext::SearchTimeUpText() const {
    return "Search time limit exceeded: the search, its pages and waits included, took more "
           "than " +
           DurationText(searchLimit_);
}

int TFetchContext::WithinSearch(int ms) const {
    return searchDeadline_.Bound(ms);
}

// ---- DownloadURL ---------------------------------------------------------------------------

std::string CookieFileName(const std::string& protocol, const std::string& host,
                           const std::string& port) {
    std::string name = runtime::LowerCase(host);
    if (!port.empty() && port != DefaultPort(protocol)) name += "_" + port;
    for (char& c : name) {
        const bool safe =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!safe) c = '_';
    }
    // Dots alone would name the folder or its parent.
    if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
    return name + ".txt";
}

namespace {

// "host:port" of the proxy a request goes through; empty without one.
std::string ProxyOf(const net::THTTPSend& http) {
    if (http.ProxyHost.empty()) return {};
    return http.ProxyPort.empty() ? http.ProxyHost : http.ProxyHost + ":" + http.ProxyPort;
}

}  // namespace

void UseProxySettings(net::THTTPSend& http) {
    if (!Options) return;
    http.ProxyHost = Options->ProxyHost;
    http.ProxyPort = Options->ProxyPort;
    http.ProxyUser = Options->ProxyUser;
    http.ProxyPass = Options->ProxyPass;
}

std::string DownloadURL(const std::string& url, TFetchContext& context) {
    struct StageScope {
        std::atomic<TFetchContext::TStage>& stage;
        ~StageScope() { stage = TFetchContext::TStage::Idle; }
    } stage{context.stage_};
    context.lastFetchFailed_ = false;
    const auto timeUp = [&context] {
        context.Fail(context.SearchTimeUpText());
        return std::string();
    };
    const auto overLimit = [&context] {
        context.Fail(context.FetchLimitText());
        return std::string();
    };
    if (context.SearchTimeUp()) return timeUp();
    if (!context.MayRequest()) return overLimit();
    stage.stage = TFetchContext::TStage::FriendlyWait;
    const int delay = static_cast<int>(FriendlyDelay());
    if (!context.Wait(static_cast<uint32_t>(context.WithinSearch(delay)))) {
        context.Fail("Stopped");
        return {};
    }
    if (context.SearchTimeUp()) return timeUp();
    stage.stage = TFetchContext::TStage::Request;

    net::THTTPSend http;
    http.Timeout = context.Timeout();
    UseProxySettings(http);
    http.UserAgent = kBrowserUserAgent;
    http.Sock().OnStatus = [&context](net::TBlockSocket* sender, net::THookSocketReason,
                                      const std::string&) {
        if (context.StopRequested()) sender->StopFlag = true;
    };
    const std::u16string dataDir = Options ? Options->DataDir : ExeDir;
    TCookieFiles cookies(http, context, dataDir + u"Cookies" + char16_t(runtime::os::PathDelim));

    struct ActiveSocket {
        TFetchContext& context;
        ~ActiveSocket() {
            context.SetActiveSocket(nullptr);
            context.SetWaiting({});
        }
    } active{context};
    context.SetActiveSocket(&http.Sock());

    // The friendly wait is ours; the server's time starts now, and ends
    // with the search's at the latest.
    const net::TDeadline deadline(context.WithinSearch(context.Deadline()));
    const std::string proxy = ProxyOf(http);
    const auto failure = [&](const std::string& address, const std::string& reason) {
        return FetchFailureText(address, proxy, reason);
    };
    const auto tooLong = [&](const std::string& address) {
        return failure(address, "no whole answer within " + DurationText(context.Deadline()));
    };
    std::string address = url;
    std::string lastFailure;
    for (int request = 0; request < kMaxFetchRequests; ++request) {
        if (context.StopRequested()) {
            context.Fail("Stopped");
            return {};
        }
        if (context.SearchTimeUp()) return timeUp();
        const int left = deadline.Left();
        if (left == 0) {
            context.Fail(tooLong(address));
            return {};
        }
        if (!context.MayRequest()) return overLimit();
        ++context.requestsMade_;
        http.RequestTimeout = left;
        cookies.SwitchTo(address);
        http.Clear();
        context.SetWaiting(address);
        if (!http.ExecuteRequest("GET", address)) {
            if (context.StopRequested()) {
                context.Fail("Stopped");
            } else if (context.SearchTimeUp()) {
                (void)timeUp();
            } else if (deadline.Left() == 0) {
                context.Fail(tooLong(address));
            } else {
                context.Fail(failure(address, http.LastErrorDesc()));
            }
            return {};
        }
        cookies.Save();
        if (http.ResultCode() == 200) {
            runtime::TMemoryStream& document = http.Document();
            std::string body;
            if (document.Size() > 0) {
                body.assign(static_cast<const char*>(document.Memory()),
                            static_cast<size_t>(document.Size()));
            }
            std::erase(body, '\0');
            // Scripts take an empty page for a failed fetch: it is told as one.
            if (body.empty()) context.Fail(failure(address, "the page is empty"));
            return body;
        }
        std::string location;
        if (FindLocation(http.Headers(), location)) {
            address = ResolveLocation(address, location);
            lastFailure = "Too many redirects from " + ShownURL(url);
        } else {
            lastFailure =
                failure(address, AnswerStatusText(http.ResultCode(), http.ResultString()));
        }
    }
    context.Fail(lastFailure);
    return {};
}

}  // namespace core
