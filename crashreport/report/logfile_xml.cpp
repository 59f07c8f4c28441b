// The log's XML form: each entry read back into its parts by the fixed
// features of the report's layout (section titles with dash lines, tables
// framed by dash lines, the CPU section's columns) and written as one Log
// element. A part that is missing or damaged gives an empty element or
// empty attributes; nothing is read beyond a line's end.

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "crashreport/options/texthelpers.h"
#include "crashreport/report/logfile.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/xmlitem.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

using Lines = std::vector<std::string_view>;
constexpr size_t none = std::string_view::npos;

// Lines [Begin, End) of an entry.
struct Span {
    size_t Begin = 0, End = 0;
    [[nodiscard]] bool Found() const { return End > Begin; }
};

// Where an entry's parts lie.
struct EntryLayout {
    Lines lines;
    Span Header, CallStack, Modules, Cpu;
};

// The CPU section: its title and dash line, the register lines, a blank
// line, the stack and dump titles with their dash line, then the dump.
constexpr size_t cpuFirstRegisterLine = 2;
constexpr size_t cpuFirstDumpLine = cpuFirstRegisterLine + CpuRegisterLines + 3;
constexpr size_t leftRegisterValue = CpuRegisterName;
constexpr size_t rightRegisterValue =
    CpuRegisterName + CpuValueDigits + CpuColumnGap + CpuRegisterName;
constexpr size_t stackValue = CpuValueDigits + 2;
constexpr size_t dumpAddress = CpuStackWidth + CpuColumnGap;
constexpr size_t dumpBytes = dumpAddress + CpuValueDigits + 2;
constexpr size_t dumpBytesWidth = 3 * CpuDumpBytes - 1;
constexpr size_t dumpChars = dumpBytes + 3 * CpuDumpBytes + 1;
static_assert(dumpChars + CpuDumpBytes == CpuStackWidth + CpuColumnGap + CpuDumpWidth);

// Entries written before this version have another layout.
constexpr std::array<int, 3> currentLayoutVersion = {5, 0, 0};

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == none;
}

bool isDashLine(std::string_view line) {
    return !line.empty() && line.find_first_not_of('-') == none;
}

bool startsWithBar(std::string_view line) {
    return !line.empty() && line.front() == '|';
}

std::string_view trimmedRight(std::string_view line) {
    const size_t end = line.find_last_not_of(" \t");
    return end == none ? std::string_view() : line.substr(0, end + 1);
}

// A section title: "Exception:" at the start of its line.
bool isTitle(std::string_view line) {
    if (line.empty() || line.front() == ' ' || line.front() == '|' || line.front() == '-') {
        return false;
    }
    const std::string_view text = trimmedRight(line);
    return !text.empty() && text.back() == ':';
}

// `length` characters from `start`, or as many as the line has.
std::string cut(std::string_view line, size_t start, size_t length) {
    return start >= line.size() ? std::string() : std::string(line.substr(start, length));
}

std::string join(const Lines& lines, Span span) {
    std::string text;
    for (size_t i = span.Begin; i < span.End; ++i) {
        if (i > span.Begin) text += CrLf;
        text += lines[i];
    }
    return text;
}

// The table's closing dash line: the first dash line after `from` that a
// blank line (or the entry's end) follows.
size_t tableEnd(const Lines& lines, size_t from) {
    for (size_t i = from + 1; i < lines.size(); ++i) {
        if (isDashLine(lines[i]) && (i + 1 == lines.size() || lines[i + 1].empty())) return i;
    }
    return none;
}

size_t nextNonBlank(const Lines& lines, size_t from) {
    while (from < lines.size() && isBlank(lines[from])) ++from;
    return from;
}

EntryLayout layoutOf(std::string_view entry) {
    EntryLayout l;
    l.lines = SplitCrLf(entry);
    const Lines& lines = l.lines;
    // The call-stack table: the first dash line with a row right under it,
    // below the section's title.
    size_t dash = none;
    for (size_t i = 1; i + 1 < lines.size() && dash == none; ++i) {
        if (isDashLine(lines[i]) && startsWithBar(lines[i + 1])) dash = i;
    }
    if (dash == none) return l;
    l.Header = {0, dash - 1};
    while (l.Header.Found() && isBlank(lines[l.Header.End - 1])) --l.Header.End;
    const size_t callStackEnd = tableEnd(lines, dash);
    if (callStackEnd == none) return l;
    l.CallStack = {dash, callStackEnd + 1};

    // The modules section: a title and its dash line, then its table or a
    // blank line.
    const size_t title = nextNonBlank(lines, callStackEnd + 1);
    if (title + 1 >= lines.size()) return l;
    size_t sectionEnd = title + 1;
    if (isDashLine(lines[title + 1]) && title + 2 < lines.size() &&
        startsWithBar(lines[title + 2])) {
        const size_t end = tableEnd(lines, title + 1);
        if (end == none) return l;
        l.Modules = {title + 1, end + 1};
        sectionEnd = end;
    }

    // The CPU section runs to the entry's end.
    Span cpu{nextNonBlank(lines, sectionEnd + 1), lines.size()};
    while (cpu.Found() && isBlank(lines[cpu.End - 1])) --cpu.End;
    if (cpu.Found() && join(lines, cpu).find(RegisterNames[rgRax]) != std::string::npos) {
        l.Cpu = cpu;
    }
    return l;
}

// One section of an entry, its lines joined.
std::string blockOf(std::string_view entry, Span EntryLayout::*section) {
    const EntryLayout l = layoutOf(entry);
    return join(l.lines, l.*section);
}

// A table row's cells, trimmed. A row as wide as the table's header row,
// with a bar wherever the header has one, is cut at those bars, so a cell
// may itself hold a bar ("operator|"); another row is split at every bar,
// an empty piece before the first or after the last not counted.
std::vector<std::string> splitRow(std::string_view row, std::string_view header) {
    std::vector<size_t> bars;
    for (size_t i = 0; i < header.size(); ++i) {
        if (header[i] == '|') bars.push_back(i);
    }
    const bool aligned =
        row.size() == header.size() && bars.size() >= 2 && bars.front() == 0 &&
        std::all_of(bars.begin(), bars.end(), [&](size_t at) { return row[at] == '|'; });
    std::vector<std::string_view> pieces;
    if (aligned) {
        for (size_t k = 0; k + 1 < bars.size(); ++k) {
            pieces.push_back(row.substr(bars[k] + 1, bars[k + 1] - bars[k] - 1));
        }
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= row.size(); ++i) {
            if (i == row.size() || row[i] == '|') {
                pieces.push_back(row.substr(start, i - start));
                start = i + 1;
            }
        }
        if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
        if (!pieces.empty() && pieces.front().empty()) pieces.erase(pieces.begin());
    }
    std::vector<std::string> cells;
    for (std::string_view piece : pieces) cells.push_back(runtime::Trim(piece));
    return cells;
}

std::string cell(const std::vector<std::string>& cells, size_t index) {
    return index < cells.size() ? cells[index] : std::string();
}

// The rows of a table block: between the header row's closing dash line and
// the block's own closing dash line.
Span tableRows(Span block) {
    return block.End - block.Begin < 4 ? Span{} : Span{block.Begin + 3, block.End - 1};
}

// ---- general --------------------------------------------------------------

// "  1.3 Version Number: 1.0.0.0": two blanks, then an id of two numbers.
bool isItemLine(std::string_view line) {
    if (line.size() < 3 || line.substr(0, 2) != "  " || !std::isdigit(uint8_t(line[2]))) {
        return false;
    }
    const std::string text = runtime::Trim(line);
    const std::string_view id = std::string_view(text).substr(0, text.find(' '));
    const size_t point = id.find('.');
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
    };
    return point != none && digits(id.substr(0, point)) && digits(id.substr(point + 1)) &&
           (text.find(": ") != none || text.back() == ':');
}

// A multi-line value is stored with ": " as ":_" and empty lines as ".".
std::string storedValue(const std::vector<std::string>& lines) {
    if (lines.size() == 1) return lines.front();
    std::vector<std::string> value;
    for (const std::string& line : lines) {
        value.push_back(line == "." ? std::string() : ReplaceAll(line, ":_", ": "));
    }
    return JoinCrLf(value);
}

class GeneralReader {
  public:
    explicit GeneralReader(TXMLItem& general) : general_(general) {}

    void Line(std::string_view line) {
        if (isBlank(line)) {
            CloseGroup();
        } else if (isTitle(line)) {
            CloseGroup();
            titled_ = true;
            const std::string_view title = trimmedRight(line);
            label_ = runtime::Trim(title.substr(0, title.size() - 1));
            afterTitle_ = true;
            return;
        } else if (afterTitle_ && isDashLine(line)) {
            // The title's underline.
        } else if (isItemLine(line)) {
            StartItem(runtime::Trim(line));
        } else if (itemOpen_ && complete_) {
            value_.push_back(runtime::Trim(line));
        }
        afterTitle_ = false;
    }

    void CloseGroup() {
        FinishItem();
        if (titled_ && group_ == nullptr) OpenGroup(nullptr);
        group_ = nullptr;
        titled_ = false;
    }

  private:
    void StartItem(const std::string& text) {
        FinishItem();
        itemOpen_ = true;
        id_ = text.substr(0, text.find(' '));
        const size_t separator = text.find(": ");
        complete_ = separator != none;
        const size_t labelEnd = complete_ ? separator : text.size() - 1;
        const size_t blank = text.find(' ');
        itemLabel_ = blank == none || blank >= labelEnd
                         ? ""
                         : runtime::Trim(text.substr(blank + 1, labelEnd - blank - 1));
        value_.clear();
        if (complete_)
            value_.push_back(runtime::Trim(std::string_view(text).substr(separator + 2)));
    }

    void FinishItem() {
        if (!itemOpen_) return;
        itemOpen_ = false;
        if (group_ == nullptr) OpenGroup(&id_);
        TXMLItem& line = group_->AddChild("Line");
        line.AddAttribute("ID", id_);
        line.AddAttribute("Label", itemLabel_);
        if (complete_) line.AddAttribute("Value", storedValue(value_));
    }

    // A group takes its ID from its first item ("1" of "1.3").
    void OpenGroup(const std::string* firstId) {
        group_ = &general_.AddChild("Group");
        if (firstId != nullptr) group_->AddAttribute("ID", firstId->substr(0, firstId->find('.')));
        if (titled_) group_->AddAttribute("Label", label_);
    }

    TXMLItem& general_;
    TXMLItem* group_ = nullptr;
    bool titled_ = false;
    bool afterTitle_ = false;
    std::string label_;
    bool itemOpen_ = false;
    bool complete_ = false;
    std::string id_, itemLabel_;
    std::vector<std::string> value_;
};

void readGeneral(TXMLItem& general, const EntryLayout& l) {
    // The library's name and a blank line come first.
    constexpr size_t firstSectionLine = 2;
    GeneralReader reader(general);
    for (size_t i = l.Header.Begin + firstSectionLine; i < l.Header.End; ++i) {
        reader.Line(l.lines[i]);
    }
    reader.CloseGroup();
}

// ---- call stack -----------------------------------------------------------

// " Exception Thread: ID=7; Priority=0; Class=TWorker; [Main]".
void addThreadAttributes(TXMLItem& thread, const std::string& caption) {
    std::vector<std::string> parts{caption};
    if (const size_t colon = caption.find(':'); colon != none) {
        for (std::string& part :
             SplitBySet(";", caption.substr(std::min(colon + 2, caption.size())))) {
            parts.push_back(std::move(part));
        }
    }
    const auto valueOf = [&](size_t k) {
        const size_t equals = parts[k].find('=');
        return equals == none ? std::string() : parts[k].substr(equals + 1);
    };
    static constexpr const char* names[] = {"ID", "Priority", "Class"};
    for (size_t k = 1; k <= std::size(names) && k < parts.size(); ++k) {
        thread.AddAttribute(names[k - 1], valueOf(k));
    }
    thread.AddAttribute("MainThread", parts.size() >= 5 ? "True" : "False");
}

void addCallLine(TXMLItem& thread, const std::vector<std::string>& cells) {
    TXMLItem& line = thread.AddChild("Line");
    static constexpr const char* names[] = {"Address", "Module", "Unit", "Class", "Procedure"};
    for (size_t k = 0; k < std::size(names); ++k) line.AddAttribute(names[k], cell(cells, k));
    // "120[3]": the line and the offset from its start.
    const std::string place = cell(cells, std::size(names));
    const size_t bracket = place.find('[');
    line.AddAttribute("Number", place.substr(0, bracket));
    line.AddAttribute("Offset", bracket == none || place.size() < bracket + 2
                                    ? std::string()
                                    : place.substr(bracket + 1, place.size() - bracket - 2));
}

void readCallStack(TXMLItem& callStack, const EntryLayout& l, bool older) {
    if (!l.CallStack.Found()) return;
    TXMLItem* thread = nullptr;  // the exception or running thread
    TXMLItem* current = nullptr;
    // Older entries have no thread rows: their calls are the exception
    // thread's.
    if (older) thread = current = &callStack.AddChild("ExceptionThread");
    const std::string_view header = l.lines[l.CallStack.Begin + 1];
    bool seenCaption = false;
    bool nextRunning = false;
    const Span rows = tableRows(l.CallStack);
    for (size_t i = rows.Begin; i < rows.End; ++i) {
        const std::string_view row = l.lines[i];
        if (row.starts_with("|-")) continue;
        const std::vector<std::string> cells = splitRow(row, header);
        constexpr size_t callCells = 6;
        if (cells.size() >= callCells) {
            if (current != nullptr) addCallLine(*current, cells);
            nextRunning = false;
        } else if (cells.empty() || cells.front().empty()) {
            // The empty row before the next running thread.
            nextRunning = true;
        } else {
            if (!seenCaption) {
                thread = current = &callStack.AddChild("ExceptionThread");
            } else if (nextRunning || thread == nullptr) {
                thread = current = &callStack.AddChild("RunningThread");
            } else {
                current = &thread->AddChild("CallingThread");
            }
            seenCaption = true;
            nextRunning = false;
            addThreadAttributes(*current, cells.front());
        }
    }
}

// ---- modules and CPU ------------------------------------------------------

void readModules(TXMLItem& modules, const EntryLayout& l) {
    if (!l.Modules.Found()) return;
    const std::string_view header = l.lines[l.Modules.Begin + 1];
    const Span rows = tableRows(l.Modules);
    for (size_t i = rows.Begin; i < rows.End; ++i) {
        if (l.lines[i].starts_with("|-")) continue;
        const std::vector<std::string> cells = splitRow(l.lines[i], header);
        TXMLItem& module = modules.AddChild("Module");
        static constexpr const char* names[] = {"Handle", "Name", "Description", "Version", "Size"};
        for (size_t k = 0; k < std::size(names); ++k) module.AddAttribute(names[k], cell(cells, k));
        constexpr size_t withModified = 7;
        if (cells.size() >= withModified) {
            module.AddAttribute("Modified", cell(cells, 5));
            module.AddAttribute("Path", cell(cells, 6));
        } else {
            module.AddAttribute("Path", cell(cells, 5));
        }
    }
}

void readCpu(TXMLItem& cpu, const EntryLayout& l) {
    if (!l.Cpu.Found()) return;
    const auto line = [&](size_t k) {
        const size_t at = l.Cpu.Begin + k;
        return at < l.Cpu.End ? l.lines[at] : std::string_view();
    };
    TXMLItem& registers = cpu.AddChild("Registers");
    // The left column's registers, then the right column's.
    for (const size_t column : {leftRegisterValue, rightRegisterValue}) {
        for (size_t k = 0; k < CpuRegisterLines; ++k) {
            const std::string value =
                runtime::Trim(cut(line(cpuFirstRegisterLine + k), column, CpuValueDigits));
            if (value.empty() || value.starts_with("????")) continue;
            const size_t index = 2 * k + (column == leftRegisterValue ? 0 : 1);
            registers.AddAttribute(runtime::Trim(RegisterNames[index]), value);
        }
    }
    TXMLItem& stack = cpu.AddChild("Stack");
    TXMLItem& dump = cpu.AddChild("MemoryDump");
    for (size_t k = cpuFirstDumpLine; l.Cpu.Begin + k < l.Cpu.End; ++k) {
        const std::string_view text = line(k);
        if (isBlank(text)) continue;
        TXMLItem& slot = stack.AddChild("Line");
        slot.AddAttribute("Address", cut(text, 0, CpuValueDigits));
        slot.AddAttribute("Value", cut(text, stackValue, CpuValueDigits));
        TXMLItem& bytes = dump.AddChild("Line");
        bytes.AddAttribute("Address", cut(text, dumpAddress, CpuValueDigits));
        bytes.AddAttribute("Bytes", cut(text, dumpBytes, dumpBytesWidth));
        bytes.AddAttribute("Chars", cut(text, dumpChars, CpuDumpBytes));
    }
}

// ---- entries of older versions --------------------------------------------

// Version numbers compared part by part: "10.0.0" is not before "5.0.0".
bool olderLayout(std::string_view version) {
    std::array<int, 3> parts{};
    size_t k = 0;
    for (size_t i = 0; i < version.size() && k < parts.size(); ++k) {
        int value = 0;
        while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i]))) {
            value = std::min(value * 10 + (version[i] - '0'), 1000000);
            ++i;
        }
        parts[k] = value;
        const size_t point = version.find('.', i);
        if (point == none) break;
        i = point + 1;
    }
    return parts < currentLayoutVersion;
}

// The text under the third section title that follows the third table:
// the steps to reproduce as older versions wrote them.
std::string reproduceText(const Lines& lines) {
    const auto titleAt = [&](size_t i) {
        return isTitle(lines[i]) && i + 1 < lines.size() && isDashLine(lines[i + 1]);
    };
    size_t tables = 0, i = 0;
    for (; i + 2 < lines.size() && tables < 3; ++i) {
        if (titleAt(i) && startsWithBar(lines[i + 2])) ++tables;
    }
    if (tables < 3) return {};
    size_t titles = 0;
    for (; i + 1 < lines.size(); ++i) {
        if (titleAt(i) && ++titles == 3) break;
    }
    if (titles < 3) return {};
    Span text{i + 2, i + 2};
    while (text.End < lines.size() && !isBlank(lines[text.End])) ++text.End;
    return join(lines, text);
}

std::unique_ptr<TXMLItem> entryElement(const TLogFile& log, int index) {
    auto element = std::make_unique<TXMLItem>("Log");
    const std::string version = log.EntryVersion(index);
    element->AddAttribute("Version", version);
    const bool older = olderLayout(version);
    const EntryLayout l = layoutOf(log.Entry(index));
    readGeneral(element->AddChild("General"), l);
    readCallStack(element->AddChild("CallStack"), l, older);
    readModules(element->AddChild("Modules"), l);
    readCpu(element->AddChild("CPU"), l);
    if (older) element->AddChild("HoToReproduce").AddAttribute("Text", reproduceText(l.lines));
    return element;
}

}  // namespace

std::string TLogFile::HeaderBlock(int index) const {
    if (index < 0 || index >= Count()) return {};
    const EntryLayout l = layoutOf(Entry(index));
    std::string text = join(l.lines, l.Header);
    const size_t end = text.find_last_not_of(" \r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string TLogFile::CallStackBlock(int index) const {
    return index < 0 || index >= Count() ? std::string()
                                         : blockOf(Entry(index), &EntryLayout::CallStack);
}

std::string TLogFile::ModulesBlock(int index) const {
    return index < 0 || index >= Count() ? std::string()
                                         : blockOf(Entry(index), &EntryLayout::Modules);
}

std::string TLogFile::CPUBlock(int index) const {
    return index < 0 || index >= Count() ? std::string() : blockOf(Entry(index), &EntryLayout::Cpu);
}

std::string TLogFile::ReproduceBlock(int index) const {
    if (index < 0 || index >= Count()) return {};
    return reproduceText(SplitCrLf(Entry(index)));
}

std::string TLogFile::EntryToXML(int index) const {
    if (index < 0 || index >= Count()) return {};
    return entryElement(*this, index)->GetText();
}

std::string TLogFile::ToXML() const {
    std::string text = "<Doc>" + std::string(CrLf);
    for (int i = 0; i < Count(); ++i) entryElement(*this, i)->WriteText(text, "  ");
    return text + "</Doc>" + std::string(CrLf);
}

void TLogFile::SaveXML(const std::u16string& fileName) const {
    const std::string text = ToXML();
    runtime::TFileStream file(fileName, runtime::fmCreate);
    file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace crashreport
