#include "core/news.h"

#include <array>
#include <atomic>
#include <charconv>
#include <exception>
#include <optional>

#include "core/download.h"
#include "core/maker.h"
#include "core/options.h"
#include "core/state.h"
#include "net/httpsend.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"
#include "runtime/threads.h"

namespace core {

namespace {

using TVersion = std::array<uint32_t, 4>;

// Decimal digits per component: enough for any real version, and safe
// from overflow.
constexpr size_t kMaxVersionDigits = 9;

std::optional<TVersion> ParseVersion(std::string_view text) {
    // A version file saved as UTF-8 may start with a byte-order mark.
    if (runtime::DetectTextMark(text) == runtime::TTextMark::Utf8)
        text.remove_prefix(runtime::TextMarkBytes(runtime::TTextMark::Utf8).size());
    const std::string trimmed = runtime::Trim(text);
    TVersion version{};
    std::string_view rest = trimmed;
    for (size_t i = 0; i < version.size(); ++i) {
        const size_t dot = i + 1 < version.size() ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view part = rest.substr(0, dot);
        if (part.empty() || part.size() > kMaxVersionDigits) return std::nullopt;
        const auto [end, error] =
            std::from_chars(part.data(), part.data() + part.size(), version[i]);
        if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        rest.remove_prefix(std::min(dot + 1, rest.size()));
    }
    return version;
}

void Log(const std::string& line) {
    if (Callbacks.LogLine) Callbacks.LogLine(runtime::AnsiToWide(line));
}

std::string DocumentText(net::THTTPSend& http) {
    runtime::TMemoryStream& document = http.Document();
    if (document.Size() == 0) return {};
    return std::string(static_cast<const char*>(document.Memory()),
                       static_cast<size_t>(document.Size()));
}

std::string JoinedHeaders(const net::THTTPSend& http) {
    std::string joined;
    for (int i = 0; i < http.Headers().Count(); ++i) {
        if (i > 0) joined += "\r\n";
        joined += http.Headers().Strings(i);
    }
    return joined;
}

// The longest the main thread waits for a request to the maker's server
// before it lets the window process its messages again.
constexpr uint32_t kWaitSliceMs = 50;

// One request to the maker's server on a thread of its own, so that the
// main thread can process its messages meanwhile. It ends the main
// thread's wait slice when it is done.
class TMakerExchange final : public runtime::TThread {
  public:
    TMakerExchange(net::THTTPSend& http, std::string url) : http_(http), url_(std::move(url)) {}
    ~TMakerExchange() override { TerminateAndWait(); }
    [[nodiscard]] bool Answered() const { return answered_; }

  protected:
    void Execute() override {
        struct Wake {
            ~Wake() {
                runtime::Queue([] {});
            }
        } wake;
        answered_ = http_.ExecuteRequest("GET", url_);
    }

  private:
    net::THTTPSend& http_;
    const std::string url_;
    std::atomic<bool> answered_{false};
};

// The request of the news or version check in progress (main thread).
struct TMakerWait {
    bool aborted = false;
};
TMakerWait* makerWait = nullptr;

// GETs `url` with `http`, waiting as a check's waits do: the window
// processes its messages until the answer has come. A stop (`*stop` set)
// ends the request; an abort (AbortMakerRequest) ends it too, and the
// window's messages then wait, and `stop` is no longer read: what it
// points into may be gone. False when no answer came.
bool ExchangeWithMaker(net::THTTPSend& http, const std::string& url,
                       const std::atomic<bool>* stop) {
    TMakerWait wait;
    struct Current {
        TMakerWait* saved = makerWait;
        explicit Current(TMakerWait& wait) { makerWait = &wait; }
        ~Current() { makerWait = saved; }
    } current(wait);
    const auto stopped = [&] { return wait.aborted || (stop != nullptr && stop->load()); };
    if (stopped()) return false;
    // A socket made for the request forgets a stop asked for before: it
    // is asked again at each of the socket's steps.
    std::atomic<bool> stopping{false};
    http.Sock().OnStatus = [&stopping](net::TBlockSocket* sender, net::THookSocketReason,
                                       const std::string&) {
        if (stopping) sender->StopFlag = true;
    };
    TMakerExchange exchange(http, url);
    exchange.Start();
    while (!exchange.Finished()) {
        if (stopped()) {
            stopping = true;
            http.Sock().StopFlag = true;
        }
        if (!wait.aborted && Callbacks.ProcessPending) Callbacks.ProcessPending();
        (void)runtime::CheckSynchronize(kWaitSliceMs);
    }
    (void)exchange.WaitFor();
    http.Sock().OnStatus = nullptr;
    if (exchange.FatalException()) std::rethrow_exception(exchange.FatalException());
    return !stopping && exchange.Answered();
}

// A client for the maker's server with the settings' proxy.
void PrepareClient(net::THTTPSend& http) {
    http.Timeout = kMakerTimeout;
    UseProxySettings(http);
}

// The whole line of the header `name` ("Last-Modified"), the name as the
// server wrote it; nothing when the head has no such line.
std::optional<std::string_view> HeaderLine(std::string_view headers, std::string_view name) {
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && runtime::SameText(line.substr(0, colon), name)) {
            return line;
        }
        start = end + 2;
    }
    return std::nullopt;
}

}  // namespace

std::u16string NewsFileName() {
    return TempDir + u"newsblock.txt";
}

std::optional<std::string> KeptNews() {
    const std::u16string kept = NewsFileName();
    if (!runtime::os::FileExists(kept)) return std::nullopt;
    return runtime::ReadWholeFile(kept);
}

void FetchNews(const std::atomic<bool>* stop) {
    if (!Options) return;
    net::THTTPSend http;
    PrepareClient(http);
    std::string body;
    try {
        if (!DownloadNews(http, body, stop)) return;
    } catch (const runtime::Exception& e) {
        Log("The news could not be checked: " + e.Message());
        return;
    }
    try {
        runtime::WriteWholeFile(NewsFileName(), body);
    } catch (const runtime::Exception& e) {
        Log("The news could not be kept: " + e.Message());
    }
    Options->NeedToShowNews = true;
    try {
        Options->Save();
    } catch (const runtime::Exception& e) {
        Log("The settings could not be saved: " + e.Message());
    }
}

bool DownloadNews(net::THTTPSend& client, std::string& body, const std::atomic<bool>* stop) {
    body.clear();
    if (!ExchangeWithMaker(client, MakerURL(kNewsPath), stop)) return false;
    // An error page is no news.
    if (client.ResultCode() != 200) return false;
    body = DocumentText(client);
    if (body.empty()) return false;
    if (std::optional<std::string> kept = KeptNews()) Options->NewsText = std::move(*kept);
    if (body == Options->NewsText) return false;
    Options->NewsText = body;
    return UpdateNewsDate(JoinedHeaders(client));
}

std::optional<std::string_view> NewsDateLine(std::string_view headers) {
    const std::optional<std::string_view> line = HeaderLine(headers, "Last-Modified");
    return line ? line : HeaderLine(headers, "Date");
}

bool UpdateNewsDate(std::string_view headers) {
    const std::optional<std::string_view> line = NewsDateLine(headers);
    if (!line || *line == Options->LastNewsDate) return false;
    Options->LastNewsDate = std::string(*line);
    Options->Save();
    return true;
}

bool CheckNewVersion(const std::atomic<bool>* stop) {
    net::THTTPSend http;
    PrepareClient(http);
    const std::string url = MakerURL(kVersionPath);
    if (!ExchangeWithMaker(http, url, stop) || http.ResultCode() != 200) return false;
    const TVersionFile file = ReadVersionFile(DocumentText(http), kProgramVersion);
    if (!file.IsVersion) {
        Log("The version file " + url + " starts with no version: \"" + file.FirstLine + "\"");
        return false;
    }
    if (!file.IsNewer) return false;
    NewVersionText = "There is a newer version of Serplow available at " + MakerWebAddress() +
                     ".\r\n" + file.Notes +
                     "\r\nDo you want to download the latest version right now?";
    return true;
}

void AbortMakerRequest() {
    if (makerWait != nullptr) makerWait->aborted = true;
}

TVersionFile ReadVersionFile(std::string_view text, std::string_view own) {
    TVersionFile file;
    runtime::TStringList lines;
    lines.SetText(text);
    file.FirstLine = lines.Count() > 0 ? lines.Strings(0) : std::string();
    file.IsVersion = ParseVersion(file.FirstLine).has_value();
    file.IsNewer = file.IsVersion && IsNewerVersion(file.FirstLine, own);
    if (!file.IsNewer) return file;
    for (int i = 1; i < lines.Count(); ++i) file.Notes += lines.Strings(i) + "\r\n";
    return file;
}

bool IsNewerVersion(std::string_view remote, std::string_view own) {
    const std::optional<TVersion> theirs = ParseVersion(remote);
    const std::optional<TVersion> ours = ParseVersion(own);
    return theirs && ours && *theirs > *ours;
}

bool IsNewsLinkAllowed(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (url.size() >= scheme.size() &&
            runtime::SameText(url.substr(0, scheme.size()), scheme)) {
            return true;
        }
    }
    return false;
}

}  // namespace core
