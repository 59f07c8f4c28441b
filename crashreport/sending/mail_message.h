#pragma once

// A report as one mail: MIME multipart/mixed with the text and the files in
// Base64, in the form the SMTP DATA command carries (dot-stuffed, ended by
// the "." line).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace crashreport {

inline constexpr std::string_view kMailBoundary = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";
inline constexpr size_t kMailBase64LineLength = 76;

struct TMailFile {
    // In the system code page.
    std::string Name;
    std::string Bytes;
};

struct TMailMessage {
    // "Tue, 3 Mar 2026 14:05:09 +0100"
    std::string Date;
    std::string Sender;
    std::string Recipient;
    std::string Subject;
    std::string Body;
    // Without the angle brackets.
    std::string MessageId;
    // The charset of the subject, the body and the names ("windows-1252").
    std::string Charset;
    std::vector<TMailFile> Files;
};

// The date form of mail headers (RFC 5322) for a local time `offsetMinutes`
// east of UTC.
std::string MailDate(const std::tm& local, int offsetMinutes);
// The current local time in that form.
std::string CurrentMailDate();

// The MIME charset name of a code page ("windows-1252", "utf-8", ...).
std::string CharsetOfCodePage(unsigned codePage);

// False when the text holds a CR, LF or NUL: it cannot go into a header
// line or a command.
bool FitsOneLine(std::string_view text);

// The text as a header value: as it is when it is ASCII, else as RFC 2047
// encoded words in Base64.
std::string EncodedHeaderText(std::string_view text, std::string_view charset);

// Every bare CR, bare LF and CR LF as CR LF.
std::string ToCrLf(std::string_view text);
// A "." in front of every line that begins with "." (lines end with CR LF).
std::string DotStuffed(std::string_view text);

// Base64 broken into lines of kMailBase64LineLength, CR LF between them.
std::string Base64Lines(std::string_view bytes);

// The whole DATA text, ended by CR LF "." CR LF. Header values must pass
// FitsOneLine.
std::string BuildMailMessage(const TMailMessage& message);

}  // namespace crashreport
