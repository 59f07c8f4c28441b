// Loading a large document in a process of its own: the text form against
// xmllint --noout on the same text file, and the binary form against the
// text form, paired in every run (xmllint, text, binary, one after the
// other) so that the machine's load weighs on each alike.
//
//   xml_load_bench [runs]       runs (6 when not given), each figure per run
//                               and as a range, the load beside each run
//   xml_load_bench --write DIR  writes DIR/doc_utf16.xml and DIR/doc.bin (for
//                               a profiler)
//   xml_load_bench --load FILE  loads one file (what each run starts)
//
// The document has 2,000 elements of 100 children each, every one with
// attributes (about 40 MB as UTF-16).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/loadavg.h"
#include "bench/median.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "xml/document.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

xml::Ref<xml::IXmlDocument> BuildDocument() {
    using xml::Ref;
    Ref<xml::IXmlDocument> doc =
        xml::CreateXmlDocument(u"", "1.0", "UTF-16", xml::CreateNameTable(4096));
    Ref<xml::IXmlElement> root = doc->NewDocument("1.0", "UTF-16", u"Keywords");
    for (int k = 0; k < 2000; ++k) {
        std::u16string kn = runtime::AnsiToWide(runtime::IntToStr(k));
        Ref<xml::IXmlElement> keyword = root->AppendElement(u"Keyword");
        keyword->SetAttr(u"Name", u"search phrase number " + kn);
        keyword->SetIntAttr(u"Position", k % 50);
        keyword->SetBoolAttr(u"Active", k % 3 != 0);
        for (int l = 0; l < 100; ++l) {
            std::u16string ln = runtime::AnsiToWide(runtime::IntToStr(l));
            Ref<xml::IXmlElement> link = keyword->AppendElement(u"Link");
            link->SetAttr(u"Name", u"http://www.example.com/page" + ln + u"?q=" + kn);
            link->SetAttr(u"Title", u"Title " + ln + u" & more");
            link->SetIntAttr(u"Position", l + 1);
            link->SetFloatAttr(u"Cost", 0.25 * l);
        }
    }
    return doc;
}

// Processor seconds (user and system) of the children waited for so far.
double ChildrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double wall = 0;
    double processor = 0;  // what the load costs, however busy the machine is with other work
};

// One run of a shell command, in a process of its own, as xmllint runs:
// each pays for starting and for the memory it takes from the system.
Timing RunCommand(const std::string& command) {
    const double processor = ChildrenProcessorSeconds();
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            ChildrenProcessorSeconds() - processor};
}

// Loads one file and frees the document; false when the tree is not whole.
bool LoadOnce(const std::string& file) {
    xml::Ref<xml::IXmlDocument> doc =
        xml::CreateXmlDocument(u"", "1.0", "UTF-16", xml::CreateNameTable(4096));
    doc->Load(file);
    return doc->DocumentElement() && doc->DocumentElement()->ChildNodes()->Count() == 2000;
}

void WriteFiles(const fs::path& dir, std::string& textFile, std::string& binaryFile) {
    textFile = (dir / "doc_utf16.xml").string();
    binaryFile = (dir / "doc.bin").string();
    xml::Ref<xml::IXmlDocument> doc = BuildDocument();
    doc->Save(textFile);
    doc->SaveBinary(binaryFile, 1);
}

struct Range {
    double low = 0, high = 0;
};

Range RangeOf(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

}  // namespace

int main(int argc, char** argv) {
    std::string textFile, binaryFile;
    if (argc == 3 && std::string(argv[1]) == "--load") return LoadOnce(argv[2]) ? 0 : 1;
    if (argc == 3 && std::string(argv[1]) == "--write") {
        WriteFiles(argv[2], textFile, binaryFile);
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const fs::path dir =
        fs::temp_directory_path() / ("serplow_xml_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    WriteFiles(dir, textFile, binaryFile);
    std::printf(
        "document: %.1f MB UTF-16 text, %.1f MB binary; %d runs, each process loading "
        "once\n",
        static_cast<double>(fs::file_size(textFile)) / 1e6,
        static_cast<double>(fs::file_size(binaryFile)) / 1e6, runs);

    const std::string self = "'" + fs::canonical("/proc/self/exe").string() + "' --load ";
    const Timing start = RunCommand(self + "/dev/null || true");
    std::printf("process start alone: %.3f s\n", start.wall);
    std::printf("wall time in s (processor time in s)\n");
    std::printf(
        "run  load          xmllint           text              binary          "
        "  text/xmllint   text/binary\n");
    std::vector<double> textToPeer, textToBinary, textToPeerCpu, textToBinaryCpu;
    for (int run = 1; run <= runs; ++run) {
        const std::string load = bench::LoadAverage();
        const Timing peer = RunCommand("xmllint --noout '" + textFile + "'");
        const Timing text = RunCommand(self + "'" + textFile + "'");
        const Timing binary = RunCommand(self + "'" + binaryFile + "'");
        textToPeer.push_back(text.wall / peer.wall);
        textToBinary.push_back(text.wall / binary.wall);
        textToPeerCpu.push_back(text.processor / peer.processor);
        textToBinaryCpu.push_back(text.processor / binary.processor);
        std::printf(
            "%3d  %-12s  %.3f (%.3f)   %.3f (%.3f)   %.3f (%.3f)   %.2f (%.2f)    "
            "%.2f (%.2f)\n",
            run, load.c_str(), peer.wall, peer.processor, text.wall, text.processor, binary.wall,
            binary.processor, textToPeer.back(), textToPeerCpu.back(), textToBinary.back(),
            textToBinaryCpu.back());
    }
    const Range peer = RangeOf(textToPeer), peerCpu = RangeOf(textToPeerCpu);
    const Range binary = RangeOf(textToBinary), binaryCpu = RangeOf(textToBinaryCpu);
    std::printf(
        "text load / xmllint's:    %.2f-%.2f x its time (%.2f-%.2f x its processor "
        "time)\n",
        peer.low, peer.high, peerCpu.low, peerCpu.high);
    std::printf("text load / binary load:  %.2f-%.2f (processor time %.2f-%.2f)\n", binary.low,
                binary.high, binaryCpu.low, binaryCpu.high);

    // In this process, whose heap already holds the memory a document takes.
    const double warmText = bench::MedianSeconds(runs, [&] { (void)LoadOnce(textFile); });
    const double warmBinary = bench::MedianSeconds(runs, [&] { (void)LoadOnce(binaryFile); });
    std::printf(
        "in one process, heap already grown (medians): text %.3f s, binary %.3f s, "
        "text/binary %.2f\n",
        warmText, warmBinary, warmText / warmBinary);
    fs::remove_all(dir);
    return 0;
}
