// The archive read by Debian's tar, gzip and Python's tarfile.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "crashreport/report/tgz_test_files.h"
#include "crashreport/report/tgzwriter.h"

namespace crashreport {
namespace {

// Runs the checker over the archive; its output, and whether it passed.
std::pair<bool, std::string> peerCheck(const std::u16string& archive,
                                       const std::vector<std::string>& expected) {
    // The checker runs under python3, with the archive and each expected value passed as
    // single-quoted shell words.
    std::string command = "/usr/bin/python3 '" CRASHREPORT_SOURCE_DIR "/tgz_check.py' '" +
                          runtime::WideToUtf8(archive) + "'";
    for (const std::string& part : expected) command += " '" + part + "'";
    // Merges the checker's error output into what is read, so a failure shows in the test's
    // message.
    command += " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    // The pipe is released so the stream is closed only once, here. Only a zero status, meaning
    // the checker exited cleanly, counts as passed.
    const int status = ::pclose(pipe.release());
    return {status == 0, output};
}

TEST_F(ArchiveTest, DebiansToolsReadTheArchive) {
    const auto files = WriteSampleFiles();
    TTGZWriter writer(Path(u"CompressFiles.tgz"));
    std::vector<std::string> expected;
    for (const TSampleFile& f : files) {
        writer.AddFile(Path(f.Name));
        const std::string name = runtime::WideToUtf8(f.Name);
        // Each file adds three expected values. The first is the name cut to 100 bytes, tar's name
        // field width. The second is the full path written, and the third is the modification
        // time, raised to zero when negative.
        expected.push_back(name.substr(0, 100));
        expected.push_back(runtime::WideToUtf8(Path(f.Name)));
        expected.push_back(std::to_string(std::max<int64_t>(f.Modified, 0)));
    }
    writer.Save();
    const auto [passed, output] = peerCheck(Path(u"CompressFiles.tgz"), expected);
    EXPECT_TRUE(passed) << output;

    TTGZWriter empty(Path(u"empty.tgz"));
    empty.Save();
    // An archive without files must also read correctly, with nothing expected.
    const auto [emptyPassed, emptyOutput] = peerCheck(Path(u"empty.tgz"), {});
    EXPECT_TRUE(emptyPassed) << emptyOutput;
}

}  // namespace
}  // namespace crashreport
