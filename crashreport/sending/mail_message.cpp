/*
 * Builds the text an SMTP DATA command carries for one report, plus the pieces it needs: a mail
 * date with the local offset, a charset name for a code page, header values encoded when not
 * ASCII, line-break normalisation, dot-stuffing and Base64 split into lines. BuildMailMessage
 * writes the headers, a text part and one Base64 part per file into one string. It then dot-stuffs
 * that whole string and appends the "." line. Only the body goes through ToCrLf. Header values are
 * copied as given, so callers must check them with FitsOneLine first.
 */
#include "crashreport/sending/mail_message.h"

#include <cstdio>

#include "crashreport/report/encodings.h"

namespace crashreport {

namespace {

// Reading each byte as unsigned char keeps bytes 128 to 255 from being negative, so any high byte
// makes the text non-ASCII.
bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 128) return false;
    return true;
}

// A name as the quoted string of a parameter, encoded when not ASCII.
std::string QuotedParameter(std::string_view name, std::string_view charset) {
    std::string text = "\"";
    // The name is encoded first and escaped after, so the escaping covers the final text. For
    // example, a "b".bin becomes "a \"b\".bin" inside the quotes.
    for (char c : EncodedHeaderText(name, charset)) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

// An attachment's type, by its extension.
std::string_view ContentTypeOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A size minus the dot's position of 4 means exactly three characters follow the dot. For
    // "shot.png", the dot is at 4 and the size is 8. Upper-casing the extension makes ".png",
    // ".PNG" and ".Png" all match.
    if (dot != std::string_view::npos && name.size() - dot == 4) {
        std::string ext(name.substr(dot));
        for (char& c : ext)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (ext == ".PNG") return "image/png";
    }
    return "application/octet-stream";
}

}  // namespace

std::string MailDate(const std::tm& local, int offsetMinutes) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The sign is printed on its own and the magnitude is split into hours and minutes. For
    // example, -210 gives '-', 3 and 30, so "-0330".
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    // The % 7 and % 12 keep out-of-range fields inside the name tables. The day of the month is
    // not zero-padded, as in "3 Mar".
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02d%02d",
                  kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string CurrentMailDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &now);
    gmtime_s(&utc, &now);
#else
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
#endif
    // Both read back as local times: their difference is the offset.
    std::tm localCopy = local;
    // mktime reads the UTC fields as a local time. Copying the DST flag keeps a summer hour out of
    // the difference. At UTC+1, the local reading is 3600 seconds later than the UTC one, which
    // gives 60 minutes.
    utc.tm_isdst = local.tm_isdst;
    const double seconds = std::difftime(std::mktime(&localCopy), std::mktime(&utc));
    return MailDate(local, static_cast<int>(seconds / 60));
}

std::string CharsetOfCodePage(unsigned codePage) {
    switch (codePage) {
        case 65001:
            return "utf-8";
        case 20127:
            return "us-ascii";
        case 28591:
            return "iso-8859-1";
        case 932:
            return "shift_jis";
        case 936:
            return "gbk";
        case 949:
            return "ks_c_5601-1987";
        case 950:
            return "big5";
        default:
            // Code pages 1250 to 1258 map to "windows-N". Every other unlisted code page falls
            // back to "windows-1252".
            if (codePage >= 1250 && codePage <= 1258) return "windows-" + std::to_string(codePage);
            return "windows-1252";
    }
}

bool FitsOneLine(std::string_view text) {
    // The explicit length of 3 puts the NUL into the set; a plain literal would end at the NUL.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string EncodedHeaderText(std::string_view text, std::string_view charset) {
    if (IsAscii(text)) return std::string(text);
    // Encoded words stay within 75 characters: 45 bytes give 60 of Base64.
    std::string encoded;
    // Each encoded word carries up to 45 input bytes, and the words are joined by single spaces.
    // For example, 50 bytes give two words, of 45 and 5 bytes.
    for (size_t at = 0; at < text.size(); at += 45) {
        if (!encoded.empty()) encoded += ' ';
        encoded += "=?" + std::string(charset) + "?B?" + ToBase64(text.substr(at, 45)) + "?=";
    }
    return encoded;
}

std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR directly followed by LF is consumed as one pair; a lone CR becomes CR LF too. So
        // "\r\r\n\n" gives three CR LF pairs.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DotStuffed(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    // Copies whole lines, adding a "." before each that begins with one.
    size_t start = 0;
    // A line starts at position 0 or just after an LF, and each pass copies one line including its
    // LF. Only such starts are checked for a leading ".".
    while (start < text.size()) {
        if (text[start] == '.') out += '.';
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        out.append(text, start, end - start);
        start = end;
    }
    return out;
}

std::string Base64Lines(std::string_view bytes) {
    const std::string text = ToBase64(bytes);
    std::string out;
    // The reserve adds room for the CR LF pairs placed between lines.
    out.reserve(text.size() + text.size() / kMailBase64LineLength * 2);
    // CR LF goes between lines, not after the last one; the caller adds the final break. append
    // clamps its count, so 80 characters give one line of 76 and one of 4.
    for (size_t at = 0; at < text.size(); at += kMailBase64LineLength) {
        if (at != 0) out += "\r\n";
        out.append(text, at, kMailBase64LineLength);
    }
    return out;
}

std::string BuildMailMessage(const TMailMessage& m) {
    const std::string boundary(kMailBoundary);
    std::string text;
    text += "Date: " + m.Date + "\r\n";
    text += "From: <" + m.Sender + ">\r\n";
    text += "Subject: " + EncodedHeaderText(m.Subject, m.Charset) + "\r\n";
    text += "To: <" + m.Recipient + ">\r\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Message-ID: <" + m.MessageId + ">\r\n";
    text += "\r\n";
    text += "This is a multi-part message in MIME format\r\n\r\n";
    text += "--" + boundary + "\r\n";
    text += "Content-Type: text/plain; charset=" + m.Charset + "\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Normalising the body means every line in it ends with LF, so the later dot-stuffing sees
    // each one. For example, "line\n.\nend" ends up as "line\r\n..\r\nend".
    text += ToCrLf(m.Body);
    text += "\r\n";
    // Each file part begins with a CR LF before its boundary, so the boundary line follows a blank
    // line after the previous part.
    for (const auto& file : m.Files) {
        text += "\r\n--" + boundary + "\r\n";
        text += "Content-Type: " + std::string(ContentTypeOf(file.Name)) + ";\r\n";
        text += "        name=" + QuotedParameter(file.Name, m.Charset) + "\r\n";
        text += "Content-Transfer-Encoding: base64\r\n";
        text += "Content-Disposition: attachment;\r\n";
        text += "        filename=" + QuotedParameter(file.Name, m.Charset) + "\r\n\r\n";
        text += Base64Lines(file.Bytes);
        text += "\r\n";
    }
    text += "--" + boundary + "--\r\n";
    // Stuffing runs over the whole message, headers included. The closing boundary ends with CR
    // LF, so the appended ".\r\n" forms the terminating line.
    return DotStuffed(text) + ".\r\n";
}

}  // namespace crashreport
