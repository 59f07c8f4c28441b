/*
 * MakerHost, MakerWebAddress and MakerURL build the server's addresses, from SERPLOW_MAKER_HOST or
 * the built-in host. A TMakerRequest starts a TExchange thread as it is made; Execute runs one
 * GET, fills answer_, closes the socket and queues onAnswer on the main thread unless Stop came
 * first. Stop sets stopping_ and the socket's StopFlag, and the status hook sets the flag again at
 * every socket step, since a new request clears it. Freeing the exchange stops it and waits for
 * its thread, so freeing a TMakerRequest blocks until the request has ended.
 */
#include "core/maker.h"

#include <atomic>
#include <exception>

#include "core/download.h"
#include "net/httpsend.h"
#include "runtime/os/environment.h"
#include "runtime/threads.h"

namespace core {

std::string MakerHost() {
    const std::optional<std::string> host = runtime::os::GetEnv(kMakerHostVariable);
    return host && !host->empty() ? *host : std::string(kMakerHost);
}

std::string MakerWebAddress() {
    return "http://" + MakerHost();
}

std::string MakerURL(std::string_view path) {
    return MakerWebAddress() + std::string(path);
}

// ---- TMakerRequest ------------------------------------------------------------------------

namespace {

std::string DocumentText(net::THTTPSend& http) {
    runtime::TMemoryStream& document = http.Document();
    // An empty document gives an empty string without its memory being read.
    if (document.Size() == 0) return {};
    return std::string(static_cast<const char*>(document.Memory()),
                       static_cast<size_t>(document.Size()));
}

std::string JoinedHeaders(const net::THTTPSend& http) {
    std::string joined;
    for (int i = 0; i < http.Headers().Count(); ++i) {
        // CR LF goes between lines only, none after the last.
        if (i > 0) joined += "\r\n";
        joined += http.Headers().Strings(i);
    }
    return joined;
}

}  // namespace

class TMakerRequest::TExchange final : public runtime::TThread {
  public:
    TExchange(const std::string& url, std::function<void()> onAnswer)
        : url_(url), onAnswer_(std::move(onAnswer)) {
        http_.Timeout = kMakerDeadline;
        http_.RequestTimeout = kMakerDeadline;
        UseProxySettings(http_);
        // A request drops a stop set before it starts: the socket asks for
        // it again at each of its steps.
        http_.Sock().OnStatus = [this](net::TBlockSocket* sender, net::THookSocketReason,
                                       const std::string&) {
            if (stopping_) sender->StopFlag = true;
        };
    }
    ~TExchange() override {
        // Stop first so that the wait below ends soon; answer_ and http_ outlive the thread.
        Stop();
        TerminateAndWait();
    }

    void Stop() {
        stopping_ = true;
        http_.Sock().StopFlag = true;
    }
    const TMakerAnswer& Answer() const { return answer_; }

  protected:
    void Execute() override {
        try {
            // ResultCode, body and headers are read even when the request failed.
            answer_.Came = http_.ExecuteRequest("GET", url_);
            answer_.ResultCode = http_.ResultCode();
            answer_.Body = DocumentText(http_);
            answer_.Headers = JoinedHeaders(http_);
        } catch (const std::exception&) {
            // No memory for the answer: it did not come.
            answer_ = {};
        }
        // Nothing more goes over it: a server that keeps sending, or keeps
        // it open, holds no connection of ours until the next request.
        http_.Sock().CloseSocket();
        if (!stopping_) runtime::Queue(onAnswer_);
    }

  private:
    const std::string url_;
    const std::function<void()> onAnswer_;
    net::THTTPSend http_;
    std::atomic<bool> stopping_{false};
    TMakerAnswer answer_;
};

// url_ is declared before exchange_, so it is set first and the exchange copies the moved string,
// not the emptied parameter.
TMakerRequest::TMakerRequest(std::string url, std::function<void()> onAnswer)
    : url_(std::move(url)), exchange_(std::make_unique<TExchange>(url_, std::move(onAnswer))) {
    // The thread starts only once the exchange is fully built.
    exchange_->Start();
}

// Defined here, where TExchange is complete; freeing exchange_ runs its stop and wait.
TMakerRequest::~TMakerRequest() = default;

void TMakerRequest::Stop() {
    exchange_->Stop();
}

const TMakerAnswer& TMakerRequest::Answer() const {
    return exchange_->Answer();
}

}  // namespace core
