/*
 * Turns captured call-stack entries and the module list into the row structs the report text
 * builds its tables from, naming each module by the file-name part of its path.
 */
#include "crashreport/report/report_tables_win.h"

#include "runtime/os/paths.h"

namespace crashreport {

// The module column is left empty when the entry has no module info.
TCallStackRow CallStackRowOf(const TVvDebugInfo& e) {
    return {e.ThreadId,
            e.Running,
            e.Address,
            e.ModuleInfo != nullptr ? runtime::os::ExtractFileName(e.ModuleInfo->FileName)
                                    : std::string(),
            e.UnitName,
            e.ClassName,
            e.ProcedureName,
            e.Line,
            e.LineOffset};
}

std::vector<TModuleRow> ModuleRowsOf(TVvModulesList& modules) {
    std::vector<TModuleRow> rows;
    for (int i = 0; i < modules.Count(); ++i) {
        const TVvModuleInfo& m = modules.Item(i);
        rows.push_back({m.Handle, runtime::os::ExtractFileName(m.FileName), m.Description,
                        m.Version, m.Size, m.FileDate, ModuleFolder(m)});
    }
    return rows;
}

}  // namespace crashreport
