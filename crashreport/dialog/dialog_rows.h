#pragma once

// The rows of the report dialog's two list pages: the call-stack table,
// grouped by thread with a caption row per group, and the modules table.
// Each row is what the page's list is given to add; the captions are also
// the report text's thread rows.

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/options/options.h"
#include "crashreport/report/report_text.h"

namespace crashreport {

// The pictures of the rows, by their place in the list's image list.
enum TRowImage : int32_t {
    riNone = -1,
    riLibrary = 0,  // "VV_DLL"
    riPackage = 1,  // "VV_BPL"
    riProgram = 2,  // "VV_VCL"
    riSource = 3,   // "VV_PAS"
};

enum TColumnAlign : uint8_t { caLeft, caRight, caCenter };

// A column of a list page: its header text, the key of its width under
// [Coordinates] of the dialog's profile, the width without one, and
// whether its values have a short form of their own (an address or handle
// of 16 digits, a version, a size, a date, a line): such a column is made
// as wide as its widest value.
struct TColumnSpec {
    int Text;
    const char* Key;
    int DefaultWidth;
    TColumnAlign Align;
    bool FitsValues = false;
};

inline constexpr TColumnSpec CallStackColumns[] = {
    {62, "Col0", 89, caLeft, true}, {63, "Col1", 92, caLeft},  {64, "Col2", 126, caLeft},
    {65, "Col3", 126, caLeft},      {66, "Col4", 200, caLeft}, {67, "Col5", 61, caRight, true},
};
// Modified and Path keep each other's keys, as profiles already hold them.
inline constexpr TColumnSpec ModuleColumns[] = {
    {84, "ColMod0", 80, caLeft, true},  {85, "ColMod1", 96, caLeft},
    {86, "ColMod2", 175, caLeft},       {87, "ColMod3", 50, caRight, true},
    {88, "ColMod4", 54, caRight, true}, {89, "ColMod6", 80, caLeft, true},
    {90, "ColMod5", 712, caLeft},
};
inline constexpr size_t CallStackColumnCount = std::size(CallStackColumns);
inline constexpr size_t ModuleColumnCount = std::size(ModuleColumns);
static_assert(CallStackColumnCount == 6 && ModuleColumnCount == 7);
// The call-stack column holding the line (and the source request's fields).
inline constexpr size_t AddressColumn = 0, UnitColumn = 2, ClassColumn = 3, ProcedureColumn = 4,
                        LineColumn = 5;

// Where a cell's text stands in its column: after the row's picture in the
// first column (and 2 pixels from its end), 6 pixels in from both sides in
// the others. The header's text stands 6 pixels in from both sides of its
// section.
inline constexpr int FirstCellTextLeft = 20, FirstCellTextRight = 2, CellTextInset = 6,
                     HeaderTextMargin = 6;

// A column's width when the profile keeps none: its default, widened so
// its header text (`headerWidth` pixels) and, when it fits its values, the
// widest of them (`widestValue` pixels, an indented row's blanks included)
// show whole.
int FittedColumnWidth(const TColumnSpec& spec, bool firstColumn, int headerWidth, int widestValue);

// One row as the list adds it.
struct TPageRow {
    std::vector<std::string> Cols;
    std::string Header;
    bool IsHeader = false;
    // For a thread's caption row: 1 for a running thread's stack, 0 for
    // the stack of the thread that started it.
    int32_t Param = 0;
    int32_t ImageIndex = riNone;
};

// What a thread's caption says about it.
struct TThreadFacts {
    // A thread of the reporter's list; any other shows "??" for its
    // priority and no class.
    bool Listed = false;
    std::string Priority;
    // The class of its thread object; empty for a plain thread.
    std::string Class;
};

enum TThreadGroup { tgException, tgRunning, tgCalling };

// "Exception Thread: ID=12; Priority=0; Class=TWorker; [Main]". The report
// text's form starts with a blank and always has the class part.
std::string ThreadCaption(const TVvModuleOptions& options, TThreadGroup group, uint32_t threadId,
                          const TThreadFacts& facts, bool mainThread, bool reportForm);

// A call-stack entry as the page needs it: the row, how it was named and
// the kind of its module.
struct TCallStackPageEntry {
    TCallStackRow Row;
    uint8_t Kind = 0;
    uint8_t ModuleKind = 0;
};

// The call-stack page: the entries the options show, a caption row before
// each thread's stack and an empty row before each running thread's but
// the first.
std::vector<TPageRow> CallStackPageRows(const TVvModuleOptions& options,
                                        const std::vector<TCallStackPageEntry>& entries,
                                        const std::function<TThreadFacts(uint32_t threadId)>& facts,
                                        uint32_t mainThreadId);

// The modules page, one row per module.
std::vector<TPageRow> ModulesPageRows(const std::vector<TModuleRow>& modules);

// "5.1.2600.0" as "5.1.x"; a version with fewer than two dots whole.
std::string ModuleVersionText(std::string_view version);
// Kilobytes, halves rounded to even: "2 Kb".
std::string ModuleSizeText(int32_t bytes);

}  // namespace crashreport
