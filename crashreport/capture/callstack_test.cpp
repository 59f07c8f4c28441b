/*
 * Table-driven tests of the call-stack helpers: each case gives an input and the Kinds, names or
 * length expected, checked case by case in a loop. The entry helper defaults to a source-line Kind
 * with no module record. Most cases therefore share one module and differ only by address.
 */
#include "crashreport/capture/callstack.h"

#include <gtest/gtest.h>

namespace crashreport {
namespace {

TVvDebugInfo entry(uintptr_t address, uint8_t kind = dkLine, TVvModuleInfo* module = nullptr) {
    TVvDebugInfo e;
    e.Address = address;
    e.Kind = kind;
    e.ModuleInfo = module;
    return e;
}

// Only the kinds are compared, since FilterCallStack changes nothing but Kind.
std::vector<uint8_t> kinds(const TVvStackList& list) {
    std::vector<uint8_t> result;
    for (const TVvDebugInfo& e : list) result.push_back(e.Kind);
    return result;
}

TEST(CallStack, FilterShowsARecursionOnce) {
    // FilterCallStack only compares ModuleInfo pointers and never reads through them, so any
    // distinct non-null value marks a second module.
    auto* other = reinterpret_cast<TVvModuleInfo*>(0x10);
    struct Case {
        std::vector<TVvDebugInfo> entries;
        std::vector<uint8_t> kinds;
    } cases[] = {
        // Direct recursion: only the outermost stays.
        {{entry(5), entry(5), entry(5), entry(9)}, {0, 0, 4, 4}},
        // Two functions calling each other.
        {{entry(5), entry(6), entry(5), entry(6), entry(9)}, {0, 0, 4, 4, 4}},
        // A repeat in another module does not count; unnamed entries are skipped over.
        {{entry(5), entry(5, dkExport, other), entry(5, dkModule), entry(5)}, {0, 2, 1, 4}},
        {{entry(1), entry(2), entry(3)}, {4, 4, 4}},
    };
    for (Case& c : cases) {
        // In the third case, index 1 belongs to another module that has no later entry, and index
        // 2 is module-only. Index 0 therefore compares past both with index 3, matches its address
        // and is hidden.
        FilterCallStack(c.entries, 0);
        EXPECT_EQ(kinds(c.entries), c.kinds);
    }
    // Entries before the first index are left alone.
    TVvStackList list = {entry(5), entry(5), entry(5)};
    // Only index 1 is visited: it matches index 2 and is hidden, while index 0 keeps its kind.
    FilterCallStack(list, 1);
    EXPECT_EQ(kinds(list), (std::vector<uint8_t>{4, 0, 4}));
}

TEST(CallStack, ExportNamesGiveUnitClassAndProcedure) {
    struct Case {
        std::string name;
        uint8_t kind;
        std::string unit, cls, proc;
    } cases[] = {
        {"@Unit1@TForm1@Button1Click$qqrp14System@TObject", dkDecorated, "Unit1.pas", "TForm1",
         "Button1Click"},
        {"@Unit1@Helper$qqrv", dkDecorated, "Unit1.pas", "", "Helper"},
        {"@Unit1@@Hidden$qqrv", dkDecorated, "Unit1.pas", "", "_Hidden"},
        {"Unit2.TThing.Run", dkDecorated, "Unit2.pas", "TThing", "Run"},
        {"Unit2.Run@8", dkDecorated, "Unit2.pas", "", "Run"},
        {"CreateFileW", dkExport, "", "", "CreateFileW"},
        {"?mangled@@YAXXZ", dkNothing, "", "", ""},
        {"a.b.c.d", dkNothing, "", "", ""},
    };
    for (const Case& c : cases) {
        TVvDebugInfo info;
        // The signature "$qqrp14System@TObject" is cut before the '@'s are read, so its '@' adds
        // no part. "?mangled@@YAXXZ" stays untouched for its leading '?', and "a.b.c.d" for its
        // four parts.
        ParseExportName(c.name, ".pas", info);
        EXPECT_EQ(info.Kind, c.kind) << c.name;
        EXPECT_EQ(info.UnitName, c.unit) << c.name;
        EXPECT_EQ(info.ClassName, c.cls) << c.name;
        EXPECT_EQ(info.ProcedureName, c.proc) << c.name;
    }
}

TEST(CallStack, CallInstructionsBeforeAReturnAddress) {
    struct Case {
        uint8_t bytes[7];
        int length;
    } cases[] = {
        {{0x90, 0x90, 0xE8, 1, 2, 3, 4}, 5},              // call rel32
        {{0x90, 0xFF, 0x15, 1, 2, 3, 4}, 6},              // call [rip+d]
        {{0x48, 0xFF, 0x15, 1, 2, 3, 4}, 7},              // rex.w call [rip+d]
        {{0x90, 0xFF, 0x93, 1, 2, 3, 4}, 6},              // call [rbx+d32]
        {{0xFF, 0x94, 0x24, 1, 2, 3, 4}, 7},              // call [rsp+d32]
        {{0x90, 0x90, 0x90, 0x90, 0x90, 0xFF, 0xD0}, 2},  // call rax
        {{0x90, 0x90, 0x90, 0x90, 0x41, 0xFF, 0xD2}, 3},  // call r10
        {{0x90, 0x90, 0x90, 0x90, 0x90, 0xFF, 0x10}, 2},  // call [rax]
        {{0x90, 0x90, 0x90, 0x90, 0xFF, 0x50, 0x18}, 3},  // call [rax+0x18]
        {{0x90, 0x90, 0x90, 0x48, 0xFF, 0x50, 0x18}, 4},  // rex call [rax+0x18]
        {{0x90, 0x90, 0x90, 0xFF, 0x54, 0x24, 0x08}, 4},  // call [rsp+8]
        {{0x90, 0x90, 0x90, 0x90, 0xFF, 0x14, 0x24}, 3},  // call [rsp]
        {{0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3}, 0},
    };
    // Each array holds the seven bytes before the return address, with shorter calls at the end.
    // The filler bytes match none of the longer forms, and a case with no call gives 0.
    for (const Case& c : cases) EXPECT_EQ(CallInstructionLength(c.bytes), c.length);
}

}  // namespace
}  // namespace crashreport
