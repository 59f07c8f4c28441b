/*
 * Tests for the ini file classes. A table of cases gives a private-profile file its first bytes,
 * then runs read, list, write, delete and erase steps on one TIniFile, checking the exact bytes on
 * disk after chosen steps. Separate tests cover files that cannot be opened, long values and long
 * section lists, and byte-for-byte agreement with the two fixture files beside this source. A
 * factory table runs the typed reads and writes and the section queries on both TIniFile and
 * TMemIniFile. A final test checks that TMemIniFile loads the whole file once and touches the disk
 * only in UpdateFile.
 */
#include "runtime/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/container_test_support.h"
#include "runtime/datetime.h"
#include "runtime/exceptions.h"
#include "runtime/locale.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"

namespace runtime {
namespace {

using Lines = std::vector<std::string>;

// Copies the list into a vector so that EXPECT_EQ can compare whole lists and print both sides
// when they differ.
Lines lines(const TStrings& list) {
    Lines out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

// The fixtures beside this file (under Wine the folder lies on drive Z:).
// Named by the build, not by __FILE__, which a compiler cache may make relative.
std::filesystem::path testData(const char* name) {
    // The folder comes from the build as RUNTIME_TESTDATA_DIR, so the fixtures are found whatever
    // folder the tests run from.
    return std::filesystem::path(RUNTIME_TESTDATA_DIR) / name;
}

std::string utf16(std::u16string_view text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : text) {
        // Each code unit is split into its low and high byte; the endianness picks which byte
        // comes first.
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// ---- the private-profile rules --------------------------------------------
//
// Every row was first observed with GetPrivateProfileStringW and
// WritePrivateProfileStringW under Wine 8; the Windows build checks the rows
// against those functions, the native build against our own implementation.

enum class Op { Read, Keys, Sections, Write, DeleteKey, Erase, File };

// One operation of a case and what it must give; the meaning of each field depends on op.
struct Step {
    Op op;
    std::string section;
    std::string key;
    std::string value;                // Read: the default; Write: the value
    Lines expected;                   // Read: the value; Keys, Sections: the names
    std::optional<std::string> file;  // File: the bytes (none: no file)
};

// The default "<def>" lets a missing key be told apart from a key whose value is empty.
Step read(std::string section, std::string key, std::string expected, std::string def = "<def>") {
    return {Op::Read,       std::move(section),    std::move(key),
            std::move(def), {std::move(expected)}, {}};
}
Step keys(std::string section, Lines expected) {
    return {Op::Keys, std::move(section), {}, {}, std::move(expected), {}};
}
Step sections(Lines expected) {
    return {Op::Sections, {}, {}, {}, std::move(expected), {}};
}
Step write(std::string section, std::string key, std::string value) {
    return {Op::Write, std::move(section), std::move(key), std::move(value), {}, {}};
}
Step deleteKey(std::string section, std::string key) {
    return {Op::DeleteKey, std::move(section), std::move(key), {}, {}, {}};
}
Step erase(std::string section) {
    return {Op::Erase, std::move(section), {}, {}, {}, {}};
}
// file(std::nullopt) checks that the file does not exist at all, not that it is empty.
Step file(std::optional<std::string> bytes) {
    return {Op::File, {}, {}, {}, {}, std::move(bytes)};
}

// A named case: the bytes to write before the first step (none leaves no file) and the steps to
// run in order on one ini object.
struct ProfileCase {
    const char* name;
    std::optional<std::string> initial;  // none: no file
    std::vector<Step> steps;
};

// Runs the steps in order against the same object, so each step sees what the earlier ones wrote.
// File steps read the bytes straight from disk and compare them exactly, line ends and byte-order
// mark included.
void runSteps(TCustomIniFile& ini, const std::string& fileName, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // Steps are numbered from 1 in failure messages.
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // Declared inside the loop, so each Keys or Sections step fills a fresh list.
        TStringList names;
        switch (step.op) {
            case Op::Read:
                // read() stores the expected value as the only element of expected.
                EXPECT_EQ(ini.ReadString(step.section, step.key, step.value), step.expected[0]);
                break;
            case Op::Keys:
                ini.ReadSection(step.section, names);
                EXPECT_EQ(lines(names), step.expected);
                break;
            case Op::Sections:
                ini.ReadSections(names);
                EXPECT_EQ(lines(names), step.expected);
                break;
            case Op::Write:
                ini.WriteString(step.section, step.key, step.value);
                break;
            case Op::DeleteKey:
                ini.DeleteKey(step.section, step.key);
                break;
            case Op::Erase:
                ini.EraseSection(step.section);
                break;
            case Op::File:
                if (step.file) {
                    EXPECT_EQ(testing::ReadBytes(fileName), *step.file);
                } else {
                    EXPECT_FALSE(testing::Exists(fileName));
                }
                break;
        }
    }
}

// Long for its table: one case per rule of the profile files.
TEST(IniFileTest, FollowsThePrivateProfileRules) {
    // Worked rows from "values": the line "  a  =  1  " is trimmed to "a  =  1", split at "=" and
    // both sides trimmed, so key a reads "1"; h="a" b "c" starts and ends with a double quote, so
    // one pair is removed, giving a" b "c; the default "  dflt  " loses only its trailing spaces.
    // In "runs of nameless keys" the lines =1 and =2 come in a row, so only =1 is kept, and a key
    // of "  " trims to "" and rewrites =1 as =v.
    const ProfileCase cases[] = {
        {"values",
         "[Sec]\r\n  a  =  1  \r\nb=\r\nc = 'q x' \r\nd=\"q\"\r\ne=\"q'\r\nf='\r\ng=\"\"\r\n"
         "h=\"a\" b \"c\"\r\n",
         {read("Sec", "a", "1"), read("sec", "A", "1"), read(" Sec ", " a ", "1"),
          read("Sec", "b", ""), read("Sec", "c", "q x"), read("Sec", "d", "q"),
          read("Sec", "e", "\"q'"), read("Sec", "f", "'"), read("Sec", "g", ""),
          read("Sec", "h", "a\" b \"c"), read("Sec", "zz", "  dflt", "  dflt  "),
          read("Sec", "zz", "x", "'x'"), read("Other", "a", "<def>"),
          keys("Sec", {"a", "b", "c", "d", "e", "f", "g", "h"}), sections({"Sec"})}},
        {"layout",
         "top=1\r\n;c=2\r\n[S]\r\nnoeq\r\n;comment=3\r\nk=1\r\nK=2\r\n# hash=4\r\n\r\n[S]\r\n"
         "k=3\r\nz=9\r\n[Empty]\r\n[ Sp ]\r\nx=1\r\n",
         {read("", "top", "1"), read("S", "noeq", "<def>"), read("S", ";comment", "3"),
          read("S", "k", "1"), read("S", "z", "<def>"), read("S", "# hash", "4"),
          keys("S", {"k", "K", "# hash"}), sections({"S", "S", "Empty", "Sp"}), keys("Empty", {}),
          keys("", {"top"}), keys(" S ", {}), read("Sp", "x", "1"), read(" Sp ", "x", "1")}},
        {"headers",
         "  [A]  \r\nx=1\r\n[B] junk\r\ny=2\r\n[C\r\nz=3\r\n[D]w=4\r\n[E]]\r\nv=5\r\n[ F G ]\r\n"
         "u=6\r\n",
         {sections({"A", "B", "D", "E]", "F G"}), read("B", "y", "2"), read("B", "z", "3"),
          read("C", "z", "<def>"), read("D", "w", "<def>"), read("E]", "v", "5"),
          read("F G", "u", "6"), read("F  G", "u", "<def>"), write("A", "n", "1"),
          file("[A]\r\nx=1\r\nn=1\r\n[B]\r\ny=2\r\n[C\r\nz=3\r\n[D]\r\n[E]]\r\nv=5\r\n[F G]\r\n"
               "u=6\r\n")}},
        {"key names",
         "[S]\r\na=b=c\r\n=empty\r\nmy key = v v \r\n\tt\t=\tx\t\r\nsemi=1 ;x\r\nq= ' x ' \r\n"
         "v\x0b=1\r\nf\x0c=2\r\ns\x1a=3\r\nn\xa0=4\r\n\xe9t\xe9=5\r\n\x01k=6\r\n",
         {read("S", "a", "b=c"), read("S", "", "empty"), read("S", "my key", "v v"),
          read("S", "t", "x"), read("S", "semi", "1 ;x"), read("S", "q", " x "),
          read("S", "v", "1"), read("S", "f", "2"), read("S", "s", "3"), read("S", "n", "<def>"),
          read("S", "n\xa0", "4"),
          read("S", "\xc9T\xc9", "<def>"),  // only ASCII letters match in any case
          read("S", "\xe9T\xe9", "5"), read("S", "\x01k", "6"),
          keys("S", {"a", "", "my key", "t", "semi", "q", "v", "f", "s", "n\xa0", "\xe9t\xe9",
                     "\x01k"})}},
        {"writes keep the rest of the file",
         "; head\r\n[S]\r\nKey=old\r\n\r\n[T]\r\nx=1\r\n",
         {write("s", "KEY", "new"), file("; head\r\n[S]\r\nKey=new\r\n[T]\r\nx=1\r\n"),
          write("S", "k2", "  lead and trail  "),
          file("; head\r\n[S]\r\nKey=new\r\nk2=lead and trail  \r\n[T]\r\nx=1\r\n"),
          read("S", "k2", "lead and trail"), write("U", "n", "v"),
          file("; head\r\n[S]\r\nKey=new\r\nk2=lead and trail\r\n[T]\r\nx=1\r\n[U]\r\nn=v\r\n"),
          deleteKey("T", "x"),
          file("; head\r\n[S]\r\nKey=new\r\nk2=lead and trail\r\n[T]\r\n"
               "[U]\r\nn=v\r\n"),
          erase("S"), file("; head\r\n[T]\r\n[U]\r\nn=v\r\n"), write("T", "y", "'q'"),
          read("T", "y", "q"), write("T", "y", ""), file("; head\r\n[T]\r\ny=\r\n[U]\r\nn=v\r\n"),
          read("T", "y", "")}},
        {"names with blanks",
         "[S]\r\nk=1\r\n",
         {write(" U ", " k ", " v  "), file("[S]\r\nk=1\r\n[U ]\r\nk =v  \r\n"),
          read("U", "k", "v"), keys("U", {"k"}), keys(" U ", {}), erase(" U "),
          deleteKey("U", " k "), deleteKey(" U", "k"), file("[S]\r\nk=1\r\n[U ]\r\nk =v  \r\n"),
          erase("u"), file("[S]\r\nk=1\r\n"), write("\tT\t", "k", "v"),
          file("[S]\r\nk=1\r\n[T\t]\r\nk=v\r\n")}},
        {"duplicates",
         "[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\nj=4\r\n",
         {write("S", "j", "5"), file("[S]\r\nk=1\r\nk=2\r\nj=5\r\n[S]\r\nk=3\r\nj=4\r\n"),
          write("S", "k", "9"), file("[S]\r\nk=9\r\nk=2\r\nj=5\r\n[S]\r\nk=3\r\nj=4\r\n"),
          deleteKey("S", "k"), file("[S]\r\nk=2\r\nj=5\r\n[S]\r\nk=3\r\nj=4\r\n"), erase("S"),
          file("[S]\r\nk=3\r\nj=4\r\n")}},
        {"deleting a key looks into later sections of the name",
         "[S]\r\na=1\r\n[S]\r\nb=2\r\n",
         {deleteKey("S", "b"), file("[S]\r\na=1\r\n[S]\r\n")}},
        {"writes that change nothing leave the file alone",
         "[S]\nk=1\n",
         {write("S", "k", "1"), write("S", "k", " 1"), deleteKey("S", "x"), erase("X"),
          file("[S]\nk=1\n")}},
        {"missing file",
         std::nullopt,
         {read("S", "k", "d", "d"), read("S", "k", "x", "'x'"), keys("S", {}), sections({}),
          deleteKey("S", "k"), erase("S"), file(std::nullopt), write("A", "k", "v"),
          file("[A]\r\nk=v\r\n"), write("B", "k", "v"), file("[A]\r\nk=v\r\n[B]\r\nk=v\r\n")}},
        {"empty file", "", {write("S", "k", "v"), file("[S]\r\nk=v\r\n")}},
        {"line ends",
         "[S]\r\na=1\rb=2\r\nc=3\n\rd=4\r\n\r\n\r\n[T]\r\n\r\ne=5",
         {keys("S", {"a", "b", "c", "d"}), read("T", "e", "5"), write("S", "f", "6"),
          file("[S]\r\na=1\r\nb=2\r\nc=3\r\nd=4\r\nf=6\r\n[T]\r\ne=5\r\n")}},
        {"nameless and empty-named sections",
         "top=0\r\n[]\r\nk=1\r\n[ ]\r\nj=2\r\n[S]\r\n",
         {read("", "k", "<def>"), read("", "top", "0"), sections({"S"}), keys("", {"top"}),
          write("", "n", "2"), file("top=0\r\nn=2\r\nk=1\r\nj=2\r\n[S]\r\n"), erase(""),
          file("[S]\r\n"), write("", "t", "1"), file("t=1\r\n[S]\r\n")}},
        {"runs of nameless keys",
         "[S]\r\n=1\r\n=2\r\nk=3\r\n=4\r\n=5\r\n",
         {keys("S", {}),  // a list that starts with an empty name reads as empty
          write("S", "x", "y"), file("[S]\r\n=1\r\nk=3\r\n=4\r\nx=y\r\n"), write("S", "  ", "v"),
          file("[S]\r\n=v\r\nk=3\r\n=4\r\nx=y\r\n")}},
        {"case, comments and lines without =",
         "[sEc]\r\nKeY=1\r\n;k=1\r\nnoeq\r\n",
         {write("SEC", "key", "2"), write("SEC", "Other", "3"), read("sec", ";K", "1"),
          write("sec", ";k", "2"), write("sec", "NOEQ", "x"),
          file("[sEc]\r\nKeY=2\r\n;k=2\r\nnoeq=x\r\nOther=3\r\n"), deleteKey("sec", "noEQ"),
          deleteKey("sec", ";k"), file("[sEc]\r\nKeY=2\r\nOther=3\r\n"), erase("sec"), file("")}},
        {"names holding = and ]",
         "[S]\r\n",
         {write("S", "a=b", "v"), file("[S]\r\na=b=v\r\n"), read("S", "a=b", "<def>"),
          read("S", "a", "b=v"), write("a]b", "k", "v"), read("a]b", "k", "v"),
          file("[S]\r\na=b=v\r\n[a]b]\r\nk=v\r\n")}},
        {"a value holding a line break is written as it is",
         "[S]\r\n",
         {write("S", "k", "a\r\n[X]\r\nb=c"), file("[S]\r\nk=a\r\n[X]\r\nb=c\r\n"),
          read("X", "b", "c")}},
        {"system code page",
         "[\xc9t\xe9]\r\n\xe9=\xff\x80\r\n",
         {read("\xc9t\xe9", "\xe9", "\xff\x80"), read("\xe9T\xc9", "\xc9", "<def>"),
          write("\xe9t\xe9", "\xc9", "\x80"),
          file("[\xc9t\xe9]\r\n\xe9=\xff\x80\r\n[\xe9t\xe9]\r\n\xc9=\x80\r\n")}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n",
         {read("S", "k", "\xe9"), write("S", "j", "\x80"),
          file("\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\nj=\xE2\x82\xAC\r\n")}},
        {"UTF-8 without a mark is system code page text",
         "[S]\r\nk=\xC3\xA9\r\n",
         {read("S", "k", "\xC3\xA9")}},
        {"UTF-16 little-endian",
         utf16(u"[S]\r\nk=\u00e9\u263a\r\n", true),
         {read("S", "k", "\xe9?"), write("S", "j", "\x80"),
          file(utf16(u"[S]\r\nk=\u00e9\u263a\r\nj=\u20ac\r\n", true))}},
        {"UTF-16 big-endian",
         utf16(u"[S]\r\nk=\u00e9\r\n", false),
         {read("S", "k", "\xe9"), write("S", "j", "x"),
          file(utf16(u"[S]\r\nk=\u00e9\r\nj=x\r\n", false))}},
    };
    // Each case gets its own temporary folder, so no case sees another case's file.
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        const std::string name = folder.File("profile.ini");
        // A case whose initial bytes are absent writes no file, which is how the missing-file
        // rules are reached.
        if (c.initial) testing::WriteBytes(name, *c.initial);
        // TIniFile keeps no copy of the file, and each call reads it afresh, so File steps see
        // every earlier write.
        TIniFile ini(name);
        runSteps(ini, name, c.steps);
    }
}

// Two names that cannot be opened: a file in a folder that does not exist, and a name that is
// itself a folder. Both are failures rather than empty files, so reads give the default, lists
// come out empty, DeleteKey stays silent and writes throw.
TEST(IniFileTest, FilesThatCannotBeOpened) {
    testing::TempFolder folder;
    // folder.File("missing") is never created, so the first name's folder is missing; the second
    // name is the temporary folder.
    const std::string names[] = {folder.File("missing") + "/profile.ini", folder.Path().string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TIniFile ini(name);
        // The default loses its trailing spaces even when the file cannot be opened.
        EXPECT_EQ(ini.ReadString("S", "k", "d  "), "d");
        // By contrast, a missing file in an existing folder strips the quotes: "'x'" reads "x" in
        // the missing-file case.
        EXPECT_EQ(ini.ReadString("S", "k", "'quoted'"), "'quoted'");  // as it is
        TStringList list;
        ini.ReadSections(list);
        EXPECT_EQ(list.Count(), 0);
        ini.DeleteKey("S", "k");  // not reported
        try {
            ini.WriteString("S", "k", "v");
            ADD_FAILURE() << "no error";
        } catch (const EIniFileException& e) {
            // The message is SIniFileWriteError formatted with FileName(), which gives the name
            // exactly as passed.
            EXPECT_EQ(e.Message(), "Unable to write to " + name);
            EXPECT_STREQ(e.ClassName(), "EIniFileException");
        }
        EXPECT_THROW(ini.EraseSection("S"), EIniFileException);
    }
    // A failed write must not create the missing folder on its way.
    EXPECT_FALSE(testing::Exists(folder.File("missing")));
}

// Writes ten long values and two thousand sections into one file and checks that every value and
// every section name reads back whole.
TEST(IniFileTest, LongValuesAndLongListsArriveWhole) {
    testing::TempFolder folder;
    const std::string name = folder.File("long.ini");
    std::string file = "[Values]\r\n";
    std::vector<std::string> values;
    // Each length is written twice, once bare and once in double quotes. Both copies expect the
    // bare value, since a read strips matching quotes.
    for (size_t length : {2045u, 2046u, 2047u, 2048u, 5000u}) {
        for (const bool quoted : {false, true}) {
            std::string value(length, 'v');
            // The final character differs from the rest, so a value cut short at any length fails
            // the comparison.
            value.back() = 'e';
            values.push_back(value);
            // values.size() has already counted this value, so the keys run k1 to k10 in the order
            // of values.
            file += "k" + std::to_string(values.size()) + "=" +
                    (quoted ? "\"" + value + "\"" : value) + "\r\n";
        }
    }
    Lines sectionNames;
    // Section names run from Section1000 to Section2999, each with one key.
    for (int i = 0; i < 2000; ++i) {
        sectionNames.push_back("Section" + std::to_string(1000 + i));
        file += "[" + sectionNames.back() + "]\r\nk=1\r\n";
    }
    testing::WriteBytes(name, file);

    TIniFile ini(name);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(ini.ReadString("Values", "k" + std::to_string(i + 1), ""), values[i]) << i;
    }
    TStringList list;
    ini.ReadSections(list);
    // "Values" is the file's first section, so it heads the expected list.
    sectionNames.insert(sectionNames.begin(), "Values");
    EXPECT_EQ(lines(list), sectionNames);
}

// ---- a file written by Wine, read natively ---------------------------------
//
// testdata/ini_wine_written.ini was made under Wine 8 by a throwaway program
// that copied testdata/ini_source.ini and applied kFixtureWrites to the copy
// with WritePrivateProfileStringW (a null value deletes the key, a null key
// the section). The Windows build repeats those writes through TIniFile and
// must produce the same bytes; the native build must too.

struct FixtureWrite {
    const char* section;
    const char* key;    // null: erase the section
    const char* value;  // null: delete the key
};
// Applied in order: a null key erases the section, a null value deletes the key. " general " is
// trimmed when written, so it finds General, and the empty section name writes into the nameless
// part before the first section.
const FixtureWrite kFixtureWrites[] = {
    {"General", "name", "Renamed"},
    {" general ", "NewKey", "  lead and trail  "},
    {"Padded", "x", "2"},
    {"Numbers", "big", "4000000000"},
    {"General", "dup", nullptr},
    {"Doomed", nullptr, nullptr},
    {"New Section", "k", "'quoted'"},
    {"", "orphan2", "x"},
    {"Tail", "missing", nullptr},
    {"Tail", "euro", "\x80"},
};

// Copies the source fixture, applies kFixtureWrites through TIniFile and expects exactly the bytes
// of the written fixture, so section order, kept comments and line ends must all match.
TEST(IniFileTest, WritesTheBytesWineWrites) {
    testing::TempFolder folder;
    const std::string name = folder.File("copy.ini");
    std::filesystem::copy_file(testData("ini_source.ini"), name);
    TIniFile ini(name);
    for (const FixtureWrite& w : kFixtureWrites) {
        if (w.key == nullptr) {
            ini.EraseSection(w.section);
        } else if (w.value == nullptr) {
            ini.DeleteKey(w.section, w.key);
        } else {
            ini.WriteString(w.section, w.key, w.value);
        }
    }
    EXPECT_EQ(testing::ReadBytes(name),
              testing::ReadBytes(testData("ini_wine_written.ini").string()));
}

// Opens the written fixture through the UTF-16 constructor; FileName() must give back the same
// narrow name.
TEST(IniFileTest, ReadsTheFileWineWrote) {
    testing::TempFolder folder;
    const std::string name = folder.File("wine.ini");
    std::filesystem::copy_file(testData("ini_wine_written.ini"), name);
    const TIniFile ini(AnsiToWide(name));
    EXPECT_EQ(ini.FileName(), name);

    // {section, key, value}
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"", "orphan", "before any section"},
        {"", "orphan2", "x"},
        {"General", "Name", "Renamed"},
        {"General", "quoted", "two words"},
        {"General", "Single", "single"},
        {"General", "Empty", ""},
        {"General", "NoEquals", "<def>"},
        {"General", ";Commented", "1"},
        {"General", "spaced key", "spaced value"},
        {"General", "dup", "second"},
        {"General", "NewKey", "lead and trail"},
        {"General", "hidden", "<def>"},
        {"Padded", "x", "2"},
        {"Doomed", "a", "<def>"},
        {"New Section", "k", "quoted"},
        {"Tail", "last", "caf\xe9"},
        {"Tail", "euro", "\x80"},
    };
    // Each row reads with the default "<def>", so rows expecting "<def>" are keys that are absent,
    // deleted or have no "=".
    for (const auto& [section, key, value] : rows) {
        EXPECT_EQ(ini.ReadString(section, key, "<def>"), value) << section << "/" << key;
    }

    // {key, integer}
    const std::pair<const char*, int> numbers[] = {{"hex", 31}, {"neg", -12}, {"bad", -1},
                                                   {"flag", 1}, {"big", -1},  {"none", -1}};
    // ReadInteger falls back to -1 for text that is not a number, for a number too large for
    // int32_t (4000000000) and for a missing key.
    for (const auto& [key, value] : numbers) {
        EXPECT_EQ(ini.ReadInteger("Numbers", key, -1), value) << key;
    }
    EXPECT_TRUE(ini.ReadBool("Numbers", "flag", false));

    TStringList list;
    ini.ReadSections(list);
    // Duplicate sections are listed each time they appear, so General comes twice.
    EXPECT_EQ(lines(list),
              (Lines{"General", "Padded", "General", "Numbers", "Tail", "New Section"}));
    // The lower-case name finds General. Lines without "=" and ";" lines are left out, and names
    // come back spelled as in the file.
    ini.ReadSection("general", list);
    EXPECT_EQ(lines(list),
              (Lines{"Name", "Quoted", "Single", "Empty", "Spaced Key", "DUP", "NewKey"}));
    // TIniFile has no ReadSectionValues of its own, so the base class builds each "name=value"
    // line from ReadSection and ReadString.
    ini.ReadSectionValues("Tail", list);
    EXPECT_EQ(lines(list), (Lines{"last=caf\xe9", "euro=\x80"}));
    EXPECT_TRUE(ini.SectionExists("padded"));
    // Doomed was erased by kFixtureWrites, and a section must list a key to exist.
    EXPECT_FALSE(ini.SectionExists("Doomed"));
    EXPECT_TRUE(ini.ValueExists("General", "newkey"));
    EXPECT_FALSE(ini.ValueExists("General", "NoEquals"));
}

// ---- typed values, both kinds of ini file -----------------------------------

using IniFactory = std::function<std::unique_ptr<TCustomIniFile>(const std::string&)>;

// Factories by kind, so the same test body runs once on each class.
const std::pair<const char*, IniFactory> kIniKinds[] = {
    {"TIniFile", [](const std::string& n) { return std::make_unique<TIniFile>(n); }},
    {"TMemIniFile", [](const std::string& n) { return std::make_unique<TMemIniFile>(n); }},
};

// A text written through IniQuoted reads back as it was, whatever quotes,
// blanks and "=" it holds; one that needs no quotes is written as it is.
TEST(IniFileTest, QuotedTextsReadBackAsTheyWere) {
    // Each text goes through IniQuoted and WriteString, and ReadString must return it unchanged.
    // The list covers texts that reading would trim (leading or trailing blanks, tab, ^Z), texts
    // enclosed in matching quotes, lone and unmatched quotes, "=" and the empty text.
    testing::TempFolder folder;
    TIniFile ini(folder.File("texts.ini"));
    const char* texts[] = {
        "plain",      "\"a\"",           "'a'",          "\"",        "'",       "\"\"",
        "''",         "\"a' ",           " leading",     "trailing ", "\tTab",   "a=b=c",
        "=",          "\"a\" and \"b\"", "'x\"",         "x ; y",     "p=\"q\"", "\"\"\"",
        " \"both\" ", "a\x1A",           "\xFC\"\xE9\"", "",
    };
    for (const char* text : texts) {
        ini.WriteString("Texts", "Key", IniQuoted(text));
        EXPECT_EQ(ini.ReadString("Texts", "Key", "?"), text) << "[" << text << "]";
    }
    // No quoting is needed here: the text has no blank at either end and does not both start and
    // end with the same quote.
    EXPECT_EQ(IniQuoted("a \"b\" c"), "a \"b\" c");
    // "b" in double quotes would lose its quotes when read, so a second pair goes round it; the
    // read takes off only the outer pair.
    EXPECT_EQ(IniQuoted("\"b\""), "\"\"b\"\"");
    // The leading blank would be trimmed when read, so the text is wrapped in double quotes.
    EXPECT_EQ(IniQuoted(" b"), "\" b\"");
}

TEST(IniFileTest, TypedValues) {
    // Puts the default format settings in place for this scope, so the expected texts "2.5" and
    // "3/9/2024" hold whatever the machine's locale.
    const ScopedFormatSettings us(DefaultFormatSettings());
    for (const auto& [kind, make] : kIniKinds) {
        SCOPED_TRACE(kind);
        testing::TempFolder folder;
        // For TMemIniFile the file does not exist yet, so the object starts empty and every write
        // stays in memory.
        const auto ini = make(folder.File("typed.ini"));

        // {text, ReadInteger with default -1, ReadBool with default false}
        const std::tuple<const char*, int, bool> integers[] = {
            {"10", 10, true},     {"0x1F", 31, true},  {"0X1f", 31, true},
            {"$1F", 31, true},    {"-5", -5, true},    {"0", 0, false},
            {"abc", -1, false},   {"", -1, false},     {"0x", -1, false},
            {"12abc", -1, false}, {"true", -1, false}, {"99999999999", -1, false},
        };
        // ReadBool reads the value as an integer, so any text ReadInteger cannot read gives false,
        // and only a non-zero number gives true. "99999999999" does not fit int32_t and gives the
        // default.
        for (const auto& [text, integer, boolean] : integers) {
            ini->WriteString("T", "v", text);
            EXPECT_EQ(ini->ReadInteger("T", "v", -1), integer) << text;
            EXPECT_EQ(ini->ReadBool("T", "v", false), boolean) << text;
        }
        // A missing key gives ReadBool's default, here true.
        EXPECT_TRUE(ini->ReadBool("T", "missing", true));

        ini->WriteBool("T", "b", true);
        EXPECT_EQ(ini->ReadString("T", "b", ""), "1");
        ini->WriteBool("T", "b", false);
        EXPECT_EQ(ini->ReadString("T", "b", ""), "0");
        ini->WriteInteger("T", "i", -3);
        EXPECT_EQ(ini->ReadString("T", "i", ""), "-3");

        ini->WriteFloat("T", "f", 2.5);
        EXPECT_EQ(ini->ReadString("T", "f", ""), "2.5");
        EXPECT_EQ(ini->ReadFloat("T", "f", 0), 2.5);
        // With "." as the decimal separator "1,5" is not a number, so ReadFloat gives its default.
        ini->WriteString("T", "f", "1,5");
        EXPECT_EQ(ini->ReadFloat("T", "f", -1), -1);

        const TDateTime date = EncodeDate(2024, 3, 9);
        const TDateTime time = EncodeTime(13, 30, 0, 0);
        ini->WriteDate("T", "d", date);
        // Dates are written in the short date format of the default settings: month, day, year.
        EXPECT_EQ(ini->ReadString("T", "d", ""), "3/9/2024");
        EXPECT_EQ(ini->ReadDate("T", "d", 0), date);
        ini->WriteDateTime("T", "d", date + time);
        // A time of day is a fraction of a day held in a double, so the comparison allows a small
        // error.
        EXPECT_NEAR(ini->ReadDateTime("T", "d", 0), date + time, 1e-9);
        ini->WriteTime("T", "d", time);
        EXPECT_NEAR(ini->ReadTime("T", "d", 0), time, 1e-9);
        ini->WriteString("T", "d", "not a date");
        // Text that is not a date or time gives the default in all three typed reads.
        EXPECT_EQ(ini->ReadDate("T", "d", 7), 7);
        EXPECT_EQ(ini->ReadDateTime("T", "d", 7), 7);
        EXPECT_EQ(ini->ReadTime("T", "d", 7), 7);
    }
}

// Runs the existence queries and ReadSectionValues on both kinds over a section holding a and A,
// and over a section with no keys.
TEST(IniFileTest, SectionQueries) {
    for (const auto& [kind, make] : kIniKinds) {
        SCOPED_TRACE(kind);
        testing::TempFolder folder;
        const std::string name = folder.File("queries.ini");
        testing::WriteBytes(name, "[S]\r\na=1\r\nB=2\r\nA=3\r\n[Empty]\r\n");
        const auto ini = make(name);
        EXPECT_TRUE(ini->SectionExists("s"));
        // For "Empty", ReadSection lists nothing, so SectionExists reports false although the
        // header is in the file.
        EXPECT_FALSE(ini->SectionExists("Empty"));  // no keys: as the class library
        EXPECT_FALSE(ini->SectionExists("None"));
        EXPECT_TRUE(ini->ValueExists("S", "b"));
        EXPECT_FALSE(ini->ValueExists("S", "c"));
        TStringList values;
        ini->ReadSectionValues("S", values);
        // The first of two equal names gives its value to both.
        EXPECT_EQ(lines(values), std::string(kind) == "TIniFile" ? (Lines{"a=1", "B=2", "A=1"})
                                                                 : (Lines{"a=1", "B=2", "A=3"}));
    }
}

// ---- TMemIniFile --------------------------------------------------------------

TEST(MemIniFileTest, LoadsTheWholeFileAndWritesOnlyOnUpdateFile) {
    // Loads a file holding a comment, a key before any section, untrimmed blanks, a line without
    // "=", a blank line and a second S section, then changes it in memory.
    testing::TempFolder folder;
    const std::string name = folder.File("mem.ini");
    const std::string original =
        "; c\r\nbefore=1\r\n[S]\r\n  a  =  1  \r\nnoeq\r\n\r\n[T]\r\nq='x'\r\n[S]\r\nlater=2\r\n";
    testing::WriteBytes(name, original);
    {
        TMemIniFile ini(name);
        EXPECT_EQ(ini.ReadString("s", "A", ""), "1");
        EXPECT_EQ(ini.ReadString("T", "q", ""), "'x'");  // quotes kept
        // Only the first S section is searched, so the key in the later S is not found.
        EXPECT_EQ(ini.ReadString("S", "later", "<def>"), "<def>");
        // Lines before the first section are dropped when loading, so the nameless section has
        // nothing.
        EXPECT_EQ(ini.ReadString("", "before", "<def>"), "<def>");
        TStringList list;
        ini.ReadSections(list);
        EXPECT_EQ(lines(list), (Lines{"S", "T", "S"}));
        ini.ReadSection("S", list);
        // The line without "=" is listed as an empty key name, while ReadSectionValues below shows
        // it whole.
        EXPECT_EQ(lines(list), (Lines{"a", ""}));
        ini.ReadSectionValues("S", list);
        EXPECT_EQ(lines(list), (Lines{"a=1", "noeq"}));

        ini.WriteString("S", "a", "2");
        // The value keeps its surrounding blanks in memory, as the read below shows.
        ini.WriteString("New", "k", " v ");
        ini.DeleteKey("T", "Q");
        EXPECT_EQ(ini.ReadString("New", "k", ""), " v ");
        // Writes, deletions and the new section stay in memory; the file is untouched until
        // UpdateFile.
        EXPECT_EQ(testing::ReadBytes(name), original);  // not written yet
        ini.UpdateFile();
        // UpdateFile writes each section followed by a blank line. The comment and the key before
        // any section are gone, T stays with no keys, the second S keeps its place, and New comes
        // last with " v " unchanged.
        EXPECT_EQ(
            testing::ReadBytes(name),
            "[S]\r\na=2\r\nnoeq\r\n\r\n[T]\r\n\r\n[S]\r\nlater=2\r\n\r\n[New]\r\nk= v \r\n\r\n");
        // Erased, the first section of a name leaves the name to the next.
        ini.EraseSection("s");
        // With the first S erased, the name now finds the later S section.
        EXPECT_EQ(ini.ReadString("S", "later", ""), "2");
        // Written into the later S, now the first of its name, so the next erase removes both
        // "later" and "again".
        ini.WriteString("s", "again", "3");
        ini.EraseSection("S");
        EXPECT_EQ(ini.ReadString("S", "later", "<def>"), "<def>");
        EXPECT_EQ(ini.ReadString("S", "again", "<def>"), "<def>");
        ini.EraseSection("T");
        // The second erase finds no T section left.
        ini.EraseSection("T");
        // Names compare as the locale folds them ("Caf\xE9", "CAF\xC9").
        ini.WriteString("Caf\xE9", "k", "1");
        EXPECT_EQ(ini.ReadString("CAF\xC9", "k", ""), "1");
        ini.ReadSections(list);
        // Only New and the Caf\xE9 section remain, since both S sections and T were erased.
        EXPECT_EQ(lines(list), (Lines{"New", "Caf\xE9"}));
    }
    // Destroying it writes nothing.
    EXPECT_EQ(testing::ReadBytes(name),
              "[S]\r\na=2\r\nnoeq\r\n\r\n[T]\r\n\r\n[S]\r\nlater=2\r\n\r\n[New]\r\nk= v \r\n\r\n");

    // Reloading trims the line k= v , so the value is now "v" without its blanks.
    TMemIniFile again(name);
    EXPECT_EQ(again.ReadString("New", "k", ""), "v");  // trimmed when loaded
    TStringList content;
    again.GetStrings(content);
    TMemIniFile other(folder.File("other.ini"));  // missing: empty
    // SetStrings replaces the empty content of other with the lines just taken from again, so
    // other now holds the S section.
    other.SetStrings(content);
    EXPECT_EQ(other.ReadString("S", "a", ""), "2");
    other.UpdateFile();
    // UpdateFile writes the file even though it did not exist when other was made. The last check
    // expects construction to fail with EFOpenError when the name is a folder.
    EXPECT_TRUE(testing::Exists(folder.File("other.ini")));

    // A file that exists but cannot be read is not taken for an empty one.
    EXPECT_THROW(TMemIniFile(folder.Path().string()), EFOpenError);
}

}  // namespace
}  // namespace runtime
