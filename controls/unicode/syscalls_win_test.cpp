// The wide system-call wrappers under Wine: against the system's wide
// calls, and their 8-bit forms against the wide ones where the text fits
// the ANSI code page. The string table is the test program's own
// (testdata/strings_win.rc.in).
#include "controls/unicode/syscalls_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/unicode/syscalls.h"
#include "runtime/container_test_support.h"
#include "runtime/os/kernel_handles.h"
#include "runtime/streams.h"

namespace controls::unicode {
namespace {

// Owns the handle a wrapper gave.
using TFile = runtime::os::TFileHandle;

std::u16string WideName(const runtime::testing::TempFolder& folder, const std::u16string& name) {
    return folder.Path().u16string() + u"\\" + name;
}

TEST(WideSysCallsTest, FilesCreatedAndOpenedByWideName) {
    const runtime::testing::TempFolder folder;
    // A name outside the ANSI code page reaches the file system whole.
    const std::u16string name = WideName(folder, u"\u65E5\u672C.txt");
    {
        const TFile created{WideFileCreate(name)};
        ASSERT_TRUE(created) << GetLastError();
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(created.Get(), "text", 4, &written, nullptr));
        // Created shared with nobody.
        const TFile again{WideFileOpen(name, runtime::fmOpenRead | runtime::fmShareDenyNone)};
        EXPECT_FALSE(again);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    {
        const TFile reading{WideFileOpen(name, runtime::fmOpenRead | runtime::fmShareDenyWrite)};
        ASSERT_TRUE(reading) << GetLastError();
        char bytes[8] = {};
        DWORD read = 0;
        ASSERT_TRUE(ReadFile(reading.Get(), bytes, sizeof bytes, &read, nullptr));
        EXPECT_EQ(std::string(bytes, read), "text");
        // Others may read beside it, not write.
        const TFile reader{WideFileOpen(name, runtime::fmOpenRead | runtime::fmShareDenyNone)};
        EXPECT_TRUE(reader);
        const TFile writer{WideFileOpen(name, runtime::fmOpenWrite | runtime::fmShareDenyNone)};
        EXPECT_FALSE(writer);
        // Opened for reading only.
        DWORD none = 0;
        EXPECT_FALSE(WriteFile(reading.Get(), "x", 1, &none, nullptr));
    }
    const TFile missing{WideFileOpen(WideName(folder, u"missing.txt"), runtime::fmOpenRead)};
    EXPECT_FALSE(missing);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const TFile meaningless{WideFileOpen(name, 0x0003)};
    EXPECT_FALSE(meaningless);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The 8-bit form opens a name the code page spells.
    const std::u16string ansiName = WideName(folder, u"caf\u00E9.txt");
    const TFile ansi{AnsiCreateFile(ansiName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
    EXPECT_TRUE(ansi);
    const TFile wide{WideFileOpen(ansiName, runtime::fmOpenRead | runtime::fmShareDenyNone)};
    EXPECT_FALSE(wide);  // the 8-bit one holds it unshared
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST(WideSysCallsTest, UpperCase) {
    struct Row {
        char16_t ch, upper;
    };
    // Latin letters, one of the code page's own, a digit, and a letter the
    // code page lacks: the 8-bit form leaves that one alone.
    for (const Row& row :
         {Row{u'a', u'A'}, Row{u'\u00E9', u'\u00C9'}, Row{u'1', u'1'}, Row{u'A', u'A'}}) {
        EXPECT_EQ(WideCharUpper(row.ch), row.upper) << int(row.ch);
        EXPECT_EQ(AnsiCharUpper(row.ch), row.upper) << int(row.ch);
    }
    EXPECT_EQ(WideCharUpper(u'\u0431'), u'\u0411');
    EXPECT_EQ(AnsiCharUpper(u'\u0431'), u'\u0431');

    std::u16string text = u"ab\u00E9\u0431 z";
    EXPECT_EQ(WideCharUpper(text.data()), text.data());
    EXPECT_EQ(text, u"AB\u00C9\u0411 Z");
    text = u"abcd";
    EXPECT_EQ(WideCharUpperBuff(text.data(), 2), 2u);
    EXPECT_EQ(text, u"ABcd");
}

TEST(WideSysCallsTest, StringTypes) {
    const std::u16string text = u"a1 .\u00E9";
    std::vector<WORD> wide(text.size() + 1, 0xBEEF);
    ASSERT_TRUE(WideGetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE1, text.c_str(),
                                    static_cast<int>(text.size()), wide.data()));
    EXPECT_EQ(wide.back(), 0xBEEF);  // nothing past the characters
    EXPECT_NE(wide[0] & C1_LOWER, 0);
    EXPECT_NE(wide[1] & C1_DIGIT, 0);
    EXPECT_NE(wide[2] & C1_SPACE, 0);
    EXPECT_NE(wide[3] & C1_PUNCT, 0);
    // The 8-bit form types the same and writes as many words: none for a
    // terminator the caller did not ask for.
    std::vector<WORD> ansi(text.size() + 1, 0xBEEF);
    ASSERT_TRUE(AnsiGetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE1, text.c_str(),
                                    static_cast<int>(text.size()), ansi.data()));
    EXPECT_EQ(ansi, wide);
    // With -1 both type the terminator too.
    std::vector<WORD> wideAll(text.size() + 2, 0xBEEF);
    std::vector<WORD> ansiAll(text.size() + 2, 0xBEEF);
    ASSERT_TRUE(
        WideGetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE1, text.c_str(), -1, wideAll.data()));
    ASSERT_TRUE(
        AnsiGetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE1, text.c_str(), -1, ansiAll.data()));
    EXPECT_EQ(ansiAll, wideAll);
    EXPECT_EQ(ansiAll.back(), 0xBEEF);
}

TEST(WideSysCallsTest, TableStringsByTheSystemAndByTheWalk) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    struct Row {
        UINT id;
        int bufferSize;
        std::u16string text;
    };
    const Row rows[] = {
        {1, 16, u"One"},        {2, 16, u"Caf\u00E9 \u65E5\u672C"},
        {17, 16, u"Seventeen"},  // the second block
        {17, 6, u"Seven"},       // cut to the buffer
        {3, 16, u""},            // none, in a block that exists
        {40, 16, u""},           // none, nor its block
    };
    for (const Row& row : rows) {
        std::u16string system(16, u'#');
        std::u16string walked(16, u'#');
        const int bySystem = WideLoadString(module, row.id, system.data(), row.bufferSize);
        const int byWalk = StringTableLoadString(module, row.id, walked.data(), row.bufferSize);
        EXPECT_EQ(system.substr(0, static_cast<size_t>(bySystem)), row.text) << row.id;
        EXPECT_EQ(walked.substr(0, static_cast<size_t>(byWalk)), row.text) << row.id;
        EXPECT_EQ(walked[static_cast<size_t>(byWalk)], u'\0') << row.id;
    }
    // The walk gives the length without a buffer, and takes -1 for 1.
    EXPECT_EQ(StringTableLoadString(module, 17, nullptr, 0), 9);
    std::u16string one(8, u'#');
    EXPECT_EQ(StringTableLoadString(module, 0xFFFFFFFF, one.data(), 8), 3);
    EXPECT_EQ(one.substr(0, 3), u"One");
}

TEST(WideSysCallsTest, ResourceStrings) {
    const HMODULE module = GetModuleHandleW(nullptr);
    EXPECT_EQ(LoadWideResString(nullptr), u"");
    const TResStringRec two{module, 2};
    EXPECT_EQ(LoadWideResString(&two), u"Caf\u00E9 \u65E5\u672C");
    const TResStringRec missing{module, 3};
    EXPECT_EQ(LoadWideResString(&missing), u"");
    // A table string is read into room for 4096 characters.
    std::u16string alphabets;
    for (int i = 0; i < 200; ++i) alphabets += u"abcdefghijklmnopqrstuvwxyz";
    const TResStringRec longest{module, 100};
    EXPECT_EQ(LoadWideResString(&longest), alphabets.substr(0, 4096));
    // An 8-bit text by its address: UTF-8 behind the mark, else ANSI.
    static const char utf8[] =
        "\xEF\xBB\xBF"
        "Caf\xC3\xA9";
    static const char ansi[] = "Caf\xE9";
    const TResStringRec fromUtf8{module, reinterpret_cast<uintptr_t>(utf8)};
    const TResStringRec fromAnsi{module, reinterpret_cast<uintptr_t>(ansi)};
    EXPECT_EQ(LoadWideResString(&fromUtf8), u"Caf\u00E9");
    EXPECT_EQ(LoadWideResString(&fromAnsi), u"Caf\u00E9");
}

TEST(WideSysCallsTest, Win32CheckRaisesTheLastError) {
    EXPECT_EQ(WideWin32Check(7), 7);
    const HANDLE handle = reinterpret_cast<HANDLE>(uintptr_t{8});
    EXPECT_EQ(WideWin32Check(handle), handle);
    SetLastError(ERROR_ACCESS_DENIED);
    try {
        (void)WideWin32Check(FALSE);
        ADD_FAILURE() << "no error";
    } catch (const runtime::EOSError& e) {
        EXPECT_EQ(e.Message().rfind("System Error.  Code: 5.\r\n", 0), 0u) << e.Message();
    }
}

}  // namespace
}  // namespace controls::unicode
