/*
 * Tests both ways of reaching a mail program against fake programs from the test's own folder.
 * Registry values point the default mail client at a fake MAPI DLL and the mailto command at a
 * recorder program. Environment variables tell these fakes where to write what they were given,
 * and which code SendMail should return. Each test compares that record with the calls it expects.
 * TRegistryValue restores each registry value afterwards, and TRecordFile deletes each record
 * before and after the test.
 */
#include "crashreport/sending/mail_client_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "crashreport/sending/send_test_support.h"
#include "runtime/os/kernel_handles.h"

namespace crashreport {
namespace {

// A registry value set for the time of a test, and put back after it.
class TRegistryValue {
  public:
    // A null or empty name stands for the key's default value. The old value's type and bytes,
    // terminator included, are kept for the destructor.
    TRegistryValue(HKEY root, std::string key, const char* name, const std::string& value)
        : root_(root), key_(std::move(key)), name_(name ? name : "") {
        HKEY created = nullptr;
        if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot open " << key_;
            return;
        }
        const runtime::os::TRegistryKey owned(created);
        const HKEY handle = owned.Get();
        DWORD size = 0;
        DWORD type = 0;
        if (RegQueryValueExA(handle, OrNull(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            had_ = true;
            previous_.resize(size);
            RegQueryValueExA(handle, OrNull(), nullptr, &type,
                             reinterpret_cast<BYTE*>(previous_.data()), &size);
            type_ = type;
        }
        // The size includes the terminator, as REG_SZ data needs.
        RegSetValueExA(handle, OrNull(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    ~TRegistryValue() {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
        const runtime::os::TRegistryKey owned(opened);
        const HKEY handle = owned.Get();
        // A value that did not exist before is deleted rather than left set.
        if (had_)
            RegSetValueExA(handle, OrNull(), 0, type_,
                           reinterpret_cast<const BYTE*>(previous_.data()),
                           static_cast<DWORD>(previous_.size()));
        else
            RegDeleteValueA(handle, OrNull());
    }

  private:
    const char* OrNull() const { return name_.empty() ? nullptr : name_.c_str(); }
    HKEY root_;
    std::string key_;
    std::string name_;
    bool had_ = false;
    DWORD type_ = REG_SZ;
    std::string previous_;
};

// Returns the test program's folder with its trailing backslash, where the fake DLLs and the
// recorder sit. A path without a backslash gives an empty string.
std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// A file of the temporary folder that a child or a DLL of the test writes,
// named to it by an environment variable; gone before and after.
class TRecordFile {
  public:
    // Deleting first keeps a record from an earlier run from passing. The variable is set in this
    // process, so DLLs loaded here read it and child processes inherit it.
    TRecordFile(const char* name, const char* variable)
        : path_(runtime::WideToAnsi(runtime::os::WideTempFolder()) + name) {
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA(variable, path_.c_str());
    }
    ~TRecordFile() { DeleteFileA(path_.c_str()); }
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;
    std::string Read() const { return ReadFileBytes(runtime::AnsiToWide(path_)).value_or(""); }
    void Clear() const { DeleteFileA(path_.c_str()); }

  private:
    std::string path_;
};

class MailClientTest : public SendTest {
  protected:
    void TearDown() override {
        // The send code is cleared so later tests get the fake DLL's default.
        SetEnvironmentVariableA("SERPLOW_FAKE_MAPI_SEND_CODE", nullptr);
        SendTest::TearDown();
    }
    std::string FakeLog() const { return log_.Read(); }

    TRecordFile log_{"serplow-fake-mapi.log", "SERPLOW_FAKE_MAPI_LOG"};
};

TEST_F(MailClientTest, MapiHandsTheMailToTheDefaultClient) {
    TRegistryValue client(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", nullptr,
                          "Serplow Test Mail");
    TRegistryValue dll(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Serplow Test Mail", "DLLPath",
                       ProgramFolder() + "crashreport_fakemapi.dll");
    const std::u16string shot = WriteTempFile(u"mapi-shot.png", "png");
    struct Case {
        const char* code;
        bool showDialog;
        TMapiResult result;
        const char* warning;
    };
    // Codes 0, 1 and 2 are SUCCESS_SUCCESS, MAPI_USER_ABORT and MAPI_E_FAILURE; only the last
    // raises a warning.
    const Case cases[] = {
        {"0", false, TMapiResult::Sent, nullptr},
        {"1", true, TMapiResult::Cancelled, nullptr},
        {"2", false, TMapiResult::Failed, "Cannot send the MAPI message."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        log_.Clear();
        SetEnvironmentVariableA("SERPLOW_FAKE_MAPI_SEND_CODE", c.code);
        std::vector<std::string> failures;
        TMailClientJob job;
        job.Recipients = "dev@y.test; qa@z.test";
        job.Subject = "Crash report";
        job.Body = "It broke.";
        job.ShowDialog = c.showDialog;
        // The second attachment does not exist, so only the screenshot reaches the fake log.
        job.Attachments = {{shot, u"Screenshot_1.png"}, {u"C:\\no\\such.file", u"such.file"}};
        job.OnFailure = [&](const std::string& m) { failures.push_back(m); };
        EXPECT_EQ(SendByMAPI(job), c.result);
        EXPECT_EQ(failures,
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        const std::string path = runtime::WideToAnsi(shot);
        // The log shows one resolve per recipient in order, each sent as a MAPI_TO (1) recipient,
        // with flags 1 or 9. It ends with one "free" per resolved entry after the send, then the
        // logoff.
        EXPECT_EQ(FakeLog(),
                  "logon 1\n"
                  "resolve dev@y.test\n"
                  "resolve qa@z.test\n"
                  "send " +
                      std::string(c.showDialog ? "9" : "1") +
                      " subject=Crash report note=It broke.\n"
                      "to 1|Name of dev@y.test|SMTP:dev@y.test|4\n"
                      "to 1|Name of qa@z.test|SMTP:qa@z.test|4\n"
                      "file -1|" +
                      path +
                      "|Screenshot_1.png\n"
                      "free\nfree\nlogoff 77\n");
    }
}

TEST_F(MailClientTest, MapiDoesNotSendWhenARecipientDoesNotResolve) {
    TRegistryValue client(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", nullptr,
                          "Serplow Test Mail");
    TRegistryValue dll(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Serplow Test Mail", "DLLPath",
                       ProgramFolder() + "crashreport_fakemapi.dll");
    std::vector<std::string> failures;
    TMailClientJob job;
    job.Recipients = "dev@y.test, unknown@z.test, qa@z.test";
    job.OnFailure = [&](const std::string& m) { failures.push_back(m); };
    EXPECT_EQ(SendByMAPI(job), TMapiResult::Failed);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(FakeLog(), "logon 1\nresolve dev@y.test\nresolve unknown@z.test\nfree\nlogoff 77\n");
}

TEST_F(MailClientTest, AClientWithoutEveryFunctionLeavesTheSystemsMapi) {
    TRegistryValue client(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", nullptr,
                          "Serplow Test Mail");
    TRegistryValue dll(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Serplow Test Mail", "DLLPath",
                       ProgramFolder() + "crashreport_fakemapi_nofree.dll");
    std::vector<std::string> failures;
    TMailClientJob job;
    job.Recipients = "dev@y.test";
    job.Subject = "Fallback";
    job.OnFailure = [&](const std::string& m) { failures.push_back(m); };
    EXPECT_EQ(SendByMAPI(job), TMapiResult::Sent);
    EXPECT_EQ(failures, std::vector<std::string>{});
    // The system's MAPI hands the mail on to the client and frees what the
    // client gave it.
    EXPECT_EQ(FakeLog(),
              "logon 1\nresolve dev@y.test\nsend 1 subject=Fallback note=\n"
              "to 1|Name of dev@y.test|SMTP:dev@y.test|4\nlogoff 77\n");
}

class MailtoTest : public SendTest {
  protected:
    std::string Recorded() const { return record_.Read(); }

    TRecordFile record_{"serplow-mailto.txt", "SERPLOW_MAILTO_RECORD"};
};

TEST_F(MailtoTest, TheMailLinkReachesTheMailProgram) {
    // The recorder writes the command line it was started with, quoted path included, to the file
    // its variable names.
    const std::string recorder = "\"" + ProgramFolder() + "crashreport_mailto_recorder.exe\"";
    TRegistryValue command(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", nullptr,
                           recorder + " %1");
    TMailClientJob job;
    job.Recipients = "dev@y.test";
    job.Subject = "Crash in Caf\xE9";
    job.Body = "Hello there";
    job.Report = "Report: 1+1";
    ASSERT_TRUE(SendByShellMailto(job));
    // The link encodes '@', '.', ':' and '+' as %XX and spaces as %20, and keeps the é byte as it
    // is. The report follows the body after three encoded CRLFs.
    EXPECT_EQ(Recorded(),
              recorder +
                  " mailto:dev%40y%2Etest?Subject=Crash%20in%20Caf\xE9&Body=Hello%20there"
                  "%0D%0A%0D%0A%0D%0AReport%3A%201%2B1");
    // A report of 100 kB is cut so that the command line stays within its limit.
    job.Report = std::string(100000, 'r');
    ASSERT_TRUE(SendByShellMailto(job));
    const std::string line = Recorded();
    // With the command's fixed part, the link fills the line to kMaxCommandLine exactly, and the
    // cut report ends with the encoded cut note.
    EXPECT_EQ(line.size(), 32766u);
    EXPECT_TRUE(line.ends_with(MailtoEncode(kMailtoCutNote))) << line.substr(line.size() - 100);
}

TEST_F(MailtoTest, AMissingMailProgramIsAWarning) {
    // A program path that does not exist makes CreateProcess fail, so the warning is the system's
    // text for that error.
    TRegistryValue command(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", nullptr,
                           "C:\\no\\such\\mailer.exe %1");
    std::vector<std::string> failures;
    TMailClientJob job;
    job.Recipients = "dev@y.test";
    job.OnFailure = [&](const std::string& m) { failures.push_back(m); };
    EXPECT_FALSE(SendByShellMailto(job));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].empty());
}

}  // namespace
}  // namespace crashreport
