#pragma once

// A viewer document built from HTML with the fixed test metrics, for the
// HTML benchmarks.

#include <memory>
#include <string>

#include "controls/html/builder.h"

namespace bench {

struct THtmlDocument {
    html::TSectionList List;
    html::TFakeMeasure Measure;
    html::TNameList Names;

    // Lays the document out to a width; its height.
    int32_t Layout(int32_t width) {
        int32_t maxWidth = 0, curs = 0;
        return List.DoLogic(Measure, 0, width, maxWidth, curs);
    }
};

inline std::unique_ptr<THtmlDocument> BuildHtml(const std::string& page) {
    auto doc = std::make_unique<THtmlDocument>();
    doc->List.Measure = &doc->Measure;
    html::ThlParser parser;
    parser.ParseHtml(page, doc->List, &doc->Names);
    return doc;
}

}  // namespace bench
