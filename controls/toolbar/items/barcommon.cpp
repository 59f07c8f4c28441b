/*
 * Text, arithmetic, registry and outline-geometry helpers shared by the bar items. Every caption
 * helper follows the rule in WalkCaption, where "&&" is a literal and "&c" marks c, so stripping,
 * accelerator lookup and accelerator index all agree. The registry helpers read settings through
 * an IBarRegistry and map each kind of read failure to a fixed answer. The frame helpers split a
 * rectangle's border into strips and find the cells that lie in exactly one of two frames, so an
 * outline can be moved by inverting only what differs.
 */
#include "controls/toolbar/items/barcommon.h"

#include <set>

#include "runtime/objectstream.h"
#include "runtime/strings.h"

namespace toolbar {

namespace {

// Walks a caption as it is drawn: "&&" is a literal ampersand, "&c" marks c.
// Calls onChar(index in the stripped text, char, marked) for every
// character kept.
template <typename Char, typename OnChar>
void WalkCaption(std::basic_string_view<Char> s, OnChar onChar) {
    // out counts only kept characters, so it is the index in the stripped text; "a&&b&c" gives
    // (0,'a',false), (1,'&',false), (2,'b',false), (3,'c',true).
    int out = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != Char('&')) {
            onChar(out++, s[i], false);
            continue;
        }
        if (i + 1 >= s.size()) break;  // a trailing '&' marks nothing
        ++i;
        onChar(out++, s[i], s[i] != Char('&'));
    }
}

template <typename Char>
std::basic_string<Char> Strip(std::basic_string_view<Char> s) {
    std::basic_string<Char> out;
    out.reserve(s.size());
    WalkCaption(s, [&](int, Char c, bool) { out.push_back(c); });
    return out;
}

// When several characters are marked, the last one wins; with none marked the result is 0.
template <typename Char>
Char LastAccelerator(std::basic_string_view<Char> s) {
    Char found = 0;
    WalkCaption(s, [&](int, Char c, bool marked) {
        if (marked) found = c;
    });
    return found;
}

}  // namespace

std::string BarResourceString(int id) {
    // Linear search of the table; an unknown id gives an empty string, so RaiseBarItemError then
    // throws with an empty message.
    for (const auto& entry : kBarResourceStrings)
        if (entry.Id == id) return entry.Text;
    return {};
}

void RaiseBarItemError(int id) {
    throw EBarItemError(BarResourceString(id));
}

// Rounds the quotient away from zero: 7/2 gives 4, -7/2 gives -4 and 6/2 gives 3; b must not be
// zero.
int DivRoundAway(int a, int b) {
    const int q = a / b;
    if (a % b == 0) return q;
    return (a < 0) != (b < 0) ? q - 1 : q + 1;
}

// Each '&' is doubled, so StripAmpersands gives the original text back.
std::u16string EscapeAmpersands(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        out.push_back(c);
        if (c == u'&') out.push_back(c);
    }
    return out;
}

char16_t AcceleratorChar(std::u16string_view s) {
    return LastAccelerator(s);
}

char AnsiAcceleratorChar(std::string_view s) {
    return LastAccelerator(s);
}

// Index of the last marked character within the stripped text, or -1 when none is marked; for
// "Save &As" the stripped text is "Save As" and the result is 5.
int AcceleratorIndexInStripped(std::u16string_view s) {
    int index = -1;
    WalkCaption(s, [&](int at, char16_t, bool marked) {
        if (marked) index = at;
    });
    return index;
}

std::u16string StripAmpersands(std::u16string_view s) {
    return Strip(s);
}

std::string StripAmpersandsAnsi(std::string_view s, bool (*isLeadByte)(unsigned char)) {
    // A trail byte may have the value of '&': it is copied with its lead
    // byte and never read as a marker.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // An '&' is dropped and the byte after it is always kept, so "&&" leaves a single '&'.
        if (s[i] == '&') {
            if (i + 1 >= s.size()) break;  // a trailing '&' marks nothing
            ++i;
        }
        out.push_back(s[i]);
        if (isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) out.push_back(s[++i]);
    }
    return out;
}

std::string StripAmpersandsAnsi(std::string_view s) {
    return StripAmpersandsAnsi(s, IsSystemLeadByte);
}

// At most one suffix is removed, and a colon is checked first; a lone ":" or "..." is kept, and
// "Open..." gives "Open".
std::u16string StripTrailingColonOrEllipsis(std::u16string_view s) {
    if (s.size() > 1 && s.back() == u':') return std::u16string(s.substr(0, s.size() - 1));
    if (s.size() > 3 && s.substr(s.size() - 3) == u"...")
        return std::u16string(s.substr(0, s.size() - 3));
    return std::u16string(s);
}

// The text before the first '|', or the whole hint when it has none; LongHintPart returns what
// follows the bar, or an empty string.
std::u16string ShortHintPart(std::u16string_view hint) {
    return std::u16string(hint.substr(0, hint.find(u'|')));
}

std::u16string LongHintPart(std::u16string_view hint) {
    const size_t bar = hint.find(u'|');
    return bar == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(hint.substr(bar + 1));
}

// Unequal characters match when their upper-case forms agree, so 'a' matches 'A'.
bool SameAcceleratorChar(char16_t a, char16_t b) {
    if (a == b) return true;
    return runtime::WideUpperCase(std::u16string_view(&a, 1)) ==
           runtime::WideUpperCase(std::u16string_view(&b, 1));
}

// A missing key or value gives the default delay. Any other read failure, a non-string type, text
// that is not an integer, or a negative number gives 0. The text is cut at its first NUL before it
// is parsed.
int MenuShowDelayFromRegistry(IBarRegistry& registry) {
    const TRegistryValue value = registry.ReadValue("Control Panel\\Desktop", "MenuShowDelay", 32);
    if (value.Result == TRegistryResult::KeyMissing ||
        value.Result == TRegistryResult::ValueMissing)
        return kDefaultMenuShowDelay;
    if (value.Result != TRegistryResult::Ok || value.Type != kRegSz) return 0;
    std::string_view text(value.Data);
    text = text.substr(0, text.find('\0'));
    int32_t delay = 0;
    if (!runtime::TryStrToInt(text, delay)) return 0;
    return delay < 0 ? 0 : delay;
}

// MoreData means the value is longer than the 8 bytes asked for, so the event counts as set; an Ok
// read counts only when the string is not empty; any other result counts as off.
bool SoundEventEnabledFromRegistry(IBarRegistry& registry, std::string_view name) {
    const std::string key =
        "AppEvents\\Schemes\\Apps\\.Default\\" + std::string(name) + "\\.Current";
    const TRegistryValue value = registry.ReadValue(key, "", 8);
    switch (value.Result) {
        case TRegistryResult::MoreData:
            return true;
        case TRegistryResult::Ok:
            return !value.Data.empty() && value.Data[0] != '\0';
        default:
            return false;
    }
}

// Splits the frame inside r into up to four strips: full-width top and bottom, then left and right
// between them. An empty r gives no strips, and a thickness that leaves no inner area gives r as a
// single strip. For example, r (0,0,10,10) with thickness (2,2) gives (0,0,10,2), (0,8,10,10),
// (0,2,2,8) and (8,2,10,8).
std::vector<gui::TRect> FrameRects(const gui::TRect& r, gui::TSize thickness) {
    if (r.IsEmpty()) return {};
    const gui::TRect inner = gui::TRect{r.Left + thickness.Width, r.Top + thickness.Height,
                                        r.Right - thickness.Width, r.Bottom - thickness.Height}
                                 .Intersect(r);
    if (inner.IsEmpty()) return {r};
    std::vector<gui::TRect> out;
    auto add = [&](gui::TRect part) {
        if (!part.IsEmpty()) out.push_back(part);
    };
    add({r.Left, r.Top, r.Right, inner.Top});
    add({r.Left, inner.Bottom, r.Right, r.Bottom});
    add({r.Left, inner.Top, inner.Left, inner.Bottom});
    add({inner.Right, inner.Top, r.Right, inner.Bottom});
    return out;
}

std::vector<gui::TRect> FrameDifferenceRects(const gui::TRect& oldRect, gui::TSize oldThickness,
                                             const gui::TRect& newRect, gui::TSize newThickness) {
    // Cut the plane at every edge of both frames; each cell lies wholly
    // inside or outside each frame, and a cell in exactly one is inverted.
    const std::vector<gui::TRect> a = FrameRects(oldRect, oldThickness);
    const std::vector<gui::TRect> b = FrameRects(newRect, newThickness);
    std::set<int> xs, ys;
    for (const auto* list : {&a, &b})
        for (const gui::TRect& r : *list) {
            xs.insert({r.Left, r.Right});
            ys.insert({r.Top, r.Bottom});
        }
    auto inside = [](const std::vector<gui::TRect>& list, gui::TPoint p) {
        for (const gui::TRect& r : list)
            if (r.Contains(p)) return true;
        return false;
    };
    const std::vector<int> xv(xs.begin(), xs.end()), yv(ys.begin(), ys.end());
    std::vector<gui::TRect> out;
    for (size_t j = 0; j + 1 < yv.size(); ++j) {
        for (size_t i = 0; i + 1 < xv.size(); ++i) {
            // Each grid cell is tested only at its top-left corner, which stands for the whole
            // cell.
            const gui::TPoint p{xv[i], yv[j]};
            if (inside(a, p) == inside(b, p)) continue;
            const gui::TRect cell{xv[i], yv[j], xv[i + 1], yv[j + 1]};
            // Join with the cell on its left in the same band.
            if (!out.empty() && out.back().Top == cell.Top && out.back().Right == cell.Left)
                out.back().Right = cell.Right;
            else
                out.push_back(cell);
        }
    }
    return out;
}

// Text that fits, or that has at most one character, comes back whole. With room under 3 only the
// first character is kept. Otherwise characters are dropped from the end until the prefix plus
// "..." fits. If even "..." alone does not fit, the result is still "...". The accelerator is
// cleared when it falls in the part that was cut off. For example, "Print" at 10 per character
// with room 50 gives "Pr...".
TEllipsisCut CutWithEllipsis(std::u16string_view text, int accelerator, int room,
                             const std::function<int(std::u16string_view)>& width) {
    TEllipsisCut cut{std::u16string(text), accelerator};
    if (text.size() <= 1 || width(text) <= room) return cut;
    if (room < 3) {
        cut.Text = std::u16string(text.substr(0, 1));
    } else {
        size_t keep = text.size();
        while (keep > 0) {
            --keep;
            std::u16string candidate(text.substr(0, keep));
            candidate += u"...";
            if (width(candidate) <= room) break;
        }
        cut.Text = std::u16string(text.substr(0, keep)) + u"...";
        if (cut.Accelerator >= static_cast<int>(keep)) cut.Accelerator = -1;
        return cut;
    }
    if (cut.Accelerator >= 1) cut.Accelerator = -1;
    return cut;
}

void WriteWideStringValue(runtime::TWriter& writer, std::u16string_view s) {
    writer.WriteWideString(s);
}

std::u16string ReadStringValueAsWide(runtime::TReader& reader) {
    return reader.ReadWideString();
}

}  // namespace toolbar
