#pragma once

// Where rotated captions go: the accelerator taken out of the text, the
// end ellipsis, the start point of the baseline and the accelerator's
// underline, computed from the rectangle, the format flags and a width
// function, so the Windows half only selects the font and draws. Portable.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gui/geometry.h"

namespace toolbar {

// Format flags the themes' text drawing reads (the system's DrawText flags)
// and the rotation kept in bits 24..27.
enum : uint32_t {
    tfCenter = 0x1,
    tfRight = 0x2,
    tfVCenter = 0x4,
    tfBottom = 0x8,
    tfNoClip = 0x100,
    tfNoPrefix = 0x800,
    tfEndEllipsis = 0x8000,
    tfHidePrefix = 0x100000,
};
inline constexpr uint32_t kRotationShift = 24;
inline constexpr uint32_t kRotationMask = 0xFu << kRotationShift;
enum TTextRotation : int { trHorizontal = 0, trUp = 1, trDown = 2 };
constexpr int RotationOf(uint32_t flags) {
    return static_cast<int>((flags & kRotationMask) >> kRotationShift);
}
constexpr uint32_t WithRotation(uint32_t flags, int rotation) {
    return (flags & ~kRotationMask) | static_cast<uint32_t>(rotation) << kRotationShift;
}

using TTextWidthFunction = std::function<int(std::u16string_view)>;

struct TRotatedTextLayout {
    std::u16string Text;
    int X = 0;  // baseline start
    int Y = 0;
    bool Underline = false;
    // The underline: the column and the two ends along the text (From is
    // where the accelerator begins, To one past its end).
    int UnderlineX = 0;
    int UnderlineFrom = 0;
    int UnderlineTo = 0;
};

// Layout of s rotated up (rotation 1) or down (rotation 2) in r with the
// rotated font's height and descent.
TRotatedTextLayout LayoutRotatedText(std::u16string_view s, const gui::TRect& r, uint32_t flags,
                                     int textHeight, int descent, const TTextWidthFunction& width);

}  // namespace toolbar
