// project-tool: looks into project files from outside the program.
//
//   project-tool dump FILE       prints the whole project as JSON (UTF-8)
//   project-tool convert IN OUT  reads any format, writes the newest
//   project-tool session [--yes] [--fail-read NAME] [--fail-create NAME]
//                        [--hold NAME] [--fail-lookup NAME]
//                        [--read-only-as-windows] [--cut-in-load NAME]
//                        DIR [URL...]
//                                one start and close of the program on the
//                                data folder DIR: its "project.spj" loads
//                                as at start (the backup, the damaged
//                                file's copy and the kept backup as the
//                                program makes them; without a project
//                                file, the backup kept), a site is added
//                                for each URL, and the project is saved as
//                                the program saves it at close: where the
//                                program would ask first, the tool answers
//                                No, or Yes with --yes. With --fail-read,
//                                reads of the data folder's file NAME fail
//                                as a failing disk fails them; with
//                                --fail-create, creating it fails as on a
//                                full disk; with --hold, another program
//                                holds it open, so that it cannot be
//                                renamed, replaced or deleted; with
//                                --fail-lookup, the system cannot tell
//                                whether anything is there (each of these
//                                may come more than once). With
//                                --read-only-as-windows, read-only files
//                                (natively: files no one may write) cannot
//                                be written, flushed, replaced or deleted,
//                                as on Windows whoever runs the program.
//                                With --cut-in-load, the project file's
//                                load is cut short from outside: once it
//                                has read the file's header, the file NAME
//                                is cut to that header as another program
//                                could cut it (on Windows the load holds
//                                its file against writers, and the cut is
//                                refused and said).
//
// Exit status 0 on success, 1 when the file does not load whole (the reason
// on standard error: also for a file cut short, of which the program would
// load the complete sites, and for one that could not be read) or the save
// failed, 2 for a wrong command line. Where a session kept the backup, or
// why it could not, is told on standard error too.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arguments.h"
#include "core/options.h"
#include "core/project_file.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace {

void AppendString(std::string& out, std::string_view utf8) {
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void Field(std::string& out, const char* name, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

std::string Json(const core::TSiteList& sites) {
    std::string out = "{\"sites\":[";
    for (int i = 0; i < sites.Count(); ++i) {
        const core::TSite& site = *sites.Items(i);
        if (i > 0) out += ',';
        Field(out += '{', "url", true);
        AppendString(out, runtime::AnsiToUtf8(site.URL));
        Field(out, "notes");
        AppendString(out, runtime::WideToUtf8(site.Notes));
        Field(out, "keywords");
        out += '[';
        for (int j = 0; j < site.Keywords.Count(); ++j) {
            const core::TKeyword& keyword = *site.Keywords.Items(j);
            if (j > 0) out += ',';
            Field(out += '{', "name", true);
            AppendString(out, runtime::WideToUtf8(keyword.Name));
            Field(out, "position");
            out += std::to_string(keyword.Position);
            Field(out, "lastPosition");
            out += std::to_string(keyword.LastPosition);
            Field(out, "best");
            out += std::to_string(keyword.Best);
            Field(out, "active");
            out += keyword.Active ? "true" : "false";
            Field(out, "date");
            AppendNumber(out, keyword.Date);
            Field(out, "links");
            out += '[';
            for (int k = 0; k < keyword.Links.Count(); ++k) {
                const core::TLink& link = *keyword.Links.Links(k);
                if (k > 0) out += ',';
                Field(out += '{', "name", true);
                AppendString(out, runtime::AnsiToUtf8(link.Name()));
                Field(out, "title");
                AppendString(out, runtime::WideToUtf8(link.Title()));
                Field(out, "position");
                out += std::to_string(link.Position);
                Field(out, "page");
                out += std::to_string(link.Page);
                Field(out, "cost");
                AppendNumber(out, link.Cost);
                out += '}';
            }
            out += "]}";
        }
        out += "]}";
    }
    out += "]}\n";
    return out;
}

void Say(const std::string& text) {
    std::fprintf(stderr, "%s\n", runtime::AnsiToUtf8(text).c_str());
}

// Whether the load was whole; the reason on standard error when not.
bool Whole(bool loaded, const core::TProjectLoadReport& report) {
    if (!loaded) return false;
    // The program loads what is complete of a file cut short; for a tool
    // that looks into files, such a file does not load.
    if (report.ChecksumFailed) {
        Say(report.Problem);
        return false;
    }
    if (report.Incomplete) {
        std::fprintf(stderr, "The project file is cut short after %d complete sites: %s\n",
                     report.CompleteSites, runtime::AnsiToUtf8(report.Problem).c_str());
        return false;
    }
    return true;
}

// What a start did with the backup beyond making it.
void SayBackup(const core::TProjectLoadReport& report) {
    if (!report.KeptBackup.empty())
        Say("The backup is kept as " + runtime::WideToAnsi(report.KeptBackup));
    if (!report.DamagedBackup.empty())
        Say("The backup does not load whole (" + report.BackupDamage + "); it is kept as " +
            runtime::WideToAnsi(report.DamagedBackup));
    if (!report.BackupNotKept.empty()) Say("The backup could not be kept: " + report.BackupNotKept);
    if (!report.EarlierKeptBackup.empty())
        Say("The last backup kept is " + runtime::WideToAnsi(report.EarlierKeptBackup));
}

void StartLoading() {
    core::Sites = std::make_unique<core::TSiteList>();
    // The program's notices go where every other reason goes.
    core::Callbacks.ShowMessage = [](const std::string& text, const std::string&, core::MessageKind,
                                     core::MessageOwner) { Say(text); };
    core::Callbacks.BackupFailed = [](const std::string& reason) {
        Say("The backup could not be made: " + reason);
    };
}

bool Load(const std::u16string& file) {
    StartLoading();
    core::TProjectLoadReport report;
    const bool loaded = core::LoadProject(file, core::ProjectBackup::None, &report);
    return Whole(loaded, report);
}

// The callbacks of a load that cuts the data folder's file `name` (a full
// name) to the project file's header once the load has read it.
void CutInLoad(const std::u16string& name) {
    core::Callbacks.StageText = [name, cut = false](const std::string&) mutable {
        if (cut) return;
        cut = true;
        try {
            runtime::TFileStream file(name, runtime::fmOpenWrite | runtime::fmShareDenyNone);
            file.SetSize(int64_t(core::ProjectMagicSize) + 4);
        } catch (const std::exception& e) {
            Say(std::string("The file could not be cut: ") + e.what());
        }
    };
}

// The program's start and close on the data folder `folder`, with `urls`
// added as sites between them; whether the project loaded whole. `yes`
// answers the close's question, where it asks one. A `cutInLoad` name
// given is cut as the project file loads.
bool Session(const std::u16string& folder, const std::vector<std::u16string>& urls, bool yes,
             const std::u16string& cutInLoad) {
    core::Options =
        std::make_unique<core::TOptions>(runtime::os::IncludeTrailingPathDelimiter(folder));
    const std::u16string project = core::Options->DataDir + u"project.spj";
    core::RemoveInterruptedSaves(project);
    StartLoading();
    bool whole = true;
    core::TProjectLoadReport report;
    // As the window's start decides: only a file the system says is not
    // there is missing.
    if (runtime::os::PathKind(project) != runtime::os::TPathKind::None) {
        bool loaded = false;
        if (!cutInLoad.empty()) CutInLoad(core::Options->DataDir + cutInLoad);
        try {
            loaded = core::LoadProject(project, core::ProjectBackup::Make, &report);
        } catch (const std::exception& e) {
            Say(e.what());
        }
        core::Callbacks.StageText = nullptr;
        whole = !report.Unread && Whole(loaded, report);
        if (core::ProjectRisks().FileNotKept)
            Say("No copy of the project file could be kept aside: it is not saved over.");
    } else {
        core::KeepBackupOfMissingProject(report);
    }
    SayBackup(report);
    for (const std::u16string& url : urls)
        core::Sites->Add(std::make_unique<core::TSite>(runtime::WideToAnsi(url)));
    // As the window's close decides.
    const bool asks = !core::ProjectSavesUnasked() && core::Sites->Count() > 0;
    if (core::ProjectSavesUnasked() || (asks && yes))
        core::SaveProject(project, core::ProjectBackup::Make);
    return whole;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: project-tool dump FILE\n       project-tool convert IN OUT\n"
                 "       project-tool session [--yes] [--fail-read NAME] [--fail-create NAME]\n"
                 "                            [--hold NAME] [--fail-lookup NAME]\n"
                 "                            [--read-only-as-windows] [--cut-in-load NAME]\n"
                 "                            DIR [URL...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    BinaryStandardOutput();
    std::vector<std::u16string> args = Arguments(argc, argv);
    if (args.size() < 2) return Usage();
    const std::u16string& command = args[1];
    int status = 0;
    try {
        if (command == u"dump" && args.size() == 3) {
            if (!Load(args[2])) {
                status = 1;
            } else {
                std::string json = Json(*core::Sites);
                std::fwrite(json.data(), 1, json.size(), stdout);
            }
        } else if (command == u"convert" && args.size() == 4) {
            if (!Load(args[2]))
                status = 1;
            else
                core::SaveProject(args[3]);
        } else if (command == u"session" && args.size() >= 3) {
            // The options, then the folder and the sites. The options that
            // name files fill the faults' lists, by the folder's full names.
            using TNames = std::vector<std::u16string> runtime::os::TFileFaults::*;
            static constexpr struct {
                std::u16string_view option;
                TNames names;
            } kNamedFaults[] = {
                {u"--fail-read", &runtime::os::TFileFaults::FailReads},
                {u"--fail-create", &runtime::os::TFileFaults::FailCreates},
                {u"--hold", &runtime::os::TFileFaults::Held},
                {u"--fail-lookup", &runtime::os::TFileFaults::FailLookups},
            };
            runtime::os::TFileFaults faults;
            std::vector<std::pair<TNames, std::u16string>> named;
            size_t at = 2;
            bool yes = false;
            std::u16string cutInLoad;
            while (at < args.size()) {
                if (args[at] == u"--yes" || args[at] == u"--read-only-as-windows") {
                    (args[at] == u"--yes" ? yes : faults.ReadOnlyAsWindows) = true;
                    ++at;
                    continue;
                }
                if (args[at] == u"--cut-in-load" && at + 1 < args.size()) {
                    cutInLoad = args[at + 1];
                    at += 2;
                    continue;
                }
                const auto fault =
                    std::find_if(std::begin(kNamedFaults), std::end(kNamedFaults),
                                 [&](const auto& f) { return f.option == args[at]; });
                if (fault == std::end(kNamedFaults) || at + 1 >= args.size()) break;
                named.emplace_back(fault->names, args[at + 1]);
                at += 2;
            }
            if (at >= args.size() || args[at].starts_with(u"--")) return Usage();
            const std::u16string folder = runtime::os::IncludeTrailingPathDelimiter(args[at]);
            for (const auto& [names, name] : named) (faults.*names).push_back(folder + name);
            runtime::os::SetFileFaults(std::move(faults));
            if (!Session(args[at], {args.begin() + long(at) + 1, args.end()}, yes, cutInLoad))
                status = 1;
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", runtime::AnsiToUtf8(e.what()).c_str());
        status = 1;
    }
    core::WaitForReleasedProjects();
    core::Sites.reset();
    core::Options.reset();
    return status;
}
