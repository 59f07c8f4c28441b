/*
 * Uploads crash report attachments over HTTP(S) as one multipart POST, or over FTP as one file
 * each, through wininet.dll loaded at run time. TInternetLibrary binds the entry points by name,
 * TInternetHandle closes each handle it holds, and failing calls throw TFailedCall, which each
 * transfer function catches and turns into a code and text through Finished. Progress goes out as
 * stages 0, 1 and 2, which ProgressOf turns into labels and a percentage; Reported then closes the
 * progress and passes any failure to the job's handler. Each handle holds a reference to the
 * library object, so that object must outlive them.
 */
#include "crashreport/sending/upload_win.h"

#include <windows.h>
#include <wininet.h>

#include <array>
#include <random>

#include "runtime/os/dynlib.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Largest write per call; 2500 bytes go as 1024, 1024 and 452 when each write takes all it is
// given.
constexpr DWORD kBlock = 1024;
// The server's last FTP line kept as the reason.
constexpr DWORD kMaxResponseText = 3000;

// The entry points a transfer binds, in one table with the library.
class TInternetLibrary {
  public:
    // If any name fails to bind, the library is unloaded, so Loaded() is false and a half-bound
    // table is not used.
    TInternetLibrary() : library_("wininet.dll") {
        if (!library_.Loaded()) return;
        bool all = true;
        for (size_t i = 0; i < kNames.size(); ++i) {
            functions_[i] = library_.Symbol(kNames[i]);
            all = all && functions_[i];
        }
        if (!all) library_.Unload();
    }

    bool Loaded() const { return library_.Loaded(); }

    // Each entry indexes both kNames and functions_, so its position must match its name's
    // position in kNames.
    enum TEntry {
        InternetOpenA,
        InternetConnectA,
        HttpOpenRequestA,
        HttpAddRequestHeadersA,
        HttpSendRequestA,
        HttpSendRequestExA,
        InternetWriteFile,
        HttpEndRequestA,
        HttpQueryInfoA,
        InternetCloseHandle,
        InternetSetOptionA,
        FtpOpenFileA,
        InternetGetLastResponseInfoA,
        InternetOpenUrlA,
        InternetReadFile,
        EntryCount
    };
    // The caller names the function type; nothing checks that it matches the bound symbol.
    template <typename F>
    F* Get(TEntry entry) const {
        return reinterpret_cast<F*>(functions_[entry]);
    }

  private:
    static constexpr std::array<const char*, EntryCount> kNames{"InternetOpenA",
                                                                "InternetConnectA",
                                                                "HttpOpenRequestA",
                                                                "HttpAddRequestHeadersA",
                                                                "HttpSendRequestA",
                                                                "HttpSendRequestExA",
                                                                "InternetWriteFile",
                                                                "HttpEndRequestA",
                                                                "HttpQueryInfoA",
                                                                "InternetCloseHandle",
                                                                "InternetSetOptionA",
                                                                "FtpOpenFileA",
                                                                "InternetGetLastResponseInfoA",
                                                                "InternetOpenUrlA",
                                                                "InternetReadFile"};
    runtime::os::DynamicLibrary library_;
    std::array<void*, EntryCount> functions_{};
};

// An internet handle, closed through the library when it goes.
class TInternetHandle {
  public:
    // Takes ownership of handle, which may be null; the library must outlive this object.
    TInternetHandle(const TInternetLibrary& library, HINTERNET handle)
        : library_(library), handle_(handle) {}
    ~TInternetHandle() { Close(); }
    TInternetHandle(const TInternetHandle&) = delete;
    TInternetHandle& operator=(const TInternetHandle&) = delete;
    void Close() {
        if (handle_)
            library_.Get<decltype(::InternetCloseHandle)>(TInternetLibrary::InternetCloseHandle)(
                handle_);
        // Cleared so that a second Close, or the destructor after it, closes nothing.
        handle_ = nullptr;
    }
    void Reset(HINTERNET handle) {
        Close();
        handle_ = handle;
    }
    HINTERNET Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    const TInternetLibrary& library_;
    HINTERNET handle_;
};

// A failed call: the system's last error is the result.
struct TFailedCall {
    // An internet error number, from LastInternetError or set directly.
    int Code;
};

// The last error of a failed call, in the internet library's numbering:
// some libraries pass their socket's time-out on as it is.
int LastInternetError() {
    const DWORD error = GetLastError();
    return static_cast<int>(error == WSAETIMEDOUT ? ERROR_INTERNET_TIMEOUT : error);
}

// Turns a null handle into a thrown TFailedCall, so the transfer code reads as straight-line
// calls.
HINTERNET Checked(HINTERNET handle) {
    if (!handle) throw TFailedCall{LastInternetError()};
    return handle;
}

void Checked(BOOL ok) {
    if (!ok) throw TFailedCall{LastInternetError()};
}

// Bounds every wait on the handle: connecting, sending and waiting for an
// answer, of the control and the data connection alike. Each handle of a
// transfer gets them: not every internet library hands a session's values
// down to the handles made from it.
void SetTimeouts(const TInternetLibrary& net, HINTERNET handle, uint32_t ms) {
    auto setOption = net.Get<decltype(::InternetSetOptionA)>(TInternetLibrary::InternetSetOptionA);
    for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                               INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                               INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        // Copied per option because each call gets a pointer to a DWORD; the result of each set is
        // not looked at, so the transfer goes on either way.
        DWORD value = ms;
        setOption(handle, option, &value, sizeof value);
    }
}

HINTERNET OpenSession(const TInternetLibrary& net, const TTransferTarget& target) {
    auto open = net.Get<decltype(::InternetOpenA)>(TInternetLibrary::InternetOpenA);
    const TUploadProxy& proxy = target.Proxy;
    // Without a proxy server the system's configured settings apply; with one, that server is
    // named and "<local>" is passed as the bypass list.
    HINTERNET session =
        proxy.Server.empty()
            ? Checked(open("VuvuvuVoz", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0))
            : Checked(
                  open("VuvuvuVoz", INTERNET_OPEN_TYPE_PROXY, proxy.Server.c_str(), "<local>", 0));
    SetTimeouts(net, session, target.TimeoutMs);
    return session;
}

// An empty user or password becomes null, so none is passed.
const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

void WriteAll(const TInternetLibrary& net, HINTERNET handle, const std::string& bytes,
              const std::function<void(int64_t)>& sent) {
    auto write = net.Get<decltype(::InternetWriteFile)>(TInternetLibrary::InternetWriteFile);
    for (size_t at = 0; at < bytes.size();) {
        const DWORD block = static_cast<DWORD>(std::min<size_t>(kBlock, bytes.size() - at));
        DWORD written = 0;
        Checked(write(handle, bytes.data() + at, block, &written));
        // A successful write of zero bytes would leave the loop spinning, so it counts as an
        // aborted connection.
        if (written == 0) throw TFailedCall{ERROR_INTERNET_CONNECTION_ABORTED};
        at += written;
        // Called once per write with its size, for progress.
        sent(static_cast<int64_t>(written));
    }
}

DWORD StatusCode(const TInternetLibrary& net, HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    auto query = net.Get<decltype(::HttpQueryInfoA)>(TInternetLibrary::HttpQueryInfoA);
    // A failed query returns 0x7FFFFFFF, which is neither 0 nor 2xx, so the caller reports that
    // number with the status text.
    if (!query(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return 0x7FFFFFFF;
    return status;
}

std::string StatusText(const TInternetLibrary& net, HINTERNET request) {
    char text[512] = {};
    // One byte is held back so the text keeps a terminating zero.
    DWORD size = sizeof text - 1;
    auto query = net.Get<decltype(::HttpQueryInfoA)>(TInternetLibrary::HttpQueryInfoA);
    if (!query(request, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr)) return {};
    return std::string(text, size);
}

std::string LastResponse(const TInternetLibrary& net) {
    // One byte past the cap leaves room for a terminating zero.
    std::string text(kMaxResponseText + 1, '\0');
    DWORD error = 0;
    DWORD size = kMaxResponseText;
    auto info = net.Get<decltype(::InternetGetLastResponseInfoA)>(
        TInternetLibrary::InternetGetLastResponseInfoA);
    if (!info(&error, text.data(), &size)) return {};
    // The min keeps the result within the cap if the reported size exceeds it.
    text.resize(std::min<DWORD>(size, kMaxResponseText));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

void Notify(const TTransferProgress& progress, int stage, int64_t total, int64_t position) {
    if (progress) progress(stage, total, position);
}

std::vector<TFormFile> FormFiles(const std::vector<TMailAttachment>& attachments) {
    std::vector<TFormFile> files;
    for (const auto& a : attachments) {
        auto bytes = ReadFileBytes(a.File);
        // Attachments whose bytes cannot be read are left out without an error.
        if (bytes) files.push_back({runtime::WideToAnsi(a.Name), std::move(*bytes)});
    }
    return files;
}

// The file-name part of an attachment name.
std::string FileNamePart(const std::u16string& name) {
    // For example, u"C:\\dumps\\a.dmp" yields "a.dmp"; a name with none of "\\", "/" or ":" is
    // used whole.
    const size_t slash = name.find_last_of(u"\\/:");
    return runtime::WideToAnsi(slash == std::u16string::npos ? name : name.substr(slash + 1));
}

// The request ended without a status line: some internet libraries end it
// so when the server's answer did not come within the time-out (telling it
// by their socket's error), or when the server closed without one.
int NoAnswerCode(DWORD lastError) {
    // The time-out-like socket errors map to the internet time-out; anything else reads as a bad
    // server response.
    switch (lastError) {
        case ERROR_INTERNET_TIMEOUT:
        case WSAETIMEDOUT:
        case WSAEWOULDBLOCK:
            return ERROR_INTERNET_TIMEOUT;
        default:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    }
}

TTransferResult Finished(int code, std::string errorText) {
    // Code 0 is success and keeps its text as given; otherwise an empty text gets the library's
    // text for the code.
    if (code != 0 && errorText.empty()) errorText = std::string(InternetErrorText(code));
    return {code, std::move(errorText)};
}

}  // namespace

TTransferResult PostMultipartForm(const TTransferTarget& target, bool secure,
                                  const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& fieldValues,
                                  const std::vector<TMailAttachment>& attachments,
                                  const TTransferProgress& progress) {
    // With no attachments, nothing is sent and an empty result comes back.
    if (attachments.empty()) return {};
    TInternetLibrary net;
    // -1 marks a library that could not be loaded or bound.
    if (!net.Loaded()) return {-1, {}};
    // The generator, seeded from random_device, feeds the callback that BuildMultipartForm calls
    // for 32-bit random numbers.
    std::mt19937 generator{std::random_device{}()};
    const TMultipartForm form =
        BuildMultipartForm(fieldNames, fieldValues, FormFiles(attachments),
                           [&] { return static_cast<uint32_t>(generator()); });
    // The progress total is the body size, so position reaches it once the body has been written.
    const int64_t total = static_cast<int64_t>(form.Body.size());
    try {
        Notify(progress, 0, total, 0);
        // Handles are destroyed in reverse order, the request before the connection before the
        // session, and all of them before net.
        TInternetHandle session(net, OpenSession(net, target));
        auto connect = net.Get<decltype(::InternetConnectA)>(TInternetLibrary::InternetConnectA);
        TInternetHandle connection(
            net, Checked(connect(session.Get(), target.Host.c_str(),
                                 static_cast<INTERNET_PORT>(target.Port), OrNull(target.User),
                                 OrNull(target.Password), INTERNET_SERVICE_HTTP, 0, 0)));
        SetTimeouts(net, connection.Get(), target.TimeoutMs);
        Notify(progress, 1, total, 0);
        // Redirects are not followed, nothing is taken from or written to the cache, cookies are
        // off and no dialog is shown.
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                      INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI;
        // The secure flag makes the request use TLS.
        if (secure) flags |= INTERNET_FLAG_SECURE;
        // An empty Path posts to "/".
        const std::string document = "/" + target.Path;
        auto openRequest =
            net.Get<decltype(::HttpOpenRequestA)>(TInternetLibrary::HttpOpenRequestA);
        TInternetHandle request(net, Checked(openRequest(connection.Get(), "POST", document.c_str(),
                                                         nullptr, nullptr, nullptr, flags, 0)));
        SetTimeouts(net, request.Get(), target.TimeoutMs);
        auto addHeaders =
            net.Get<decltype(::HttpAddRequestHeadersA)>(TInternetLibrary::HttpAddRequestHeadersA);
        // The length -1 tells the library that the header string is zero-terminated.
        Checked(addHeaders(request.Get(), form.ContentTypeHeader.c_str(), static_cast<DWORD>(-1),
                           HTTP_ADDREQ_FLAG_ADD));
        auto sendEx = net.Get<decltype(::HttpSendRequestExA)>(TInternetLibrary::HttpSendRequestExA);
        auto end = net.Get<decltype(::HttpEndRequestA)>(TInternetLibrary::HttpEndRequestA);
        auto setOption =
            net.Get<decltype(::InternetSetOptionA)>(TInternetLibrary::InternetSetOptionA);
        DWORD status = 0;
        DWORD noAnswerError = 0;
        // The body goes in the first request; a proxy that asks for its
        // credentials gets them and the body once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            INTERNET_BUFFERSA buffers{};
            buffers.dwStructSize = sizeof buffers;
            // Announces the full body length before any of it is written.
            buffers.dwBufferTotal = static_cast<DWORD>(form.Body.size());
            Checked(sendEx(request.Get(), &buffers, nullptr, 0, 0));
            SetTimeouts(net, request.Get(), target.TimeoutMs);
            // Restarts at 0 for each attempt, so a resent body shows progress from the start.
            int64_t position = 0;
            WriteAll(net, request.Get(), form.Body, [&](int64_t sent) {
                position += sent;
                Notify(progress, 2, total, position);
            });
            // Ending the request reads the server's answer; a failure throws.
            Checked(end(request.Get(), nullptr, 0, 0));
            // Captured at once, before StatusCode can change the thread's last error.
            noAnswerError = GetLastError();
            status = StatusCode(net, request.Get());
            // Only a 407 on the first attempt, with a proxy user given, leads to a second sending.
            if (status != HTTP_STATUS_PROXY_AUTH_REQ || attempt == 1 || target.Proxy.User.empty())
                break;
            // The results of the credential sets are not looked at; the second attempt runs either
            // way.
            setOption(request.Get(), INTERNET_OPTION_PROXY_USERNAME,
                      const_cast<char*>(target.Proxy.User.c_str()),
                      static_cast<DWORD>(target.Proxy.User.size()));
            setOption(request.Get(), INTERNET_OPTION_PROXY_PASSWORD,
                      const_cast<char*>(target.Proxy.Password.c_str()),
                      static_cast<DWORD>(target.Proxy.Password.size()));
        }
        if (status >= 200 && status <= 299) return {};
        // Status 0 means no status line, so the code comes from the error seen right after ending
        // the request.
        if (status == 0) return Finished(NoAnswerCode(noAnswerError), {});
        // Other statuses, such as 404, become the result code with the server's status text.
        return Finished(static_cast<int>(status), StatusText(net, request.Get()));
    } catch (const TFailedCall& failed) {
        // The error code of a throwing call gets the library's text for it.
        return Finished(failed.Code, {});
    }
}

TTransferResult FtpPutFiles(const TTransferTarget& target,
                            const std::vector<TMailAttachment>& attachments,
                            const TTransferProgress& progress) {
    if (attachments.empty()) return {};
    TInternetLibrary net;
    if (!net.Loaded()) return {-1, {}};
    struct TFtpFile {
        std::string Remote;
        std::string Bytes;
    };
    std::vector<TFtpFile> files;
    int64_t total = 0;
    // A Path of "crash" and a name of "a.dmp" give the remote "crash/a.dmp"; an empty Path leaves
    // just the file name.
    std::string folder = target.Path;
    if (!folder.empty() && !folder.ends_with('/')) folder += '/';
    for (const auto& a : attachments) {
        auto bytes = ReadFileBytes(a.File);
        // Unreadable attachments are skipped and add nothing to total; with none left, the
        // transfer still connects and then succeeds.
        if (!bytes) continue;
        total += static_cast<int64_t>(bytes->size());
        files.push_back({folder + FileNamePart(a.Name), std::move(*bytes)});
    }
    try {
        Notify(progress, 0, total, 0);
        TInternetHandle session(net, OpenSession(net, target));
        auto connect = net.Get<decltype(::InternetConnectA)>(TInternetLibrary::InternetConnectA);
        HINTERNET connected =
            connect(session.Get(), target.Host.c_str(), static_cast<INTERNET_PORT>(target.Port),
                    OrNull(target.User), OrNull(target.Password), INTERNET_SERVICE_FTP, 0, 0);
        // A failed connect reports its error code with the server's last FTP line as the text.
        if (!connected) {
            const int code = LastInternetError();
            return Finished(code, LastResponse(net));
        }
        TInternetHandle connection(net, connected);
        SetTimeouts(net, connected, target.TimeoutMs);
        Notify(progress, 1, total, 0);
        auto open = net.Get<decltype(::FtpOpenFileA)>(TInternetLibrary::FtpOpenFileA);
        int64_t position = 0;
        for (const auto& file : files) {
            // Files are opened one at a time for binary writing; each handle closes at the end of
            // its pass, before the next file opens.
            HINTERNET remote = open(connection.Get(), file.Remote.c_str(), GENERIC_WRITE,
                                    FTP_TRANSFER_TYPE_BINARY, 0);
            if (!remote) {
                const int code = LastInternetError();
                return Finished(code, LastResponse(net));
            }
            TInternetHandle handle(net, remote);
            WriteAll(net, remote, file.Bytes, [&](int64_t sent) {
                // Kept at or below total.
                position = std::min(total, position + sent);
                Notify(progress, 2, total, position);
            });
        }
        // Success once every file has been written.
        return {};
    } catch (const TFailedCall& failed) {
        // Write failures also carry the server's last FTP line.
        return Finished(failed.Code, LastResponse(net));
    }
}

namespace {

// The callback holds job by reference, so it is good only while job lives; with no progress object
// there is no callback.
TTransferProgress ProgressOf(const TUploadJob& job) {
    if (!job.Progress) return {};
    return [&job](int stage, int64_t total, int64_t position) {
        switch (stage) {
            case 0:
                job.Progress->SetPosition(0);
                job.Progress->SetLabel(job.Texts.Connecting);
                break;
            case 1:
                job.Progress->SetLabel(job.Texts.Connected);
                break;
            default:
                job.Progress->SetLabel(job.Texts.Sending);
                // Percent of total sent: 1024 of 2500 gives 40, and a total of 0 shows 100.
                job.Progress->SetPosition(
                    total > 0 ? static_cast<int>(std::min<int64_t>(100, position * 100 / total))
                              : 100);
        }
    };
}

// Closes the progress in every case, then returns true on code 0, or else passes a failure message
// to OnFailure, if set, and returns false.
bool Reported(const TUploadJob& job, const char* protocol, const TTransferResult& result) {
    if (job.Progress) job.Progress->Close();
    if (result.Code == 0) return true;
    if (job.OnFailure) job.OnFailure(UploadFailureMessage(protocol, result.Code, result.ErrorText));
    return false;
}

}  // namespace

bool UploadByHTTP(const TUploadJob& job, bool secure) {
    const TTransferResult result = PostMultipartForm(
        job.Target, secure, job.FieldNames, job.FieldValues, job.Attachments, ProgressOf(job));
    // The protocol name in a failure message follows the secure flag.
    return Reported(job, secure ? "HTTPS" : "HTTP", result);
}

bool UploadByFTP(const TUploadJob& job) {
    return Reported(job, "FTP", FtpPutFiles(job.Target, job.Attachments, ProgressOf(job)));
}

}  // namespace crashreport
