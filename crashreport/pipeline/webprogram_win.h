#pragma once

// What kind of program the reporter runs in, as far as web servers go, and
// the error page a web program answers a failure with. The reporter lives
// in a program file, so neither a server extension DLL nor a web
// framework's program can host it: only CGI and WinCGI programs are web
// programs here.

#include <string>
#include <string_view>

namespace crashreport {

// A console program started by a web server ("REQUEST_METHOD" is set).
bool IsCgiProgram();
// A windowed program whose first parameter is a WinCGI request profile
// naming an existing output file.
bool IsWinCgiProgram();
// A server extension DLL: never, the reporter being in the program file.
bool IsIsapiProgram();
// A web framework's program: never, no framework being in the program.
bool IsFrameworkProgram();
bool IsWebProgram();
// Neither a web program nor a console program.
bool IsWindowedProgram();

// Sends the page as the response of a CGI or WinCGI program. False, with
// `warning` saying why, when it cannot.
bool WriteErrorPage(std::string_view page, std::string& warning);

// In a CGI program, keeps what the program writes to its standard output,
// itself or through its C runtime, as the last page it sent: the
// temporary folder's "LastHTMLPage.html", when SendFlags 0x40 asks, for a
// report's files. The reporter's own writes (its error page) are not the
// program's. At most kLastHtmlPageCap bytes are kept.
void InstallCgiPageCapture();
inline constexpr size_t kLastHtmlPageCap = 1 << 20;

}  // namespace crashreport
