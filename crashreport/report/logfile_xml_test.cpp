/*
 * Tests the conversion of a crash log to XML by TLogFile. Reports are built from fixed parts with
 * the same builders the reporter uses, then added to a log as entries. The resulting XML is
 * compared with a golden file, searched for expected fragments, or loaded with the project's XML
 * reader to prove it well-formed. The block readers are checked against the builders' own output,
 * damaged entries must still give well-formed XML, and value escaping and the TXMLItem layout are
 * tested directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "crashreport/report/logfile.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/xmlitem.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"
#include "xml/test_trees.h"

namespace crashreport {
namespace {

namespace fs = std::filesystem;

// The tree the project's XML reader makes of the text: one line per node
// (see xml::testing::DumpTree). Fails the test when the text is not
// well-formed.
xml::Ref<xml::IXmlDocument> load(const std::string& text) {
    auto doc = xml::CreateXmlDocument(u"", "1.0", "UTF-8", xml::CreateNameTable(64));
    // ErrorOf runs the load and gives its error text; the document is returned even after a
    // failure, so one bad case does not stop the rest of the test.
    const std::string error = xml::testing::ErrorOf([&] { doc->LoadXML(text); });
    EXPECT_EQ(error, "") << text;
    return doc;
}

std::string parsed(const std::string& text) {
    return xml::testing::DumpTree(*load(text), xml::testing::DumpMode::Text);
}

std::string readFile(const fs::path& name) {
    // Binary mode keeps the CR LF line ends, so the golden comparison is byte for byte.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A report as the reporter writes it, with fixed values.
struct ReportParts {
    TVvModuleOptions Options{"prog.exe", false};
    TReportHeader Header;
    std::vector<TCallStackRow> Rows;
    std::vector<TModuleRow> Modules;
    TCpuState Cpu;

    ReportParts() {
        Header.StartDate = "Mon, 7 Dec 2026 19:00:00 +0100";
        Header.Name = "prog.exe";
        Header.Version = "1.2.3.4";
        Header.ExceptionDate = "Tue, 8 Dec 2026 19:30:05 +0100";
        Header.Address = "0000000140001234";
        Header.Module = "prog.exe";
        Header.Type = "EConvertError";
        Header.Message = "'x' is not a valid integer value.";
        Header.FormClass = "TMainForm";
        Header.FormText = "Serplow";
        Header.ControlClass = "Edit";
        Header.Computer = "HOST";
        Header.OsType = "Microsoft Windows ";
        Header.IpAddress = "10.0.0.2 - 192.168.1.9";
        // The NtWait row has line and offset 0; when line offsets are shown, the XML writes these
        // as empty Number and Offset attributes (see the line offsets case).
        Rows = {
            {7, true, 0x140001234, "prog.exe", "main.cpp", "", "Crash()", 42, 3},
            {7, true, 0x140001500, "prog.exe", "main.cpp", "App", "Run()", 120, 0},
            {7, false, 0x140002000, "prog.exe", "start.cpp", "", "Start()", 9, 1},
            {9, true, 0x7FFF0010, "ntdll.dll", "", "", "NtWait", 0, 0},
        };
        Modules = {{0x140000000, "prog.exe", "Program", "1.2.3.4", 4096,
                    runtime::EncodeDate(2026, 12, 1) + runtime::EncodeTime(4, 5, 6, 0), "C:\\App"},
                   {0x7FF800000000, "ntdll.dll", "NT Layer DLL", "6.1.7601.0", 1024, 0, "C:\\"}};
        std::array<uint64_t, RegisterCount> registers{};
        // Each register gets one repeated hex digit: i = 0 gives 0x1111111111111111, i = 14 gives
        // 0xFFFFFFFFFFFFFFFF, and i = 15 starts over at 0x1111111111111111.
        for (int i = 0; i < RegisterCount; ++i) registers[i] = 0x1111111111111111ull * (i % 15 + 1);
        Cpu.Registers = registers;
        Cpu.StackPoint = 0x22FE00;
        for (int i = 0; i < 16; ++i) Cpu.Stack.push_back(0x100 + i);
        Cpu.DumpAddress = 0x140001234;
        // Dump bytes wrap at 256: i = 37 gives 259, which is stored as 3.
        for (int i = 0; i < 256; ++i) Cpu.Dump.push_back(static_cast<uint8_t>(i * 7));
    }

    [[nodiscard]] std::string Text() const {
        // Gives the caption of a thread block from its row and whether it is the first block: the
        // first is the exception thread, the others are running or calling by the row's flag, and
        // only thread 7 gets a class and main mark.
        const auto caption = [](const TCallStackRow& r, bool first) {
            std::string text = first       ? " Exception Thread"
                               : r.Running ? " Running Thread"
                                           : " Calling Thread";
            text += ": ID=" + std::to_string(r.ThreadId) + "; Priority=0; Class=";
            if (r.ThreadId == 7) text += "TWorker; [Main]";
            return text;
        };
        // The call-stack and modules sections are joined into one middle part, in the order the
        // reporter writes them.
        return JoinReport(
            BuildReportItems(Options, Header),
            BuildCallStackSection(Options, Rows, caption) + BuildModulesSection(Options, Modules),
            BuildCpuSection(Options, Cpu));
    }
};

std::unique_ptr<TLogFile> logOf(const std::vector<std::string>& entries) {
    auto log = std::make_unique<TLogFile>(std::u16string{});
    for (const std::string& entry : entries) log->AddEntry(entry, 100);
    return log;
}

// The whole form of a log of two reports, as a golden file: every element
// and attribute of the layout, in order.
TEST(LogXml, TwoReportsGiveTheGoldenDocument) {
    ReportParts first;
    ReportParts second;
    // This message has several lines, one of them empty and one holding ": ", to test how a
    // multi-line value survives into the XML (checked below).
    second.Header.Message = "Line one\r\nkey: value\r\n\r\nlast";
    second.Header.Type = "EAccessViolation";
    // Only the first call-stack row is kept and the CPU state is left default, so the second entry
    // differs in shape from the first.
    second.Rows.resize(1);
    second.Cpu = TCpuState{};
    const auto log = logOf({first.Text(), second.Text()});
    const std::string xml = log->ToXML();
    const fs::path golden = fs::path(CRASHREPORT_TESTDATA_DIR) / "two_reports.xml";
    // When the environment variable is set, the golden file is first rewritten from this run, so
    // the comparison below passes and the new file can be inspected.
    if (std::getenv("SERPLOW_WRITE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << xml;
    }
    EXPECT_EQ(xml, readFile(golden));
    const std::string tree = parsed(xml);
    // The reader must give the message back as item 2.5 with its CR LF pairs intact.
    EXPECT_NE(tree.find("E Line {ID=2.5 Label=Message Value=Line one\\u000D\\u000Akey: value"
                        "\\u000D\\u000A\\u000D\\u000Alast}"),
              std::string::npos)
        << tree;
}

std::string trimmedRight(std::string text) {
    // When the text is all blanks and line ends, find_last_not_of gives npos, and npos + 1 wraps
    // to 0, so everything is erased.
    text.erase(text.find_last_not_of(" \r\n") + 1);
    return text;
}

// Each reader gives its part exactly as the builder wrote it.
TEST(LogXml, BlockReadersGiveThePartsAsWritten) {
    const ReportParts report;
    const auto log = logOf({report.Text()});
    // The header block is the item builder's output without its trailing blanks and line ends.
    EXPECT_EQ(log->HeaderBlock(0), trimmedRight(BuildReportItems(report.Options, report.Header)));
    const std::string callStack = log->CallStackBlock(0);
    EXPECT_TRUE(callStack.starts_with("------")) << callStack;
    // The block ends with the last row and a closing line of 66 dashes, with no final CR LF.
    EXPECT_TRUE(callStack.ends_with("|NtWait          |    |\r\n" + std::string(66, '-')))
        << callStack;
    const std::string modules = BuildModulesSection(report.Options, report.Modules);
    // The modules block leaves out the section's title line, so it matches the builder's text from
    // just after its first CR LF.
    EXPECT_EQ(log->ModulesBlock(0), trimmedRight(modules.substr(modules.find("\r\n") + 2)));
    EXPECT_EQ(log->CPUBlock(0), trimmedRight(BuildCpuSection(report.Options, report.Cpu)));
    // Absent parts and indexes outside the log give empty text: this entry has no reproduce text,
    // and there is no entry 1 and no entry -1.
    EXPECT_EQ(log->ReproduceBlock(0), "");
    EXPECT_EQ(log->HeaderBlock(1), "");
    EXPECT_EQ(log->EntryToXML(-1), "");
}

// Variations of one report: what the XML holds of each.
TEST(LogXml, EachVariationShowsInItsElement) {
    struct Case {
        const char* what;
        std::function<std::string(ReportParts&)> entry;
        std::vector<std::string> present, absent;
    };
    // Replaces the report's first line with `line` and keeps everything from the first CR LF on;
    // the first line carries the version the XML reads.
    const auto firstLine = [](ReportParts& r, const std::string& line) {
        const std::string text = r.Text();
        return line + text.substr(text.find("\r\n"));
    };
    const Case cases[] = {
        {"no modules table, no CPU section",
         [](ReportParts& r) {
             // With no log flags set, the Modules and CPU elements are written empty.
             r.Options.SetLogFlags(0);
             return r.Text();
         },
         {"    <Modules/>\r\n    <CPU/>\r\n  </Log>"},
         {"<Registers"}},
        {"unknown registers and an unreadable stack",
         [](ReportParts& r) {
             // Registers reset to no value and an emptied stack still give a CPU element with all
             // three children, each empty.
             r.Cpu.Registers.reset();
             r.Cpu.Stack.clear();
             return r.Text();
         },
         {"<CPU>\r\n      <Registers/>\r\n      <Stack/>\r\n      <MemoryDump/>\r\n    </CPU>"},
         {}},
        {"an empty first line is an older entry",
         [&](ReportParts& r) { return firstLine(r, ""); },
         {"<Log Version=\"\">",
          "<CallStack>\r\n      <ExceptionThread/>\r\n      <ExceptionThread ID=\"7\"",
          "<HoToReproduce Text=\"\"/>\r\n  </Log>"},
         {}},
        {"versions compare part by part: 4.10.0 is older",
         [&](ReportParts& r) { return firstLine(r, "VuvuvuVoz 4.10.0"); },
         {"<Log Version=\"4.10.0\">", "<HoToReproduce"},
         {}},
        {"versions compare part by part: 10.0.0 is newer",
         [&](ReportParts& r) { return firstLine(r, "VuvuvuVoz 10.0.0"); },
         {"<Log Version=\"10.0.0\">"},
         {"<HoToReproduce", "<ExceptionThread/>"}},
        {"the version is escaped",
         [&](ReportParts& r) { return firstLine(r, "VuvuvuVoz 5.1\"<x>"); },
         {"<Log Version=\"5.1&#034;&#060;x&#062;\">"},
         {}},
        {"line offsets",
         [](ReportParts& r) {
             r.Options.SetCallStackFlags(r.Options.CallStackFlags() | csLineOffsets);
             return r.Text();
         },
         {"Procedure=\"Crash()\" Number=\"42\" Offset=\"3\"",
          "Procedure=\"NtWait\" Number=\"\" Offset=\"\""},
         {}},
        {"a bar inside a cell",
         [](ReportParts& r) {
             r.Rows[0].Procedure = "operator|(TShift, TShift)";
             return r.Text();
         },
         {"Class=\"\" Procedure=\"operator|(TShift, TShift)\" Number=\"42\""},
         {}},
        {"a section of items without labels",
         [](ReportParts& r) {
             std::string text = r.Text();
             const std::string header = BuildReportItems(r.Options, r.Header);
             // Puts a hand-written section two characters past the end of the header items; its
             // item has an empty label and a value that goes on to a second line.
             text.insert(header.size() + 2,
                         "Other Information:\r\n--------------\r\n  7.1 : first\r\n"
                         "        second\r\n\r\n");
             return text;
         },
         {"<Group ID=\"7\" Label=\"Other Information\">\r\n"
          "        <Line ID=\"7.1\" Label=\"\" Value=\"first&#013;&#010;second\"/>"},
         {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh report, since the entry functions change it.
        ReportParts report;
        const auto log = logOf({c.entry(report)});
        const std::string xml = log->ToXML();
        for (const std::string& text : c.present) {
            EXPECT_NE(xml.find(text), std::string::npos) << c.what << ": " << text << "\n" << xml;
        }
        for (const std::string& text : c.absent) {
            EXPECT_EQ(xml.find(text), std::string::npos) << c.what << ": " << text;
        }
        // Parsing checks that the document is well-formed; load reports any failure through
        // EXPECT_EQ.
        parsed(xml);
    }
}

// A log whose entries were cut short or edited by hand still gives a
// well-formed document, with what could be read.
TEST(LogXml, DamagedEntriesGiveWellFormedDocuments) {
    const std::string text = ReportParts().Text();
    std::vector<std::string> entries;
    // Builds prefixes of the report cut just before each CR LF, starting with the empty one at 0;
    // after the last CR LF, find gives npos, which ends the loop.
    for (size_t at = 0; at < text.size(); at = text.find("\r\n", at + 1)) {
        entries.push_back(text.substr(0, at));
    }
    for (size_t at = 0; at < text.size(); at += 97) {
        std::string damaged = text;
        // One character every 97 is replaced by one of six characters picked by position: at = 97
        // gives 97 % 6 = 1, a '-', and at = 194 gives 2, a ':'.
        damaged[at] = "|-:\r\n "[at % 6];
        entries.push_back(damaged);
    }
    // This entry is edited by hand, with an item that has no value, short dash lines, a call-stack
    // table split into two bodies and a last section with no items.
    entries.push_back(
        "VuvuvuVoz 5.0.2\r\n\r\nApplication:\r\n---\r\n  1.1 x:\r\n"
        "Call Stack Information:\r\n---\r\n|a|\r\n---\r\n|b|\r\n---\r\n\r\nM:\r\n---");
    for (const std::string& entry : entries) {
        const auto log = logOf({entry});
        // load fails the test if the XML is not well-formed.
        load(log->ToXML());
    }
}

TEST(LogXml, ValuesAreEscapedForXml) {
    // Pairs of raw value and expected escape. Markup characters and tab, CR and LF become numeric
    // references, other control bytes become '?', and bytes from 0x7F up become references to code
    // points: 0x80 gives 8364, while 0x81 and 0x9D keep their own value.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text 123", "plain text 123"},
        {"<a href=\"x\">&'", "&#060;a href=&#034;x&#034;&#062;&#038;&#039;"},
        {"tab\tCR\rLF\n", "tab&#009;CR&#013;LF&#010;"},
        {std::string("nul\0bell\a esc\x1B", 14), "nul?bell? esc?"},
        {"\x7F", "&#127;"},
        {"\x80 \xE9 \xFF", "&#8364; &#233; &#255;"},
        {"\x81\x9D", "&#129;&#157;"},
    };
    for (const auto& [value, escaped] : cases) EXPECT_EQ(EscapeXmlValue(value), escaped) << value;

    // TXMLItem writes two spaces of indent per level, CR LF line ends and a self-closed tag for an
    // element with no children.
    TXMLItem root("Doc");
    TXMLItem& child = root.AddChild("Item");
    child.AddAttribute("A", "<\x80>");
    child.AddChild("Leaf");
    root.AddChild("Empty");
    EXPECT_EQ(child.Parent(), &root);
    EXPECT_EQ(root.GetText(),
              "<Doc>\r\n  <Item A=\"&#060;&#8364;&#062;\">\r\n    <Leaf/>\r\n  </Item>\r\n"
              "  <Empty/>\r\n</Doc>\r\n");
    // When read back, the reference written for 0x80 becomes U+20AC in the attribute value.
    EXPECT_NE(parsed(root.GetText()).find("E Item {A=<\\u20AC>}"), std::string::npos);
}

}  // namespace
}  // namespace crashreport
