// How the parsers of untrusted or shipped text grow with their input: the
// news view's link extraction over a page of many scripts, the engine list
// read from a selist.ini of many sections, and a sorted string list taking
// lines in random order. Each runs at a size n and at 8n; the ratio of the
// times is about 8 for linear work (a little more for n log n, 23 for n
// times its square root, 64 for quadratic work). Measure a Release tree
// under Wine, where the program runs:
//
//   cmake -S . -B build/windows-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64.cmake   (one line)
//   cmake --build build/windows-release --target parse_scaling_bench
//   build/windows/wine-run.sh build/windows-release/bench/parse_scaling_bench.exe

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "controls/html/htmlview_win.h"
#include "core/engines.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace {

constexpr int kRuns = 3;

// A page of news: a script, a style sheet, a link and a paragraph per part.
std::string NewsPage(int parts) {
    std::string page = "<html><body>";
    for (int i = 0; i < parts; ++i) {
        page +=
            "<script>var a = '<b>';</script><style>p { margin: 0 }</style>"
            "<a href=\"http://news.example/" +
            std::to_string(i) + "\">News " + std::to_string(i) + "</a><p>Text</p>\r\n";
    }
    return page + "</body></html>";
}

// A folder with one engine file and a selist.ini of `sections` sections
// naming it; removed with the object.
class EngineFolder {
  public:
    explicit EngineFolder(int sections) {
        path_ = runtime::os::WideTempFolder() + u"parse-scaling-bench-" +
                runtime::AnsiToWide(std::to_string(sections)) + u"\\";
        std::filesystem::create_directories(std::filesystem::path(path_));
        Write(u"bench.se", core::PackEngineText("const\r\n  Name = 'Bench';\r\n  Country = "
                                                "'Bench';\r\nbegin\r\nend.\r\n"));
        std::string list;
        for (int i = 0; i < sections; ++i)
            list += "[Engine " + std::to_string(i) + "]\r\nName=bench.se\r\n";
        Write(u"selist.ini", list);
    }
    ~EngineFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(path_), ignored);
    }
    [[nodiscard]] const std::u16string& Path() const { return path_; }

  private:
    void Write(const std::u16string& name, const std::string& bytes) {
        runtime::TFileStream stream(path_ + name, runtime::fmCreate);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    std::u16string path_;
};

}  // namespace

int main() {
    bench::ReportGrowth("news page parsed (parts of 120 bytes)", "parts", 280, kRuns,
                        [](int parts) {
                            auto page = std::make_shared<std::string>(NewsPage(parts));
                            return [page] {
                                html::TSectionList document;
                                html::TNameList names;
                                html::ThlParser parser;
                                parser.ParseHtml(*page, document, &names);
                            };
                        });
    bench::ReportGrowth("selist.ini read into engines", "sections", 2000, kRuns, [](int sections) {
        auto folder = std::make_shared<EngineFolder>(sections);
        return [folder] { (void)core::LoadSearchEngines(folder->Path()); };
    });
    bench::ReportGrowth("sorted string list, random adds", "lines", 20000, kRuns, [](int lines) {
        auto words = std::make_shared<std::vector<std::string>>();
        std::mt19937 random(1);
        for (int i = 0; i < lines; ++i) words->push_back("keyword " + std::to_string(random()));
        return [words] {
            runtime::TStringList list;
            list.SetSorted(true);
            for (const std::string& word : *words) list.Add(word);
        };
    });
    return 0;
}
