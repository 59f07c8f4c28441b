// Fuzz target: a log file of any bytes converted to its XML form, which
// the project's XML reader must accept whole, entry by entry too.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "crashreport/report/logfile.h"
#include "runtime/exceptions.h"
#include "tests/support/fuzz_end.h"
#include "xml/test_trees.h"

namespace {

void mustParse(const std::string& text) {
    auto doc = xml::CreateXmlDocument(u"", "1.0", "UTF-8", xml::CreateNameTable(64));
    try {
        doc->LoadXML(text);
    } catch (const runtime::Exception&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The log is read from a file, as the reporter reads it.
    static const std::string name = "/tmp/crashreport_xmllog_fuzz_" + std::to_string(::getpid());
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const crashreport::TLogFile log{std::string_view(name)};
    mustParse(log.ToXML());
    for (int i = 0; i < log.Count(); ++i) mustParse(log.EntryToXML(i));
    serplow::fuzz::ReachedEnd();
    return 0;
}
