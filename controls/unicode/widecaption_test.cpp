#include "controls/unicode/widecaption.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/unicode/conversions.h"
#include "controls/unicode/hotkeys.h"
#include "controls/unicode/wideprops_test_support.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace controls::unicode {
namespace {

// A control of the class library as the wide layer sees it: an 8-bit
// caption whose every change it notices.
struct TFakeControl {
    std::string caption;
    std::vector<std::string> changes;
    std::u16string stored;

    void SetCaption(const std::string& value) {
        if (value == caption) return;
        caption = value;
        changes.push_back(value);
    }
    std::u16string Wide() { return SyncedWide(stored, caption); }
    void SetWide(std::u16string_view value) {
        SyncedAssign(value, stored, caption, [this](const std::string& s) { SetCaption(s); });
    }
};

TEST(WideCaptionTest, SyncRuleFollowsTheEightBitText) {
    TFakeControl control;
    control.SetWide(u"\u4E2D\u6587");
    EXPECT_EQ(control.Wide(), u"\u4E2D\u6587");
    EXPECT_EQ(control.caption, "??");
    // Changed behind the wide layer's back: the 8-bit text wins.
    control.SetCaption("Plain");
    EXPECT_EQ(control.Wide(), u"Plain");
    // Characters beyond the 16-bit plane stay whole.
    control.SetWide(u"a\U0001F600b");
    EXPECT_EQ(control.Wide(), u"a\U0001F600b");
}

TEST(WideCaptionTest, SyncedAssignmentAlwaysShowsAChange) {
    TFakeControl control;
    control.SetWide(u"\u041F\u0440\u0438");  // "???"
    control.changes.clear();
    // Same ANSI form, other text: the 8-bit text is emptied first.
    control.SetWide(u"\u0414\u0430\u0439");
    EXPECT_EQ(control.changes, (std::vector<std::string>{"", "???"}));
    EXPECT_EQ(control.Wide(), u"\u0414\u0430\u0439");
    // The same text again changes nothing.
    control.changes.clear();
    control.SetWide(u"\u0414\u0430\u0439");
    EXPECT_TRUE(control.changes.empty());
    // A text that survives ANSI goes straight through.
    control.SetWide(u"caf\u00E9");
    EXPECT_EQ(control.changes, (std::vector<std::string>{"caf\xE9"}));
}

TEST(WideCaptionTest, HolderGoesWithItsControl) {
    auto control = std::make_unique<runtime::TComponent>(nullptr);
    EXPECT_EQ(FindWideCaptionHolder(*control, false), nullptr);
    TWideCaptionHolder* holder = FindWideCaptionHolder(*control, true);
    ASSERT_NE(holder, nullptr);
    holder->Hint = u"\u4E2D";
    auto other = std::make_unique<runtime::TComponent>(nullptr);
    FindWideCaptionHolder(*other, true)->Hint = u"other";
    EXPECT_EQ(FindWideCaptionHolder(*control, false), holder);
    const runtime::TComponent* gone = control.get();
    control.reset();
    // Another component may take the freed address; it starts without a holder.
    auto next = std::make_unique<runtime::TComponent>(nullptr);
    if (next.get() == gone) {
        EXPECT_EQ(FindWideCaptionHolder(*next, false), nullptr);
    }
    EXPECT_EQ(FindWideCaptionHolder(*other, false)->Hint, u"other");
}

TEST(WideCaptionTest, ShortAndLongHints) {
    struct Row {
        std::u16string hint, shortHint, longHint;
    };
    const Row rows[] = {
        {u"Save|Saves the file", u"Save", u"Saves the file"},
        {u"Save", u"Save", u"Save"},
        {u"\u0421\u043E\u0445\u0440\u0430\u043D\u0438\u0442\u044C|\u0424\u0430\u0439\u043B",
         u"\u0421\u043E\u0445\u0440\u0430\u043D\u0438\u0442\u044C", u"\u0424\u0430\u0439\u043B"},
        {u"|only long", u"", u"only long"},
        {u"a|b|c", u"a", u"b|c"},
        {u"", u"", u""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WideGetShortHint(row.hint), row.shortHint);
        EXPECT_EQ(WideGetLongHint(row.hint), row.longHint);
    }
}

TEST(WideCaptionTest, Hotkeys) {
    struct Row {
        std::u16string text, stripped;
    };
    const Row rows[] = {
        {u"&Datei", u"Datei"},
        {u"A&&B", u"A&B"},
        {u"&&&x", u"&x"},
        {u"end&", u"end"},
        {u"\u6587&\u4EF6", u"\u6587\u4EF6"},
        {u"File(&F)", u"File(F)"},
    };
    for (const Row& row : rows) EXPECT_EQ(WideStripHotkeys(row.text), row.stripped);
    EXPECT_TRUE(WideSameCaption(u"&Datei", u"DA&TEI"));
    EXPECT_FALSE(WideSameCaption(u"&Datei", u"Date"));

    {
        TSystemLocaleOverride farEast(TSystemLocaleKind::FarEast);
        EXPECT_EQ(WideStripHotkeys(u"\u30D5\u30A1\u30A4\u30EB(&F)"), u"\u30D5\u30A1\u30A4\u30EB");
        // Without text before it the parentheses stay.
        EXPECT_EQ(WideStripHotkeys(u"(&F)"), u"(F)");
        EXPECT_EQ(WideCarryHotkey(u"File(&F)", "Fi(&L)le"), u"Fi(&L)le");
    }
    EXPECT_EQ(SystemLocaleKind(), SystemLocaleKindOfPlatform());
}

TEST(WideCaptionTest, HotkeyCarriedIntoTheWideCaption) {
    struct Row {
        std::u16string wide;
        std::string ansi;
        std::u16string carried;
    };
    const Row rows[] = {
        {u"&Datei", "Da&tei", u"Da&tei"},
        {u"&Datei", "&Datei", u"&Datei"},       // nothing changed
        {u"&Datei", "&Bearbeiten", u"&Datei"},  // another caption: left to the sync rule
        {u"R&&D &Menu", "R&&D M&enu", u"R&&D M&enu"},
        {u"&caf\u00E9", "Caf\xE9&", u"caf\u00E9"},  // the hotkey went away
    };
    for (const Row& row : rows) EXPECT_EQ(WideCarryHotkey(row.wide, row.ansi), row.carried);
}

using testing::TWideHolder;

std::string Written(TWideHolder& holder) {
    runtime::TMemoryStream stream;
    runtime::WriteComponentToStream(stream, holder);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

TEST(WideCaptionTest, WidePropertyStreams) {
    TWideHolder holder(nullptr);
    holder.SetName("Holder");
    holder.caption = u"Plain";
    holder.hint = u"caf\u00E9 \u4E2D \U0001F600";
    const std::string bytes = Written(holder);
    EXPECT_EQ(bytes.find("CaptionW"), std::string::npos);
    EXPECT_EQ(bytes.find("Caption_UTF7"), std::string::npos);
    EXPECT_EQ(bytes.find("HintW"), std::string::npos);
    const size_t utf7 = bytes.find("Hint_UTF7");
    ASSERT_NE(utf7, std::string::npos);
    EXPECT_NE(bytes.find(WideStringToUTF7(holder.hint), utf7), std::string::npos);

    // Against an ancestor the value is written only where it differs from
    // the ancestor's wide property of the same name.
    const auto writtenAgainst = [&holder](runtime::TObject* ancestor) {
        runtime::TMemoryStream stream;
        runtime::TWriter writer(stream);
        writer.SetAncestor(ancestor);
        writer.WriteSignature();
        writer.WriteComponent(holder);
        return std::string(static_cast<const char*>(stream.Memory()),
                           static_cast<size_t>(stream.Size()));
    };
    TWideHolder ancestor(nullptr);
    ancestor.hint = holder.hint;
    EXPECT_EQ(writtenAgainst(&ancestor).find("Hint_UTF7"), std::string::npos);
    ancestor.hint = u"caf\u00E9";
    EXPECT_NE(writtenAgainst(&ancestor).find("Hint_UTF7"), std::string::npos);
    // An ancestor without such a property does not count.
    runtime::TComponent plain(nullptr);
    EXPECT_NE(writtenAgainst(&plain).find("Hint_UTF7"), std::string::npos);

    // Read back at run time: the UTF-7 form is read over, the value is the
    // wide property's own.
    runtime::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TWideHolder copy(nullptr);
    runtime::ReadComponentFromStream(stream, copy);
    EXPECT_EQ(copy.caption, u"Plain");
    EXPECT_EQ(copy.hint, holder.hint);

    // "W" and "_UTF7" values alone are read and dropped.
    runtime::TMemoryStream crafted;
    {
        runtime::TWriter writer(crafted);
        writer.WriteSignature();
        writer.WriteStr("TWideHolder");
        writer.WriteStr("Holder");
        writer.WriteStr("CaptionW");
        writer.WriteString("\xC3\xA9");
        writer.WriteStr("Hint_UTF7");
        writer.WriteString("+AOk-");
        writer.WriteStr("Caption");
        writer.WriteWideString(u"kept");
        writer.WriteListEnd();
        writer.WriteListEnd();
    }
    crafted.SetPosition(0);
    TWideHolder read(nullptr);
    runtime::ReadComponentFromStream(crafted, read);
    EXPECT_EQ(read.caption, u"kept");
    EXPECT_EQ(read.hint, u"");
}

}  // namespace
}  // namespace controls::unicode
