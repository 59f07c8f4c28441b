// The program's own texts in the Wine prefix its scripts make (no font the
// test pins): every glyph of the windows' captions, menus, list headings,
// rows and status texts is drawn whole, by a font of the face the windows
// name rather than by the CJK font that serves the glyphs a face lacks, and
// keywords in Chinese still show.

#include <gtest/gtest.h>

// The Windows headers as the class library has them, without the A/W macros
// that would rename the string lists' methods.
#include "gui/win.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controls/html/htmlview_win.h"
#include "controls/toolbar/items/barcommon_win.h"
#include "controls/toolbar/items/baritem.h"
#include "controls/tree/tree.h"
#include "core/engines.h"
#include "core/site.h"
#include "core/state.h"
#include "gui/comctrls.h"
#include "gui/graphic.h"
#include "gui/handles.h"
#include "gui/testing.h"
#include "runtime/strings.h"
#include "ui/about_form.h"
#include "ui/addurl_form.h"
#include "ui/news_form.h"
#include "ui/progress_form.h"
#include "ui/project_form.h"
#include "ui/ui_test_support.h"

namespace ui {
namespace {

namespace gt = gui::testing;
using testing::TScriptedDesktop;
using testing::TTempFolder;

// The font that serves Chinese and Japanese glyphs to the other faces.
constexpr wchar_t kCjkFace[] = L"WenQuanYi Zen Hei";
// A keyword in Chinese, as a user types one.
constexpr char16_t kChineseKeyword[] = u"\u641c\u7d22\u5f15\u64ce";
// A keyword in Greek, of letters the forms' scalable face has none of.
constexpr char16_t kGreekKeyword[] = u"\u03b1\u03bd\u03b1\u03b6";
// Characters no font has a glyph for: they draw as boxes.
constexpr char16_t kBoxes[] = u"\uE000\uE001\uE002\uE003";
constexpr char16_t kBox = u'\uE000';
// Keywords in the scripts besides Latin that users search in.
constexpr std::u16string_view kKeywordsInScripts[] = {
    u"\u043f\u043e\u0438\u0441\u043a", kGreekKeyword, kChineseKeyword,
    u"\u691c\u7d22\u30a8\u30f3\u30b8\u30f3", u"\uac80\uc0c9"};

// Where a glyph drawn alone puts its ink: columns from its origin.
struct TInk {
    bool Any = false;
    int Left = 0;
    int Right = 0;  // one past the last inked column
};

// Every pixel of a picture, to compare two pictures.
std::vector<uint32_t> Pixels(const gui::TBitmap& picture) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) pixels.push_back(gt::PixelAt(picture, x, y));
    return pixels;
}

// Glyphs drawn one at a time, black on white, on a canvas of their own.
class TGlyphCanvas {
  public:
    static constexpr int kOrigin = 16;

    TGlyphCanvas() : bitmap_(std::make_unique<gui::TBitmap>(kSize, kSize)) {}

    // Selects `font` for the next draws.
    void Use(const LOGFONTW& font) {
        font_.Reset(CreateFontIndirectW(&font));
        SelectObject(Dc(), font_.Get());
    }

    TInk Draw(std::u16string_view text) {
        HDC dc = Dc();
        PatBlt(dc, 0, 0, kSize, kSize, WHITENESS);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, kOrigin, kOrigin, reinterpret_cast<const wchar_t*>(text.data()),
                 static_cast<int>(text.size()));
        GdiFlush();
        TInk ink;
        for (int x = 0; x < kSize; ++x)
            for (int y = 0; y < kSize; ++y)
                if ((gt::PixelAt(*bitmap_, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    if (!ink.Any) ink.Left = x - kOrigin;
                    ink.Any = true;
                    ink.Right = x - kOrigin + 1;
                    break;
                }
        return ink;
    }

    // The rows of what the last Draw put down, to compare two drawings.
    std::vector<uint32_t> Pixels() const { return ui::Pixels(*bitmap_); }

    // The room the font gives a glyph: its advance and its black box.
    std::pair<int, int> Cell(char16_t c) {
        SIZE advance{};
        GetTextExtentPoint32W(Dc(), reinterpret_cast<const wchar_t*>(&c), 1, &advance);
        ABC abc{};
        int left = 0, right = advance.cx;
        if (GetCharABCWidthsW(Dc(), c, c, &abc)) {
            left = std::min(left, abc.abcA);
            right = std::max(right, abc.abcA + static_cast<int>(abc.abcB));
        }
        return {left, right};
    }

  private:
    static constexpr int kSize = 96;
    HDC Dc() { return bitmap_->Canvas().Handle(); }

    std::unique_ptr<gui::TBitmap> bitmap_;
    gui::TFontHandle font_;
};

// The fonts the windows draw with, each with the characters drawn in it and
// the first place that uses it.
class TTexts {
  public:
    void Add(const gui::TFont& font, std::u16string_view text, const std::string& where) {
        if (text.empty()) return;
        const LOGFONTW logFont = font.LogFont();
        std::string key(reinterpret_cast<const char*>(&logFont), sizeof logFont);
        TUse& use = uses_[key];
        if (use.Where.empty()) {
            use.Font = logFont;
            use.Where = where;
        }
        use.Characters.insert(text.begin(), text.end());
    }
    void Add(const gui::TFont& font, const std::string& text, const std::string& where) {
        Add(font, runtime::AnsiToWide(text), where);
    }

    struct TUse {
        LOGFONTW Font{};
        std::string Where;
        std::set<char16_t> Characters;
    };
    const std::map<std::string, TUse>& Uses() const { return uses_; }

  private:
    std::map<std::string, TUse> uses_;
};

// The font the menus show their items in: the toolbar library's, or the
// system's menu font it is made from.
const gui::TFont& MenuFont() {
    if (const gui::TFont* font = toolbar::MenuFont()) return *font;
    static gui::TFont system;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    system.SetLogFont(metrics.lfMenuFont);
    return system;
}

// Every text of a form: its controls' texts in their fonts, the lists'
// headings and rows, the status panels and the menu and tool bar items in
// the menu font.
void CollectTexts(const gui::TCustomForm& form, TTexts& texts) {
    const std::string name = form.Name();
    texts.Add(*form.Font(), form.TextW(), name);
    for (int i = 0; i < form.ComponentCount(); ++i) {
        runtime::TComponent* component = form.Components(i);
        const std::string where = name + "." + component->Name();
        if (auto* item = dynamic_cast<toolbar::TBarCustomItem*>(component)) {
            texts.Add(MenuFont(), item->Caption(), where);
            continue;
        }
        auto* control = dynamic_cast<gui::TControl*>(component);
        if (control == nullptr) continue;
        texts.Add(*control->Font(), control->TextW(), where);
        if (auto* tree = dynamic_cast<controls::tree::TCustomGtTree*>(control)) {
            const gui::TFont& heading =
                tree->HeaderUseTreeFont() ? *tree->Font() : *tree->HeaderFont();
            for (int s = 0; s < tree->HeaderSections()->Count(); ++s)
                if (auto* section = tree->HeaderSections()->ItemByPosition(s))
                    texts.Add(heading, section->Text(), where + " heading");
            for (int r = 0; r < tree->Items().Count(); ++r)
                for (int c = 0; c < std::max(1, tree->HeaderSections()->Count()); ++c)
                    texts.Add(*tree->Font(), tree->Items().Item(r)->CellText(c), where + " row");
        }
        if (auto* status = dynamic_cast<gui::TStatusBar*>(control)) {
            texts.Add(*status->Font(), status->SimpleText(), where);
            for (int p = 0; p < status->Panels()->Count(); ++p)
                texts.Add(*status->Font(), status->Panels()->Items(p)->Text(), where + " panel");
        }
    }
}

class UiProgramText : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::StartProgramLayers(); }
    void SetUp() override { desktop_ = std::make_unique<gui::TDesktopOverride>(fake_); }
    void TearDown() override {
        testing::FreeProgram(windows_);
        desktop_.reset();
        core::EngineList.reset();
        core::CurrentEngine = nullptr;
    }

    // The program started on a project whose keywords are in Latin,
    // Cyrillic, Greek and Chinese, the first site's keywords listed.
    TForm1& Start() {
        testing::WriteSettings(
            data_.Path(), {{"FirstRun", "0"},
                           {"Country", "Local"},
                           {"Lang", "English"},
                           {"SEFileName", testing::ProgramFolder() + "SearchEngines\\local.se"}});
        testing::BuildProject(1, 3, 10);
        core::TSite& site = *core::Sites->Items(0);
        for (const char16_t* name :
             {u"\u043f\u043e\u0438\u0441\u043a", static_cast<const char16_t*>(kGreekKeyword),
              static_cast<const char16_t*>(kChineseKeyword)})
            site.AddKeyword(name);
        testing::SaveBuiltProject(data_.Path());
        return testing::StartProgram(testing::WideFolders(testing::ProgramFolder(), data_.Path()),
                                     windows_);
    }

    TTempFolder data_;
    TScriptedDesktop fake_;
    std::unique_ptr<gui::TDesktopOverride> desktop_;
    TProgramWindows windows_;
};

TEST_F(UiProgramText, EveryGlyphIsWholeInTheFaceTheWindowsName) {
    TForm1& main = Start();
    TTexts texts;
    for (const gui::TCustomForm* form : std::initializer_list<const gui::TCustomForm*>{
             &main, windows_.ProjectProperties, windows_.AddURL, windows_.About, windows_.Progress})
        CollectTexts(*form, texts);
    ASSERT_GE(texts.Uses().size(), 3u);

    TGlyphCanvas canvas;
    for (const auto& [key, use] : texts.Uses()) {
        const std::string face = runtime::WideToUtf8(
            std::u16string(reinterpret_cast<const char16_t*>(use.Font.lfFaceName)));
        const std::string what =
            face + " " + std::to_string(use.Font.lfHeight) + " (" + use.Where + ")";
        std::u16string latin;
        canvas.Use(use.Font);
        for (char16_t c : use.Characters) {
            if (c <= u' ' || c >= 0x2E80) continue;  // blanks; the CJK font's own glyphs
            latin += c;
            const TInk ink = canvas.Draw(std::u16string(1, c));
            const auto [left, right] = canvas.Cell(c);
            EXPECT_TRUE(ink.Any) << what << ": '" << runtime::WideToUtf8(std::u16string(1, c))
                                 << "' draws nothing";
            EXPECT_TRUE(ink.Left >= left && ink.Right <= right)
                << what << ": '" << runtime::WideToUtf8(std::u16string(1, c)) << "' inks columns "
                << ink.Left << ".." << ink.Right << " of its cell " << left << ".." << right;
        }
        if (latin.empty()) continue;
        // Drawn by the face's own font, not by the CJK font's Latin glyphs.
        canvas.Draw(latin);
        const std::vector<uint32_t> own = canvas.Pixels();
        LOGFONTW cjk = use.Font;
        std::memset(cjk.lfFaceName, 0, sizeof cjk.lfFaceName);
        std::wcscpy(cjk.lfFaceName, kCjkFace);
        canvas.Use(cjk);
        canvas.Draw(latin);
        EXPECT_TRUE(canvas.Pixels() != own) << what << " draws its Latin text with the CJK font";
    }

    // A Chinese keyword shows in the keyword list's font: its glyphs, not the
    // box of a character no font has.
    canvas.Use(main.GtTree1->Font()->LogFont());
    const TInk chinese = canvas.Draw(kChineseKeyword);
    const std::vector<uint32_t> shown = canvas.Pixels();
    canvas.Draw(kBoxes);
    EXPECT_TRUE(chinese.Any);
    EXPECT_TRUE(shown != canvas.Pixels()) << "Chinese keywords draw as boxes";

    // Pictures of the windows in these fonts, for a person to look at.
    const auto picture = [](gui::TCustomForm& form, const std::string& name) {
        form.Show();
        gt::Pump();
        gt::SavePng(*gt::CaptureWindow(form.Handle()),
                    runtime::AnsiToWide(std::string(SERPLOW_BINARY_DIR) + "/" + name));
        form.Hide();
    };
    picture(main, "fonts_main_window.png");
    picture(*windows_.About, "fonts_about_box.png");
    picture(*windows_.ProjectProperties, "fonts_project_dialog.png");
}

// The Unicode edit controls that show keywords lay their text out by
// scripts, with fallback fonts of their own rather than the faces' links:
// Cyrillic, Greek, Chinese, Japanese and Korean keywords in the check log
// and the keyword edit show their glyphs, not the boxes of characters the
// face lacks.
TEST_F(UiProgramText, KeywordsInEveryScriptShowInTheLogAndTheKeywordEdit) {
    Start();
    struct TCase {
        gui::TCustomForm* Form;
        gui::TWinControl* Control;
        gui::TWinControl* Elsewhere;  // takes the focus, so no caret blinks in the picture
    };
    TForm6& progress = *windows_.Progress;
    TForm2& project = *windows_.ProjectProperties;
    for (const TCase& c : {TCase{&progress, progress.Memo1, progress.Button1},
                           TCase{&project, project.Edit1, project.Button3}}) {
        c.Form->Show();
        gt::Pump();
        c.Elsewhere->SetFocus();
        const auto shown = [&](std::u16string_view text) {
            c.Control->SetTextW(std::u16string(text));
            return Pixels(*gt::CaptureWindow(c.Control->Handle()));
        };
        for (std::u16string_view keyword : kKeywordsInScripts)
            EXPECT_TRUE(shown(keyword) != shown(std::u16string(keyword.size(), kBox)))
                << c.Form->Name() << "." << c.Control->Name() << " shows \""
                << runtime::WideToUtf8(std::u16string(keyword)) << "\" as boxes";
        c.Control->SetTextW(u"");
        c.Form->Hide();
    }
}

// The news page draws its headings and table headings bold: the bold faces
// take the CJK font's glyphs as the plain ones do, so Chinese, Japanese
// and Korean news shows in every kind of text on the page.
TEST_F(UiProgramText, KeywordsInEveryScriptShowInTheNewsPagePlainAndBold) {
    TForm1& main = Start();
    std::unique_ptr<TForm9> news(&gui::NewForm<TForm9>(main));
    news->Show();
    gt::Pump();
    const auto shown = [&](const std::string& page, std::u16string_view text) {
        const size_t at = page.find('%');
        news->htmlView1->LoadFromString(
            "<html><head><meta charset=\"utf-8\"></head><body>" + page.substr(0, at) +
            runtime::WideToUtf8(std::u16string(text)) + page.substr(at + 1) + "</body></html>");
        gt::Pump();
        return Pixels(*gt::CaptureWindow(news->htmlView1->PaintPanel()->Handle()));
    };
    for (const std::string page : {"<p>%</p>", "<h1>%</h1>", "<h2>%</h2>", "<p><b>%</b></p>",
                                   "<p><i>%</i></p>", "<table><tr><th>%</th></tr></table>"})
        for (std::u16string_view keyword : kKeywordsInScripts)
            EXPECT_TRUE(shown(page, keyword) != shown(page, std::u16string(keyword.size(), kBox)))
                << page << " shows \"" << runtime::WideToUtf8(std::u16string(keyword))
                << "\" as boxes";
}

}  // namespace
}  // namespace ui
