/*
 * Lays out a caption drawn rotated up or down inside a rectangle, using only a caller-supplied
 * width function. The text first loses its ampersands, unless tfNoPrefix is set, and the
 * accelerator's index is kept. If the text is longer than the rectangle's height and tfEndEllipsis
 * asks for it, the text is cut to fit. The alignment flags then place the baseline start, and the
 * accelerator's extent, measured as widths of prefixes, becomes an underline along the text.
 */
#include "controls/toolbar/themes/themetext.h"

namespace toolbar {

namespace {

// Removes the ampersands ("&&" leaves one); the index of the character after
// the last single one, or -1.
std::u16string TakeAccelerator(std::u16string_view s, int& accelerator) {
    std::u16string out;
    accelerator = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
                continue;
            }
            if (i + 1 < s.size()) accelerator = static_cast<int>(out.size());
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace

TRotatedTextLayout LayoutRotatedText(std::u16string_view s, const gui::TRect& r, uint32_t flags,
                                     int textHeight, int descent, const TTextWidthFunction& width) {
    TRotatedTextLayout out;
    int accelerator = -1;
    out.Text = (flags & tfNoPrefix) ? std::u16string(s) : TakeAccelerator(s, accelerator);

    // Rotated text runs along the rectangle's height, so the height is the room it has.
    const int room = r.Height();
    if ((flags & tfEndEllipsis) && !out.Text.empty() && width(out.Text) > room) {
        // Under three pixels only the first unit is kept, with no dots; otherwise units go from
        // the end until the text plus "..." fits, which can leave just "...".
        if (room < 3) {
            out.Text.resize(1);
        } else {
            while (!out.Text.empty() && width(out.Text + u"...") > room) out.Text.pop_back();
            out.Text += u"...";
        }
        // Number of original units left before the dots; an accelerator at or past it was cut off
        // and gets no underline.
        const int kept = static_cast<int>(out.Text.size()) - (room < 3 ? 0 : 3);
        if (accelerator >= kept) accelerator = -1;
    }

    const int w = width(out.Text);
    // Up-rotated text starts at the bottom and runs upward, so centring or right alignment moves
    // the start up by the width: with Top 0, Bottom 100 and w 40, centring gives Y 70. Any
    // rotation other than up takes the down layout.
    if (RotationOf(flags) == trUp) {
        out.X = (flags & tfVCenter)  ? (r.Left + r.Right + textHeight) / 2
                : (flags & tfBottom) ? r.Right + 1
                                     : r.Left + textHeight - 1;
        out.Y = (flags & tfCenter)  ? (r.Top + r.Bottom + w) / 2
                : (flags & tfRight) ? r.Top + w
                                    : r.Bottom;
    } else {
        out.X = (flags & tfVCenter)  ? (r.Left + r.Right - textHeight + 1) / 2
                : (flags & tfBottom) ? r.Left - 1
                                     : r.Right - textHeight + 1;
        out.Y = (flags & tfCenter)  ? (r.Top + r.Bottom - w) / 2
                : (flags & tfRight) ? r.Bottom - w
                                    : r.Top;
    }

    // tfHidePrefix still strips the ampersands but draws no underline.
    if (accelerator >= 0 && !(flags & tfHidePrefix)) {
        const std::u16string_view text(out.Text);
        // The widths of the prefixes before and through the accelerator give its two ends along
        // the text; for up-rotated text these count upward from Y.
        const int before = width(text.substr(0, static_cast<size_t>(accelerator)));
        const int through = width(text.substr(0, static_cast<size_t>(accelerator) + 1));
        out.Underline = true;
        if (RotationOf(flags) == trUp) {
            out.UnderlineX = out.X - descent + 1;
            out.UnderlineFrom = out.Y - before;
            out.UnderlineTo = out.Y - through;
        } else {
            out.UnderlineX = out.X + descent - 2;
            out.UnderlineFrom = out.Y + before;
            out.UnderlineTo = out.Y + through;
        }
    }
    return out;
}

}  // namespace toolbar
