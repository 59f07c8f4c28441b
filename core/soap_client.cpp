/*
 * Sends SOAP calls and plain GETs over HTTP. Each request builds a fresh TSoapExchange, which
 * takes the client's timeout and the proxy settings and counts received bytes through the socket's
 * status hook, stopping the transfer once the answer passes kMaxSoapAnswerSize. Invoke writes the
 * call as an envelope, posts it with the client's SOAPAction and reads the body as a SOAP
 * response. Get returns a body only for status 200. A process-wide pointer set by SetSoapClient
 * lets callers share one client; this file never owns or deletes it.
 */
#include "core/soap_client.h"

#include "core/download.h"
#include "core/fetch_text.h"
#include "net/httpsend.h"
#include "runtime/strings.h"

namespace core {

namespace {

// Held without ownership: it stays valid only as long as the client it points to.
TSoapClient* windowClient = nullptr;

// An HTTP exchange of the client: its settings, and the answer's size kept
// under kMaxSoapAnswerSize while it arrives.
class TSoapExchange {
  public:
    explicit TSoapExchange(const TSoapClient& client) {
        http_.Timeout = client.Timeout;
        UseProxySettings(http_);
        // The hook holds this, so it points at this exchange only while the exchange stays where
        // it was built. Each HR_ReadCount report carries the size of one read as text; text that
        // does not parse counts as 0.
        http_.Sock().OnStatus = [this](net::TBlockSocket* sender, net::THookSocketReason reason,
                                       const std::string& value) {
            if (reason != net::THookSocketReason::HR_ReadCount) return;
            received_ += runtime::StrToInt64Def(value, 0);
            // StopFlag ends the transfer. Execute only looks at tooLarge_ after ExecuteRequest has
            // failed, to tell the cap apart from a network error.
            if (received_ > kMaxSoapAnswerSize) {
                tooLarge_ = true;
                sender->StopFlag = true;
            }
        };
    }

    net::THTTPSend& Http() { return http_; }

    // Runs the request; ESoapError when it fails.
    void Execute(const std::string& method, const std::string& url) {
        if (http_.ExecuteRequest(method, url)) return;
        if (tooLarge_) {
            // The shift by 20 turns bytes into whole MiB, rounded down: a cap of 8388608 bytes
            // reads as 8.
            throw ESoapError("The answer of " + url + " is larger than " +
                             std::to_string(kMaxSoapAnswerSize >> 20) + " MiB");
        }
        throw ESoapError("Unable to reach " + url + ": " + http_.LastErrorDesc());
    }

    [[nodiscard]] std::string Body() {
        runtime::TMemoryStream& document = http_.Document();
        if (document.Size() == 0) return {};
        return std::string(static_cast<const char*>(document.Memory()),
                           static_cast<size_t>(document.Size()));
    }

    // The answer's status line as a reason; an answer without one is named
    // so rather than as a status nobody sent.
    [[nodiscard]] std::string Status() const {
        return AnswerStatusText(http_.ResultCode(), http_.ResultString());
    }
    // A result code of 0 stands for no status line received, the case Status words apart.
    [[nodiscard]] bool IsHttp() const { return http_.ResultCode() != 0; }

  private:
    net::THTTPSend http_;
    int64_t received_ = 0;
    bool tooLarge_ = false;
};

}  // namespace

TSoapValue TSoapClient::Invoke(const TSoapCall& call) {
    const std::string envelope = WriteSoapEnvelope(call);
    TSoapExchange exchange(*this);
    net::THTTPSend& http = exchange.Http();
    http.MimeType = "text/xml; charset=utf-8";
    http.Headers().Add("SOAPAction: \"" + SOAPAction + "\"");
    http.Document().WriteBuffer(envelope.data(), static_cast<int64_t>(envelope.size()));
    exchange.Execute("POST", URL);
    const std::string body = exchange.Body();
    // Only status 200 is read as a result.
    if (http.ResultCode() == 200) return ReadSoapResponse(body);
    // Faults come with status 500; any other answer is the server's own.
    try {
        (void)ReadSoapResponse(body);
    } catch (const ESoapFault&) {
        // A body that parses as a fault is raised as that fault, with the server's reason. Any
        // other body, even one that reads as a plain result, falls through to the generic error
        // naming the status.
        throw;
    } catch (const ESoapError&) {
    }
    // IsHttp picks the wording: " answered " before an HTTP status, ": " before the reason when no
    // status came.
    throw ESoapError("The service at " + URL + (exchange.IsHttp() ? " answered " : ": ") +
                     exchange.Status());
}

// Runs under the same timeout, proxy and size cap as Invoke, but sends no envelope. Any status
// other than 200 raises ESoapError with the status line.
std::string TSoapClient::Get(const std::string& url) {
    TSoapExchange exchange(*this);
    exchange.Execute("GET", url);
    if (exchange.Http().ResultCode() != 200) {
        throw ESoapError("Unable to read " + url + ": " + exchange.Status());
    }
    return exchange.Body();
}

// Only stores the pointer. While it is null, RunSoapRoad falls back to a client of its own.
void SetSoapClient(TSoapClient* client) {
    windowClient = client;
}

TSoapClient* SoapClient() {
    return windowClient;
}

}  // namespace core
