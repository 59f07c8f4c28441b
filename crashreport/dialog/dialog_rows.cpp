/*
 * Turns captured call-stack entries and module records into the rows the report dialog's two list
 * pages add, and keeps the small text rules their cells use. CallStackPageRows walks the entries
 * in order, skips those the options hide, and opens a thread group with a caption row from
 * ThreadCaption whenever the thread or its running flag changes. ModulesPageRows maps each module
 * to exactly one row. Each row's picture comes from how its entry was named and its module kind,
 * or from the file's extension, and the width, version and size helpers stand alone.
 */
#include "crashreport/dialog/dialog_rows.h"

#include <algorithm>

#include "crashreport/capture/callstack.h"
#include "runtime/datetime.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr int addressDigits = 16;

// Casts the address to a signed 64-bit value for IntToHex, padded to 16 digits, so 0x140001234
// shows as 0000000140001234 in the address and handle columns.
std::string hex(uintptr_t value) {
    return runtime::IntToHex(static_cast<int64_t>(value), addressDigits);
}

// A line-numbered entry always gets the source picture, whatever its module. Otherwise the module
// kind decides: an undetermined module is drawn as a library, and any kind outside the listed ones
// falls back to the source picture, as kind 7 does in the tests.
int32_t imageOfEntry(const TCallStackPageEntry& e) {
    if (e.Kind == dkLine) return riSource;
    switch (e.ModuleKind) {
        case mkProgram:
            return riProgram;
        case mkPackage:
            return riPackage;
        case mkUnknown:
        case mkLibrary:
            return riLibrary;
        default:
            return riSource;
    }
}

std::string lineText(const TVvModuleOptions& o, const TCallStackRow& r) {
    if (r.Line == 0) return "";
    std::string text = std::to_string(r.Line);
    if (o.CallStackFlags() & csLineOffsets) text += "[" + std::to_string(r.LineOffset) + "]";
    return text;
}

bool shownOnPage(const TVvModuleOptions& o, const TCallStackPageEntry& e) {
    // Names from the program's own decorated exports repeat what its debug
    // data says better.
    return ShownInCallStack(o, e.Kind, e.ModuleKind) &&
           !(e.Kind == dkDecorated && e.ModuleKind == mkProgram);
}

// Only the text after the last dot counts, upper-cased together with its dot, so pack.BPL and
// tool.dpl are both packages. A name without a dot, or with any other extension, is drawn as a
// library.
int32_t imageOfFile(std::string_view name) {
    const size_t dot = name.rfind('.');
    const std::string extension =
        dot == std::string_view::npos ? std::string() : runtime::UpperCase(name.substr(dot));
    if (extension == ".BPL" || extension == ".DPL") return riPackage;
    if (extension == ".EXE") return riProgram;
    return riLibrary;
}

}  // namespace

std::string ThreadCaption(const TVvModuleOptions& o, TThreadGroup group, uint32_t threadId,
                          const TThreadFacts& facts, bool mainThread, bool reportForm) {
    // Indexed by group, so group must be one of the three TThreadGroup values, in their enum
    // order.
    static constexpr int titles[] = {69, 70, 71};
    std::string caption = reportForm ? " " : "";
    caption += o.GetText(titles[group]) + ": " + o.GetText(72) + "=" + std::to_string(threadId) +
               "; " + o.GetText(73) + "=" + (facts.Listed ? facts.Priority : "??");
    if (reportForm || !facts.Class.empty()) caption += "; " + o.GetText(74) + "=" + facts.Class;
    if (mainThread) caption += "; [" + o.GetText(68) + "]";
    return caption;
}

std::vector<TPageRow> CallStackPageRows(const TVvModuleOptions& o,
                                        const std::vector<TCallStackPageEntry>& entries,
                                        const std::function<TThreadFacts(uint32_t threadId)>& facts,
                                        uint32_t mainThreadId) {
    std::vector<TPageRow> rows;
    // Points into entries at the last shown row, so hidden entries never split a group or start
    // one.
    const TCallStackRow* previous = nullptr;
    for (const TCallStackPageEntry& e : entries) {
        if (!shownOnPage(o, e)) continue;
        const TCallStackRow& r = e.Row;
        // A group starts at the first shown row and whenever the thread or its running flag
        // changes. The first group is always the exception thread's, even when its row is not
        // running.
        if (previous == nullptr || r.ThreadId != previous->ThreadId ||
            r.Running != previous->Running) {
            // With thread 10 running, then 10 calling, then 20 running, the rows are the exception
            // caption, the calling caption with no blank before it, and then a blank row and the
            // running caption.
            if (previous != nullptr && r.Running) {
                rows.push_back(
                    {std::vector<std::string>(CallStackColumnCount), "", false, 0, riNone});
            }
            const TThreadGroup group = previous == nullptr ? tgException
                                       : r.Running         ? tgRunning
                                                           : tgCalling;
            // Caption rows carry empty cells sized to the columns, and Param is 1 whenever the
            // group's first row is running, including an exception group.
            rows.push_back({std::vector<std::string>(CallStackColumnCount),
                            ThreadCaption(o, group, r.ThreadId, facts(r.ThreadId),
                                          r.ThreadId == mainThreadId, false),
                            true, r.Running ? 1 : 0, riNone});
        }
        rows.push_back({{hex(r.Address), r.Module, r.Unit, r.Class, r.Procedure, lineText(o, r)},
                        "",
                        false,
                        0,
                        imageOfEntry(e)});
        previous = &r;
    }
    return rows;
}

// Cells follow the order of ModuleColumns, with the modification time before the path; a zero time
// leaves its cell empty.
std::vector<TPageRow> ModulesPageRows(const std::vector<TModuleRow>& modules) {
    std::vector<TPageRow> rows;
    for (const TModuleRow& m : modules) {
        rows.push_back(
            {{hex(m.Handle), m.Name, m.Description, ModuleVersionText(m.Version),
              ModuleSizeText(m.Size),
              m.Modified == 0 ? "" : runtime::FormatDateTime("yyyy-mm-dd hh:nn:ss", m.Modified),
              m.Path},
             "",
             false,
             0,
             imageOfFile(m.Name)});
    }
    return rows;
}

// Takes the widest of three: the default, the header plus 6 pixels on each side, and, for a
// value-fitting column, the widest value plus its insets (22 in the first column, 12 elsewhere).
// For example, default 89, header 50 and widest value 100 in the first column give max(89, 62,
// 122) = 122.
int FittedColumnWidth(const TColumnSpec& spec, bool firstColumn, int headerWidth, int widestValue) {
    const int cellInsets = firstColumn ? FirstCellTextLeft + FirstCellTextRight : 2 * CellTextInset;
    return std::max({spec.DefaultWidth, headerWidth + 2 * HeaderTextMargin,
                     spec.FitsValues ? widestValue + cellInsets : 0});
}

// Keeps everything up to and including the second dot and appends x, so "1.." becomes "1..x",
// while "1." and "10.0" stay whole.
std::string ModuleVersionText(std::string_view version) {
    const size_t first = version.find('.');
    if (first == std::string_view::npos) return std::string(version);
    const size_t second = version.find('.', first + 1);
    if (second == std::string_view::npos) return std::string(version);
    return std::string(version.substr(0, second + 1)) + "x";
}

std::string ModuleSizeText(int32_t bytes) {
    // The size is the file's low 32 bits.
    const int64_t value = static_cast<uint32_t>(bytes);
    // Reading -1 as unsigned gives 4294967295 bytes, which is 4194303 with 1023 left over, rounded
    // up to 4194304 Kb.
    int64_t kilobytes = value / 1024;
    const int64_t rest = value % 1024;
    // Rounds halves to even. 512 bytes is 0 with 512 left over, and 0 is even, so it stays 0 Kb.
    // 1536 is 1 with 512 left over, and 1 is odd, so it becomes 2 Kb. 2560 stays 2 Kb.
    if (rest > 512 || (rest == 512 && kilobytes % 2 == 1)) ++kilobytes;
    return std::to_string(kilobytes) + " Kb";
}

}  // namespace crashreport
