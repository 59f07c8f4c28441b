// The HTML viewer's tables: a page holding a table of 1,000 rows by 10
// columns and a table nested 20 deep, parsed and laid out at 600 pixels
// beside libxml2's HTML parser building its tree from the same bytes in the
// same run; then a re-layout of the built page at 300 and back at 600.
//
//   html_tables_bench [runs]
//
// Prints the best of the runs. Aims: parse plus layout within 3 times
// libxml2's parse; a re-layout at the other width under 50 ms.
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "growth.h"
#include "html_document.h"

namespace {

std::string TablesPage() {
    std::string html = "<HTML><BODY><TABLE BORDER CELLPADDING=2 WIDTH=90%>\n";
    for (int r = 0; r < 1000; ++r) {
        html += "<TR" + std::string(r % 2 ? " BGCOLOR=#E0E0FF" : "") + ">";
        for (int c = 0; c < 10; ++c)
            html += "<TD" + std::string(c == 0 ? " WIDTH=60" : "") + ">row " + std::to_string(r) +
                    " cell " + std::to_string(c) + (c % 3 == 0 ? " <B>keyword rank</B>" : "") +
                    "</TD>";
        html += "</TR>\n";
    }
    html += "</TABLE>\n<P>nested:\n";
    for (int d = 0; d < 20; ++d) html += "<TABLE BORDER=1><TR><TD>level " + std::to_string(d) + " ";
    html += "innermost";
    for (int d = 0; d < 20; ++d) html += "</TD><TD>side</TD></TR></TABLE>";
    return html + "\n</BODY></HTML>\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string page = TablesPage();

    const double ours = bench::BestMs(runs, [&] {
        auto doc = bench::BuildHtml(page);
        doc->Layout(600);
    });
    const double libxml = bench::BestMs(runs, [&] {
        htmlDocPtr doc =
            htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "windows-1252",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        xmlFreeDoc(doc);
    });
    std::printf(
        "parse and layout at 600 px of %zu bytes: ours %8.2f ms, libxml2 parse %8.2f ms "
        "(%.2f times)\n",
        page.size(), ours, libxml, ours / libxml);

    auto doc = bench::BuildHtml(page);
    doc->Layout(600);
    int32_t height = 0;
    for (int32_t width : {300, 600}) {
        const double ms = bench::BestMs(runs, [&] { height = doc->Layout(width); });
        std::printf("re-layout at %3d px:                 %8.2f ms (height %d)\n", width, ms,
                    height);
    }
    return 0;
}
