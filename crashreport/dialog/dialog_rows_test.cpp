/*
 * Checks the dialog's row builders against expected text by flattening each built row to one line
 * and comparing the whole lists. A change in grouping, column order, picture or caption wording
 * therefore shows up as one readable difference. The call-stack case runs a mixed stack of three
 * threads through CallStackPageRows. The caption case compares the page and report forms of
 * ThreadCaption. The modules case covers pictures by extension, short versions, dates and kilobyte
 * rounding.
 */
#include "crashreport/dialog/dialog_rows.h"

#include <gtest/gtest.h>

#include "crashreport/capture/callstack.h"
#include "runtime/datetime.h"

namespace crashreport {
namespace {

// A row as one line: captions in brackets, cells joined by "|", then the
// picture and the group kind.
std::string describe(const TPageRow& r) {
    // A caption row shows only its text and Param, so its empty cells never appear. A blank
    // separator row prints as six bars followed by -1.
    if (r.IsHeader) return "[" + r.Header + "] " + std::to_string(r.Param);
    std::string text;
    for (const std::string& c : r.Cols) text += c + "|";
    return text + " " + std::to_string(r.ImageIndex);
}

TEST(DialogRows, CallStackRowsAreGroupedByThreadWithCaptions) {
    TVvModuleOptions options("prog.exe", false);
    // Line offsets are switched on so the line column shows the bracketed offset; the last check
    // turns them off again.
    options.SetCallStackFlags(options.CallStackFlags() | csLineOffsets);
    // Module kinds: 1 program, 2 package, 3 library, 0 not determined.
    const std::vector<TCallStackPageEntry> entries = {
        {{10, true, 0x140001234, "prog.exe", "main.cpp", "TForm", "Crash", 42, 3}, dkLine, 1},
        {{10, true, 0x7FF0000010, "kernel32.dll", "", "", "BaseThreadInitThunk", 0, 0},
         dkExport,
         3},
        // Hidden: a decorated export of the program, and a bare module.
        {{10, true, 0x140009000, "prog.exe", "Unit", "C", "M", 0, 0}, dkDecorated, 1},
        {{10, true, 0x7FF0000020, "ntdll.dll", "", "", "", 0, 0}, dkModule, 3},
        // Shown by its address: a frame of the program's that nothing names.
        {{10, true, 0x14000A000, "prog.exe", "", "", "", 0, 0}, dkModule, 1},
        {{10, false, 0x140002000, "prog.exe", "start.cpp", "", "Start", 9, 0}, dkLine, 1},
        {{20, true, 0x50001000, "pack.bpl", "Unit", "C", "M", 0, 0}, dkDecorated, 2},
        {{20, true, 0x60001000, "odd.dll", "", "", "Odd", 0, 0}, dkExport, 7},
        {{20, false, 0x60002000, "any.dll", "", "", "Any", 0, 0}, dkExport, 0},
        {{30, true, 0x60003000, "any.dll", "", "", "Other", 0, 0}, dkExport, 3},
    };
    const auto facts = [](uint32_t id) -> TThreadFacts {
        if (id == 10) return {true, "0", ""};
        if (id == 20) return {true, "2", "TWorker"};
        return {};
    };
    std::vector<std::string> shown;
    // Passing 10 as the main thread marks both of thread 10's captions with [Main].
    for (const TPageRow& r : CallStackPageRows(options, entries, facts, 10))
        shown.push_back(describe(r));
    // Hidden entries leave no row: the program's decorated export and the bare ntdll frame are
    // absent, while the unnamed program frame keeps its address and the program picture. The
    // kind-7 export shows picture 3 and the kind-0 one shows picture 0.
    const std::vector<std::string> expected = {
        "[Exception Thread: ID=10; Priority=0; [Main]] 1",
        "0000000140001234|prog.exe|main.cpp|TForm|Crash|42[3]| 3",
        "0000007FF0000010|kernel32.dll|||BaseThreadInitThunk|| 0",
        "000000014000A000|prog.exe||||| 2",
        "[Calling Thread: ID=10; Priority=0; [Main]] 0",
        "0000000140002000|prog.exe|start.cpp||Start|9[0]| 3",
        "|||||| -1",
        "[Running Thread: ID=20; Priority=2; Class=TWorker] 1",
        "0000000050001000|pack.bpl|Unit|C|M|| 1",
        "0000000060001000|odd.dll|||Odd|| 3",
        "[Calling Thread: ID=20; Priority=2; Class=TWorker] 0",
        "0000000060002000|any.dll|||Any|| 0",
        "|||||| -1",
        "[Running Thread: ID=30; Priority=??] 1",
        "0000000060003000|any.dll|||Other|| 0",
    };
    EXPECT_EQ(shown, expected);

    options.SetCallStackFlags(options.CallStackFlags() & ~csLineOffsets);
    // Row 1 is the first frame after the exception caption; without offsets its line is bare.
    EXPECT_EQ(CallStackPageRows(options, entries, facts, 10)[1].Cols[LineColumn], "42");
}

TEST(DialogRows, TheReportTextsCaptionStartsWithABlankAndAlwaysNamesTheClass) {
    TVvModuleOptions options("prog.exe", false);
    const TThreadFacts plain{true, "1", ""};
    EXPECT_EQ(ThreadCaption(options, tgRunning, 5, plain, false, true),
              " Running Thread: ID=5; Priority=1; Class=");
    EXPECT_EQ(ThreadCaption(options, tgRunning, 5, plain, false, false),
              "Running Thread: ID=5; Priority=1");
    EXPECT_EQ(ThreadCaption(options, tgException, 7, {}, true, true),
              " Exception Thread: ID=7; Priority=??; Class=; [Main]");
}

TEST(DialogRows, ModuleRowsShowShortVersionsKilobytesAndTheirKind) {
    const runtime::TDateTime modified =
        runtime::EncodeDate(2024, 3, 9) + runtime::EncodeTime(14, 5, 6, 0);
    const std::vector<TModuleRow> modules = {
        {0x140000000, "prog.exe", "The program", "2.5.32.93", 1536, modified, "C:\\Prog"},
        {0x7FF000000000, "pack.BPL", "", "10.0", 2560, 0, "C:\\"},
        {0x7FF100000000, "tool.dpl", "", "", 3584, 0, "D:\\Tools"},
        {0x7FF200000000, "sys.dll", "", "1.2.3", 512, 0, "C:\\Windows"},
        {0x7FF300000000, "noext", "", "7", 1535, 0, ""},
    };
    std::vector<std::string> shown;
    for (const TPageRow& r : ModulesPageRows(modules)) shown.push_back(describe(r));
    // Pictures come from extensions in any letter case: .exe gives 2, .BPL and .dpl give 1, and
    // .dll or no extension give 0. Only the dated module fills its modified cell.
    const std::vector<std::string> expected = {
        "0000000140000000|prog.exe|The program|2.5.x|2 Kb|2024-03-09 14:05:06|C:\\Prog| 2",
        "00007FF000000000|pack.BPL||10.0|2 Kb||C:\\| 1",
        "00007FF100000000|tool.dpl|||4 Kb||D:\\Tools| 1",
        "00007FF200000000|sys.dll||1.2.x|0 Kb||C:\\Windows| 0",
        "00007FF300000000|noext||7|1 Kb||| 0",
    };
    EXPECT_EQ(shown, expected);

    // Kilobytes round half to even; the size is the file's low 32 bits.
    const std::pair<int32_t, std::string> sizes[] = {
        {0, "0 Kb"},    {511, "0 Kb"},  {513, "1 Kb"},      {1537, "2 Kb"},
        {2559, "2 Kb"}, {2561, "3 Kb"}, {-1, "4194304 Kb"},
    };
    // 511 and 513 fall on either side of a half, and -1 is read as 4294967295 bytes.
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(ModuleSizeText(bytes), text) << bytes;
    EXPECT_EQ(ModuleVersionText("5.1.2600.0"), "5.1.x");
    EXPECT_EQ(ModuleVersionText("1."), "1.");
    // Here the second dot is the last character, so only x is appended.
    EXPECT_EQ(ModuleVersionText("1.."), "1..x");
}

}  // namespace
}  // namespace crashreport
