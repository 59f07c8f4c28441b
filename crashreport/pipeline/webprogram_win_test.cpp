/*
 * Tests how a console test program is classified with and without REQUEST_METHOD, and what
 * WriteErrorPage writes as a CGI program. StandardOutput points standard output at a file through
 * SetStdHandle and restores the previous handle when it goes out of scope. The written bytes are
 * then compared with CgiErrorResponse, and a read-only output must fail with the CGI warning.
 */
#include "crashreport/pipeline/webprogram_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "crashreport/report/webpage.h"
#include "runtime/os/environment.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {
namespace {

// Standard output pointed at a file while the test runs.
class StandardOutput {
  public:
    // CREATE_ALWAYS starts each use from an empty file; with GENERIC_READ access, writes to the
    // handle fail.
    StandardOutput(const wchar_t* name, DWORD access)
        : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)),
          file_(::CreateFileW(name, access, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, file_.Get());
    }
    // Restores the saved handle before file_ closes, so standard output never names a closed
    // handle.
    ~StandardOutput() { ::SetStdHandle(STD_OUTPUT_HANDLE, saved_); }

  private:
    HANDLE saved_;
    runtime::os::TFileHandle file_;
};

std::string readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    // Binary mode keeps CR/LF bytes as written, so the comparison is exact.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test program is a console program: it is a CGI program when a web
// server would have started it.
TEST(WebProgram, AConsoleProgramWithARequestIsACgiProgram) {
    // Starts from a known environment whatever the caller had set.
    ASSERT_TRUE(runtime::os::UnsetEnv("REQUEST_METHOD"));
    EXPECT_FALSE(IsCgiProgram());
    EXPECT_FALSE(IsWinCgiProgram());
    EXPECT_FALSE(IsWebProgram());
    EXPECT_FALSE(IsWindowedProgram());
    std::string warning;
    // Neither CGI nor WinCGI here, so there is no server to answer and a warning must be given.
    EXPECT_FALSE(WriteErrorPage("<p>x</p>", warning));
    EXPECT_NE(warning, "");

    ASSERT_TRUE(runtime::os::SetEnv("REQUEST_METHOD", "GET"));
    EXPECT_TRUE(IsCgiProgram());
    EXPECT_TRUE(IsWebProgram());
    EXPECT_FALSE(IsWindowedProgram());
    EXPECT_FALSE(IsIsapiProgram());
    EXPECT_FALSE(IsFrameworkProgram());

    const std::string page = "<p>report</p>";
    {
        // The scope closes the file and restores standard output before the file is read back.
        const StandardOutput out(L"cgi_answer.txt", GENERIC_WRITE);
        warning.clear();
        EXPECT_TRUE(WriteErrorPage(page, warning)) << warning;
    }
    EXPECT_EQ(readFile("cgi_answer.txt"), CgiErrorResponse(page));
    {
        // An output that takes no writing.
        const StandardOutput out(L"cgi_answer.txt", GENERIC_READ);
        EXPECT_FALSE(WriteErrorPage(page, warning));
        EXPECT_EQ(warning, "CGI: Cannot write in the ouput file.");
    }
    // Cleans up the file and the variable so later tests see the original state.
    std::filesystem::remove("cgi_answer.txt");
    ASSERT_TRUE(runtime::os::UnsetEnv("REQUEST_METHOD"));
}

}  // namespace
}  // namespace crashreport
