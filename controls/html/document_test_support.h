#pragma once

// Builds a page the way the viewer will (parse, then lay out to a width
// with the fixed test metrics) for the document's tests, fuzz targets,
// benchmark and tool.

#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "controls/html/builder.h"

namespace html::testing {

struct TPage {
    TSectionList List;
    TFakeMeasure Measure;
    TNameList Names;
    ThlParser Parser;
    int32_t Height = 0;
    int32_t MaxWidth = 0;

    // Lays the page out again at another width.
    void Layout(int32_t width) {
        MaxWidth = 0;
        int32_t curs = 0;
        Height = List.DoLogic(Measure, 0, width, MaxWidth, curs);
    }
};

// width 0: parse only.
inline std::unique_ptr<TPage> BuildPage(std::string_view html, int32_t width,
                                        bool catchAll = false) {
    auto page = std::make_unique<TPage>();
    page->List.Measure = &page->Measure;
    page->Parser.CatchAll = catchAll;
    page->Parser.ParseHtml(html, page->List, &page->Names);
    if (width > 0) page->Layout(width);
    return page;
}

// The layout dump, the height and widest line, and the display list of the
// whole page.
inline std::string LayoutDump(TPage& page) {
    std::string out = DumpLayout(page.List) + "height " + std::to_string(page.Height) + " max " +
                      std::to_string(page.MaxWidth) + "\n";
    TDisplayList display;
    page.List.Draw(display, {0, 0, 32000, INT_MAX / 2}, 6000, 0, 0);
    return out + display.Dump();
}

}  // namespace html::testing
