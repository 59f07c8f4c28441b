// The HTML viewer's document: tokenizing and building a generated 1 MB
// HTML 3.2 page beside libxml2's HTML parser building its tree and
// Python's html.parser (Debian's /usr/bin/python3) on the same bytes in the
// same run; laying the page out at 600, 601 and 300 pixels; laying out one
// paragraph of 200 KB and one of 400 KB in one font.
//
//   html_document_bench [runs]
//
// Prints the best of the runs. Aims: build within 1.5 times libxml2's time,
// layout of the page under 100 ms, the 400 KB paragraph at most 2.5 times
// the 200 KB one.
#include <libxml/HTMLparser.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "growth.h"
#include "html_document.h"
#include "html_pages.h"

namespace {

using bench::GeneratedPage;

double LayoutMs(int runs, bench::THtmlDocument& doc, int32_t width) {
    return bench::BestMs(runs, [&] { doc.Layout(width); });
}

// html.parser over the file, timed inside Python (its start excluded).
double PythonMs(int runs, const std::string& file) {
    const std::string command =
        "/usr/bin/python3 -c 'import sys,time,html.parser\n"
        "data=open(sys.argv[1],encoding=\"latin-1\").read()\n"
        "best=1e9\n"
        "for i in range(int(sys.argv[2])):\n"
        "  t=time.perf_counter(); p=html.parser.HTMLParser(); p.feed(data); p.close()\n"
        "  best=min(best,time.perf_counter()-t)\n"
        "print(best*1000)' " +
        file + " " + std::to_string(runs);
    FILE* pipe = popen(command.c_str(), "r");
    double ms = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
        pclose(pipe);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string page = GeneratedPage(1 << 20);
    char file[] = "/tmp/html_document_bench_XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0 || write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size()))
        return 1;
    close(fd);

    const double ours = bench::BestMs(runs, [&] { bench::BuildHtml(page); });
    const double libxml = bench::BestMs(runs, [&] {
        htmlDocPtr doc =
            htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "windows-1252",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        xmlFreeDoc(doc);
    });
    const double python = PythonMs(runs, file);
    unlink(file);
    std::printf(
        "tokenize and build %zu bytes:   ours %8.2f ms, libxml2 %8.2f ms (%.2f times), "
        "html.parser %8.2f ms (%.2f times)\n",
        page.size(), ours, libxml, ours / libxml, python, ours / python);

    auto doc = bench::BuildHtml(page);
    for (int32_t width : {600, 601, 300})
        std::printf("layout of the page at %4d px:     %8.2f ms\n", width,
                    LayoutMs(runs, *doc, width));

    double paragraph[2];
    for (int k = 0; k < 2; ++k) {
        std::string text = "<P>";
        while (text.size() < static_cast<size_t>(200 * 1024 * (k + 1)))
            text += "lorem ipsum dolor sit amet consectetur ";
        auto p = bench::BuildHtml(text);
        paragraph[k] = LayoutMs(runs, *p, 600);
    }
    std::printf("one paragraph of 200 KB and 400 KB: %8.2f ms, %8.2f ms: %.2f times\n",
                paragraph[0], paragraph[1], paragraph[1] / paragraph[0]);
    return 0;
}
