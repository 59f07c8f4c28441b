/*
 * Gives the ini-file classes typed reads and writes built on ReadString and WriteString, and an
 * ini file held in memory that is loaded whole at construction and written back only by
 * UpdateFile. TCustomIniFile turns integers, booleans, floats, dates and times into text and back,
 * and returns the caller's default when the text is empty or does not parse. TMemIniFile keeps its
 * sections in file order as owned Section objects, each a TStringList of name=value lines. Its
 * index_ map leads from a section name to the first section of that name. SetStrings parses lines
 * into this shape, GetStrings prints it back, and UpdateFile rewrites the file from what is held.
 */
#include "runtime/inifile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace runtime {

// ---- TCustomIniFile -----------------------------------------------------------

int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                    int32_t def) const {
    std::string text = ReadString(section, ident, "");
    // "0x1F" is hexadecimal, as "$1F" is.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // "0x1F" becomes "$1F", which reads as 31; "0x" alone is too short and is passed on
        // unchanged.
        text = "$" + text.substr(2);
    }
    return StrToIntDef(text, def);
}

std::string IniQuoted(std::string_view value) {
    // The blanks a read trims: tab, line ends, VT, FF, space and ^Z.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; };
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    // An empty value, or one with no blank at either end and no surrounding quotes, is written as
    // it is. " a" becomes "\" a\"", and a value already in matching quotes such as 'x' gets an
    // outer pair of double quotes.
    if (value.empty() || !(blank(value.front()) || blank(value.back()) || quoted))
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
    // The default is passed on as 1 or 0, and any non-zero integer reads as true, so "2" and "0x1"
    // both give true.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident,
                                 double def) const {
    const std::string text = ReadString(section, ident, "");
    double value = 0;
    // value is used only when the conversion succeeds. An empty text gives def without trying to
    // convert.
    return !text.empty() && TryStrToFloat(text, value) ? value : def;
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(std::string_view section, std::string_view ident,
                                   TDateTime def) const {
    const std::string text = ReadString(section, ident, "");
    TDateTime value = 0;
    return !text.empty() && TryStrToDate(text, value) ? value : def;
}

void TCustomIniFile::WriteDate(std::string_view section, std::string_view ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(std::string_view section, std::string_view ident,
                                       TDateTime def) const {
    const std::string text = ReadString(section, ident, "");
    TDateTime value = 0;
    return !text.empty() && TryStrToDateTime(text, value) ? value : def;
}

void TCustomIniFile::WriteDateTime(std::string_view section, std::string_view ident,
                                   TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadTime(std::string_view section, std::string_view ident,
                                   TDateTime def) const {
    const std::string text = ReadString(section, ident, "");
    if (text.empty()) return def;
    // Unlike the other reads, this one parses with StrToTime, which raises, and turns its
    // EConvertError into def.
    try {
        return StrToTime(text);
    } catch (const EConvertError&) {
        return def;
    }
}

void TCustomIniFile::WriteTime(std::string_view section, std::string_view ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

void TCustomIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
    TStringList keys;
    ReadSection(section, keys);
    // Each value is looked up again by its key, so a key that appears twice yields two entries,
    // both with the value ReadString gives for that key.
    strings.WithUpdate([&] {
        strings.Clear();
        for (int i = 0; i < keys.Count(); ++i) {
            const std::string key = keys.Strings(i);
            strings.Add(key + "=" + ReadString(section, key, ""));
        }
    });
}

bool TCustomIniFile::SectionExists(std::string_view section) const {
    TStringList keys;
    ReadSection(section, keys);
    // A section that has a header but no keys counts as absent here, the same as a missing one.
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

// ---- TMemIniFile --------------------------------------------------------------

struct TMemIniFile::Section {
    std::string name;
    TStringList lines;
};

// Each constructor keeps the name in both forms and loads at once, so a file that cannot be read
// makes construction fail.
TMemIniFile::TMemIniFile(const std::string& fileName)
    : TCustomIniFile(fileName), wideFileName_(AnsiToWide(fileName)) {
    Load();
}

TMemIniFile::TMemIniFile(const std::u16string& fileName)
    : TCustomIniFile(WideToAnsi(fileName)), wideFileName_(fileName) {
    Load();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Load() {
    // A missing file is an empty one; any other failure to read it is
    // raised, so that UpdateFile never overwrites a file it could not read.
    std::error_code error;
    if (wideFileName_.empty() ||
        !std::filesystem::exists(std::filesystem::path(wideFileName_), error)) {
        Clear();
        return;
    }
    TStringList list;
    list.LoadFromFile(wideFileName_);
    SetStrings(list);
}

// Orders names with AnsiCompareText, the same comparison EraseSection uses, so index_ treats names
// that compare equal as one key.
bool TMemIniFile::NameLess::operator()(std::string_view a, std::string_view b) const {
    return AnsiCompareText(a, b) < 0;
}

const TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) const {
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : found->second;
}

TMemIniFile::Section& TMemIniFile::AddSection(std::string name) {
    // Sections live on the heap behind unique_ptr, so the pointers in index_ stay valid while
    // sections_ grows or loses other entries.
    sections_.push_back(std::make_unique<Section>());
    Section& section = *sections_.back();
    section.name = std::move(name);
    // A later section of a name already there stays behind the first.
    index_.emplace(section.name, &section);
    return section;
}

TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident,
                                    std::string_view def) const {
    if (const Section* found = FindSection(section)) {
        // IndexOfName finds the first line of that name, so with duplicate keys the first one
        // wins, and only the first section of the name is searched.
        const int index = found->lines.IndexOfName(ident);
        if (index >= 0) return found->lines.ValueFromIndex(index);
    }
    return std::string(def);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view ident,
                              std::string_view value) {
    Section* found = FindSection(section);
    // A missing section is appended at the end. An existing key is rewritten where it stands, and
    // a new key goes to the end of its section.
    if (found == nullptr) found = &AddSection(std::string(section));
    std::string line(ident);
    line += '=';
    line += value;
    const int index = found->lines.IndexOfName(ident);
    if (index >= 0) {
        found->lines.SetStrings(index, line);
    } else {
        found->lines.Add(line);
    }
}

void TMemIniFile::ReadSection(std::string_view section, TStrings& strings) const {
    strings.WithUpdate([&] {
        strings.Clear();
        if (const Section* found = FindSection(section)) {
            for (int i = 0; i < found->lines.Count(); ++i) strings.Add(found->lines.Names(i));
        }
    });
}

void TMemIniFile::ReadSections(TStrings& strings) const {
    strings.WithUpdate([&] {
        strings.Clear();
        for (const auto& section : sections_) strings.Add(section->name);
    });
}

void TMemIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
    strings.WithUpdate([&] {
        strings.Clear();
        // Copies the stored lines whole, so duplicate keys and lines without '=' come out as they
        // were loaded.
        if (const Section* found = FindSection(section)) strings.Assign(found->lines);
    });
}

void TMemIniFile::EraseSection(std::string_view section) {
    const auto entry = index_.find(section);
    if (entry == index_.end()) return;
    // Only the section that index_ names, the first of that name, is removed. The search for a
    // later section of the same name runs before the erase, which would invalidate the iterators.
    const auto first = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const auto& s) { return s.get() == entry->second; });
    const auto next = std::find_if(first + 1, sections_.end(), [&](const auto& s) {
        return AnsiCompareText(s->name, section) == 0;
    });
    // A later section of the name is the one the name finds now.
    if (next != sections_.end()) {
        entry->second = next->get();
    } else {
        index_.erase(entry);
    }
    sections_.erase(first);
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    if (Section* found = FindSection(section)) {
        const int index = found->lines.IndexOfName(ident);
        if (index >= 0) found->lines.Delete(index);
    }
}

// Writes the whole file from memory. Comments and lines before the first header were dropped on
// load and do not appear, and each section is followed by a blank line.
void TMemIniFile::UpdateFile() {
    TStringList list;
    GetStrings(list);
    list.SaveToFile(wideFileName_);
}

void TMemIniFile::Clear() {
    index_.clear();
    sections_.clear();
}

void TMemIniFile::GetStrings(TStrings& list) const {
    list.WithUpdate([&] {
        for (const auto& section : sections_) {
            list.Add("[" + section->name + "]");
            for (int i = 0; i < section->lines.Count(); ++i) list.Add(section->lines.Strings(i));
            list.Add("");
        }
    });
}

// Rebuilds everything from scratch. Each line is trimmed, and empty lines, lines starting with ';'
// and key lines before the first header are skipped.
void TMemIniFile::SetStrings(const TStrings& list) {
    Clear();
    Section* current = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        std::string line = Trim(list.Strings(i));
        if (line.empty() || line[0] == ';') continue;
        // A header needs both brackets, so it is at least two characters long and the substring
        // always has room. "[ Main ]" names the section "Main", and "[]" names one with an empty
        // name.
        if (line[0] == '[' && line.back() == ']') {
            current = &AddSection(Trim(std::string_view(line).substr(1, line.size() - 2)));
        } else if (current != nullptr) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                // Blanks around the first '=' are removed, so "  a = b " is stored as "a=b". A
                // line with no '=' is kept as the trimmed text.
                line = Trim(std::string_view(line).substr(0, equals)) + "=" +
                       Trim(std::string_view(line).substr(equals + 1));
            }
            current->lines.Add(line);
        }
    }
}

}  // namespace runtime
