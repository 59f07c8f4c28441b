/*
 * Turns one failure's captured data into the report's text. Stack frames are named from module
 * debug data, else from exports, and the thread list is copied and given priorities. Header, call
 * stacks, modules and CPU sections are joined into the context's texts. The threads (ListThreads,
 * ReportThreads) and frames (AppendFrames) must be gathered into the parts before BuildReport
 * runs. BuildReport fills DuplicateKeys, which DuplicateInLog then looks for in the log.
 */
#include "crashreport/pipeline/report_build_win.h"

#include <algorithm>

#include "crashreport/capture/libdata_win.h"
#include "crashreport/capture/memory_win.h"
#include "crashreport/capture/stackwalk_win.h"
#include "crashreport/capture/threadstate_win.h"
#include "crashreport/pipeline/webprogram_win.h"
#include "crashreport/report/logfile.h"
#include "crashreport/report/report_tables_win.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/sysinfo_win.h"
#include "runtime/os/paths.h"

namespace crashreport {

namespace {

// The report's stack dump: 16 slots of 8 bytes, and 256 bytes of code.
constexpr size_t dumpSlots = 16;
constexpr size_t dumpBytes = 256;

// Passed to FindDuplicate together with the four keys that BuildReport gathers.
const std::vector<std::string> duplicateIds = {"2.2", "2.3", "2.4", "2.5"};

// Names the code at `address` from its module's debug data, else from the
// module's exports.
TVvDebugInfo lookupDebugInfo(TVvModulesList& modules, uintptr_t address, bool exact, DWORD threadId,
                             bool running) {
    TVvDebugInfo e;
    e.ThreadId = threadId;
    e.Running = running;
    // Only a first frame flagged exact keeps its address as is; every other frame goes through
    // CallSiteOf.
    e.Address = exact ? address : CallSiteOf(address);
    TVvModuleInfo* module = modules.FindModuleInfoByAddress(e.Address);
    e.ModuleInfo = module;
    // An address outside every known module is returned with only its thread, running flag and
    // address set.
    if (module == nullptr) return e;
    e.Kind = dkModule;
    TSourcePosition position;
    const uintptr_t codeBase = module->Handle + CodeBaseOffset;
    const TDebugInformation* data = ModuleDebugData(*module);
    // Addresses below the code base skip the lookup, so the subtraction never wraps around.
    if (data != nullptr && e.Address >= codeBase &&
        data->Lookup(static_cast<uint32_t>(e.Address - codeBase), position)) {
        e.Kind = dkLine;
        e.UnitName = position.UnitName;
        e.ClassName = position.ClassName;
        e.ProcedureName = position.ProcedureName;
        e.Line = position.Line;
        e.LineOffset = position.LineOffset;
        return e;
    }
    const auto& functions = module->Functions;
    // Functions must be sorted by Address: upper_bound finds the first function starting after the
    // address, so prev(it) is the last one starting at or before it.
    auto it = std::upper_bound(functions.begin(), functions.end(), e.Address,
                               [](uintptr_t a, const TVvFunctionInfo& f) { return a < f.Address; });
    // With a function at 0x1000 of size 0x40, 0x1020 is named from its export, while 0x1050 stays
    // dkModule with no name.
    if (it != functions.begin() && e.Address < std::prev(it)->Address + std::prev(it)->Size) {
        ParseExportName(std::prev(it)->Name, "", e);
    }
    return e;
}

TThreadFacts factsOf(const std::vector<TReportThread>& threads, DWORD id) {
    for (const TReportThread& t : threads) {
        if (t.Id == id) return t.Facts;
    }
    // A thread missing from the list gets default facts.
    return {};
}

TCpuState cpuState(const CONTEXT* c, uintptr_t address) {
    TCpuState cpu;
    // Without a context, or with a context that has no flags, the CPU section gets an empty state.
    if (c == nullptr || c->ContextFlags == 0) return cpu;
    cpu.Registers = std::array<uint64_t, RegisterCount>{
        c->Rax, c->Rdi, c->Rbx, c->Rsi, c->Rcx, c->Rsp, c->Rdx, c->Rip, c->R8,
        c->R12, c->R9,  c->R13, c->R10, c->R14, c->R11, c->R15, c->Rbp, c->EFlags};
    cpu.StackPoint = c->Rsp;
    cpu.DumpAddress = address;
    std::vector<uint64_t> stack(dumpSlots);
    std::vector<uint8_t> dump(dumpBytes);
    // Reads 128 bytes from Rsp and 256 bytes at the failing address; unless both reads succeed,
    // Stack and Dump stay empty.
    if (SafeRead(c->Rsp, stack.data(), stack.size() * sizeof stack[0]) &&
        SafeRead(address, dump.data(), dump.size())) {
        cpu.Stack = std::move(stack);
        cpu.Dump = std::move(dump);
    }
    return cpu;
}

}  // namespace

void AppendFrames(TVvStackList& list, TVvModulesList& modules, const uintptr_t* frames,
                  size_t count, bool firstExact, DWORD threadId, bool running) {
    // Only the frames appended by this call are passed to FilterCallStack, so earlier stacks in
    // the list are left untouched.
    const size_t first = list.size();
    for (size_t i = 0; i < count; ++i) {
        list.push_back(
            lookupDebugInfo(modules, frames[i], i == 0 && firstExact, threadId, running));
    }
    FilterCallStack(list, first);
}

const TVvModuleInfo* ModuleListedWithoutLines(const TVvStackList& stack) {
    for (const TVvDebugInfo& e : stack) {
        // Returns the first matching entry: a frame named only by module, in the program module,
        // whose debug data reported a problem.
        if (e.Kind == dkModule && e.ModuleInfo != nullptr && e.ModuleInfo->Kind == mkProgram &&
            !e.ModuleInfo->DebugDataProblem.empty()) {
            return e.ModuleInfo;
        }
    }
    return nullptr;
}

std::vector<TListedThread> ListThreads() {
    std::vector<TListedThread> threads;
    // The states are copied into plain values so that the report never reads the live thread
    // states afterwards.
    ForEachThreadState([&](TThreadState& s) {
        threads.push_back(
            {s.ThreadId.load(), s.Handle.Get(), s.StackTop, s.ThreadObject, s.ThreadClass,
             s.Priority,
             std::vector<uintptr_t>(s.ResumerTrace, s.ResumerTrace + s.ResumerTraceCount),
             s.ResumerId});
    });
    return threads;
}

const TListedThread* FindListed(const std::vector<TListedThread>& threads, DWORD id) {
    for (const TListedThread& t : threads) {
        if (t.Id == id) return &t;
    }
    return nullptr;
}

std::vector<TReportThread> ReportThreads(const std::vector<TListedThread>& threads) {
    std::vector<TReportThread> result;
    for (const TListedThread& t : threads) {
        int32_t priority = t.Priority;
        // A priority not stored yet is read from the handle; when that read fails, the caption
        // gets no priority.
        if (priority == NoPriority && t.Handle != nullptr) priority = ::GetThreadPriority(t.Handle);
        TReportThread thread{t.Id, {true, "", t.Class}};
        if (priority != static_cast<int32_t>(THREAD_PRIORITY_ERROR_RETURN))
            thread.Facts.Priority = std::to_string(priority);
        result.push_back(thread);
    }
    return result;
}

std::string MessageWithPoint(const TExceptionDescription& d) {
    if (!d.HasMessage) return "Unknown error message.";
    // "Access violation" becomes "Access violation.", while an empty message is returned empty.
    if (d.Message.empty() || d.Message.back() == '.') return d.Message;
    return d.Message + ".";
}

bool DuplicateInLog(const std::u16string& logName, const std::vector<std::string>& keys) {
    try {
        return TLogFile(logName).FindDuplicate(duplicateIds, keys);
    } catch (...) {
        // A log that cannot be read holds no report to repeat; the log step
        // tells what is wrong with it.
        return false;
    }
}

void BuildReport(TProcessContext& context, TReportParts& r, const TFailure& failure,
                 const CONTEXT* registers) {
    TVvModuleOptionsEx& o = CurrentOptions();
    TVvModulesList& modules = Modules();
    const int offset = UtcOffsetMinutes();
    TReportHeader h;
    h.Windowed = IsWindowedProgram();
    h.StartDate = FormatReportDate(context.StartTime, offset);
    TVvModuleInfo* program =
        modules.FindModuleInfo(reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr)));
    if (program != nullptr) {
        // A description of one character or none gives way to the program's file name.
        h.Name = program->Description.size() > 1 ? program->Description
                                                 : runtime::os::ExtractFileName(program->FileName);
        h.Version = program->Version;
        if (program->CompileDate != 0) {
            // The offset is in minutes and CompileDate counts days, so dividing by 1440 converts
            // it; 120 minutes adds about 0.083 day.
            h.CompilationDate = FormatReportDate(program->CompileDate + offset / 1440.0, offset);
        }
    }
    h.Parameters = CommandLineParameters();
    h.ExceptionDate = FormatReportDate(context.ExceptionTime, offset);
    h.Address = r.AddressText;
    h.Module = r.ModuleName;
    h.Type = r.Exception.Valid ? r.Exception.ClassName() : "Unknown exception type.";
    h.Message = MessageWithPoint(r.Exception);
    if (h.Windowed) FillActiveControls(h, context.MainThreadId);
    FillSystemValues(h);
    // Taken after the header is filled, so the keys match the address, module, type and message
    // text the report shows.
    r.DuplicateKeys = {h.Address, h.Module, h.Type, h.Message};
    context.HeaderText = BuildReportItems(o, h);

    std::vector<TCallStackRow> rows;
    for (const TVvDebugInfo& e : r.Stack) {
        const uint8_t moduleKind =
            e.ModuleInfo != nullptr ? e.ModuleInfo->Kind : static_cast<uint8_t>(mkUnknown);
        if (ShownInCallStack(o, e.Kind, moduleKind)) rows.push_back(CallStackRowOf(e));
    }
    std::string stacks = BuildCallStackSection(o, rows, [&](const TCallStackRow& row, bool first) {
        // The first row captions the exception thread; other rows are captioned running or calling
        // by their flag.
        return ThreadCaption(o,
                             first         ? tgException
                             : row.Running ? tgRunning
                                           : tgCalling,
                             row.ThreadId, factsOf(r.Threads, row.ThreadId),
                             row.ThreadId == context.MainThreadId, true);
    });
    stacks += BuildModulesSection(o, ModuleRowsOf(modules));
    context.CpuText = BuildCpuSection(o, cpuState(registers, failure.Address));
    context.ReportText = JoinReport(context.HeaderText, stacks, context.CpuText);
    // The mail gets its own copy of the finished report text.
    r.MailCopy = context.ReportText;
}

}  // namespace crashreport
