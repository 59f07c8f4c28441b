/*
 * Converts between the spin edit's text and its value by value type, keeps values within the
 * limits, filters typed characters and splits the diagonal button. Parse reads text and falls back
 * to the minimum; Format clamps and then writes. Step and ExitText combine the two, and
 * SetValueType is the only member that changes the struct, rewriting ValueType and, for
 * whole-number types, Increment.
 */
#include "controls/xc/spin_value.h"

#include <cmath>
#include <limits>

#include "runtime/format.h"
#include "runtime/locale.h"
#include "runtime/strings.h"

namespace xc {

namespace {

// Rounded to nearest (ties to even, the default rounding mode) and kept
// within what a 64-bit integer holds, so no conversion overflows.
int64_t RoundedInt64(double x) {
    constexpr double kLimit = 9.2233720368547748e18;  // 2^63
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x);
    // Converting a double at or beyond 2^63 to int64_t is undefined, so such values saturate
    // instead, and NaN gives 0.
    if (r >= kLimit) return std::numeric_limits<int64_t>::max();
    if (r <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

}  // namespace

double TSpinValue::ClampValue(double x) const {
    // Equal limits mean no limit, so with both at 0 the value -1e9 passes unchanged.
    if (MaxValue == MinValue) return x;
    if (x < MinValue) return MinValue;
    if (x > MaxValue) return MaxValue;
    return x;
}

double TSpinValue::Parse(const std::string& text) const {
    switch (ValueType) {
        case vtFloat: {
            double value = 0;
            if (runtime::TryStrToFloat(text, value)) return value;
            return MinValue;
        }
        case vtHex:
        case vtInteger: {
            int64_t value = 0;
            // The "$" prefix makes TryStrToInt64 read the text as hex, so "FF" gives 255.
            const std::string digits = ValueType == vtHex ? "$" + text : text;
            if (runtime::TryStrToInt64(digits, value)) return static_cast<double>(value);
            // Truncating the fallback keeps a whole-number type from reading a fractional minimum.
            return std::trunc(MinValue);
        }
    }
    return MinValue;
}

std::string TSpinValue::Format(double x) const {
    const double value = ClampValue(x);
    switch (ValueType) {
        case vtFloat:
            return runtime::FloatToStrF(value, runtime::TFloatFormat::ffFixed, 15, Decimal);
        case vtHex:
            // With at least one digit, 0 is written as "0".
            return runtime::IntToHex(RoundedInt64(value), 1);
        case vtInteger:
            return runtime::IntToStr(RoundedInt64(value));
    }
    return {};
}

int32_t TSpinValue::AsInteger(const std::string& text) const {
    // Saturated: a float text such as "1e30" holds no 32-bit integer.
    const double t = std::trunc(Parse(text));
    if (std::isnan(t)) return 0;
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

bool TSpinValue::IsValidChar(char key, const std::string& text) const {
    const auto code = static_cast<unsigned char>(key);
    // With the editor off, Backspace and every printable character are refused, while Enter and
    // Escape still pass.
    if (!EditorEnabled && (key == '\b' || code >= 32)) return false;
    if (code < 32 || key == '+' || key == '-' || (key >= '0' && key <= '9')) return true;
    switch (ValueType) {
        case vtFloat: {
            const char separator = runtime::FormatSettings().DecimalSeparator;
            // The separator and the exponent go in only once: "1.5" refuses another separator, and
            // "1e5" refuses either E.
            if (key == separator) return text.find(separator) == std::string::npos;
            if (key == 'E' || key == 'e')
                return runtime::UpperCase(text).find('E') == std::string::npos;
            return false;
        }
        case vtHex:
            return (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f');
        case vtInteger:
            return false;
    }
    return false;
}

std::string TSpinValue::SetValueType(TValueType type, const std::string& text) {
    if (type == ValueType) return text;
    const double value = Parse(text);
    ValueType = type;
    if (type == vtInteger || type == vtHex) {
        Increment = static_cast<double>(RoundedInt64(Increment));
        // A whole-number type needs a whole increment: 0.4 rounds to 0, which becomes 1, and 2.6
        // becomes 3.
        if (Increment == 0) Increment = 1;
    }
    return Format(value);
}

std::string TSpinValue::Step(const std::string& text, int direction) const {
    return Format(Parse(text) + direction * Increment);
}

std::string TSpinValue::ExitText(const std::string& text) const {
    const double value = Parse(text);
    // Only a value outside the limits is rewritten. "abc" reads as the minimum, which clamps to
    // itself, so it is kept as typed.
    if (ClampValue(value) != value) return Format(value);
    return text;
}

bool InBottomHalf(int x, int y, int width, int height) {
    if (width <= 0) return y > height / 2;
    // The diagonal is y = h - (h/w)x, and only points strictly below it count. For 40x20 at x=30
    // the line is at y=5, so (30,5) is top and (30,15) bottom.
    return static_cast<double>(y) >
           -(static_cast<double>(height) / width) * static_cast<double>(x) + height;
}

}  // namespace xc
