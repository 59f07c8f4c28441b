/*
 * Tests the spin arithmetic on bare TSpinValue structs, with no window: reading and leaving text
 * against the limits, stepping, writing and reading each value type, saturating to 32 bits,
 * switching value types, filtering typed characters and splitting the diagonal. Each test builds
 * its own struct, and only the locale case touches shared settings, through a scoped override.
 */
#include "controls/xc/spin_value.h"

#include <gtest/gtest.h>

#include "runtime/locale.h"

namespace xc {
namespace {

// The search depth's edit in the options dialog.
TSpinValue DepthEdit() {
    TSpinValue spin;
    spin.MinValue = 10;
    spin.MaxValue = 10000;
    spin.Increment = 10;
    return spin;
}

TEST(XcSpinValue, TextReadsAndLeavesByTheLimits) {
    const TSpinValue spin = DepthEdit();
    struct Case {
        const char* text;
        double value;        // read while typed
        const char* onExit;  // the text once the edit is left
    };
    // "" and "abc" read as the minimum 10, which lies within the limits, so both leave as they
    // are. "-3" lies below and leaves as "10", and "10000" on the limit stays.
    const Case cases[] = {
        {"5", 5, "10"}, {"20000", 20000, "10000"}, {"50", 50, "50"},          {"abc", 10, "abc"},
        {"", 10, ""},   {"-3", -3, "10"},          {"10000", 10000, "10000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spin.Parse(c.text), c.value) << c.text;
        EXPECT_EQ(spin.ExitText(c.text), c.onExit) << c.text;
    }
    // Stepping stops at the limits.
    EXPECT_EQ(spin.Step("10000", 1), "10000");
    EXPECT_EQ(spin.Step("10", -1), "10");
    // Steps are not snapped to multiples of the increment: 55 goes to 65.
    EXPECT_EQ(spin.Step("55", 1), "65");
}

TEST(XcSpinValue, UnlimitedEditStepsBelowZeroAndReadsGarbageAsZero) {
    TSpinValue spin;
    spin.Increment = 10;
    EXPECT_EQ(spin.Step("0", -1), "-10");
    // The minimum here is 0, so text that does not read gives 0.
    EXPECT_EQ(spin.Parse("abc"), 0);
    EXPECT_EQ(spin.ClampValue(-1e9), -1e9);
}

TEST(XcSpinValue, ValueTypesReadAndWriteTheirOwnText) {
    TSpinValue hex;
    hex.ValueType = vtHex;
    EXPECT_EQ(hex.Parse("FF"), 255);
    EXPECT_EQ(hex.Parse("ff"), 255);
    EXPECT_EQ(hex.Format(256), "100");
    EXPECT_EQ(hex.Format(0), "0");
    // "XYZ" does not read, so it gives the truncated minimum, 0.
    EXPECT_EQ(hex.Parse("XYZ"), 0);

    TSpinValue fl;
    fl.ValueType = vtFloat;
    EXPECT_EQ(fl.Format(3), "3.00");
    EXPECT_EQ(fl.Parse("2.5"), 2.5);
    EXPECT_EQ(fl.AsInteger("-7.9"), -7);
    EXPECT_EQ(fl.AsInteger("7.9"), 7);
    fl.Decimal = 0;
    EXPECT_EQ(fl.Format(3), "3");

    // Whole-number types round to nearest, ties to even.
    TSpinValue in;
    EXPECT_EQ(in.Format(2.5), "2");
    EXPECT_EQ(in.Format(3.5), "4");
    EXPECT_EQ(in.Format(-2.6), "-3");
    // "5.5" is no decimal integer text, so it reads as the minimum, 0.
    EXPECT_EQ(in.Parse("5.5"), 0) << "a decimal integer only";

    // The locale's separator reads and writes floats.
    runtime::TFormatSettings comma = runtime::DefaultFormatSettings();
    comma.DecimalSeparator = ',';
    // The scope restores the settings when the test ends. Decimal goes back to 2 because it was
    // set to 0 above.
    runtime::ScopedFormatSettings scoped(comma);
    fl.Decimal = 2;
    EXPECT_EQ(fl.Format(1.5), "1,50");
    EXPECT_EQ(fl.Parse("1,25"), 1.25);
}

TEST(XcSpinValue, AsIntegerSaturatesToThirtyTwoBits) {
    TSpinValue fl;
    fl.ValueType = vtFloat;
    EXPECT_EQ(fl.AsInteger("1e30"), INT32_MAX);
    EXPECT_EQ(fl.AsInteger("-1e30"), INT32_MIN);
    // 2147483647.5 truncates to 2147483647, which the check at INT32_MAX already catches.
    EXPECT_EQ(fl.AsInteger("2147483647.5"), INT32_MAX);
    TSpinValue in;
    EXPECT_EQ(in.AsInteger("99999999999"), INT32_MAX);
    EXPECT_EQ(in.AsInteger("-42"), -42);
}

TEST(XcSpinValue, SwitchingTheValueTypeKeepsTheValue) {
    TSpinValue spin;
    spin.ValueType = vtFloat;
    spin.Increment = 0.4;
    EXPECT_EQ(spin.SetValueType(vtInteger, "3.00"), "3");
    EXPECT_EQ(spin.Increment, 1) << "0.4 rounds to 0, which becomes 1";
    EXPECT_EQ(spin.SetValueType(vtHex, "10"), "A");
    EXPECT_EQ(spin.ValueType, vtHex);
    spin.Increment = 2.6;
    EXPECT_EQ(spin.SetValueType(vtFloat, "A"), "10.00");
    EXPECT_EQ(spin.Increment, 2.6) << "a float keeps its increment";
    EXPECT_EQ(spin.SetValueType(vtInteger, "10.00"), "10");
    // Leaving float for integer rounds the kept 2.6 to 3.
    EXPECT_EQ(spin.Increment, 3);
    EXPECT_EQ(spin.SetValueType(vtInteger, "whatever"), "whatever") << "no change, no rewrite";
}

TEST(XcSpinValue, TypedCharactersByValueType) {
    struct Case {
        TValueType type;
        const char* text;
        const char* allowed;
        const char* refused;
    };
    const Case cases[] = {
        {vtInteger, "", "0123456789+-\b\r\x1b", "abcAF.eE x"},
        {vtHex, "", "09aAfF+-\b", "gG. x"},
        {vtFloat, "", "09.eE+-\b", "aF, x"},
        {vtFloat, "1.5", "eE", "."},
        {vtFloat, "1e5", ".", "eE"},
    };
    for (const Case& c : cases) {
        TSpinValue spin;
        spin.ValueType = c.type;
        for (const char* p = c.allowed; *p != '\0'; ++p)
            EXPECT_TRUE(spin.IsValidChar(*p, c.text)) << int(c.type) << " '" << *p << "'";
        for (const char* p = c.refused; *p != '\0'; ++p)
            EXPECT_FALSE(spin.IsValidChar(*p, c.text)) << int(c.type) << " '" << *p << "'";
    }
    // With the editor off only the control keys but Backspace pass.
    TSpinValue locked;
    locked.EditorEnabled = false;
    // With the editor off even digits, signs and Backspace are refused, leaving only the other
    // control keys.
    for (char key : {'5', '-', '\b', ' ', 'a'}) EXPECT_FALSE(locked.IsValidChar(key, "")) << key;
    EXPECT_TRUE(locked.IsValidChar('\r', ""));
    EXPECT_TRUE(locked.IsValidChar('\x1b', ""));
}

TEST(XcSpinValue, DiagonalSplitsTheButton) {
    struct Case {
        int x, y, width, height;
        bool bottom;
    };
    const Case cases[] = {
        {30, 5, 40, 20, false}, {30, 15, 40, 20, true}, {2, 19, 40, 20, false},
        {3, 19, 40, 20, true},  {39, 0, 40, 20, false}, {10, 10, 20, 20, false},
        {10, 11, 20, 20, true}, {5, 5, 0, 20, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InBottomHalf(c.x, c.y, c.width, c.height), c.bottom)
            << c.x << "," << c.y << " in " << c.width << "x" << c.height;
}

}  // namespace
}  // namespace xc
