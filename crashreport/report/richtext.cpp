/*
 * Escapes report text for RTF and HTML and turns the general and CPU texts into coloured RTF.
 * EscapeRtf turns each CRLF into \par plus a line end, so GeneralPageRtf escapes the text first
 * and then recolours the lines it splits. CpuPageRtf splits the raw text, colours each line by its
 * position and columns, and joins the lines with \par. RtfDocument wraps a body in the font and
 * colour tables that \cf indexes.
 */
#include "crashreport/report/richtext.h"

#include <vector>

#include "crashreport/options/texthelpers.h"
#include "crashreport/report/report_text.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr std::string_view lineEnd = "\\par\r\n";

// Lines of the CPU section, by their place.
constexpr size_t registerLinesStart = 2;
constexpr size_t stackTitleLine = registerLinesStart + CpuRegisterLines + 1;
constexpr size_t stackDashLine = stackTitleLine + 1;

// A register line is "RAX: ", 16 digits, three spaces, "RDI: " and 16 digits. The values at
// columns 5 and 29 get colour 4 and the rest colour 2; shorter lines are only escaped.
std::string registerLineRtf(std::string_view line) {
    const size_t second = CpuRegisterName + CpuValueDigits + CpuColumnGap;
    if (line.size() < second + CpuRegisterName + CpuValueDigits) return EscapeRtf(line);
    return EscapeRtf(line.substr(0, CpuRegisterName)) + "\\cf4 " +
           EscapeRtf(line.substr(CpuRegisterName, CpuValueDigits)) + "\\cf2 " +
           EscapeRtf(
               line.substr(CpuRegisterName + CpuValueDigits, CpuColumnGap + CpuRegisterName)) +
           "\\cf4 " + EscapeRtf(line.substr(second + CpuRegisterName, CpuValueDigits)) + "\\cf2 " +
           EscapeRtf(line.substr(second + CpuRegisterName + CpuValueDigits));
}

// Colours the slot value (columns 18 to 33) and the 47 characters of hex bytes from column 55, and
// replaces the three-space gap at 34 with a tab. Lines under 102 characters are only escaped.
std::string dumpLineRtf(std::string_view line) {
    const size_t value = CpuValueDigits + 2;
    const size_t address = CpuStackWidth + CpuColumnGap;
    const size_t bytes = address + CpuValueDigits + 2;
    const size_t byteText = 3 * CpuDumpBytes - 1;
    if (line.size() < bytes + byteText) return EscapeRtf(line);
    return EscapeRtf(line.substr(0, value)) + "\\cf4 " +
           EscapeRtf(line.substr(value, CpuValueDigits)) + "\\cf2 \\tab " +
           EscapeRtf(line.substr(address, bytes - address)) + "\\cf4 " +
           EscapeRtf(line.substr(bytes, byteText)) + "\\cf2 " +
           EscapeRtf(line.substr(bytes + byteText));
}

std::string joinRtfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += lineEnd;
        text += lines[i];
    }
    return text;
}

}  // namespace

std::string EscapeRtf(std::string_view text) {
    // Backslashes are replaced first so that the ones added for braces and \par are not doubled.
    std::string result = ReplaceAll(text, "\\", "\\\\");
    result = ReplaceAll(result, "{", "\\{");
    result = ReplaceAll(result, "}", "\\}");
    return ReplaceAll(result, "\r\n", lineEnd);
}

std::string EscapeHtml(std::string_view text) {
    // Ampersands are replaced first so that the entities added after them are not escaped again.
    std::string result = ReplaceAll(text, "&", "&amp;");
    result = ReplaceAll(result, "\"", "&quot;");
    result = ReplaceAll(result, "'", "&#039;");
    result = ReplaceAll(result, "<", "&lt;");
    result = ReplaceAll(result, ">", "&gt;");
    result = ReplaceAll(result, "  ", "&nbsp;&nbsp;");
    return ReplaceAll(result, "\r\n", "<br>\r\n");
}

std::string RtfDocument(std::string_view body, int charset, std::string_view fontName,
                        int fontPoints) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{"
           "\\f0\\fmodern\\fprq1\\fcharset" +
           std::to_string(charset) + " " + std::string(fontName) + ";}}\r\n" +
           "{\\colortbl ;\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
           "\\red0\\green0\\blue160;}\r\n\\f0\\fs" +
           std::to_string(fontPoints * 2) + "\r\n" + std::string(body) + "}";
}

std::string GeneralPageRtf(std::string_view headerText) {
    const std::string escaped = EscapeRtf(headerText);
    std::vector<std::string> lines;
    for (std::string_view line : SplitCrLf(escaped)) lines.emplace_back(line);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (i == 0) {
            line = "\\cf1\\b " + line + "\\b0";
            continue;
        }
        const size_t colon = line.find(':');
        const size_t separator = line.find(": ");
        // Each line followed by CRLF now ends in \par, so a title like "Application:\par" has
        // exactly four characters after its colon. Dash lines start with '-', and item lines have
        // ": " between label and value.
        if (colon != std::string::npos && line.size() == colon + 1 + 4) {
            line = "\\cf3\\b " + line + "\\b0";
        } else if (!line.empty() && line[0] == '-') {
            line = "\\cf3 " + line;
        } else if (separator != std::string::npos) {
            line = "\\cf2 " + line.substr(0, separator + 1) + "\\cf4 " + line.substr(separator + 1);
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The lines already carry their \par, so only the CRLF that SplitCrLf removed is put back.
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::string CpuPageRtf(std::string_view cpuText, int stackColumnPixels) {
    const std::vector<std::string_view> raw = SplitCrLf(cpuText);
    std::vector<std::string> lines;
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string_view line = raw[i];
        if (i == 0) {
            lines.push_back("\\cf3\\b " + EscapeRtf(line) + "\\cf2\\b0");
        } else if (i == 1) {
            lines.push_back("\\cf3 " + EscapeRtf(line) + "\\cf2");
        } else if (i < registerLinesStart + CpuRegisterLines) {
            lines.push_back(registerLineRtf(line));
        } else if (i == stackTitleLine && line.size() > CpuStackWidth) {
            const size_t split = CpuStackWidth + CpuColumnGap;
            // \tx takes its stop in twips, derived from the pixel width, so the dump title lines
            // up with its column; both titles lose their padding.
            lines.push_back("\\pard\\tx" + std::to_string(stackColumnPixels * 15) + "\\cf3\\b " +
                            EscapeRtf(runtime::Trim(line.substr(0, split))) + "\\tab " +
                            EscapeRtf(runtime::Trim(line.substr(split))) + "\\cf2\\b0");
        } else if (i == stackDashLine && line.size() > CpuStackWidth + CpuColumnGap) {
            lines.push_back("\\cf3 " + std::string(line.substr(0, CpuStackWidth)) + "\\tab " +
                            std::string(line.substr(CpuStackWidth + CpuColumnGap)) + "\\cf2");
        } else if (i > stackDashLine) {
            lines.push_back(dumpLineRtf(line));
        } else {
            lines.push_back(EscapeRtf(line));
        }
    }
    return joinRtfLines(lines);
}

}  // namespace crashreport
