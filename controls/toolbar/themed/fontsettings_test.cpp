/*
 * Checks ApplyFontSettings against a fixed base font, one case of settings at a time, and checks
 * that TFontSettings raises OnChange only for real differences, whether through setters or Assign.
 */
#include "controls/toolbar/themed/fontsettings.h"

#include <gtest/gtest.h>

namespace toolbar {
namespace {

TEST(FontSettings, ApplyChangesSizeColourNameAndStyles) {
    // Italic and underline start on, so removing italic or leaving underline alone can be seen.
    const TFontTraits base{8, gui::clWindowText, "Arial", false, true, true, false};
    struct Case {
        const char* name;
        // Captureless lambdas convert to these function pointers. One builds the settings and the
        // other edits a copy of the base font into the expected result.
        void (*set)(TFontSettings&);
        void (*expect)(TFontTraits&);
    } cases[] = {
        {"defaults leave the font", [](TFontSettings&) {}, [](TFontTraits&) {}},
        {"150 % of 8 points", [](TFontSettings& s) { s.SetSize(150); },
         [](TFontTraits& f) { f.Size = 12; }},
        {"133 % of 8 points", [](TFontSettings& s) { s.SetSize(133); },
         [](TFontTraits& f) { f.Size = 11; }},
        {"colour and name",
         [](TFontSettings& s) {
             s.SetColor(gui::clBtnShadow);
             s.SetName("Tahoma");
         },
         [](TFontTraits& f) {
             f.Color = gui::clBtnShadow;
             f.Name = "Tahoma";
         }},
        {"bold added, italic removed",
         [](TFontSettings& s) {
             s.SetBold(tsTrue);
             s.SetItalic(tsFalse);
         },
         [](TFontTraits& f) {
             f.Bold = true;
             f.Italic = false;
         }},
        {"strike-out added, underline kept", [](TFontSettings& s) { s.SetStrikeOut(tsTrue); },
         [](TFontTraits& f) { f.StrikeOut = true; }},
    };
    for (const Case& c : cases) {
        TFontSettings settings;
        c.set(settings);
        TFontTraits font = base;
        ApplyFontSettings(settings, font);
        TFontTraits expected = base;
        c.expect(expected);
        EXPECT_EQ(font, expected) << c.name;
    }
}

TEST(FontSettings, TellsChangesOnlyWhenSomethingDiffers) {
    TFontSettings settings;
    int changes = 0;
    settings.OnChange = [&](runtime::TObject*) { ++changes; };
    // Setting values that equal the defaults fires nothing.
    settings.SetSize(100);
    settings.SetBold(tsDefault);
    settings.SetName("");
    EXPECT_EQ(changes, 0);
    settings.SetSize(150);
    settings.SetUnderline(tsTrue);
    EXPECT_EQ(changes, 2);

    TFontSettings same;
    same.SetSize(150);
    same.SetUnderline(tsTrue);
    // Assigning equal settings fires nothing.
    settings.Assign(&same);
    EXPECT_EQ(changes, 2);

    TFontSettings other;
    other.SetBold(tsTrue);
    other.SetColor(gui::clBtnFace);
    other.SetName("Tahoma");
    // Five fields differ here (bold, colour, name, size and underline), yet Assign fires one
    // event, for a total of 3.
    settings.Assign(&other);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(settings == other);
}

}  // namespace
}  // namespace toolbar
