/*
 * Splits a .debug_line section into its line tables and reads each one in turn: the header, then
 * the folder and file lists, then the line program, which becomes sequences of rows. Version 5
 * lists describe their own layout as (content, form) pairs, while older lists are plain strings.
 * Each table's file names are resolved to full paths once and kept in a heap vector owned by
 * LineTables. Every sequence points at its table's vector, and the vector does not move when
 * fileTables_ grows.
 */
#include "dwarf_lines.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "dwarf_cursor.h"

namespace debugdata {

namespace {

// DWARF forms and content types used by line-table headers.
constexpr uint64_t formBlock = 0x09, formData1 = 0x0b, formData2 = 0x05, formData4 = 0x06,
                   formData8 = 0x07, formData16 = 0x1e, formString = 0x08, formStrp = 0x0e,
                   formLineStrp = 0x1f, formUdata = 0x0f;
constexpr uint64_t contentPath = 1, contentDirectory = 2;

// Returns the text from offset up to the next NUL, or up to the section's end if there is none. An
// offset outside the section gives an empty string.
std::string stringAt(std::string_view section, uint64_t offset) {
    if (offset >= section.size()) return {};
    return std::string(section.substr(offset, section.find('\0', offset) - offset));
}

// Counts a path as absolute if it starts at a root ('/' or '\\') or has a drive letter such as
// "C:".
bool absolute(const std::string& path) {
    return !path.empty() &&
           (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + "/" + name;
}

// What a line table's header says, up to its folders and files.
struct Header {
    uint16_t Version = 0;
    size_t OffsetSize = 4;
    size_t AddressSize = 8;
    size_t End = 0;      // one past the table
    size_t Program = 0;  // where its line program starts
    uint8_t MinInstruction = 1;
    int8_t LineBase = 0;
    uint8_t LineRange = 1;
    uint8_t OpcodeBase = 1;
    std::vector<uint8_t> OpcodeLengths;
};

// The length field is 4 bytes unless it holds 0xFFFFFFFF, which marks the 64-bit format; then an
// 8-byte length follows, and every offset in the table becomes 8 bytes wide. End and Program are
// measured from the cursor just after each length field.
Header readHeader(Cursor& c, size_t sectionSize) {
    Header h;
    uint64_t length = c.Fixed<uint32_t>();
    if (length == 0xFFFFFFFF) {
        length = c.Fixed<uint64_t>();
        h.OffsetSize = 8;
    }
    h.End = c.Pos() + length;
    if (h.End > sectionSize) throw std::runtime_error("line table runs past its section");
    h.Version = c.Fixed<uint16_t>();
    if (h.Version >= 5) {
        h.AddressSize = c.Fixed<uint8_t>();
        c.Fixed<uint8_t>();  // segment selector size
    }
    // The header length lets runProgram jump straight to the program, past any header fields not
    // read here.
    const uint64_t headerLength = c.Sized(h.OffsetSize);
    h.Program = c.Pos() + headerLength;
    h.MinInstruction = c.Fixed<uint8_t>();
    if (h.Version >= 4) c.Fixed<uint8_t>();  // maximum operations per instruction
    c.Fixed<uint8_t>();                      // default is_stmt
    h.LineBase = c.Fixed<int8_t>();
    h.LineRange = c.Fixed<uint8_t>();
    h.OpcodeBase = c.Fixed<uint8_t>();
    // Holds the operand counts of standard opcodes 1 to OpcodeBase-1. For example, an OpcodeBase
    // of 13 gives 12 entries, and an OpcodeBase of 0 gives none.
    h.OpcodeLengths.resize(h.OpcodeBase > 0 ? h.OpcodeBase - 1 : 0);
    for (uint8_t& l : h.OpcodeLengths) l = c.Fixed<uint8_t>();
    return h;
}

// The folders and files a table names: (name, folder index) for files.
struct Entries {
    std::vector<std::string> Dirs;
    std::vector<std::pair<std::string, uint64_t>> Files;
};

// One value of a version 5 entry: a text or a number, by its form.
void readForm(Cursor& c, uint64_t form, size_t offsetSize, std::string_view lineStr,
              std::string_view str, std::string& text, uint64_t& number) {
    switch (form) {
        case formString:
            text = c.CString();
            break;
        case formLineStrp:
            text = stringAt(lineStr, c.Sized(offsetSize));
            break;
        case formStrp:
            text = stringAt(str, c.Sized(offsetSize));
            break;
        case formUdata:
            number = c.Uleb();
            break;
        case formData1:
            number = c.Sized(1);
            break;
        case formData2:
            number = c.Sized(2);
            break;
        case formData4:
            number = c.Sized(4);
            break;
        case formData8:
            number = c.Sized(8);
            break;
        case formData16:
            c.Skip(16);
            break;
        case formBlock:
            c.Skip(c.Uleb());
            break;
        default:
            throw std::runtime_error("unknown form in a line table header");
    }
}

// Version 5: entries described by (content, form) pairs, folders first.
Entries readEntriesV5(Cursor& c, size_t offsetSize, std::string_view lineStr,
                      std::string_view str) {
    Entries entries;
    // Every entry reads one value for each format pair, in order, so that the cursor stays
    // aligned. Only the path and the folder index are kept; other contents are read and dropped.
    const auto readList = [&](auto add) {
        const uint8_t formatCount = c.Fixed<uint8_t>();
        std::vector<std::pair<uint64_t, uint64_t>> format(formatCount);
        for (auto& f : format) f = {c.Uleb(), c.Uleb()};
        const uint64_t count = c.Uleb();
        for (uint64_t i = 0; i < count; ++i) {
            std::string path;
            uint64_t dir = 0;
            for (const auto& [content, form] : format) {
                std::string text;
                uint64_t number = 0;
                readForm(c, form, offsetSize, lineStr, str, text, number);
                if (content == contentPath) path = text;
                if (content == contentDirectory) dir = number;
            }
            add(std::move(path), dir);
        }
    };
    readList([&](std::string path, uint64_t) { entries.Dirs.push_back(std::move(path)); });
    readList(
        [&](std::string path, uint64_t dir) { entries.Files.emplace_back(std::move(path), dir); });
    return entries;
}

// Versions 2 to 4: lists of strings, each ended by an empty one.
Entries readEntriesV2(Cursor& c) {
    Entries entries;
    // Each list ends at its first empty string.
    for (std::string d = c.CString(); !d.empty(); d = c.CString()) entries.Dirs.push_back(d);
    for (std::string f = c.CString(); !f.empty(); f = c.CString()) {
        const uint64_t dir = c.Uleb();
        c.Uleb();  // modification time
        c.Uleb();  // length
        entries.Files.emplace_back(f, dir);
    }
    return entries;
}

// Names as addr2line writes them: a relative name below its folder, a
// relative folder below the compilation folder.
std::vector<std::string> fileNames(const Entries& entries, uint16_t version) {
    const std::vector<std::string>& dirs = entries.Dirs;
    // In version 5, folder 0 is the compilation folder and indices start at 0. Before version 5,
    // index 0 means no folder and index n means dirs[n-1], so compilation stays empty.
    const std::string compilation = version >= 5 && !dirs.empty() ? dirs[0] : std::string();
    std::vector<std::string> names;
    for (const auto& [name, dirIndex] : entries.Files) {
        if (absolute(name)) {
            names.push_back(name);
            continue;
        }
        std::string dir;
        if (version >= 5) {
            if (dirIndex < dirs.size()) dir = dirs[dirIndex];
        } else if (dirIndex > 0 && dirIndex <= dirs.size()) {
            dir = dirs[dirIndex - 1];
        }
        // For example, in version 5 with dirs {"/src", "lib"}, file "a.c" in folder 1 becomes
        // "/src/lib/a.c". Folder 0 itself is not joined with itself.
        if (!absolute(dir) && !compilation.empty() && dir != compilation)
            dir = joined(compilation, dir);
        names.push_back(joined(dir, name));
    }
    return names;
}

// The line program: its rows, one sequence per end-of-sequence, each
// naming its files by `files`.
void runProgram(Cursor& c, const Header& h, const std::vector<std::string>* files,
                std::vector<LineSequence>& sequences) {
    c.Seek(h.Program);
    // The file register starts at 1; version 5 numbers files from 0.
    constexpr uint32_t firstFile = 1;
    LineSequence sequence;
    uint64_t address = 0;
    uint32_t file = firstFile;
    int64_t line = 1;
    const auto row = [&] {
        // Row files are stored 0-based for every version, because older tables number their first
        // file 1.
        sequence.Rows.push_back(
            {address, h.Version >= 5 ? file : file - 1, static_cast<int32_t>(line)});
    };
    while (c.Pos() < h.End) {
        const uint8_t op = c.Fixed<uint8_t>();
        // Each special opcode advances both address and line, then emits a row. For example, with
        // OpcodeBase 13, LineRange 14 and LineBase -5, opcode 75 gives adjusted 62: the address
        // moves 4*MinInstruction and the line moves -5+6 = +1.
        if (op >= h.OpcodeBase) {
            const uint8_t adjusted = op - h.OpcodeBase;
            address += static_cast<uint64_t>(adjusted / h.LineRange) * h.MinInstruction;
            line += h.LineBase + adjusted % h.LineRange;
            row();
            continue;
        }
        switch (op) {
            // An extended opcode gives its length first, so seeking to next skips any sub-op not
            // handled. End of sequence stores the sequence and resets every register; rows left
            // without a closing end of sequence are never stored.
            case 0: {
                const uint64_t size = c.Uleb();
                const size_t next = c.Pos() + size;
                // A length of 0 has no sub-op byte.
                const uint8_t sub = size > 0 ? c.Fixed<uint8_t>() : 0;
                if (sub == 1) {  // end of sequence
                    sequence.End = address;
                    sequence.Files = files;
                    sequences.push_back(std::move(sequence));
                    sequence = LineSequence();
                    address = 0;
                    file = firstFile;
                    line = 1;
                } else if (sub == 2) {
                    address = c.Sized(h.AddressSize);
                }
                c.Seek(next);
                break;
            }
            case 1:
                row();
                break;
            case 2:
                // Advance pc, scaled by MinInstruction.
                address += c.Uleb() * h.MinInstruction;
                break;
            case 3:
                line += c.Sleb();
                break;
            case 4:
                // Set file, kept raw here and rebased when the row is made.
                file = static_cast<uint32_t>(c.Uleb());
                break;
            case 5:
                // The column is read and ignored, like the operands of opcodes 6, 7, 10, 11 and
                // 12.
                c.Uleb();
                break;
            case 6:
            case 7:
            case 10:
            case 11:
                break;
            case 8:
                // Advances the address as far as special opcode 255 would, without adding a row or
                // changing the line.
                address +=
                    static_cast<uint64_t>((255 - h.OpcodeBase) / h.LineRange) * h.MinInstruction;
                break;
            case 9:
                // Fixed advance pc uses an unscaled 16-bit operand.
                address += c.Fixed<uint16_t>();
                break;
            case 12:
                c.Uleb();
                break;
            default:
                // Any other standard opcode is skipped by its operand count from the header, each
                // operand read as a ULEB.
                for (uint8_t k = 0; k < h.OpcodeLengths[op - 1]; ++k) c.Uleb();
        }
    }
}

}  // namespace

LineTables::LineTables(std::string_view debugLine, std::string_view lineStr, std::string_view str)
    : lineStr_(lineStr), str_(str) {
    // Tables lie back to back; each ReadTable call moves pos to the end of its table.
    size_t pos = 0;
    while (pos < debugLine.size()) ReadTable(debugLine, pos);
}

void LineTables::ReadTable(std::string_view data, size_t& pos) {
    Cursor c(data, pos);
    const Header h = readHeader(c, data.size());
    // pos is taken from the header's length, not from where parsing stops, so the next table
    // starts at the right offset.
    pos = h.End;
    const Entries entries =
        h.Version >= 5 ? readEntriesV5(c, h.OffsetSize, lineStr_, str_) : readEntriesV2(c);
    auto names = std::make_unique<std::vector<std::string>>(fileNames(entries, h.Version));
    // The raw pointer stays valid after the move, since only the unique_ptr moves and the vector
    // it owns stays where it is.
    const std::vector<std::string>* table = names.get();
    fileTables_.push_back(std::move(names));
    runProgram(c, h, table, sequences_);
}

}  // namespace debugdata
