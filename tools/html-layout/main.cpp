// html-layout FILE [--width N]: loads an HTML file as the viewer would,
// lays it out with the fixed test metrics and prints, one per line, each
// block's kind and Y, each line's text, and each link's text and URL, in
// document order; a table's blocks follow it, cell by cell ("cell ROW
// COLUMN", "caption"). Exit 1 with a message when the file cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "controls/html/builder.h"
#include "controls/html/section.h"
#include "controls/html/tables.h"
#include "runtime/strings.h"

namespace {

constexpr int kDefaultWidth = 600;

// The text of a run as UTF-8, non-breaking blanks as blanks, objects left
// out: a UTF-8 run as it is, any other as Western text.
std::string Printable(const html::TMyFont& font, std::string_view s) {
    std::string bytes;
    for (unsigned char c : s)
        if (c >= 32 && c != 127) bytes += static_cast<char>(c);
    if (html::IsUtf8(font)) return runtime::WideToUtf8(html::RunText(font, bytes));
    std::replace(bytes.begin(), bytes.end(), '\xA0', ' ');
    return runtime::WideToUtf8(runtime::CodePageToWide(bytes, 1252));
}

// The block's characters from start on, run by run, from the run that
// holds start.
std::string Printable(const html::TSection& s, int32_t start, int32_t length) {
    std::string text;
    const int32_t end = start + length;
    const auto first =
        std::upper_bound(s.Fonts.begin(), s.Fonts.end(), start,
                         [](int32_t pos, const auto& run) { return pos < run->Pos; });
    for (auto i = static_cast<size_t>(std::max<ptrdiff_t>(first - s.Fonts.begin() - 1, 0));
         i < s.Fonts.size() && s.Fonts[i]->Pos < end; ++i) {
        const int32_t from = std::max(start, s.Fonts[i]->Pos);
        const int32_t to = std::min(end, i + 1 < s.Fonts.size() ? s.Fonts[i + 1]->Pos : s.Len);
        if (from < to)
            text += Printable(s.Fonts[i]->TheFont,
                              std::string_view(s.Buff).substr(static_cast<size_t>(from),
                                                              static_cast<size_t>(to - from)));
    }
    return text;
}

std::string KindOf(const html::TSectionBase& block) {
    const std::string tree = block.DumpTree();
    const size_t end = tree.find_first_of(" \n");
    return tree.substr(0, end);
}

void PrintBlock(const html::TSectionBase& block);

void PrintCell(const html::TCell& cell, const std::string& where) {
    if (cell.Sections.empty()) return;
    std::cout << where << "\n";
    for (const auto& block : cell.Sections) PrintBlock(*block);
}

// A table's caption and cells, each with its blocks, in document order.
void PrintTable(const html::ThtmlTable& table) {
    if (table.TopCaption) PrintCell(*table.Caption->Cell, "caption");
    for (const auto& row : table.Rows)
        for (const auto& c : row->Cells)
            PrintCell(*c->Cell, "cell " + std::to_string(c->Row) + " " + std::to_string(c->Col));
    if (!table.TopCaption) PrintCell(*table.Caption->Cell, "caption");
}

void PrintBlock(const html::TSectionBase& block) {
    std::cout << "block " << KindOf(block) << " " << block.YValue << "\n";
    if (const auto* table = dynamic_cast<const html::ThtmlTable*>(&block)) PrintTable(*table);
    const auto* s = dynamic_cast<const html::TSection*>(&block);
    if (!s) return;
    for (const auto& line : s->Lines)
        std::cout << "line " << Printable(*s, line.Start, line.Ln) << "\n";
    // Runs of one link together are one link.
    for (size_t i = 0; i < s->Fonts.size(); ++i) {
        const html::TFontObj& run = *s->Fonts[i];
        if (!run.IsLink() || (i > 0 && s->Fonts[i - 1]->IsLink() &&
                              s->Fonts[i - 1]->UrlTarget.Url == run.UrlTarget.Url))
            continue;
        size_t j = i + 1;
        while (j < s->Fonts.size() && s->Fonts[j]->IsLink() &&
               s->Fonts[j]->UrlTarget.Url == run.UrlTarget.Url)
            ++j;
        const int32_t end = j < s->Fonts.size() ? s->Fonts[j]->Pos : s->Len;
        std::cout << "link " << Printable(*s, run.Pos, end - run.Pos) << " -> " << run.UrlTarget.Url
                  << "\n";
    }
}

int Usage() {
    std::cerr << "usage: html-layout FILE [--width N]\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    int width = kDefaultWidth;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long w = std::strtol(argv[++i], &end, 10);
            if (!end || *end || w < 1 || w > 32000) return Usage();
            width = static_cast<int>(w);
        } else if (!file) {
            file = argv[i];
        } else {
            return Usage();
        }
    }
    if (!file) return Usage();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::cerr << "html-layout: cannot read " << file << "\n";
        return 1;
    }
    const std::string html = text.str();
    html::TSectionList list;
    html::TFakeMeasure measure;
    list.Measure = &measure;
    html::TNameList names;
    html::ThlParser parser;
    parser.ParseHtml(html, list, &names);
    int32_t maxWidth = 0, curs = 0;
    list.DoLogic(measure, 0, width, maxWidth, curs);
    for (const auto& block : list.Sections) PrintBlock(*block);
    return 0;
}
