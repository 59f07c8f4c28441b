#pragma once

// The arithmetic of the spin edit, apart from its window: how its text reads
// as a value and a value is written back as text by value type, how values
// are kept within the limits, which typed characters it takes, and which
// half of the diagonal button a point falls in.

#include <cstdint>
#include <string>

#include "runtime/typeinfo.h"

namespace xc {

RUNTIME_ENUM(TValueType, vtInteger, vtFloat, vtHex)

struct TSpinValue {
    // No limit when the two are equal.
    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 1;
    // Decimals of a float's text.
    uint8_t Decimal = 2;
    TValueType ValueType = vtInteger;
    // Off: the text takes no typing, only the buttons change it.
    bool EditorEnabled = true;

    double ClampValue(double x) const;
    // The text read by the value type; text that does not read gives the
    // minimum.
    double Parse(const std::string& text) const;
    // The text of ClampValue(x).
    std::string Format(double x) const;
    // The text's value truncated toward zero, saturated to 32 bits.
    int32_t AsInteger(const std::string& text) const;
    // Whether a typed character may go into `text`.
    bool IsValidChar(char key, const std::string& text) const;
    // Stores `type`, rounding the increment for whole-number types, and
    // returns `text`'s value written in the new type.
    std::string SetValueType(TValueType type, const std::string& text);
    // The text after one step up (direction 1) or down (-1).
    std::string Step(const std::string& text, int direction) const;
    // The text that leaving the edit leaves: reformatted only when the
    // value lies outside the limits.
    std::string ExitText(const std::string& text) const;
};

// Whether (x, y) lies in the lower half of a width x height button split
// along its diagonal from the lower left to the upper right corner.
bool InBottomHalf(int x, int y, int width, int height);

}  // namespace xc
