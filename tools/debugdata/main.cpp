// serplow-debugdata: appends the exception reporter's debug data to a
// linked program.
//
//   serplow-debugdata <program.exe> [<debug file>]
//
// Reads the program's DWARF line tables, its function symbols and its
// function table, writes them in the reporter's compact form together with
// the default options, and appends the result to the program file (in
// place of data appended before): the program reads it itself when it
// reports a failure. A program whose DWARF was moved out into a debug file
// (objcopy --only-keep-debug, then --strip-debug) names that file: the DWARF
// and the symbols come from there, the code and the function table from
// the program, which must be the same link.

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "crashreport/options/debugformat.h"
#include "crashreport/options/options_stream.h"
#include "dwarf_inlines.h"
#include "dwarf_lines.h"
#include "pe_image.h"
#include "procedure_name.h"
#include "unit_name.h"

namespace {

using crashreport::TLineRow;
using crashreport::TUnitRows;

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes beside the file and renames it over, so a failure leaves the
// program as it was.
void writeFile(const std::string& name, const std::string& bytes) {
    const std::string scratch = name + ".debugdata";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + scratch);
    }
    const auto permissions = std::filesystem::status(name).permissions();
    std::filesystem::rename(scratch, name);
    std::filesystem::permissions(name, permissions);
}

// "Class.Procedure" (or "Procedure") from a linked symbol name: demangled,
// without a compiler clone's suffix; points inside the parts would read as
// the separator, so they become "_".
std::string procedureName(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && text ? text.get() : symbol;
    // A compiler's copy of a function is named after the function.
    const size_t clone = name.find(status == 0 ? " [clone " : ".");
    if (clone != std::string::npos && clone > 0) name.resize(clone);
    const debugdata::TQualifiedName parts = debugdata::SplitDemangledName(name);
    std::string qualifier = parts.Qualifier, procedure = parts.Procedure;
    std::replace(qualifier.begin(), qualifier.end(), '.', '_');
    if (qualifier.empty()) {
        std::replace(procedure.begin(), procedure.end(), '.', '_');
        return procedure;
    }
    return qualifier + "." + procedure;
}

// The function holding an address: from the function table when it covers
// it, else the nearest symbol before it. `program` has the function table,
// `symbols` the symbols (the program itself, or its debug file).
class Functions {
  public:
    Functions(const debugdata::PeImage& program, const debugdata::PeImage& symbols)
        : program_(program), symbols_(symbols) {}

    // The symbol index of the function holding rva, or -1.
    [[nodiscard]] long IndexAt(uint32_t rva) const {
        const auto& ranges = program_.Ranges();
        auto r = std::upper_bound(ranges.begin(), ranges.end(), rva,
                                  [](uint32_t v, const auto& x) { return v < x.Begin; });
        uint32_t start = 0;
        if (r != ranges.begin() && rva < std::prev(r)->End) start = std::prev(r)->Begin;
        const auto& symbols = symbols_.Functions();
        const uint32_t key = start != 0 ? start : rva;
        auto s = std::upper_bound(symbols.begin(), symbols.end(), key,
                                  [](uint32_t v, const auto& x) { return v < x.Rva; });
        if (s == symbols.begin()) return -1;
        return static_cast<long>(std::prev(s) - symbols.begin());
    }
    [[nodiscard]] std::string NameOf(long index) const {
        return procedureName(symbols_.Functions()[static_cast<size_t>(index)].Name);
    }

  private:
    const debugdata::PeImage& program_;
    const debugdata::PeImage& symbols_;
};

// `debug` holds the DWARF and the symbols of `image`: the program itself, or
// its debug file.
std::vector<TUnitRows> buildUnits(const debugdata::PeImage& image,
                                  const debugdata::PeImage& debug) {
    const auto line = debug.SectionData(".debug_line");
    if (!line) throw std::runtime_error("no .debug_line section");
    const debugdata::LineTables tables(*line, debug.SectionData(".debug_line_str").value_or(""),
                                       debug.SectionData(".debug_str").value_or(""));
    const debugdata::Section* text = image.SectionNamed(".text");
    if (text == nullptr) throw std::runtime_error("the program has no .text section");
    const uint64_t codeStart = image.ImageBase() + text->VirtualAddress;
    const uint64_t codeEnd = codeStart + text->VirtualSize;
    const uint64_t offsetBase = image.ImageBase() + crashreport::CodeBaseOffset;
    const Functions functions(image, debug);
    // Code inlined by the optimiser is named after the function it came
    // from, as addr2line names it, not after the symbol around it.
    const auto section = [&debug](const char* name) {
        return debug.SectionData(name).value_or(std::string_view());
    };
    const debugdata::InlinedFunctions inlined(
        {section(".debug_info"), section(".debug_abbrev"), section(".debug_str"),
         section(".debug_line_str"), section(".debug_ranges"), section(".debug_rnglists")});

    std::vector<TUnitRows> units;
    // The file of the last unit: units are told apart by their whole path,
    // named by the file's name alone.
    const std::string* unitFile = nullptr;
    for (const debugdata::LineSequence& s : tables.Sequences()) {
        // Code the linker dropped keeps its sequences at address 0.
        if (s.Rows.empty() || s.Rows.front().Address < codeStart || s.End > codeEnd) continue;
        long function = -2;
        const std::string* inlinedName = nullptr;
        for (size_t i = 0; i < s.Rows.size(); ++i) {
            const debugdata::LineRow& row = s.Rows[i];
            const uint64_t next = i + 1 < s.Rows.size() ? s.Rows[i + 1].Address : s.End;
            // A row of no length: the next one at the same address counts.
            if (next == row.Address) continue;
            static const std::string unknown = "?";
            const std::string& file = row.File < s.Files->size() ? (*s.Files)[row.File] : unknown;
            const auto offset = static_cast<uint32_t>(row.Address - offsetBase);
            const long at =
                functions.IndexAt(static_cast<uint32_t>(row.Address - image.ImageBase()));
            const std::string* inlinedAt = inlined.NameAt(row.Address);
            const bool newFunction = at != function || inlinedAt != inlinedName;
            function = at;
            inlinedName = inlinedAt;
            TUnitRows* unit = units.empty() ? nullptr : &units.back();
            const bool continues = unit != nullptr && *unitFile == file && unit->CodeEnd == offset;
            if (!continues) {
                units.push_back(TUnitRows{debugdata::UnitNameOf(file), {}, 0});
                unit = &units.back();
                unitFile = &file;
            }
            // The same line again just goes on.
            if (continues && !newFunction && unit->Rows.back().Line == row.Line) {
                unit->CodeEnd = static_cast<uint32_t>(next - offsetBase);
                continue;
            }
            TLineRow r;
            r.Line = row.Line;
            r.Offset = offset;
            if ((newFunction || !continues) && inlinedAt != nullptr)
                r.Procedure = procedureName(*inlinedAt);
            else if ((newFunction || !continues) && at >= 0)
                r.Procedure = functions.NameOf(at);
            unit->Rows.push_back(std::move(r));
            unit->CodeEnd = static_cast<uint32_t>(next - offsetBase);
        }
    }
    return units;
}

// Days since 30 December 1899, in UTC, as the data's build date.
double buildDate() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return 25569.0 + std::chrono::duration<double>(now).count() / 86400.0;
}

// A debug file made from another link would name the program's code
// wrongly: its image base and the program's sections, at their addresses
// and sizes, must be the program's (the program adds its debug link).
void checkSameLink(const debugdata::PeImage& program, const debugdata::PeImage& debug) {
    bool same = program.ImageBase() == debug.ImageBase();
    for (const debugdata::Section& s : program.Sections()) {
        if (s.Name == ".gnu_debuglink") continue;
        const debugdata::Section* d = debug.SectionNamed(s.Name);
        same = same && d != nullptr && d->VirtualAddress == s.VirtualAddress &&
               d->VirtualSize == s.VirtualSize;
    }
    if (!same) throw std::runtime_error("the debug file was not made from this program");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: serplow-debugdata <program.exe> [<debug file>]\n";
        return 2;
    }
    try {
        const std::string name = argv[1];
        std::string bytes = readFile(name);
        if (const auto old = crashreport::FindAppendedData(bytes)) {
            bytes.resize(bytes.size() - old->size() - 8);
        }
        const debugdata::PeImage image(bytes);
        std::optional<debugdata::PeImage> debugFile;
        if (argc == 3) {
            debugFile.emplace(readFile(argv[2]));
            checkSameLink(image, *debugFile);
        }
        const std::vector<TUnitRows> units = buildUnits(image, debugFile ? *debugFile : image);
        const crashreport::TCipherKey key = crashreport::CipherKeyOf("");
        const std::string debug = crashreport::BuildDebugInformation(units, key);
        const std::string options = crashreport::SaveOptions(crashreport::TVvOptionsValues());
        const std::string data =
            crashreport::BuildLibraryData(buildDate(), {}, options, debug, key);
        writeFile(name, bytes + crashreport::AppendedForm(data));
    } catch (const std::exception& e) {
        std::cerr << "serplow-debugdata: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
