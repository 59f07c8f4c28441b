/*
 * Builds, from DWARF debug sections, a map from code addresses to the name of the function inlined
 * there. InfoReader walks each unit of .debug_info once, decoding entries through that unit's
 * abbreviation table, and keeps each subprogram's names and references under its offset and each
 * inlined call with its origin, nesting depth and address ranges. Publish orders the calls by
 * depth, resolves each origin to a linkage or plain name, and paints the call's ranges into
 * InlinedFunctions, so deeper calls paint over the calls they sit in. NameAt then finds the name
 * in force at an address.
 */
#include "dwarf_inlines.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "dwarf_cursor.h"

namespace debugdata {

namespace {

// The tags, attributes and forms of DWARF 4 and 5 this reader meets.
constexpr uint64_t tagSubprogram = 0x2e, tagInlinedSubroutine = 0x1d;
constexpr uint64_t atName = 0x03, atLowPc = 0x11, atHighPc = 0x12, atAbstractOrigin = 0x31,
                   atDeclarationRef = 0x47, atRanges = 0x55, atLinkageName = 0x6e,
                   atMipsLinkageName = 0x2007, atRnglistsBase = 0x74;
enum Form : uint64_t {
    formAddr = 0x01,
    formBlock2 = 0x03,
    formBlock4 = 0x04,
    formData2 = 0x05,
    formData4 = 0x06,
    formData8 = 0x07,
    formString = 0x08,
    formBlock = 0x09,
    formBlock1 = 0x0a,
    formData1 = 0x0b,
    formFlag = 0x0c,
    formSdata = 0x0d,
    formStrp = 0x0e,
    formUdata = 0x0f,
    formRefAddr = 0x10,
    formRef1 = 0x11,
    formRef2 = 0x12,
    formRef4 = 0x13,
    formRef8 = 0x14,
    formRefUdata = 0x15,
    formIndirect = 0x16,
    formSecOffset = 0x17,
    formExprloc = 0x18,
    formFlagPresent = 0x19,
    formStrx = 0x1a,
    formAddrx = 0x1b,
    formRefSup4 = 0x1c,
    formStrpSup = 0x1d,
    formData16 = 0x1e,
    formLineStrp = 0x1f,
    formRefSig8 = 0x20,
    formImplicitConst = 0x21,
    formLoclistx = 0x22,
    formRnglistx = 0x23,
    formRefSup8 = 0x24,
    formStrx1 = 0x25,
    formStrx2 = 0x26,
    formStrx3 = 0x27,
    formStrx4 = 0x28,
    formAddrx1 = 0x29,
    formAddrx2 = 0x2a,
    formAddrx3 = 0x2b,
    formAddrx4 = 0x2c,
};
// Unit types of DWARF 5 whose headers carry more than a compile unit's.
constexpr uint8_t unitType = 0x02, unitSkeleton = 0x04, unitSplitCompile = 0x05,
                  unitSplitType = 0x06;
// Entries of a DWARF 5 range list.
enum RangeEntry : uint8_t {
    rleEnd = 0,
    rleBaseAddressx = 1,
    rleStartxEndx = 2,
    rleStartxLength = 3,
    rleOffsetPair = 4,
    rleBaseAddress = 5,
    rleStartEnd = 6,
    rleStartLength = 7,
};
// How far a name is looked for through origins and declarations.
constexpr int maxNameHops = 8;

// One attribute of an abbreviation; for implicit_const the value lives in the abbreviation itself,
// not in each entry.
struct AttributeSpec {
    uint64_t Name = 0;
    uint64_t Form = 0;
    int64_t ImplicitConst = 0;
};

struct Abbreviation {
    uint64_t Tag = 0;
    bool Children = false;
    std::vector<AttributeSpec> Attributes;
};

using AbbrevTable = std::unordered_map<uint64_t, Abbreviation>;

// Each declaration is a code, a tag, a children byte and name/form pairs ended by 0, 0; a code of
// 0 ends the table.
AbbrevTable readAbbrevs(std::string_view data, uint64_t offset) {
    AbbrevTable table;
    Cursor c(data, offset);
    for (uint64_t code = c.Uleb(); code != 0; code = c.Uleb()) {
        Abbreviation& a = table[code];
        a.Tag = c.Uleb();
        a.Children = c.Fixed<uint8_t>() != 0;
        for (;;) {
            AttributeSpec spec;
            spec.Name = c.Uleb();
            spec.Form = c.Uleb();
            if (spec.Name == 0 && spec.Form == 0) break;
            if (spec.Form == formImplicitConst) spec.ImplicitConst = c.Sleb();
            a.Attributes.push_back(spec);
        }
    }
    return table;
}

// An offset outside the section gives an empty string; a string with no terminator runs to the
// section's end.
std::string_view stringAt(std::string_view section, uint64_t offset) {
    if (offset >= section.size()) return {};
    const size_t end = section.find('\0', offset);
    return section.substr(offset, end == std::string_view::npos ? end : end - offset);
}

// A subprogram's names and where more of them may be found.
struct Subprogram {
    std::string LinkageName;
    std::string Name;
    uint64_t Declaration = 0;  // the declaration a definition out of its class completes
    uint64_t AbstractOrigin = 0;
};

// One inlined call: the function it inlines, how deep it lies among the
// entries, and the code it took.
struct InlinedCall {
    // The .debug_info offset of the subprogram entry the call refers to.
    uint64_t Origin = 0;
    // How many open parent entries surround the call within its unit.
    int Depth = 0;
    std::vector<std::pair<uint64_t, uint64_t>> Ranges;
};

}  // namespace

// Walks every unit of .debug_info once, keeping subprograms' names and the
// inlined calls with their code ranges.
class InfoReader {
  public:
    explicit InfoReader(const DebugSections& s) : s_(s) {}

    void ReadAll() {
        size_t pos = 0;
        while (pos < s_.Info.size()) ReadUnit(pos);
    }

    void Publish(InlinedFunctions& out) {
        std::unordered_map<std::string, int> ids;
        // A stable sort keeps reading order among calls of equal depth, so of two overlapping
        // calls at one depth the one read later paints last and wins.
        std::stable_sort(
            calls_.begin(), calls_.end(),
            [](const InlinedCall& a, const InlinedCall& b) { return a.Depth < b.Depth; });
        for (const InlinedCall& call : calls_) {
            const std::optional<std::string> name = NameOf(call.Origin);
            // A call whose origin yields no name is left out.
            if (!name) continue;
            // Each distinct name gets one index into names_ when it is first met; calls to the
            // same function share it.
            auto [it, added] = ids.emplace(*name, static_cast<int>(out.names_.size()));
            if (added) out.names_.push_back(*name);
            // Empty or reversed ranges are skipped.
            for (const auto& [begin, end] : call.Ranges)
                if (begin < end) out.Paint(begin, end, it->second);
        }
    }

  private:
    struct Unit {
        uint16_t Version = 0;
        uint8_t AddressSize = 8;
        // Becomes 8 in the 64-bit format, and every section offset in the unit widens with it.
        size_t OffsetSize = 4;
        uint64_t Offset = 0;  // of the unit's header
        uint64_t Base = 0;    // its low address, the base of its ranges
        // Where this unit's part of .debug_rnglists starts, taken from its first entry.
        uint64_t RnglistsBase = 0;
    };

    // The attributes of one entry this reader keeps.
    struct Entry {
        std::string_view Name, LinkageName;
        uint64_t LowPc = 0, HighPc = 0, Ranges = 0, Origin = 0, Declaration = 0;
        // HighPcIsOffset: the high pc is a length from the low pc, not an address.
        bool HasLowPc = false, HasHighPc = false, HighPcIsOffset = false, HasRanges = false;
        // Set when Ranges is an index into the unit's offset table rather than a section offset.
        bool RangesIsIndex = false;
        std::optional<uint64_t> RnglistsBase;
    };

    // Moves pos to the next unit before reading this one's entries, so the caller's loop always
    // advances.
    void ReadUnit(size_t& pos) {
        Cursor c(s_.Info, pos);
        Unit unit;
        unit.Offset = pos;
        uint64_t length = c.Fixed<uint32_t>();
        // An initial length of all ones marks the 64-bit format: the real length follows in 8
        // bytes.
        if (length == 0xFFFFFFFF) {
            length = c.Fixed<uint64_t>();
            unit.OffsetSize = 8;
        }
        // The length counts from just after itself, e.g. a 32-bit length of 0x40 at offset 0 ends
        // the unit at 4 + 0x40 = 0x44.
        const size_t end = c.Pos() + length;
        if (end > s_.Info.size()) throw std::runtime_error("a unit runs past .debug_info");
        pos = end;
        unit.Version = c.Fixed<uint16_t>();
        uint64_t abbrevOffset = 0;
        // Version 5 headers put the unit type and address size before the abbreviation offset;
        // earlier ones put the address size after it.
        if (unit.Version >= 5) {
            const uint8_t type = c.Fixed<uint8_t>();
            unit.AddressSize = c.Fixed<uint8_t>();
            abbrevOffset = c.Sized(unit.OffsetSize);
            // Skeleton and split compile units carry an 8-byte id; type units carry an 8-byte
            // signature and a type offset.
            if (type == unitSkeleton || type == unitSplitCompile) c.Skip(8);
            if (type == unitType || type == unitSplitType) c.Skip(8 + unit.OffsetSize);
        } else {
            abbrevOffset = c.Sized(unit.OffsetSize);
            unit.AddressSize = c.Fixed<uint8_t>();
        }
        const AbbrevTable abbrevs = readAbbrevs(s_.Abbrev, abbrevOffset);
        int depth = 0;
        bool first = true;
        // Every attribute of every entry is read even when nothing is kept, since that is the only
        // way to find where the next entry starts.
        while (c.Pos() < end) {
            const uint64_t dieOffset = c.Pos();
            const uint64_t code = c.Uleb();
            // A zero code ends the children of the innermost open entry.
            if (code == 0) {
                --depth;
                continue;
            }
            const auto found = abbrevs.find(code);
            if (found == abbrevs.end()) throw std::runtime_error("an entry names no abbreviation");
            const Abbreviation& a = found->second;
            Entry e;
            for (const AttributeSpec& spec : a.Attributes) ReadAttribute(c, unit, spec, e);
            // The first entry is the unit's own: its low pc and rnglists base serve every range
            // list in the unit.
            if (first) {
                unit.Base = e.HasLowPc ? e.LowPc : 0;
                unit.RnglistsBase = e.RnglistsBase.value_or(0);
                first = false;
            }
            if (a.Tag == tagSubprogram) {
                // Keyed by the entry's offset in .debug_info, the value that origin and
                // declaration references resolve to.
                Subprogram& p = subprograms_[dieOffset];
                p.LinkageName = e.LinkageName;
                p.Name = e.Name;
                p.Declaration = e.Declaration;
                p.AbstractOrigin = e.Origin;
            } else if (a.Tag == tagInlinedSubroutine && e.Origin != 0) {
                // Only inlined calls with an origin are kept; their ranges come from low and high
                // pc, from a range list, or from both.
                InlinedCall call;
                call.Origin = e.Origin;
                call.Depth = depth;
                // e.g. low pc 0x1000 with a length-form high pc of 0x20 gives the range [0x1000,
                // 0x1020).
                if (e.HasLowPc && e.HasHighPc)
                    call.Ranges.emplace_back(e.LowPc,
                                             e.HighPcIsOffset ? e.LowPc + e.HighPc : e.HighPc);
                if (e.HasRanges) ReadRanges(unit, e, call.Ranges);
                calls_.push_back(std::move(call));
            }
            // Depth rises after an entry with children, so they are read one level deeper.
            if (a.Children) ++depth;
        }
    }

    // Long: one case per attribute form, each reading its own size and kind of value.
    void ReadAttribute(Cursor& c, const Unit& unit, const AttributeSpec& spec, Entry& e) {
        uint64_t form = spec.Form;
        while (form == formIndirect) form = c.Uleb();
        uint64_t number = 0;
        std::string_view text;
        bool isText = false;
        switch (form) {
            case formAddr:
                number = c.Sized(unit.AddressSize);
                break;
            case formData1:
            case formRef1:
            case formFlag:
            case formStrx1:
            case formAddrx1:
                number = c.Sized(1);
                break;
            case formData2:
            case formRef2:
            case formStrx2:
            case formAddrx2:
                number = c.Sized(2);
                break;
            // Three-byte forms still come back as a 64-bit number.
            case formStrx3:
            case formAddrx3:
                number = c.Sized(3);
                break;
            case formData4:
            case formRef4:
            case formRefSup4:
            case formStrx4:
            case formAddrx4:
                number = c.Sized(4);
                break;
            case formData8:
            case formRef8:
            case formRefSig8:
            case formRefSup8:
                number = c.Sized(8);
                break;
            case formData16:
                // 16-byte constants are skipped; no kept attribute uses them.
                c.Skip(16);
                break;
            case formSdata:
                // Signed constants keep their two's-complement bits.
                number = static_cast<uint64_t>(c.Sleb());
                break;
            case formUdata:
            case formRefUdata:
            case formStrx:
            case formAddrx:
            case formLoclistx:
            case formRnglistx:
                number = c.Uleb();
                break;
            case formString:
                // An inline string is read in place and skipped together with its terminator.
                text = stringAt(s_.Info, c.Pos());
                c.Skip(text.size() + 1);
                isText = true;
                break;
            case formStrp:
                text = stringAt(s_.Str, c.Sized(unit.OffsetSize));
                isText = true;
                break;
            case formLineStrp:
                text = stringAt(s_.LineStr, c.Sized(unit.OffsetSize));
                isText = true;
                break;
            case formRefAddr:
            case formSecOffset:
            case formStrpSup:
                // Before version 3 these were address-sized; from version 3 on they are
                // offset-sized.
                number = c.Sized(unit.Version >= 3 ? unit.OffsetSize : unit.AddressSize);
                break;
            case formExprloc:
            case formBlock:
                // Blocks and expressions are skipped by their length prefix.
                c.Skip(c.Uleb());
                break;
            case formBlock1:
                c.Skip(c.Sized(1));
                break;
            case formBlock2:
                c.Skip(c.Sized(2));
                break;
            case formBlock4:
                c.Skip(c.Sized(4));
                break;
            case formFlagPresent:
                number = 1;
                break;
            case formImplicitConst:
                number = static_cast<uint64_t>(spec.ImplicitConst);
                break;
            default:
                throw std::runtime_error("an entry has an unknown form");
        }
        // References within the unit count from its header.
        const bool unitReference = form == formRef1 || form == formRef2 || form == formRef4 ||
                                   form == formRef8 || form == formRefUdata;
        // e.g. a ref4 of 0x2a in a unit whose header sits at 0x100 refers to offset 0x12a,
        // matching the subprogram map's keys.
        const uint64_t reference = unitReference ? unit.Offset + number : number;
        switch (spec.Name) {
            case atName:
                if (isText) e.Name = text;
                break;
            case atLinkageName:
            case atMipsLinkageName:
                if (isText) e.LinkageName = text;
                break;
            case atLowPc:
                // Only an address form counts as a low pc; an indexed address is read but not
                // used.
                e.HasLowPc = form == formAddr;
                e.LowPc = number;
                break;
            case atHighPc:
                e.HasHighPc = true;
                e.HighPc = number;
                // Any form but an address is a length from the low pc.
                e.HighPcIsOffset = form != formAddr;
                break;
            case atRanges:
                e.HasRanges = true;
                e.Ranges = number;
                e.RangesIsIndex = form == formRnglistx;
                break;
            case atAbstractOrigin:
                // Only reference forms are followed; any other form leaves Origin at zero.
                if (unitReference || form == formRefAddr) e.Origin = reference;
                break;
            case atDeclarationRef:
                if (unitReference || form == formRefAddr) e.Declaration = reference;
                break;
            case atRnglistsBase:
                e.RnglistsBase = number;
                break;
            default:
                break;
        }
    }

    void ReadRanges(const Unit& unit, const Entry& e,
                    std::vector<std::pair<uint64_t, uint64_t>>& out) const {
        // Before version 5, ranges come from .debug_ranges at a section offset; from version 5 on,
        // from .debug_rnglists by offset or by index.
        if (unit.Version < 5) {
            // Pairs of addresses; a pair that starts with all ones sets the base.
            Cursor c(s_.Ranges, e.Ranges);
            uint64_t base = unit.Base;
            for (;;) {
                const uint64_t begin = c.Sized(unit.AddressSize);
                const uint64_t end = c.Sized(unit.AddressSize);
                // A pair of zeros ends the list.
                if (begin == 0 && end == 0) return;
                if (begin == ~uint64_t{0}) {
                    base = end;
                    continue;
                }
                // e.g. base 0x1000 and the pair 0x10, 0x40 give [0x1010, 0x1040).
                out.emplace_back(base + begin, base + end);
            }
        }
        uint64_t offset = e.Ranges;
        if (e.RangesIsIndex) {
            // The index selects a slot of the offset table at the unit's rnglists base, and the
            // offset read there is relative to that base, e.g. index 2 with 4-byte offsets reads
            // at base + 8.
            Cursor table(s_.RngLists, unit.RnglistsBase + e.Ranges * unit.OffsetSize);
            offset = unit.RnglistsBase + table.Sized(unit.OffsetSize);
        }
        Cursor c(s_.RngLists, offset);
        uint64_t base = unit.Base;
        for (;;) {
            switch (c.Fixed<uint8_t>()) {
                case rleEnd:
                    return;
                case rleBaseAddressx:
                    c.Uleb();  // addresses by index live in .debug_addr: not met here
                    break;
                case rleStartxEndx:
                    // Operands are read so the walk can go on, but no range is recorded.
                    c.Uleb();
                    c.Uleb();
                    break;
                case rleStartxLength:
                    c.Uleb();
                    c.Uleb();
                    break;
                // Both ends are offsets from the current base.
                case rleOffsetPair: {
                    const uint64_t begin = c.Uleb();
                    const uint64_t end = c.Uleb();
                    out.emplace_back(base + begin, base + end);
                    break;
                }
                case rleBaseAddress:
                    // A new base for the offset pairs that follow.
                    base = c.Sized(unit.AddressSize);
                    break;
                case rleStartEnd: {
                    const uint64_t begin = c.Sized(unit.AddressSize);
                    out.emplace_back(begin, c.Sized(unit.AddressSize));
                    break;
                }
                case rleStartLength: {
                    const uint64_t begin = c.Sized(unit.AddressSize);
                    out.emplace_back(begin, begin + c.Uleb());
                    break;
                }
                default:
                    throw std::runtime_error("a range list has an unknown entry");
            }
        }
    }

    // The linked name of the function at `offset`, else its plain name,
    // found through its abstract origin and its declaration.
    std::optional<std::string> NameOf(uint64_t offset) const {
        // Prefers the abstract origin to the declaration and stops after maxNameHops steps, so a
        // cycle of references cannot loop forever; a linkage name met at any step wins over the
        // first plain name.
        std::optional<std::string> plain;
        for (int hop = 0; hop < maxNameHops && offset != 0; ++hop) {
            const auto found = subprograms_.find(offset);
            if (found == subprograms_.end()) break;
            const Subprogram& p = found->second;
            if (!p.LinkageName.empty()) return p.LinkageName;
            if (!plain && !p.Name.empty()) plain = p.Name;
            offset = p.AbstractOrigin != 0 ? p.AbstractOrigin : p.Declaration;
        }
        return plain;
    }

    const DebugSections& s_;
    std::unordered_map<uint64_t, Subprogram> subprograms_;
    std::vector<InlinedCall> calls_;
};

// Everything is read at construction; the reader and its maps are gone once the pieces are
// painted.
InlinedFunctions::InlinedFunctions(const DebugSections& sections) {
    InfoReader reader(sections);
    reader.ReadAll();
    reader.Publish(*this);
}

// pieces_ maps each address where the name changes to the name index from there on, -1 for none.
// Painting [0x20, 0x30) with 5 over {0x10: 3, 0x40: -1} finds resumed 3, erases nothing, and
// leaves {0x10: 3, 0x20: 5, 0x30: 3, 0x40: -1}.
void InlinedFunctions::Paint(uint64_t begin, uint64_t end, int name) {
    // What lay from `end` on stays; everything inside goes.
    auto after = pieces_.upper_bound(end);
    const int resumed = after == pieces_.begin() ? -1 : std::prev(after)->second;
    // A point exactly at end is erased too, but resumed already holds its value, so it comes back
    // unchanged.
    pieces_.erase(pieces_.lower_bound(begin), after);
    pieces_[end] = resumed;
    pieces_[begin] = name;
}

const std::string* InlinedFunctions::NameAt(uint64_t address) const {
    // The last change point at or below the address gives its name; an address before the first
    // point, or in a -1 piece, has none.
    auto it = pieces_.upper_bound(address);
    if (it == pieces_.begin()) return nullptr;
    const int name = std::prev(it)->second;
    return name < 0 ? nullptr : &names_[static_cast<size_t>(name)];
}

}  // namespace debugdata
