#pragma once

// What the tests of the sending channels share: the reporter's socket use,
// a job with test values, a recording progress, files to attach and the
// messages aiosmtpd wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crashreport/sending/send_parts.h"
#include "crashreport/sending/smtp_client.h"
#include "net/testing/scripted_peer.h"
#include "runtime/os/environment.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

class SendTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        net::testing::EnsureSocketInterface();
        ASSERT_TRUE(StartReporterSockets());
    }
    static void TearDownTestSuite() { StopReporterSockets(); }

    void TearDown() override {
        for (const auto& f : files_) (void)runtime::os::DeleteFile(f);
    }

    static TSmtpJob Job(std::vector<std::string>& failures) {
        TSmtpJob job;
        job.Sender = "app@x.test";
        job.Subject = "Report";
        job.Body = "Body";
        job.Timeout = 5000;
        job.OnFailure = [&failures](const std::string& m) { failures.push_back(m); };
        return job;
    }

    // A file of the temporary folder with these bytes, deleted after the test.
    std::u16string WriteTempFile(const std::u16string& name, const std::string& bytes) {
        const std::u16string path = runtime::os::WideTempFolder() + u"serplow-send-" + name;
        runtime::TFileStream file(path, runtime::fmCreate);
        if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        files_.push_back(path);
        return path;
    }

  private:
    std::vector<std::u16string> files_;
};

struct TRecordingProgress : TSendProgress {
    void SetLabel(const std::string& text) override { labels.push_back(text); }
    void SetPosition(int percent) override { positions.push_back(percent); }
    void Close() override { closed = true; }
    std::vector<std::string> labels;
    std::vector<int> positions;
    bool closed = false;
};

// A folder a peer of peers.py works in, as this program names it (under
// Wine the Unix root is drive Z:).
inline std::string PeerFolder(const char* variable) {
    std::string path = runtime::os::GetEnv(variable).value_or(".");
#ifdef _WIN32
    if (path.starts_with("/")) {
        path = "Z:" + path;
        std::replace(path.begin(), path.end(), '/', '\\');
    }
    path += "\\";
#else
    path += "/";
#endif
    return path;
}

// The messages aiosmtpd accepted since this object was made, numbered from 1.
class TSmtpFolder {
  public:
    TSmtpFolder() : root_(PeerFolder("SERPLOW_TEST_SMTP_DIR")) { base_ = Count(); }
    int Count() const {
        int n = 0;
        while (runtime::os::DirectoryExists(
            runtime::AnsiToWide(root_ + std::to_string(base_ + n + 1))))
            ++n;
        return n;
    }
    std::string Read(int n, const std::string& name) const {
#ifdef _WIN32
        const char* separator = "\\";
#else
        const char* separator = "/";
#endif
        return ReadFileBytes(
                   runtime::AnsiToWide(root_ + std::to_string(base_ + n) + separator + name))
            .value_or("<missing " + name + ">");
    }

  private:
    std::string root_;
    int base_ = 0;
};

}  // namespace crashreport
