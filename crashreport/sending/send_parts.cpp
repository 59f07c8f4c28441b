/*
 * Provides the building blocks for sending a report by upload or by mail link. These are the texts
 * read from options, recipient lists split on commas and semicolons, and multipart/form-data
 * bodies with a random boundary redrawn until no content holds it. They also include texts for
 * internet error codes, upload failure messages, mailto links cut to a maximum length, and file
 * reading that yields nullopt on failure.
 */
#include "crashreport/sending/send_parts.h"

#include <array>
#include <cstdio>

#include "crashreport/options/options.h"
#include "runtime/exceptions.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

struct TInternetError {
    int Code;
    std::string_view Text;
};

// InternetErrorText searches this table by code; a code that is not listed gives an empty view.
constexpr std::array<TInternetError, 45> kInternetErrors{{
    {12002, "The request has timed out."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12006, "The URL scheme could not be recognized, or is not supported."},
    {12007, "The server name could not be resolved."},
    {12013, "User name incorrect."},
    {12014, "Password incorrect."},
    {12015, "Log on request failed."},
    {12016, "The requested operation is invalid."},
    {12020, "The request cannot be made via a proxy."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12033, "The request to the proxy was invalid."},
    {12037, "SSL certificate date is bad."},
    {12038, "SSL certificate host name field is incorrect."},
    {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
    {12040,
     "The application is moving from an SSL to an non-SSL connection because of a redirect."},
    {12041, "The content is not entirely secure."},
    {12042,
     "The application is posting and attempting to change multiple lines of text on a server that "
     "is not secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045,
     "The function is unfamiliar with the Certificate Authority that generated the server's "
     "certificate."},
    {12052,
     "The data being submitted to an SSL connection is being redirected to a non-SSL connection."},
    {12055, "The SSL certificate contains errors."},
    {12111, "FTP session aborted."},
    {12112, "Passive mode is not available on the server."},
    {12133, "The end of the data has been reached."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12160, "The HTTP request was not redirected."},
    {12161, "The HTTP cookie requires confirmation."},
    {12162, "The HTTP cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The Web site or server indicated is unreachable."},
    {12165, "The designated proxy server cannot be reached."},
    {12166, "There was an error in the automatic proxy configuration script."},
    {12167, "The automatic proxy configuration script could not be downloaded."},
    {12168, "The redirection requires user confirmation."},
    {12169, "SSL certificate is invalid."},
    {12170, "SSL certificate was revoked."},
    {12171, "The function failed due to a security check."},
}};
static_assert(kInternetErrors.size() == 45);

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters, digits, '-' and every byte from 128 up are copied into a link unchanged; all other
// bytes become "%XX".
bool KeptInLink(unsigned char c) {
    return IsAsciiAlnum(c) || c == '-' || c >= 128;
}

// A form name as a quoted string: the quote and line breaks as "%XX", as
// browsers send them.
std::string QuotedFormName(std::string_view name) {
    // Only the quote, CR and LF are replaced; backslashes and all other bytes pass unchanged.
    std::string text = "\"";
    for (char c : name) {
        if (c == '"')
            text += "%22";
        else if (c == '\r')
            text += "%0D";
        else if (c == '\n')
            text += "%0A";
        else
            text += c;
    }
    return text + "\"";
}

std::string FormBody(const std::string& boundary, const std::vector<std::string>& fieldNames,
                     const std::vector<std::string>& fieldValues,
                     const std::vector<TFormFile>& files) {
    std::string body;
    // Names and values are paired by index up to the shorter list, so any extra names or values
    // are left out.
    const size_t fields = std::min(fieldNames.size(), fieldValues.size());
    for (size_t i = 0; i < fields; ++i) {
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=" + QuotedFormName(fieldNames[i]) +
                "\r\n\r\n" + fieldValues[i] + "\r\n";
    }
    for (size_t j = 0; j < files.size(); ++j) {
        // File fields are named el_upload_file_0, el_upload_file_1 and so on, by index. The bytes
        // go in raw, followed by CR LF.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"el_upload_file_" +
                std::to_string(j) + "\"; filename=" + QuotedFormName(files[j].Name) +
                "\r\nContent-Type: application/octet-stream\r\n\r\n";
        body += files[j].Bytes;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

bool FormHolds(const std::vector<std::string>& fieldNames,
               const std::vector<std::string>& fieldValues, const std::vector<TFormFile>& files,
               std::string_view boundary) {
    // The check counts any occurrence of the boundary, in any name, value, file name or file
    // content.
    auto holds = [&](const std::string& s) { return s.find(boundary) != std::string::npos; };
    for (const auto& s : fieldNames)
        if (holds(s)) return true;
    for (const auto& s : fieldValues)
        if (holds(s)) return true;
    for (const auto& f : files)
        if (holds(f.Name) || holds(f.Bytes)) return true;
    return false;
}

}  // namespace

// Copies five option texts, in order, into the fields of TSendTexts.
TSendTexts SendTextsOf(const TVvModuleOptions& options) {
    return {options.GetText(76), options.GetText(77), options.GetText(78), options.GetText(79),
            options.GetText(80)};
}

std::vector<std::string> SplitRecipients(std::string_view text) {
    std::vector<std::string> list;
    size_t start = 0;
    // Using <= processes the piece after the last separator. Empty pieces are dropped, so "a@x,
    // ;b@y" gives two recipients. Setting start to end + 1 past the size ends the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos) end = text.size();
        std::string one = runtime::Trim(text.substr(start, end - start));
        if (!one.empty()) list.push_back(std::move(one));
        start = end + 1;
    }
    return list;
}

TMultipartForm BuildMultipartForm(const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& fieldValues,
                                  const std::vector<TFormFile>& files,
                                  const std::function<uint32_t()>& random) {
    TMultipartForm form;
    // Each number is below 65535 and prints as four hex digits, so the boundary is 27 dashes plus
    // 12 digits. It is drawn again while any part of the form contains it.
    do {
        const uint32_t a = random() % 65535u;
        const uint32_t b = random() % 65535u;
        const uint32_t c = random() % 65535u;
        // Twelve digits and the NUL fit in 16 bytes.
        char numbers[16];
        std::snprintf(numbers, sizeof numbers, "%04X%04X%04X", a, b, c);
        form.Boundary = std::string(27, '-') + numbers;
    } while (FormHolds(fieldNames, fieldValues, files, form.Boundary));
    form.ContentTypeHeader = "Content-Type: multipart/form-data; boundary=" + form.Boundary;
    form.Body = FormBody(form.Boundary, fieldNames, fieldValues, files);
    return form;
}

std::string_view InternetErrorText(int code) {
    for (const auto& e : kInternetErrors)
        if (e.Code == code) return e.Text;
    return {};
}

std::string UploadFailureMessage(std::string_view protocol, int code,
                                 const std::string& errorText) {
    std::string message = std::string(protocol) + " error code: " + std::to_string(code);
    // A code of -1 gets the library note. Otherwise any error text is added in parentheses, as in
    // "HTTP error code: 12002 (The request has timed out.)" for protocol "HTTP".
    if (code == -1)
        message += " - Cannot find the \"wininet.dll\" library.";
    else if (!errorText.empty())
        message += " (" + errorText + ")";
    return message;
}

std::string MailtoEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (KeptInLink(c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            // The high nibble comes first, so byte 0x0D becomes "%0D".
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

std::string MailtoLink(std::string_view recipients, std::string_view subject, std::string_view body,
                       std::string_view report, size_t maxLength) {
    // After the body come three encoded CR LF pairs, so the report starts below a gap.
    const std::string head = "mailto:" + MailtoEncode(recipients) +
                             "?Subject=" + MailtoEncode(subject) + "&Body=" + MailtoEncode(body) +
                             MailtoEncode("\r\n\r\n\r\n");
    std::string link = head + MailtoEncode(report);
    // The limit is compared with the encoded length, the length the link actually has.
    if (link.size() <= maxLength) return link;
    // Keep as much of the report as fits beside the note, cut between
    // bytes, never inside a "%XX".
    const std::string note = MailtoEncode(kMailtoCutNote);
    link = head;
    // When even the head and the note leave no room, the link is the head alone, without the
    // report or the note.
    if (head.size() + note.size() < maxLength) {
        const size_t room = maxLength - head.size() - note.size();
        size_t used = 0;
        for (unsigned char c : report) {
            // The width here matches what MailtoEncode produces for the byte, and the loop stops
            // at the first byte that does not fit. For example, with room 4, "ab\n" keeps "ab",
            // since the LF's 3 would make 5.
            const size_t width = KeptInLink(c) ? 1 : 3;
            if (used + width > room) break;
            used += width;
            link += MailtoEncode(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
        link += note;
    }
    return link;
}

std::optional<std::string> ReadFileBytes(const std::u16string& fileName) {
    try {
        // Any runtime::Exception while reading, such as a missing or locked file, gives nullopt
        // instead of propagating.
        return runtime::ReadWholeFile(fileName, runtime::fmShareDenyNone);
    } catch (const runtime::Exception&) {
        return std::nullopt;
    }
}

}  // namespace crashreport
