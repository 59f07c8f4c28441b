#pragma once

// The portable pieces of the reporter's sending channels: the recipients
// list, the progress a channel reports, upload URLs, the multipart form of
// an upload, the internet error texts and the mail link.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/sending/upload_url.h"

namespace crashreport {

class TVvModuleOptions;

// Where a channel shows how far it got: the progress window while it is
// open, nothing in tests that do not care.
class TSendProgress {
  public:
    virtual ~TSendProgress() = default;
    virtual void SetLabel(const std::string& text) = 0;
    // 0-100.
    virtual void SetPosition(int percent) = 0;
    virtual void Close() = 0;
};

// The progress labels, Texts[76]-[80] of the options.
struct TSendTexts {
    std::string Message = "Message";
    std::string ResolvingDns = "Resolving DNS...";
    std::string Connecting = "Connecting with server...";
    std::string Connected = "Connected with server.";
    std::string Sending = "Sending message...";
};
TSendTexts SendTextsOf(const TVvModuleOptions& options);

// A file sent with a report and the name it travels under.
struct TMailAttachment {
    std::u16string File;
    std::u16string Name;
};

// The recipients of a "," or ";" separated list, trimmed, empty ones
// dropped.
std::vector<std::string> SplitRecipients(std::string_view text);

// One file of a multipart form: its name in the form and its bytes.
struct TFormFile {
    std::string Name;
    std::string Bytes;
};
struct TMultipartForm {
    std::string Boundary;
    // "Content-Type: multipart/form-data; boundary=..."
    std::string ContentTypeHeader;
    std::string Body;
};
// The form/data body (RFC 7578): the fields paired by index (the shorter
// list counts), then the files as "el_upload_file_N". The boundary is 27
// "-" and three random 16-bit numbers in hexadecimal from `random`, drawn
// again while the body would hold it.
TMultipartForm BuildMultipartForm(const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& fieldValues,
                                  const std::vector<TFormFile>& files,
                                  const std::function<uint32_t()>& random);

// The text of an internet library error code; empty for codes it has none for.
std::string_view InternetErrorText(int code);

// The internal warning of a failed upload: "HTTP error code: 404 (Not Found)".
// Code -1 means the internet library is missing.
std::string UploadFailureMessage(std::string_view protocol, int code, const std::string& errorText);

// The "mailto:" link of a report. Every byte but letters, digits, "-" and
// bytes of 128 and more is written as "%XX". The report follows the body
// after three line breaks; when the link would be longer than `maxLength`,
// the report is cut and a note says so.
std::string MailtoLink(std::string_view recipients, std::string_view subject, std::string_view body,
                       std::string_view report, size_t maxLength);
// The note a cut report ends with.
inline constexpr std::string_view kMailtoCutNote =
    "\r\n\r\n[The report was cut here to fit the mail link.]";

// Bytes with every byte but letters, digits, "-" and 128 and more as "%XX".
std::string MailtoEncode(std::string_view bytes);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::u16string& fileName);

}  // namespace crashreport
